#include "counter/TransForm.h"

#include <functional>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QTreeWidget>

#include "core/amounttext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/money.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/SelTrans.h"
#include "counter/payinfo.h"
#include "counter/rentaldata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/MainForm.h"
#include "shell/receiptheader.h"
#include "shell/showpass.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_TransForm.h"

namespace {

QString tx(const QString &text) { return Main ? Main->TranslateText(text) : text; }

Money moneyOf(const QVariant &v) { return Money::fromDouble(v.toDouble()); }
QString listAmount(const QVariant &v) { return moneyOf(v).format(QStringLiteral("###,##0.00")); }

// One line of a stored transaction: as the details list shows it, and the
// due date and amount its receipt row prints.
struct TransLine {
    QString ref;
    QString item;
    QString amountText;
    Money amount;
    QString due;
};

// The TRANS row with its member and worker. The member or the worker may
// have been deleted since: the transaction still shows.
struct TransHeader {
    bool found = false;
    int type = 0;
    qint32 subsid = -1;
    bool memberFound = false;
    QString memberId;
    QString memberName;
    QString workerName;
    QString familyName;
    qint32 famid = 0;
    QDate date;
    QString comment;
    Money subtotal, discount, tax1, tax2, total;
    Money cash, checks, ccard, dcard, gift, debit, credit, tendered, change;
    Money accbal;
    qint32 prerentals = 0;
};

TransHeader readHeader(storedb::Connection &conn, int transid)
{
    TransHeader h;
    auto cur = conn.openCursor(
        QStringLiteral("select trans.transtype, trans.subsid, subscribers.subsid, subscribers.id,"
                       " subscribers.firstname || ' ' || subscribers.lastname,"
                       " workers.firstname || ' ' || workers.lastname, family.name, trans.famid, trans.tdate,"
                       " trans.comment, trans.subtotal, trans.discount, trans.tax1, trans.tax2, trans.total,"
                       " trans.cash, trans.checks, trans.ccard, trans.dcard, trans.gift, trans.debit, trans.credit,"
                       " trans.tendered, trans.\"CHANGE\", subscribers.accbal, subscribers.prerentals"
                       " from trans left join subscribers on subscribers.subsid = trans.subsid"
                       " left join workers on workers.wid = trans.wid"
                       " left join family on family.famid = trans.famid where trans.transid = ?"),
        {transid});
    QVariantList r;
    if (!cur->fetch(r))
        return h;
    cur->close();
    h.found = true;
    h.type = int(r.value(0).toLongLong());
    h.subsid = qint32(r.value(1).toLongLong());
    h.memberFound = !r.value(2).isNull();
    h.memberId = r.value(3).toString();
    h.memberName = r.value(4).toString();
    h.workerName = r.value(5).toString();
    h.familyName = r.value(6).toString();
    h.famid = qint32(r.value(7).toLongLong());
    h.date = r.value(8).toDate();
    h.comment = r.value(9).toString();
    Money *amounts[] = {&h.subtotal, &h.discount, &h.tax1, &h.tax2, &h.total, &h.cash, &h.checks, &h.ccard,
                        &h.dcard, &h.gift, &h.debit, &h.credit, &h.tendered, &h.change, &h.accbal};
    for (int i = 0; i < 15; ++i)
        *amounts[i] = moneyOf(r.value(10 + i));
    h.prerentals = qint32(r.value(25).toLongLong());
    return h;
}

void readRows(storedb::Connection &conn, const QString &sql, int transid,
              const std::function<void(const QVariantList &)> &each)
{
    auto cur = conn.openCursor(sql, {transid});
    QVariantList row;
    while (cur->fetch(row))
        each(row);
}

// The lines in the order the details list shows them: late fees, rented
// items, prepaid purchases, sold items, renewals, sold items no longer in
// the catalogue, products.
std::vector<TransLine> readLines(storedb::Connection &conn, int transid, int transtype)
{
    std::vector<TransLine> lines;
    auto add = [&lines](const QString &ref, const QString &item, const QVariant &amount, const QString &due = {}) {
        lines.push_back({ref, item, listAmount(amount), moneyOf(amount), due});
    };
    if (transtype == 10)
        readRows(conn, QStringLiteral("select notes, amount from accounts where transid = ? order by accid"), transid,
                 [&](const QVariantList &r) { add(QStringLiteral("Late Fee"), r.value(0).toString(), r.value(1)); });
    readRows(conn,
             QStringLiteral("select inventory.title, filmlog.subtotal, inventory.ref, filmlog.duedate from filmlog"
                            " join inventory on filmlog.filmid = inventory.filmid where filmlog.transid = ?"
                            " order by filmlog.logid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(0).toString(), r.value(1),
                     r.value(3).isNull() ? QString() : counter::dateTimeText(toDayCount(r.value(3).toDateTime())));
             });
    readRows(conn, QStringLiteral("select pts, amount from prepaid where prepaid.transid = ? order by prepid"),
             transid, [&](const QVariantList &r) {
                 add(QString(), QStringLiteral("PURCHASED PREPAID RENTALS ") + r.value(0).toString(), r.value(1));
             });
    readRows(conn,
             QStringLiteral("select inventory.title, sales.subtotal, inventory.ref, sales.qty from sales"
                            " join inventory on sales.prodid = inventory.filmid"
                            " where sales.rentalsale = 1 and sales.transref = ? order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(3).toLongLong())));
             });
    readRows(conn,
             QStringLiteral("select inventory.ref, inventory.title, renewals.cost, inventory.filmid, renewals.newdue"
                            " from renewals left join inventory on inventory.filmid = renewals.filmid"
                            " where renewals.transid = ? order by renewals.renid"),
             transid, [&](const QVariantList &r) {
                 const bool gone = r.value(3).isNull();
                 const Money cost = moneyOf(r.value(2));
                 lines.push_back({gone ? QString() : r.value(0).toString(),
                                  gone ? QStringLiteral("<--->") : r.value(1).toString() + QStringLiteral(" - renewed"),
                                  formatCurrency(cost), cost,
                                  r.value(4).isNull() ? QString()
                                                      : counter::dateTimeText(toDayCount(r.value(4).toDateTime()))});
             });
    readRows(conn,
             QStringLiteral("select sales.product, sales.subtotal, sales.qty from sales where sales.rentalsale = 1"
                            " and sales.prodid not in (select filmid from inventory) and sales.transref = ?"
                            " order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(QStringLiteral("-"), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(2).toLongLong())));
             });
    readRows(conn,
             QStringLiteral("select sales.subtotal, products.name, products.id, sales.qty from sales"
                            " join products on sales.prodid = products.prodid"
                            " where sales.rentalsale = 0 and sales.transref = ? order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(1).toString(), r.value(0),
                     QStringLiteral("X") + QString::number(r.value(3).toLongLong()));
             });
    return lines;
}

