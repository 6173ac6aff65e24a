// Held transactions of both counter screens: HOLD writes one HTABLE row and
// its HDETAIL lines, RECALL brings them back and takes them out of the store
// in one transaction, the held list lists and deletes them. The rental
// recall counts due dates from the recall day and keeps the held amounts.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "builders.h"
#include "core/daycount.h"
#include "core/money.h"
#include "counter/FDays.h"
#include "counter/FormSale.h"
#include "counter/RecForm.h"
#include "counter/counter.h"
#include "counter/holds.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "counter/rentalrecall.h"
#include "counter/rentform.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "testcontext.h"

using counter::transdat;
namespace holds = counter::holds;

namespace {

Money M(double v) { return Money::fromDouble(v); }

transdat rental(qint32 filmid, int days, Money amount, bool weekend = false)
{
    transdat l;
    l.itype = counter::lkRentalItem;
    l.itemid = filmid;
    l.qty = 1;
    l.days = weekend ? 8 : days;
    l.weekend = weekend;
    l.subtotal = amount;
    return l;
}

transdat product(qint32 prodid, int qty, Money amount)
{
    transdat l;
    l.itype = counter::lkProduct;
    l.itemid = prodid;
    l.qty = qty;
    l.subtotal = amount;
    return l;
}

transdat prepaidPurchase(int count, Money amount)
{
    transdat l;
    l.itype = counter::lkPrepaidPurchase;
    l.itemid = count;
    l.subtotal = amount;
    return l;
}

QString rowsOf(QTreeWidget *list, std::initializer_list<int> columns)
{
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cols;
        for (int c : columns)
            cols << list->topLevelItem(r)->text(c);
        rows << cols.join('|');
    }
    return rows.join(',');
}

// The held list: "&Recall" on its first (newest) row.
int recallFirst(QDialog *d)
{
    if (!qobject_cast<TRecForm *>(d))
        qFatal("not the held list: %s", qPrintable(d->objectName()));
    pressButton(d, "Button1");
    return ui::mrCancel;
}

ScriptedAnswerer::DialogStep pickDays(int index)
{
    return [index](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(index);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

} // namespace

class TstHolds : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void holdOnEmptyScreen_data();
    void holdOnEmptyScreen();
    void rentalHoldWritesRowsInOrder();
    void weekendHeldAsDaysZero();
    void saleHoldAndRecall();
    void saleRecallMissingProductKeepsHold();
    void saleRecallWithoutWindow();
    void sameHoldTakenOnce();
    void heldListDelete();
    void rentalRecallDueDatesAndAmounts();
    void heldAmountsKeepTheirUnits();
    void rentalRecallStopsAtGoneItem();
    void recallOntoAnotherMembersScreen();
    void recallOfMissingMember();

private:
    storedb::Connection &conn() { return *m_ctx->store.DataConn; }
    QVariant val(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }
    void refresh();
    void seed();
    qint32 hold(qint32 subsid, const QList<transdat> &lines, double discount = 0, qint32 famid = 0);

    AnsweredContext *m_ctx = nullptr;
};

void TstHolds::init()
{
    m_ctx = new AnsweredContext;
    m_ctx->store.Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
}

void TstHolds::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
}

void TstHolds::refresh()
{
    for (storedb::Table *t : m_ctx->store.SharedTables())
        if (t->Active())
            t->Refresh();
}

// Members 1 (Ann) and 2 (Bob); category 1 (DAY1 1.00, DAY2 2.00, DAY3
// 3.00); items A1 to A3 available, S1 for sale; products POP and GUM.
void TstHolds::seed()
{
    storedb::Connection &c = conn();
    rows::insert(c, rows::Member{.subsid = 1, .id = "100", .firstName = "Ann", .lastName = "Lee"});
    rows::insert(c, rows::Member{.subsid = 2, .id = "200", .firstName = "Bob", .lastName = "Ray",
                                 .prepaidRentals = 2});
    rows::insert(c, rows::Category{});
    rows::insert(c, rows::Item{.filmid = 1, .ref = "A1", .title = "Alpha", .tax1 = 0});
    rows::insert(c, rows::Item{.filmid = 2, .ref = "A2", .title = "Bravo", .tax1 = 0});
    rows::insert(c, rows::Item{.filmid = 3, .ref = "A3", .title = "Charlie", .tax1 = 0});
    rows::insert(c, rows::Item{.filmid = 4, .ref = "S1", .title = "Delta", .avail = "For Sale", .state = 1,
                               .sellPrice = M(8), .tax1 = 0});
    rows::insert(c, rows::Product{.prodid = 1, .id = "POP", .name = "Popcorn", .price = M(2.5), .stock = 9, .tax1 = 0});
    rows::insert(c, rows::Product{.prodid = 2, .id = "GUM", .name = "Gum", .price = M(1), .stock = 9, .tax1 = 0});
    refresh();
}

