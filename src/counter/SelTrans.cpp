#include "counter/SelTrans.h"

#include "core/texts.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "storedb/fbclient.h"
#include "ui_SelTrans.h"

TSelTrans::TSelTrans(StoreContext &store, QWidget *parent) : QDialog(parent), ui(new Ui::TSelTrans)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui->Button2->setAutoDefault(false);
    connect(ui->Button1, &QPushButton::clicked, this, &TSelTrans::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    FormCreate(store);
}

TSelTrans::~TSelTrans() = default;

QComboBox *TSelTrans::ComboBox1() const { return ui->ComboBox1; }

void TSelTrans::FormCreate(StoreContext &store)
{
    auto cur = store.DataConn->openCursor(QStringLiteral("Select transid from trans order by transid desc"));
    QVariantList row;
    while (cur->fetch(row))
        ui->ComboBox1->addItem(QString::number(row.value(0).toLongLong()));
    ui->ComboBox1->setCurrentIndex(-1);
}

void TSelTrans::Button1Click()
{
    if (ui->ComboBox1->currentIndex() < 0) {
        ui::messageBox(shell::tx(QStringLiteral("No transaction selected!")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    TransId = ui->ComboBox1->currentText().toInt();
    done(ui::mrOk);
}
