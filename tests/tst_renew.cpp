// Renewals: the extension of a rental over the store's calendar and the
// category prices, the renew screen's rows and totals, the payment that
// stores the extensions in one transaction, the unlimited plan's monthly
// renewal as the screen opens, and Renew (F11) with its checks, on a real
// store.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "builders.h"
#include "layoutcheck.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "core/textformat.h"
#include "counter/FDays.h"
#include "counter/RenForm.h"
#include "counter/TransForm.h"
#include "counter/counter.h"
#include "counter/payinfo.h"
#include "counter/pricing/renewal.h"
#include "shell/storecontext.h"
#include "counter/rentaldata.h"
#include "counter/renewaldata.h"
#include "counter/void.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "testcontext.h"

using namespace counter;

namespace {

Money M(double value) { return Money::fromDouble(value); }

const QDate kToday = QDate::currentDate();

CategoryPrices prices()
{
    CategoryPrices c;
    for (int d = 1; d <= 30; ++d)
        c.day[size_t(d - 1)] = M(d); // DAY d is d.00 ...
    c.day[29] = M(1.5);               // ... except DAY30 1.50
    return c;
}

// Member 1 (number 100) with items 1 "A1" Alpha and 2 "B2" Bravo out on
// rental 1, due in two days at 18:00; category 1 at DAY2 2.00, DAY3 3.00;
// no taxes, nothing closed.
void seed(StoreContext &store)
{
    storedb::Connection &conn = *store.DataConn;
    rows::insert(conn, rows::Member{});
    rows::insert(conn, rows::Category{});
    for (int i = 1; i <= 2; ++i) {
        rows::Item item;
        item.filmid = i;
        item.ref = i == 1 ? QStringLiteral("A1") : QStringLiteral("B2");
        item.title = i == 1 ? QStringLiteral("Alpha") : QStringLiteral("Bravo");
        item.tax1 = 0;
        rows::insert(conn, item);
    }
    const QDateTime due(kToday.addDays(2), QTime(18, 0));
    rows::insert(conn, rows::Rental{1, 1, kToday, M(6), M(6), {{1, due, false, M(3)}, {2, due, false, M(3)}}});
    conn.execute("set generator gen_trans_id to 40"); // past the rental's number
    conn.execute("update closdays set sun = 0, mon = 0, tue = 0, wed = 0, thur = 0, fri = 0, sat = 0,"
                 " retsun = '18:00', retmon = '18:00', rettue = '18:00', retwed = '18:00', retthur = '18:00',"
                 " retfri = '18:00', retsat = '18:00'");
    store.ClosDays->Refresh();
    store.TaxRate1 = store.TaxRate2 = 0;
    store.ReceiptPaper = 2;
}

// The payment dialog: the boxes typed, then Accept.
ScriptedAnswerer::DialogStep pay(QList<QPair<QString, QString>> boxes = {})
{
    return [boxes](QDialog *d) {
        auto *p = qobject_cast<Tfpayinfo *>(d);
        if (!p)
            return int(ui::mrCancel);
        for (const auto &b : boxes) {
            p->findChild<QLineEdit *>(b.first)->setText(b.second);
            QMetaObject::invokeMethod(p, (b.first + "Exit").toLatin1().constData());
        }
        pressButton(d, "Button1");
        return int(ui::mrCancel);
    };
}

QVariant val(storedb::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params);
}

// The renew screen of member 1, opened, with every row selected.
std::unique_ptr<TRenForm> openScreen(StoreContext &store)
{
    auto screen = std::make_unique<TRenForm>(store, 1);
    screen->show();
    screen->ListView1()->selectAll();
    return screen;
}

} // namespace

class TstRenew : public QObject {
    Q_OBJECT
private slots:
    void extension_data();
    void extension();
    void extendTwiceAddsUp();
    void rowWithoutCategorySkipped();
    void paymentTwoRowsCash();
    void paymentCreditAndDebit();
    void rowReturnedMeanwhileStoresNothing();
    void freeRenewalVoided();
    void noDueDateCountsFromToday();
    void zeroDaysRefused();
    void planRenewal_data();
    void planRenewal();
    void renewCommandChecks();
    void commentOutsideCodePageRefused_data();
    void commentOutsideCodePageRefused();
};

