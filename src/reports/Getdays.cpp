/*
 * Copies the number in the spin box to the public field Days when the button is pressed, and
 * closes with OK; closing any other way leaves Days as it was.
 */
#include "reports/Getdays.h"

#include <QPushButton>

#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "ui_Getdays.h"

TFGetDays::TFGetDays(QWidget *parent) : QDialog(parent), ui(new Ui::TFGetDays)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    connect(ui->Button1, &QPushButton::clicked, this, &TFGetDays::Button1Click);
}

TFGetDays::~TFGetDays() = default;

void TFGetDays::Button1Click()
{
    ui->Edit1->interpretText(); // a number typed but not yet taken
    Days = ui->Edit1->value();
    done(ui::mrOk);
}