qint32 TstHolds::hold(qint32 subsid, const QList<transdat> &lines, double discount, qint32 famid)
{
    holds::HoldInput in;
    in.subsid = subsid;
    in.famid = famid;
    in.wid = m_ctx->store.WorkerWID;
    in.comment = "Comment";
    in.discountPercent = Money::fromDouble(discount);
    in.lines = lines;
    for (const transdat &l : lines)
        in.subtotal += l.subtotal;
    in.rentalColumns = subsid > 0;
    return holds::writeHold(conn(), in, QDateTime::currentDateTime());
}

void TstHolds::holdOnEmptyScreen_data()
{
    QTest::addColumn<bool>("sale");
    QTest::newRow("sale screen") << true;
    QTest::newRow("rental screen") << false;
}

void TstHolds::holdOnEmptyScreen()
{
    QFETCH(bool, sale);
    seed();
    m_ctx->answers.onDialog([sale](QDialog *d) {
        pressButton(d, sale ? "BitBtn3" : "Button12"); // HOLD
        pressButton(d, sale ? "BitBtn2" : "Button14"); // EXIT
        return ui::mrCancel;
    });
    if (sale)
        counter::SpeedButton7Click(m_ctx->store, nullptr);
    else
        counter::SpeedButton5Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("No transaction available"));
    QCOMPARE(val("SELECT COUNT(*) FROM HTABLE").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL").toInt(), 0);
}

void TstHolds::rentalHoldWritesRowsInOrder()
{
    seed();
    m_ctx->store.Records.chooseProduct = [](StoreContext &, QWidget *) {
        return std::optional<shell::ProductChoice>(shell::ProductChoice{"POP", 2});
    };
    int result = -1;
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        screen->AddRentalItem("A1"); // 3 days: 3.00
        screen->AddRentalItem("A2"); // 1 day: 1.00
        pressButton(d, "Button7");   // 2 x 2.50 = 5.00
        pressButton(d, "Button12");
        result = d->result();
        return ui::mrCancel;
    });
    m_ctx->answers.onDialog(pickDays(2));
    m_ctx->answers.onDialog(pickDays(0));
    counter::SpeedButton5Click(m_ctx->store, nullptr);
    QCOMPARE(result, int(ui::mrCancel));
    auto h = conn().openCursor("SELECT HID, SUBSID, FAMID, SUBTOTAL, COMMENT, DISCOUNTP FROM HTABLE");
    QVariantList r;
    QVERIFY(h->fetch(r));
    // 3.00 + 1.00 + 5.00 = 9.00.
    QCOMPARE(QVariantList({r[1].toInt(), r[2].toInt(), storedb::moneyValue(r[3]).format(), r[4].toString(),
                           r[5].toDouble()}),
             QVariantList({1, 0, "9.00", "Comment", 0.0}));
    QVERIFY(!h->fetch(r));
    QCOMPARE(val("SELECT LIST(ITYPE || ':' || ITEMID || ':' || QTY || ':' || DAYS || ':' || SUBTOTAL, ',')"
                 " FROM (SELECT * FROM HDETAIL ORDER BY HDID)")
                 .toString(),
             QString("1:1:1:3:3.0000,1:2:1:1:1.0000,6:1:2:0:5.0000"));
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL WHERE HID <> (SELECT HID FROM HTABLE)").toInt(), 0);
}

void TstHolds::weekendHeldAsDaysZero()
{
    seed();
    const qint32 hid = hold(1, {rental(1, 0, M(4), true), rental(2, 2, M(2))});
    QCOMPARE(val("SELECT LIST(DAYS, ',') FROM (SELECT DAYS FROM HDETAIL ORDER BY HDID)").toString(), QString("0,2"));
    const std::optional<holds::Hold> back = holds::readHold(conn(), hid);
    QVERIFY(back);
    QCOMPARE(back->lines.size(), 2);
    QVERIFY(back->lines[0].line.weekend);
    QCOMPARE(back->lines[0].line.days, 8);
    QVERIFY(!back->lines[1].line.weekend);
    QCOMPARE(back->lines[1].line.days, 2);
}

