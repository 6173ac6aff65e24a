#include "counter/PointForm.h"

#include <QRegularExpressionValidator>

#include "core/amounttext.h"
#include "core/texts.h"
#include "counter/pricing/totals.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "ui_PointForm.h"

TPointForm::TPointForm(const counter::TaxRates &rates, QWidget *parent)
    : QDialog(parent), ui(new Ui::TPointForm), m_rates(rates)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->Edit1->setAlignment(Qt::AlignRight);
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5})
        e->setAlignment(Qt::AlignRight);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TPointForm::Edit2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TPointForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TPointForm::~TPointForm() = default;

QLineEdit *TPointForm::Edit(int number) const
{
    return findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(number));
}

QLabel *TPointForm::Label3() const { return ui->Label3; }
QLabel *TPointForm::Label4() const { return ui->Label4; }

void TPointForm::Edit2Change()
{
    if (ui->Edit2->text().trimmed().isEmpty())
        return;
    try {
        Amount = Money::fromDouble(counter::discountBoxNumber(ui->Edit2->text()));
    } catch (const ConvertError &) {
        ui::messageBox(shell::tx(QStringLiteral("Invalid Price entered?")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
    }
    // The rate is made a money factor first and the product rounded.
    if (m_rates.rate1 != 0)
        Tax1 = Amount * counter::rateFactor(m_rates.rate1);
    if (m_rates.rate2 != 0)
        Tax2 = Amount * counter::rateFactor(m_rates.rate2);
    const QString format = QStringLiteral("###,##0.00");
    ui->Edit3->setText(Tax1.format(format));
    ui->Edit4->setText(Tax2.format(format));
    ui->Edit5->setText((Tax1 + Amount + Tax2).format(format));
}

void TPointForm::Button1Click()
{
    const QString count = ui->Edit1->text().trimmed();
    if (count.isEmpty()) {
        ui::messageBox(shell::tx(QStringLiteral("Number of prepaid rentals to add not entered?")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    bool ok = false;
    const qint64 n = count.toLongLong(&ok);
    if (!ok || n > CountLimit) {
        ui::messageBox(shell::tx(QStringLiteral("The member cannot hold that many prepaid rentals.")),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    Edit2Change();
    Count = qint32(n);
    done(ui::mrOk);
}