QString amount(Money m) { return m.format(QStringLiteral("#,##0.00")); }

// The tender a receipt names: the first one the transaction used.
QString paidBy(const TransHeader &h)
{
    const std::pair<Money, const char *> tenders[] = {{h.cash, "Cash:"},           {h.checks, "Check:"},
                                                      {h.ccard, "Credit Card:"},   {h.dcard, "Debit Card:"},
                                                      {h.gift, "Gift Certificate:"}, {h.debit, "Charge To:"}};
    for (const auto &t : tenders)
        if (!t.first.isZero())
            return tx(QString::fromLatin1(t.second));
    return QString();
}

} // namespace

TTransForm::TTransForm(QWidget *parent) : QDialog(parent), ui(new Ui::TTransForm)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QTreeWidget *list = ui->ListView1;
    list->header()->resizeSection(0, 100);
    list->header()->resizeSection(1, 300);
    list->header()->resizeSection(2, 150);
    list->headerItem()->setTextAlignment(2, Qt::AlignRight);
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    ui->Memo1->setPalette(memo);
    for (QPushButton *b : {ui->Button2, ui->Button3, ui->Button4})
        b->setAutoDefault(false);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button3Click(); }); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button4Click(); }); });
}

TTransForm::~TTransForm() = default;

QTreeWidget *TTransForm::ListView1() const { return ui->ListView1; }
QPlainTextEdit *TTransForm::Memo1() const { return ui->Memo1; }