void TstHolds::saleHoldAndRecall()
{
    seed();
    // A parked rental is not listed by the sale screen.
    hold(1, {rental(1, 1, M(1))});
    m_ctx->store.Records.chooseProduct = [](StoreContext &, QWidget *) {
        return std::optional<shell::ProductChoice>(shell::ProductChoice{"GUM", 3});
    };
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *s = static_cast<TSaleForm *>(d);
        pressButton(d, "BitBtn1"); // RECALL: no parked sale yet
        s->AddProduct("POP", 2);   // 5.00
        s->AddRentalItem("S1");    // 8.00
        pressButton(d, "Button2"); // Remove the selected row: none selected
        s->ListView1()->setCurrentItem(s->ListView1()->topLevelItem(0));
        pressButton(d, "Button2"); // Remove the products: 8.00 left
        s->Edit2()->setText("12.5");
        s->Edit2Exit();
        pressButton(d, "BitBtn3"); // HOLD
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("No transactions available!"));
    QCOMPARE(val("SELECT SUBSID || ':' || FAMID || ':' || SUBTOTAL || ':' || DISCOUNTP FROM HTABLE"
                 " WHERE SUBSID = 0")
                 .toString(),
             QString("0:0:8.0000:12.5000"));
    QCOMPARE(val("SELECT LIST(ITYPE || ':' || RENTALSALE || ':' || ITEMID, ',') FROM HDETAIL"
                 " WHERE HID = (SELECT HID FROM HTABLE WHERE SUBSID = 0)")
                 .toString(),
             QString("1:1:4"));

    // The next sale recalls it onto a screen that has a line: asked first.
    QString rows, percent, total;
    int listed = -1;
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *s = static_cast<TSaleForm *>(d);
        s->AddProduct("GUM", 1);
        m_ctx->answers.onDialog([&](QDialog *list) {
            listed = static_cast<TRecForm *>(list)->RowCount();
            return recallFirst(list);
        });
        pressButton(d, "BitBtn1");
        rows = rowsOf(s->ListView1(), {0, 1, 2, 3});
        percent = s->Edit2()->text();
        total = s->findChild<QLabel *>("Label34")->text();
        pressButton(d, "BitBtn2");
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("Do you want to clear current transaction?"));
    QCOMPARE(listed, 1);
    QCOMPARE(rows, QString("S1|Delta|1|8.00"));
    QCOMPARE(percent, QString("12.5"));
    // 8.00 x (100 - 12.5) x 0.01 = 8.00 x 0.875 = 7.00.
    QCOMPARE(total, QString("7.00"));
    QCOMPARE(val("SELECT COUNT(*) FROM HTABLE WHERE SUBSID = 0").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL").toInt(), 1); // the parked rental's line
}