void TstRenew::extension_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("sundayClosed");
    QTest::addColumn<double>("discountA");
    QTest::addColumn<double>("discountP");
    QTest::addColumn<double>("rate1");
    QTest::addColumn<bool>("plan");
    QTest::addColumn<QDateTime>("newDue");
    QTest::addColumn<Money>("price");
    QTest::addColumn<Money>("tax1");
    const QDateTime fri(QDate(2024, 3, 1), QTime(23, 0));
    // Fri 1 Mar 23:00 + 3 days, Sunday closed: Sat 2, Sun closed so Mon 4,
    // Tue 5; Tuesday's return time 18:00. DAY3 is 3.00.
    QTest::newRow("over a closed Sunday") << fri << 3 << true << 0.0 << 0.0 << 0.0 << false
                                          << QDateTime(QDate(2024, 3, 5), QTime(18, 0)) << M(3) << Money();
    // 9 days: DAY9 = 9.00; Sun 10 Mar, return time 18:00.
    QTest::newRow("nine days") << fri << 9 << false << 0.0 << 0.0 << 0.0 << false
                               << QDateTime(QDate(2024, 3, 10), QTime(18, 0)) << M(9) << Money();
    // From 30 days on DAY30 (1.50) per day: 30 x 1.50 = 45.00, 45 x 1.50 =
    // 67.50, 365 x 1.50 = 547.50.
    QTest::newRow("30 days") << fri << 30 << false << 0.0 << 0.0 << 0.0 << false
                             << QDateTime(QDate(2024, 3, 31), QTime(18, 0)) << M(45) << Money();
    QTest::newRow("45 days") << fri << 45 << false << 0.0 << 0.0 << 0.0 << false
                             << QDateTime(QDate(2024, 4, 15), QTime(18, 0)) << M(67.5) << Money();
    QTest::newRow("365 days") << fri << 365 << false << 0.0 << 0.0 << 0.0 << false
                              << QDateTime(QDate(2025, 3, 1), QTime(18, 0)) << M(547.5) << Money();
    // DAY3 3.00 under DISCOUNTA 5.00: DISCOUNTP 10 applies, 3.00 x 90 / 100
    // = 2.70; tax 1 at 10 %: 2.70 x 0.10 = 0.27 (total 2.97).
    QTest::newRow("percent discount and tax") << fri << 3 << false << 5.0 << 10.0 << 10.0 << false
                                              << QDateTime(QDate(2024, 3, 4), QTime(18, 0)) << M(2.7) << M(0.27);
    // A paid-up plan: nothing to pay, the date still moves.
    QTest::newRow("paid-up plan") << fri << 3 << false << 0.0 << 0.0 << 10.0 << true
                                  << QDateTime(QDate(2024, 3, 4), QTime(18, 0)) << Money() << Money();
}

void TstRenew::extension()
{
    QFETCH(QDateTime, from);
    QFETCH(int, days);
    QFETCH(bool, sundayClosed);
    QFETCH(double, discountA);
    QFETCH(double, discountP);
    QFETCH(double, rate1);
    QFETCH(bool, plan);
    QFETCH(QDateTime, newDue);
    QFETCH(Money, price);
    QFETCH(Money, tax1);
    StoreCalendar calendar;
    calendar.closed[0] = sundayClosed;
    for (QTime &t : calendar.returnTime)
        t = QTime(18, 0);
    calendar.returnTime[1] = QTime(20, 0); // Monday
    ItemTerms terms;
    terms.discountA = M(discountA);
    terms.discountP = discountP;
    terms.tax1 = true;
    const Extension e = extendRental(calendar, prices(), terms, TaxRates{rate1, 0}, toDayCount(from), days, plan);
    // Mondays take their own return time, 20:00.
    if (newDue.date().dayOfWeek() == Qt::Monday)
        newDue.setTime(QTime(20, 0));
    QCOMPARE(fromDayCount(e.newDue), newDue);
    QCOMPARE(e.price, price);
    QCOMPARE(e.tax1, tax1);
    QCOMPARE(e.tax2, Money());
}