void TTransForm::Fill()
{
    storedb::Connection &conn = *Main->DataConn;
    const TransHeader h = readHeader(conn, TransId);
    if (h.found) {
        ui->Label2->setText(h.memberFound ? h.memberName : tx(QStringLiteral("[Sale only transaction]")));
        ui->Label6->setText(counter::shortDateText(h.date));
        ui->Label4->setText(h.workerName);
        ui->Label11->setText(amount(h.subtotal + h.discount));
        ui->Label15->setText(amount(h.discount));
        ui->Label16->setText(amount(h.tax1 + h.tax2));
        ui->Label12->setText(amount(h.total));
        if (!h.comment.trimmed().isEmpty())
            ui->Memo1->setPlainText(h.comment);
        ui->Label8->setText(h.famid != 0 && !h.familyName.isNull() ? h.familyName : tx(QStringLiteral("Self")));
    }
    for (const TransLine &l : readLines(conn, TransId, h.type)) {
        auto *row = new QTreeWidgetItem(ui->ListView1, {l.ref, l.item, l.amountText});
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    setWindowTitle(tx(QStringLiteral("Details for Transaction #")) + QLatin1Char(' ') + QString::number(TransId));
}

void TTransForm::Button3Click()
{
    const QString text = ui->Memo1->toPlainText();
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("Comment"))
        return;
    Main->DataConn->execute(QStringLiteral("update trans set comment = ? where transid = ?"), {text, TransId});
    ui::messageBox(tx(QStringLiteral("Comment updated!")), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

void TTransForm::Button4Click()
{
    auto cur = Main->DataConn->openCursor(
        QStringLiteral("select cash, \"CHANGE\", checks, ccard, dcard, debit, credit, gift, tendered, total, giftcode,"
                       " checkno, creditno, debitno from trans where transid = ?"),
        {TransId});
    QVariantList r;
    if (!cur->fetch(r))
        return;
    cur->close();
    Tfpayinfo pay(this);
    pay.SetViewMode();
    QLineEdit *boxes[] = {pay.Edit1(), pay.Edit2(), pay.Edit3(), pay.Edit5(), pay.Edit4(),
                          pay.Edit6(), pay.Edit7(), pay.Edit8(), pay.Edit9()};
    for (int i = 0; i < 9; ++i)
        boxes[i]->setText(amount(moneyOf(r.value(i))));
    pay.Label(14)->setText(amount(moneyOf(r.value(9))));
    pay.Label(16)->setText(amount(moneyOf(r.value(1))));
    pay.Label(27)->setText(r.value(10).toString());
    // The stored numbers are kept enciphered; the view shows them plain.
    pay.Label(24)->setText(DecryptText(r.value(11).toString()));
    pay.Label(25)->setText(DecryptText(r.value(12).toString()));
    pay.Label(26)->setText(DecryptText(r.value(13).toString()));
    ui::showModal(&pay);
}

void TTransForm::Button2Click()
{
    if (!Main->PrintPaymentReceipt)
        return;
    storedb::Connection &conn = *Main->DataConn;
    const TransHeader h = readHeader(conn, TransId);
    QStringList rows;
    for (const TransLine &l : readLines(conn, TransId, h.type))
        rows << l.due << l.item << formatCurrency(l.amount);
    ReceiptHeader header;
    header.id = h.memberFound ? h.memberId : QString();
    header.name = h.memberFound ? h.memberName : QString();
    header.receiptnum = QString::number(TransId);
    header.subtotal = formatCurrency(h.subtotal + h.discount);
    header.Discount = h.discount.format(QStringLiteral("0.00"));
    header.tax1val = formatCurrency(h.tax1);
    header.tax2val = formatCurrency(h.tax2);
    header.total = formatCurrency(h.total);
    header.tax1 = Main->ClosDays->FieldByName(QStringLiteral("TAX1"))->asString();
    header.tax2 = Main->ClosDays->FieldByName(QStringLiteral("TAX2"))->asString();
    header.tendered = formatCurrency(h.tendered);
    header.change = formatCurrency(h.change);
    header.paid = formatCurrency(h.total);
    header.accbal = h.accbal.format(QStringLiteral("0.00"));
    header.paidby = paidBy(h);
    header.prepaid = QString::number(h.prerentals);
    header.salesid = Main->WorkerID;
    Main->PrintPaymentReceipt(rows, header);
}

void TMain::ViewTransaction1Click()
{
    ui::guarded([this] {
        TSelTrans picker(this);
        if (ui::showModal(&picker) != ui::mrOk)
            return;
        TTransForm details(this);
        details.TransId = picker.TransId;
        details.Fill();
        ui::showModal(&details);
    });
}
