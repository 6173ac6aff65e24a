/*
 * Turns one of four radio buttons into a threshold in days. The number box counts only with the
 * third button, so RadioClick enables it just then and OK checks it just then. TypedDays does the
 * parsing for both the check and the result, with -1 for text it cannot use.
 */
#include "reports/FormLateRange.h"

#include <QRegularExpressionValidator>

#include "core/texts.h"
#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_FormLateRange.h"

TFormLateRange::TFormLateRange(QWidget *parent) : QDialog(parent), ui(new Ui::TFormLateRange)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    // Digits only, typed or pasted.
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->Edit1));
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4})
        connect(b, &QRadioButton::toggled, this, &TFormLateRange::RadioClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormLateRange::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the box for the button selected at the start, before any toggle.
    RadioClick();
}

TFormLateRange::~TFormLateRange() = default;

void TFormLateRange::RadioClick() { ui->Edit1->setEnabled(ui->RadioButton3->isChecked()); }

int TFormLateRange::TypedDays() const
{
    const QString text = ui->Edit1->text().trimmed();
    // Five characters hold MaxDays and keep toInt far from overflow; 00007 gives 7, while 000007
    // is refused for its length.
    if (text.isEmpty() || text.size() > 5)
        return -1;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int days = text.toInt();
    return days <= MaxDays ? days : -1;
}

int TFormLateRange::Days() const
{
    if (ui->RadioButton1->isChecked())
        return 7;
    if (ui->RadioButton2->isChecked())
        return 30;
    // The -1 of an unusable box becomes 0 here; OK refuses that case, so it matters to a call made
    // without OK.
    if (ui->RadioButton3->isChecked())
        return qMax(0, TypedDays());
    return 0;
}

void TFormLateRange::Button1Click()
{
    if (ui->RadioButton3->isChecked() && TypedDays() < 0) {
        ui::messageBox(shell::tx(QStringLiteral("Please provide a valid number!")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    }
    done(ui::mrOk);
}