// Twice 2 days on the screen: due date + 4 days, cost 2 x DAY2 = 4.00 per
// row, two rows 8.00; the Days dialog offers no weekend.
void TstRenew::extendTwiceAddsUp()
{
    AnsweredContext ctx;
    seed(ctx.store);
    auto screen = openScreen(ctx.store);
    QCOMPARE(screen->Rows().size(), size_t(2));
    QCOMPARE(layoutProblems(screen.get()), QStringList());
    for (int pass = 0; pass < 2; ++pass) {
        ctx.answers.onDialog([](QDialog *d) {
            auto *days = qobject_cast<TFDays *>(d);
            if (!days || days->ComboBox1()->count() != 7 || days->CheckBox1()->isVisible())
                return int(ui::mrCancel);
            days->ComboBox1()->setCurrentIndex(1); // 2 days
            pressButton(d, "Button1");
            return days->result();
        });
        screen->Button1Click();
    }
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);
    const QDateTime expected(kToday.addDays(6), QTime(18, 0));
    for (const rendat &r : screen->Rows()) {
        QVERIFY(r.renewed);
        QCOMPARE(fromDayCount(r.newdue), expected);
        QCOMPARE(r.cost, M(4));
    }
    QCOMPARE(screen->Subtotal, M(8));
    QCOMPARE(screen->Total, M(8));
    QCOMPARE(screen->ListView1()->topLevelItem(0)->text(3), dateTimeText(toDayCount(expected)));
}

// Of the two rows selected, the one whose item has no category row is
// skipped with the message and the other is extended: 3 days at DAY3, 3.00.
// The list's item and date columns are sized to their texts again after.
void TstRenew::rowWithoutCategorySkipped()
{
    AnsweredContext ctx;
    seed(ctx.store);
    ctx.store.DataConn->execute("update inventory set catid = 99 where filmid = 2");
    auto screen = openScreen(ctx.store);
    screen->ExtendSelected(3);
    QCOMPARE(ctx.answers.texts(), QStringList{"Rental category for one item not set"});
    QVERIFY(screen->Rows()[0].renewed);
    QVERIFY(!screen->Rows()[1].renewed);
    QCOMPARE(screen->Subtotal, M(3));
    QHeaderView *header = screen->ListView1()->header();
    const QAbstractItemView *list = screen->ListView1();
    for (int column : {0, 2, 3}) {
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::ResizeToContents);
        QVERIFY(header->sectionSize(column) >= list->sizeHintForColumn(column));
    }
}

void TstRenew::paymentTwoRowsCash()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    QStringList printed;
    ctx.store.ReceiptPaper = 1;
    ctx.store.PrintPaymentReceipt = [&printed](const QStringList &rows, const ReceiptHeader &) { printed = rows; };
    auto screen = openScreen(ctx.store);
    screen->ExtendSelected(3); // 3.00 each, 6.00 in all
    RenewalPaymentInput in = screen->PaymentInput();
    in.printReceipt = true;
    ctx.answers.onDialog(pay({{"Edit1", "10"}}));
    QVERIFY(TakeRenewalPayment(ctx.store, nullptr, in));
    QCOMPARE(val(conn, "select count(*) from trans where transtype = 4").toInt(), 1);
    const int transid = val(conn, "select transid from trans where transtype = 4").toInt();
    // Cash 10.00 for 6.00: change 4.00.
    QCOMPARE(storedb::moneyValue(val(conn, "select total from trans where transid = ?", {transid})), M(6));
    QCOMPARE(storedb::moneyValue(val(conn, "select \"CHANGE\" from trans where transid = ?", {transid})), M(4));
    QCOMPARE(val(conn, "select count(*) from renewals where transid = ? and cost = 3", {transid}).toInt(), 2);
    const QDateTime newDue(kToday.addDays(5), QTime(18, 0));
    QCOMPARE(val(conn, "select count(*) from filmlog where duedate = ?", {newDue}).toInt(), 2);
    QCOMPARE(val(conn, "select count(*) from inventory where due = ? and avail = ?",
                 {newDue.date(), "Due: " + dateTimeText(toDayCount(newDue))})
                 .toInt(),
             2);
    QCOMPARE(val(conn, "select list(olddue, ',') from renewals").toString().count(
                 kToday.addDays(2).toString(Qt::ISODate)),
             2);
    // Three texts per row: new due, title, cost.
    const QString due = dateTimeText(toDayCount(newDue));
    QCOMPARE(printed, (QStringList{due, "Alpha", formatCurrency(M(3)), due, "Bravo", formatCurrency(M(3))}));
    QCOMPARE(ctx.answers.texts(), QStringList{"Receipt printed!"});
}

