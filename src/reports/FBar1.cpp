/*
 * Lets the user type the two ends of a run of references and, on OK, checks that both are whole
 * numbers in ascending order before writing them to the public fields, so a refused entry leaves
 * those fields unchanged.
 */
#include "reports/FBar1.h"

#include "core/texts.h"
#include "platform/dialogs.h"
#include "reports/labellayout.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_FBar1.h"

TFBar1::TFBar1(QWidget *parent) : QDialog(parent), ui(new Ui::TFBar1)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    connect(ui->Button1, &QPushButton::clicked, this, &TFBar1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TFBar1::~TFBar1() = default;

void TFBar1::Button1Click()
{
    const std::optional<QString> from = reports::wholeNumber(ui->Edit1->text());
    const std::optional<QString> to = reports::wholeNumber(ui->Edit2->text());
    if (!from || !to) {
        // With both boxes wrong the first gets the focus; with 12 and abc it is the second.
        QLineEdit *bad = from ? ui->Edit2 : ui->Edit1;
        ui::messageBox(shell::tx(QStringLiteral("\"Start\" and \"End:\" must be whole numbers.")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    // Equal ends pass, so 7 to 7 is a run of one.
    if (reports::compareWholeNumbers(*from, *to) > 0) {
        ui::messageBox(shell::tx(QStringLiteral("Incorrect range!")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    }
    BarcodeFrom = *from;
    BarcodeTo = *to;
    OnlyItemsInDatabase = ui->CheckBox1->isChecked();
    done(ui::mrOk);
}