void TstHolds::saleRecallMissingProductKeepsHold()
{
    seed();
    hold(0, {product(1, 1, M(2.5)), product(2, 1, M(1))});
    conn().execute("DELETE FROM PRODUCTS WHERE PRODID = 2");
    refresh();
    int lines = -1;
    m_ctx->answers.onDialog([&](QDialog *d) {
        m_ctx->answers.onDialog(recallFirst);
        pressButton(d, "BitBtn1");
        lines = static_cast<TSaleForm *>(d)->ListView1()->topLevelItemCount();
        pressButton(d, "BitBtn2");
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("Error recalling transaction"));
    QCOMPARE(lines, 0);
    QCOMPARE(val("SELECT COUNT(*) FROM HTABLE").toInt(), 1);
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL").toInt(), 2);
}

void TstHolds::saleRecallWithoutWindow()
{
    seed();
    // A held sale of 2 x Popcorn at 5.00 (tax 1 0.40) and the for-sale item
    // S1 "Delta" at 8.00 comes back with its held amounts and the names the
    // store has now; nothing leaves the hold until the screen takes it.
    transdat popcorn = product(1, 2, M(5));
    popcorn.tax1 = M(0.4);
    transdat delta;
    delta.itype = counter::lkRentalItem;
    delta.rentalsale = true;
    delta.itemid = 4;
    delta.qty = 1;
    delta.subtotal = M(8);
    const qint32 hid = hold(0, {popcorn, delta});
    conn().execute("UPDATE PRODUCTS SET NAME = 'Popcorn Large' WHERE PRODID = 1");
    std::optional<holds::Hold> h = holds::readHold(conn(), hid);
    counter::SaleRecall recall = counter::recallSale(conn(), *h, counter::TaxRates{}, QDate(2024, 6, 7));
    QVERIFY(recall.complete);
    QStringList rows;
    for (const counter::RecalledRow &r : recall.rows)
        rows << r.caption + '|' + r.title;
    QCOMPARE(rows, QStringList({"POP|Popcorn Large", "S1|Delta"}));
    QCOMPARE(recall.lines->lineCount(), 2);
    QCOMPARE(recall.lines->line(0).qty, 2);
    QCOMPARE(recall.lines->line(1).ref, QString("S1"));
    QVERIFY(recall.lines->line(1).rentalsale);
    // 5.00 + 8.00 = 13.00; tax 1 0.40.
    QCOMPARE(recall.lines->totals().subtotal, M(13));
    QCOMPARE(recall.lines->totals().tax1, M(0.4));
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL WHERE HID = ?", {hid}).toInt(), 2);

    // The item gone: nothing comes back.
    conn().execute("DELETE FROM INVENTORY WHERE FILMID = 4");
    recall = counter::recallSale(conn(), *h, counter::TaxRates{}, QDate(2024, 6, 7));
    QVERIFY(!recall.complete);
    QVERIFY(recall.rows.isEmpty());
}

void TstHolds::sameHoldTakenOnce()
{
    seed();
    const qint32 hid = hold(0, {product(1, 1, M(2.5)), product(2, 2, M(2))});
    storedb::Connection other;
    storedb::Connection::Params p;
    p.database = m_ctx->store.databasePath();
    other.open(p);
    // Both counters read the hold; the first to take it gets it.
    const std::optional<holds::Hold> mine = holds::readHold(conn(), hid);
    const std::optional<holds::Hold> theirs = holds::readHold(other, hid);
    QVERIFY(mine && theirs);
    QVERIFY(holds::takeLines(conn(), *mine, 2));
    QVERIFY(!holds::takeLines(other, *theirs, 2));
    QVERIFY(!holds::readHold(other, hid));
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL").toInt(), 0);
}

void TstHolds::heldListDelete()
{
    seed();
    // 12.5 and 100 are kept whole by the four-place discount column.
    const qint32 first = hold(0, {product(1, 1, M(2.5))}, 100);
    hold(0, {product(2, 1, M(1))}, 12.5);
    QCOMPARE(val("SELECT LIST(DISCOUNTP, ',') FROM (SELECT DISCOUNTP FROM HTABLE ORDER BY HID)").toString(),
             QString("100.0000,12.5000"));
    QCOMPARE(holds::readHold(conn(), first)->discountPercent, 100.0);
    // The list walks the holds newest first along a descending index.
    QCOMPARE(val("SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_HTABLE_HID_DESC'").toInt(), 1);
    TRecForm list(m_ctx->store, TRecForm::Sales, nullptr);
    QCOMPARE(list.RowCount(), 2);
    QVERIFY(list.DBGrid1()->isColumnHidden(2));
    // No: nothing deleted. Yes twice: the list runs empty.
    m_ctx->answers.replyToMessages({ui::mrNo, ui::mrYes, ui::mrOk, ui::mrYes, ui::mrOk});
    pressButton(&list, "Button3");
    QCOMPARE(list.RowCount(), 2);
    pressButton(&list, "Button3");
    pressButton(&list, "Button3");
    QCOMPARE(list.RowCount(), 0);
    m_ctx->answers.clear();
    pressButton(&list, "Button1");
    pressButton(&list, "Button3");
    QCOMPARE(m_ctx->answers.texts(), QStringList({"No recrod selected", "No recrod selected"}));
    QCOMPARE(val("SELECT COUNT(*) FROM HTABLE").toInt() + val("SELECT COUNT(*) FROM HDETAIL").toInt(), 0);

    // Recalled at another counter while the question is up: said, not
    // "Deletion Complete!", and the list shows it gone.
    const qint32 third = hold(0, {product(1, 1, M(2.5))}, 0);
    TRecForm again(m_ctx->store, TRecForm::Sales, nullptr);
    QCOMPARE(again.RowCount(), 1);
    m_ctx->answers.clear();
    m_ctx->answers.whileShown = [&](const ui::MessageRecord &m) {
        if (m.buttons == ui::Buttons::YesNo)
            QVERIFY(holds::takeLines(conn(), *holds::readHold(conn(), third), 1));
    };
    pressButton(&again, "Button3");
    QCOMPARE(m_ctx->answers.texts(),
             QStringList({"Are you sure you want to delete the selected saved transaction?",
                          "This held transaction has already been recalled or deleted at another counter."}));
    QCOMPARE(again.RowCount(), 0);
}

void TstHolds::rentalRecallDueDatesAndAmounts()
{
    seed();
    // Member 2 holds 2 prepaid rentals. Held: item 1 for 2 days at 3.3333
    // (kept whole), item 2 for a weekend, 5 prepaid rentals for 10.00, and
    // item 3 paid by a prepaid rental.
    transdat paid = rental(3, 1, M(0));
    paid.isprepaid = 1;
    const qint32 hid = hold(2, {rental(1, 2, M(3.3333)), rental(2, 0, M(4), true), prepaidPurchase(5, M(10)), paid});
    counter::RecallSettings settings;
    settings.calendar.closed[0] = true; // Sunday closed
    settings.calendar.returnTime[1] = QTime(18, 30); // RETMON
    settings.calendar.returnTime[0] = QTime(12, 0);  // RETSUN
    settings.calendar.weekendEnd = "Sun";
    settings.language = "english";
    const std::optional<holds::Hold> h = holds::readHold(conn(), hid);
    QVERIFY(h);
    const QDate friday(2024, 6, 7);
    QCOMPARE(friday.dayOfWeek(), 5);
    counter::RentalRecall recall = counter::recallRental(conn(), *h, settings, 2, friday);
    QVERIFY(recall.complete());
    const counter::RentalPricing &p = *recall.pricing;
    QCOMPARE(p.lineCount(), 4);
    // 2 days from Fri 7 June: Sat 8, Sun 9 is closed, so Mon 10 June at the
    // Monday return time.
    QCOMPARE(fromDayCount(p.line(0).duedate), QDateTime(QDate(2024, 6, 10), QTime(18, 30)));
    // The weekend runs to the store's end-of-weekend day, Sun 9 June.
    QCOMPARE(fromDayCount(p.line(1).duedate).date(), QDate(2024, 6, 9));
    QCOMPARE(p.line(0).subtotal, M(3.3333));
    QCOMPARE(recall.rows[0].days, QString("2 Day(s)"));
    QCOMPARE(recall.rows[1].days, QString("WKD"));
    // Initial 2, Added 5, one used by the last row: available 2 + 5 - 1 = 6.
    QCOMPARE(p.prepaid().initial, 2);
    QCOMPARE(p.prepaid().added, 5);
    QCOMPARE(p.prepaid().used, 1);
    QCOMPARE(p.prepaid().available(), 6);
    // 3.3333 + 4.00 + 10.00 + 0.00 = 17.3333.
    QCOMPARE(p.totals().subtotal, M(17.3333));
}

// A hold parks the line amounts as the screen had them, to 1/10000, so a
// recall shows the taxes and totals the screen showed before the hold.
void TstHolds::heldAmountsKeepTheirUnits()
{
    seed();
    rows::insert(conn(), rows::Category{.catid = 2, .name = "Old", .day1 = M(9.07)});
    rows::insert(conn(), rows::Item{.filmid = 5, .ref = "T1", .title = "Tango", .catid = 2, .discountPercent = 10,
                                    .tax1 = 1, .tax2 = 1});
    rows::insert(conn(), rows::Product{.prodid = 3, .id = "TIN", .name = "Tin", .price = M(6.577), .stock = 9});
    refresh();

    // The sale: one TIN at 6.577 with tax 1 at 10 %: 6.577 x 0.1000 =
    // 0.6577; total 6.577 + 0.6577 = 7.2347, shown 7.23. Kept to the cent
    // the line came back as 6.58 + 0.66 = 7.24.
    m_ctx->store.TaxRate1 = 10;
    m_ctx->store.TaxRate2 = 0;
    QStringList saleTotals;
    m_ctx->answers.onDialog([&](QDialog *d) {
        static_cast<TSaleForm *>(d)->AddProduct("TIN", 1);
        saleTotals << d->findChild<QLabel *>("Label34")->text();
        pressButton(d, "BitBtn3"); // HOLD
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    QCOMPARE(val("SELECT SUBTOTAL || '|' || TAX1 || '|' || TAX2 FROM HDETAIL").toString(),
             QString("6.5770|0.6577|0.0000"));
    QString listed;
    m_ctx->answers.onDialog([&](QDialog *d) {
        m_ctx->answers.onDialog([&](QDialog *list) {
            listed = static_cast<TRecForm *>(list)->DBGrid1()->model()->index(0, 4).data().toString();
            return recallFirst(list);
        });
        pressButton(d, "BitBtn1"); // RECALL
        saleTotals << d->findChild<QLabel *>("Label34")->text();
        pressButton(d, "BitBtn2");
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    QCOMPARE(saleTotals, QStringList({"7.23", "7.23"}));
    // The held list shows the held sub total to the cent: 6.577 as 6.58.
    QCOMPARE(listed, QString("6.58"));

    // The rental: T1 for 1 day at DAY1 9.07 less its 10 %: 9.07 x 90 / 100
    // = 8.163. Tax 1 at 4.72 %: 8.163 x 0.0472 = 0.38529 -> 0.3853; tax 2
    // at 4.65 %: 8.163 x 0.0465 = 0.37958 -> 0.3796; tax 0.7649, shown
    // 0.76. Kept to the cent the line came back as 8.16 with 0.39 + 0.38 =
    // 0.77.
    m_ctx->store.TaxRate1 = 4.72;
    m_ctx->store.TaxRate2 = 4.65;
    QStringList rentalTax;
    m_ctx->answers.onDialog([&](QDialog *d) {
        static_cast<TFRent *>(d)->AddRentalItem("T1");
        rentalTax << d->findChild<QLineEdit *>("Edit5")->text();
        pressButton(d, "Button12"); // HOLD
        return ui::mrCancel;
    });
    m_ctx->answers.onDialog(pickDays(0));
    counter::SpeedButton5Click(m_ctx->store, nullptr);
    counter::RunningTotals recalled;
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        m_ctx->answers.onDialog(recallFirst);
        pressButton(d, "Button13"); // RECALL
        rentalTax << d->findChild<QLineEdit *>("Edit5")->text();
        recalled = screen->Pricing().totals();
        pressButton(d, "Button14");
        return ui::mrCancel;
    });
    counter::SpeedButton5Click(m_ctx->store, nullptr);
    QCOMPARE(rentalTax, QStringList({"0.76", "0.76"}));
    QCOMPARE(recalled.subtotal, M(8.163));
    QCOMPARE(recalled.tax1, M(0.3853));
    QCOMPARE(recalled.tax2, M(0.3796));
    QCOMPARE(val("SELECT COUNT(*) FROM HTABLE").toInt(), 0);
}

void TstHolds::rentalRecallStopsAtGoneItem()
{
    seed();
    // Held: item 1, item 2 (rented out since), item 3, and a prepaid rental
    // used where none is left.
    const qint32 hid = hold(1, {rental(1, 1, M(1)), rental(2, 1, M(1)), rental(3, 1, M(1))});
    conn().execute("UPDATE INVENTORY SET AVAIL = 'Rented' WHERE FILMID = 2");
    std::optional<holds::Hold> h = holds::readHold(conn(), hid);
    counter::RentalRecall recall = counter::recallRental(conn(), *h, counter::RecallSettings(), 0, QDate(2024, 6, 7));
    QCOMPARE(recall.recalled, 1);
    QVERIFY(holds::takeLines(conn(), *h, recall.recalled));
    // The failing line and the one after it stay held, under the same hold.
    QCOMPARE(val("SELECT LIST(ITEMID, ',') FROM (SELECT ITEMID FROM HDETAIL WHERE HID = ? ORDER BY HDID)", {hid})
                 .toString(),
             QString("2,3"));
    // 3.00 held, 1.00 taken: 2.00 left.
    QCOMPARE(storedb::moneyValue(val("SELECT SUBTOTAL FROM HTABLE WHERE HID = ?", {hid})), M(2));

    // A held prepaid use with no prepaid rental to use fails its line.
    transdat paid = rental(3, 1, M(0));
    paid.isprepaid = 1;
    const qint32 second = hold(1, {paid});
    h = holds::readHold(conn(), second);
    QCOMPARE(counter::recallRental(conn(), *h, counter::RecallSettings(), 0, QDate(2024, 6, 7)).recalled, 0);
}

void TstHolds::recallOntoAnotherMembersScreen()
{
    seed();
    // Ann (1) is on a paid-up unlimited plan; Bob (2) is not, and has no
    // prepaid rentals to use.
    conn().execute("UPDATE SUBSCRIBERS SET PRERENTALS = 0 WHERE SUBSID = 2");
    conn().execute("UPDATE SUBSCRIBERS SET RPLAN = 1, \"EXPIRY DATE\" = ? WHERE SUBSID = 1",
                   {QDate::currentDate().addMonths(1)});
    const qint32 hid = hold(2, {rental(1, 1, M(1)), rental(2, 1, M(2)), rental(3, 1, M(1))}, 0);
    conn().execute("UPDATE INVENTORY SET AVAIL = 'Rented' WHERE FILMID = 2");
    rows::insert(conn(), rows::Item{.filmid = 9, .ref = "A9", .title = "Nine", .tax1 = 0});
    refresh();
    QString rowsShown, name;
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        m_ctx->answers.onDialog(recallFirst);
        pressButton(d, "Button13");
        rowsShown = rowsOf(screen->ListView1(), {0, 4});
        name = d->findChild<QLabel *>("Label35")->text();
        // A line added now is priced by Bob's plan: DAY3 3.00.
        m_ctx->answers.onDialog(pickDays(2));
        screen->AddRentalItem("A9");
        m_ctx->answers.onDialog([](QDialog *pay) {
            pressButton(pay, "Button1");
            return ui::mrCancel;
        });
        pressButton(d, "BitBtn1");
        return ui::mrCancel;
    });
    counter::SpeedButton5Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("Error recalling transaction"));
    QCOMPARE(rowsShown, QString("A1|1.00"));
    QVERIFY(name.startsWith("Bob"));
    // Item 2 failed: it and item 3 stay held.
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL WHERE HID = ?", {hid}).toInt(), 2);
    // The payment is Bob's: A1 at its held 1.00 and A9 for 3 days at DAY3
    // 3.00 (Ann's plan would have made it 0.00): 4.00.
    QCOMPARE(val("SELECT SUBSID FROM TRANS").toInt(), 2);
    QCOMPARE(storedb::moneyValue(val("SELECT SUBTOTAL FROM TRANS")), M(4));
    QCOMPARE(val("SELECT LIST(FILMID || ':' || CAST(TOTAL AS NUMERIC(15,2)), ',') FROM (SELECT * FROM FILMLOG ORDER BY FILMID)")
                 .toString(),
             QString("1:1.00,9:3.00"));
}

void TstHolds::recallOfMissingMember()
{
    seed();
    rows::insert(conn(), rows::Member{.subsid = 9, .id = "900", .firstName = "Gone"});
    const qint32 hid = hold(9, {rental(1, 1, M(1))});
    conn().execute("DELETE FROM SUBSCRIBERS WHERE SUBSID = 9");
    QString name;
    int lines = -1;
    m_ctx->answers.onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        screen->AddRentalItem("A3");
        m_ctx->answers.onDialog(recallFirst);
        pressButton(d, "Button13");
        lines = screen->ListView1()->topLevelItemCount();
        name = d->findChild<QLabel *>("Label35")->text();
        pressButton(d, "Button14");
        return ui::mrCancel;
    });
    m_ctx->answers.onDialog(pickDays(0));
    counter::SpeedButton5Click(m_ctx->store, nullptr);
    QVERIFY(m_ctx->answers.texts().contains("customer not found"));
    QCOMPARE(lines, 1);
    QVERIFY(name.startsWith("Ann"));
    QCOMPARE(val("SELECT COUNT(*) FROM HDETAIL WHERE HID = ?", {hid}).toInt(), 1);
}

QTEST_MAIN(TstHolds)
#include "tst_holds.moc"