void TstRenew::paymentCreditAndDebit()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    conn.execute("update subscribers set accbal = 1 where subsid = 1");
    auto screen = openScreen(ctx.store);
    screen->ExtendSelected(2); // 2 x 2.00 = 4.00, charged to the account
    // 4.00 charged and 10.00 paid onto the account: 1 + 10 - 4 = 7.
    ctx.answers.onDialog(pay({{"Edit1", "10"}, {"Edit6", "4"}, {"Edit7", "10"}}));
    QVERIFY(TakeRenewalPayment(ctx.store, nullptr, screen->PaymentInput()));
    QCOMPARE(storedb::moneyValue(val(conn, "select accbal from subscribers where subsid = 1")), M(7));
    const int transid = val(conn, "select transid from trans where transtype = 4").toInt();
    QCOMPARE(val(conn, "select list(item || ':' || cast(amount as numeric(15, 2)), ',') from (select * from accounts"
                       " where transid = ?"
                       " order by type)",
                 {transid})
                 .toString(),
             QStringLiteral("CREDIT:10.00,DEBIT:4.00"));
}

// Item 2 is returned at another counter after the screen loaded it: the
// payment fails and nothing of it is stored.
void TstRenew::rowReturnedMeanwhileStoresNothing()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    auto screen = openScreen(ctx.store);
    screen->ExtendSelected(1);
    storedb::Connection other;
    other.open(conn.params());
    other.execute("update filmlog set returned = 1 where filmid = 2");
    other.close();
    const QString before = val(conn, "select list(filmid || ':' || duedate, ',') from filmlog").toString();
    ctx.answers.onDialog(pay());
    QVERIFY(!TakeRenewalPayment(ctx.store, nullptr, screen->PaymentInput()));
    QCOMPARE(ctx.answers.texts().size(), 1);
    QVERIFY(ctx.answers.texts().first().endsWith("Nothing has been stored."));
    QCOMPARE(val(conn, "select count(*) from trans").toInt(), 1);
    QCOMPARE(val(conn, "select count(*) from renewals").toInt(), 0);
    QCOMPARE(val(conn, "select list(filmid || ':' || duedate, ',') from filmlog").toString(), before);
}

// Under a paid-up plan the extensions cost 0 and nothing is tendered: a
// payment of nothing, whose TRANS row of total 0 the RENEWALS rows carry,
// so that the void can take the extensions back like paid ones.
void TstRenew::freeRenewalVoided()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    conn.execute("update subscribers set rplan = 1, \"EXPIRY DATE\" = ? where subsid = 1", {kToday.addDays(10)});
    auto screen = openScreen(ctx.store);
    QVERIFY(screen->UnlimitedPlan);
    screen->ExtendSelected(3);
    QCOMPARE(screen->Total, Money());
    ctx.answers.onDialog(pay({{"Edit1", "0"}}));
    QVERIFY(TakeRenewalPayment(ctx.store, nullptr, screen->PaymentInput()));
    // The generator stood at 40: the renewal is 41, of kind 4 and total 0.
    QCOMPARE(val(conn, "select list(distinct transid) from renewals").toString(), QStringLiteral("41"));
    QCOMPARE(val(conn, "select count(*) from trans where transid = 41 and transtype = 4 and total = 0"
                       " and tendered = 0 and credit = 0 and debit = 0")
                 .toInt(),
             1);
    QCOMPARE(val(conn, "select count(*) from renewals where cost = 0").toInt(), 2);
    // Due in 2 days at 18:00, 3 days more: in 5 days; the void puts both
    // rentals back to 2 days.
    QCOMPARE(val(conn, "select count(*) from filmlog where duedate = ?", {QDateTime(kToday.addDays(5), QTime(18, 0))})
                 .toInt(),
             2);
    QVERIFY(voidTransaction(conn, 41, 1, kToday, false));
    QCOMPARE(val(conn, "select count(*) from filmlog where duedate = ?", {QDateTime(kToday.addDays(2), QTime(18, 0))})
                 .toInt(),
             2);
    QCOMPARE(val(conn, "select count(*) from renewals").toInt(), 0);
    QCOMPARE(val(conn, "select count(*) from trans where transid = 41").toInt(), 0);
    QVERIFY(!voidTransaction(conn, 41, 1, kToday, false)); // never twice
}

