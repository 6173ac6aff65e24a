#include "counter/SelTrans.h"

#include <limits>

#include <QIntValidator>
#include <QLineEdit>

#include "core/texts.h"
#include "counter/countersql.h"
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

namespace {

// How many of the newest numbers the list offers; any other is typed.
constexpr int kLatestShown = 100;

} // namespace

void TSelTrans::FormCreate(StoreContext &store)
{
    m_conn = store.DataConn;
    storedb::Connection &conn = *m_conn;
    const qint64 last = conn.scalar(counter::sql::LastTransNumber).toLongLong();
    auto cur = conn.openCursor(counter::sql::LatestTransIds, {last - kLatestShown});
    QVariantList row;
    while (cur->fetch(row))
        ui->ComboBox1->addItem(QString::number(row.value(0).toLongLong()));
    ui->ComboBox1->setEditable(true);
    ui->ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // A typed number is taken as typed: completing "1" into a listed "16"
    // would pick another transaction than the one meant.
    ui->ComboBox1->setCompleter(nullptr);
    ui->ComboBox1->lineEdit()->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), this));
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->clearEditText();
}

// The number in the box, when a transaction of that number is in the store;
// a message says why there is none.
std::optional<int> TSelTrans::chosenTransId() const
{
    bool ok = false;
    const int id = ui->ComboBox1->currentText().trimmed().toInt(&ok);
    if (!ok) {
        ui::messageBox(shell::tx(QStringLiteral("No transaction selected!")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return std::nullopt;
    }
    if (id > 0 && ui->ComboBox1->findText(QString::number(id)) >= 0)
        return id;
    if (id <= 0 || m_conn->scalar(counter::sql::TransExists, {id}).isNull()) {
        // Also a free renewal of an earlier release: its rows carry a
        // number that no transaction has.
        counter::noSuchTransaction();
        return std::nullopt;
    }
    return id;
}

void TSelTrans::Button1Click()
{
    const std::optional<int> id = chosenTransId();
    if (!id)
        return;
    TransId = *id;
    done(ui::mrOk);
}

namespace counter {

void noSuchTransaction()
{
    ui::messageBox(shell::tx(QStringLiteral("There is no transaction with this number.")), kMessageCaption,
                   ui::Icon::Information, ui::Buttons::Ok);
}

} // namespace counter
