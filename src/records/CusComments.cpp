#include "records/CusComments.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "ui_CusComments.h"

TCusComments::TCusComments(QWidget *parent) : QDialog(parent), ui(new Ui::TCusComments)
{
    ui->setupUi(this);
    records::fixDialog(this, 450, 269);
    if (Main) {
        ui->DBMemo1->setDataSource(Main->SubscribersSource);
        ui->DBMemo1->setDataField(QStringLiteral("COMMENT"));
    }
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TCusComments::~TCusComments() = default;