// A rental stored without a due date: one day counts from today, so it is
// due tomorrow at the store's return time (18:00 every day here), priced
// DAY1 = 1.00; the RENEWALS row keeps its empty old due date, and the
// void gives the rental that empty due date back.
void TstRenew::noDueDateCountsFromToday()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    conn.execute("update filmlog set duedate = null where filmid = 1");
    auto screen = openScreen(ctx.store);
    screen->ListView1()->clearSelection();
    screen->ListView1()->topLevelItem(0)->setSelected(true);
    QCOMPARE(screen->ListView1()->topLevelItem(0)->text(3), QString());
    screen->ExtendSelected(1);
    const QDateTime tomorrow(kToday.addDays(1), QTime(18, 0));
    QCOMPARE(fromDayCount(screen->Rows()[0].newdue), tomorrow);
    QCOMPARE(screen->ListView1()->topLevelItem(0)->text(3), dateTimeText(toDayCount(tomorrow)));
    QCOMPARE(screen->Subtotal, M(1));
    ctx.answers.onDialog(pay());
    QVERIFY(TakeRenewalPayment(ctx.store, nullptr, screen->PaymentInput()));
    QCOMPARE(val(conn, "select duedate from filmlog where filmid = 1").toDateTime(), tomorrow);
    QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(),
             "Due: " + dateTimeText(toDayCount(tomorrow)));
    QVERIFY(val(conn, "select olddue from renewals").isNull());
    const int transid = val(conn, "select transid from renewals").toInt();

    QVERIFY(voidTransaction(conn, transid, 1, kToday, false));
    QVERIFY(val(conn, "select duedate from filmlog where filmid = 1").isNull());
    QCOMPARE(val(conn, "select returned from filmlog where filmid = 1").toInt(), 0);
    QVERIFY(val(conn, "select due from inventory where filmid = 1").isNull());
    QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(), QStringLiteral("Due: "));
}

// A period of 0 days typed in the extended view is refused as the rental
// screen refuses it, and nothing is extended.
void TstRenew::zeroDaysRefused()
{
    AnsweredContext ctx;
    seed(ctx.store);
    ctx.store.RightXtended = true;
    auto screen = openScreen(ctx.store);
    ctx.answers.onDialog([](QDialog *d) {
        auto *f = qobject_cast<TFDays *>(d);
        if (!f)
            return int(ui::mrCancel);
        if (!f->Extended)
            pressButton(d, "Button2");
        f->Edit1()->setText("0");
        pressButton(d, "Button1");
        return f->result();
    });
    screen->Button1Click();
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);
    QCOMPARE(ctx.answers.texts(), QStringList{"A rental period is at least 1 day!"});
    QVERIFY(!screen->HasRenewals);
    for (const rendat &r : screen->Rows())
        QVERIFY(!r.renewed);
    QCOMPARE(screen->Subtotal, Money());
}

void TstRenew::planRenewal_data()
{
    QTest::addColumn<QDate>("feeDate");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QDate>("newFeeDate");
    QTest::addColumn<QString>("message");
    // RENTPLAN1 20.00, tax 1 at 5 %: 20 x 0.05 = 1.00, 21.00 in all.
    // Balance 30: 30 - 21 = 9, one month on.
    const QDate yesterday = kToday.addDays(-1);
    QTest::newRow("due yesterday") << yesterday << 30.0 << yesterday.addMonths(1) << "Unlimited plan renewed!";
    // 31 Jan 2024 into February of a leap year: its last day.
    QTest::newRow("end of January") << QDate(2024, 1, 31) << 30.0 << QDate(2024, 2, 29) << "Unlimited plan renewed!";
    // 20.99 is short of 21.00.
    QTest::newRow("short of credit") << yesterday << 20.99 << yesterday
                                     << "You do not have enough credit to renew your monthly unlimited plan";
}

void TstRenew::planRenewal()
{
    QFETCH(QDate, feeDate);
    QFETCH(double, balance);
    QFETCH(QDate, newFeeDate);
    QFETCH(QString, message);
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    ctx.store.TaxRate1 = 5;
    conn.execute("update closdays set rentplan1 = 20");
    ctx.store.ClosDays->Refresh();
    conn.execute("update subscribers set rplan = 1, accbal = ?, \"EXPIRY DATE\" = ? where subsid = 1",
                 {balance, feeDate});
    auto screen = openScreen(ctx.store);
    QCOMPARE(ctx.answers.texts(), QStringList{message});
    QCOMPARE(val(conn, "select \"EXPIRY DATE\" from subscribers where subsid = 1").toDate(), newFeeDate);
    const bool renewed = newFeeDate != feeDate;
    QCOMPARE(screen->UnlimitedPlan, renewed);
    screen->ExtendSelected(3);
    // Under the renewed plan extensions cost 0; else 2 x DAY3 = 6.00.
    QCOMPARE(screen->Subtotal, renewed ? Money() : M(6));
    if (renewed) {
        QCOMPARE(storedb::moneyValue(val(conn, "select accbal from subscribers where subsid = 1")), M(9));
        QCOMPARE(val(conn, "select cast(subtotal as numeric(15, 2)) || ':' || cast(tax1 as numeric(15, 2)) || ':'"
                           " || cast(total as numeric(15, 2)) || ':' || cast(debit as numeric(15, 2)) from trans"
                           " where transtype = 20")
                     .toString(),
                 QStringLiteral("20.00:1.00:21.00:21.00"));
    } else {
        QCOMPARE(val(conn, "select count(*) from trans where transtype = 20").toInt(), 0);
    }
}

void TstRenew::renewCommandChecks()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    int chosen = 1;
    ctx.store.Records.selectMember = [&chosen](StoreContext &, QWidget *) { return chosen; };
    const shell::CommandList commands = counter::commands();
    auto it = std::find_if(commands.begin(), commands.end(),
                           [](const shell::Command &c) { return c.menuItem == QLatin1String("Renew1"); });
    QVERIFY(it != commands.end());
    QCOMPARE(it->toolButton, QStringLiteral("RenewButton"));

    // Nothing overdue: the warning, then the screen.
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"Customer has no overdue rental items!"});
    QCOMPARE(ctx.answers.dialogs, QStringList{"TRenForm"});

    // Overdue: straight to the screen.
    ctx.answers.clear();
    conn.execute("update filmlog set duedate = ? where filmid = 1", {QDateTime::currentDateTime().addDays(-1)});
    shell::runCommand(*it, ctx.store, nullptr);
    QVERIFY(ctx.answers.texts().isEmpty());
    QCOMPARE(ctx.answers.dialogs, QStringList{"TRenForm"});

    // Nothing out: the message and no screen.
    ctx.answers.clear();
    conn.execute("update filmlog set returned = 1");
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"Customer has no rental items in possession!"});
    QVERIFY(ctx.answers.dialogs.isEmpty());

    // A member not in the store: "Error", and the command stops.
    ctx.answers.clear();
    chosen = 77;
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"Error"});
    QVERIFY(ctx.answers.dialogs.isEmpty());
}

QTEST_MAIN(TstRenew)
// A comment the store's code page cannot hold is refused, naming the
// field, before anything is written: at the renew screen's payment and at
// Transaction Details' Update.
void TstRenew::commentOutsideCodePageRefused_data()
{
    QTest::addColumn<bool>("details");
    QTest::newRow("renew screen, payment") << false;
    QTest::newRow("transaction details, update") << true;
}

void TstRenew::commentOutsideCodePageRefused()
{
    QFETCH(bool, details);
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    const QString comment = QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD");
    if (details) {
        TTransForm form(ctx.store, 1);
        form.Fill();
        form.Memo1()->setPlainText(comment);
        pressButton(&form, "Button3");
    } else {
        auto screen = openScreen(ctx.store);
        screen->ExtendSelected(3);
        screen->findChild<QPlainTextEdit *>("Memo1")->setPlainText(comment);
        screen->Button2Click();
        QCOMPARE(screen->result(), 0);
    }
    QCOMPARE(ctx.answers.texts(), QStringList{"The field Comment may only hold letters of the Windows code page."});
    QVERIFY(ctx.answers.dialogs.isEmpty());
    QCOMPARE(val(conn, "select count(*) from trans").toInt(), 1);
    QVERIFY(val(conn, "select comment from trans").toString().isEmpty());
    QCOMPARE(val(conn, "select count(*) from renewals").toInt(), 0);
}

#include "tst_renew.moc"
