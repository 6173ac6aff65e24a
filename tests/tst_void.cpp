// Voiding a stored transaction: the archive rows, what comes back to the
// member, the items, the stock, renewed due dates and the plan's fee date,
// a void that never runs twice, and the menu command with its questions, on
// a real store.
#include <QtTest>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "builders.h"
#include "records/FAcc.h"
#include "testprogram.h"
#include "counter/SelTrans.h"
#include "counter/counter.h"
#include "counter/ledger.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/rentalpayment.h"
#include "counter/void.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "counter/planrenewal.h"
#include "counter/rentaldata.h"
#include "counter/renewaldata.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "testcontext.h"

using namespace counter;

namespace {

Money M(double value) { return Money::fromDouble(value); }

const QDate kToday = QDate::currentDate();

// The member, a category and items 1 to 4 (refs A1..A4); product 1 with
// stock 5.
void seed(storedb::Connection &conn)
{
    rows::insert(conn, rows::Member{});
    rows::insert(conn, rows::Category{});
    for (int i = 1; i <= 4; ++i) {
        rows::Item item;
        item.filmid = i;
        item.ref = QStringLiteral("A%1").arg(i);
        item.title = QStringLiteral("Title %1").arg(i);
        rows::insert(conn, item);
    }
    rows::Product product;
    product.stock = 5;
    rows::insert(conn, product);
}

QVariant val(storedb::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params);
}

Money money(storedb::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return storedb::moneyValue(conn.scalar(sql, params));
}

// Rows of every table that keeps a transaction's lines, for that number.
int rowsOf(storedb::Connection &conn, int transid)
{
    int n = 0;
    for (const char *q : {"select count(*) from trans where transid = ?", "select count(*) from filmlog where transid = ?",
                          "select count(*) from sales where transref = ?", "select count(*) from accounts where transid = ?",
                          "select count(*) from prepaid where transid = ?",
                          "select count(*) from renewals where transid = ?"})
        n += val(conn, QString::fromLatin1(q), {transid}).toInt();
    return n;
}

// The rental of the first test: items 1 (3.00) and 2 (paid with a prepaid
// rental) and 5 prepaid rentals bought for 10.00, no taxes; 10.00 charged
// to the account and 4.00 paid onto it. Returns its TRANSID.
int storeRentalWithPrepaidAndAccount(storedb::Connection &conn)
{
    RentalPricing p(OfferSettings{}, TaxRates{}, kToday);
    transdat buy;
    buy.itype = lkPrepaidPurchase;
    buy.itemid = 5;
    buy.subtotal = M(10);
    p.addLine(buy);
    for (int filmid : {1, 2}) {
        RentalLineInput in;
        in.filmid = filmid;
        in.ref = QStringLiteral("A%1").arg(filmid);
        in.category.catid = 1;
        in.price = M(3);
        in.days = 3;
        in.duedate = toDayCount(QDateTime(kToday.addDays(3), QTime(18, 0)));
        in.usePrepaid = filmid == 2;
        p.addRentalLine(in);
    }
    RentalPaymentInput input = paymentInput(p, {QStringLiteral("Prepaid"), QStringLiteral("Title 1"),
                                                QStringLiteral("Title 2")});
    input.subsid = 1;
    RentalPaymentAnswers answers;
    answers.tenders.cash = M(7);
    answers.tenders.debit = M(10);
    answers.tenders.credit = M(4);
    answers.tenders.tendered = M(17);
    return storeRentalPayment(conn, input, answers, 1, kToday).transid;
}

// A late fee of 8.75 (no tax) charged in transaction 20: its account row
// ACCID 30, the member's balance 0 - 8.75 = -8.75. Later TRANSIDs from 41.
void seedLateFee(storedb::Connection &conn)
{
    conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, tax1, tax2, total, debit, credit,"
                 " points) values (20, 1, ?, 10, 8.75, 0, 0, 8.75, 8.75, 0, 0)",
                 {kToday});
    conn.execute("insert into accounts (accid, tdate, subsid, item, type, notes, transid, amount, tax1, tax2)"
                 " values (30, ?, 1, 'LATE FEE', 1, 'Title 1', 20, 8.75, 0, 0)",
                 {kToday});
    conn.execute("update subscribers set accbal = -8.75 where subsid = 1");
    conn.execute("set generator gen_trans_id to 40");
}

// A rental payment that settles the fee's account line (8.75) in cash.
RentalPaymentInput settlingFee(RentalPaymentAnswers &answers)
{
    RentalPricing p(OfferSettings{}, TaxRates{}, kToday);
    transdat fee;
    fee.itype = 3; // the account line of the fee
    fee.itemid = 30;
    fee.subtotal = M(8.75);
    p.addLine(fee);
    RentalPaymentInput input = paymentInput(p, {QStringLiteral("Late fee")});
    input.subsid = 1;
    input.pendingAccountItems = {accdat{M(8.75), Money(), Money(), 30, 1}};
    input.accountLinesTotal = M(-8.75);
    answers.tenders.cash = answers.tenders.tendered = M(8.75);
    return input;
}

// The member's balance against the account rows behind it (a late fee or a
// debit owed, a credit paid on), and account rows whose transaction is gone.
struct AccountState {
    Money balance;
    Money owedByRows;
    int orphanRows = 0;
};
AccountState accountState(storedb::Connection &conn)
{
    return {storedb::moneyValue(conn.scalar("select accbal from subscribers where subsid = 1")),
            storedb::moneyValue(conn.scalar("select coalesce(sum(case when type = 0 then amount else -amount end), 0)"
                                            " from accounts where subsid = 1")),
            conn.scalar("select count(*) from accounts a where a.transid is not null and a.transid > 0 and not exists"
                        " (select 1 from trans t where t.transid = a.transid)")
                .toInt()};
}

} // namespace

class TstVoid : public QObject {
    Q_OBJECT
private slots:
    void rentalWithPrepaidAndAccount();
    void neverTwice();
    void planPayment_data();
    void planPayment();
    void renewal_data();
    void renewal();
    void itemRentedAgainKeepsState();
    void saleRestock_data();
    void saleRestock();
    void countPastItsColumnRefused_data();
    void countPastItsColumnRefused();
    void moneyBackOntoAccountVoided();
    void planVoidedChargesOnce();
    void saleGivesItemBack_data();
    void saleGivesItemBack();
    void settledLateFeeComesBack_data();
    void settledLateFeeComesBack();
    void settlingTwiceRefused();
    void voidsRacingOverSettledItem();
    void renewalsVoidedInEitherOrder_data();
    void renewalsVoidedInEitherOrder();
    void missingNumberRefused();
    void menuCommandAsksThenVoids();
    void typedNumberTakenAsTyped_data();
    void typedNumberTakenAsTyped();
    void accountFormVoidsItsTransaction();
};

void TstVoid::rentalWithPrepaidAndAccount()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    const int transid = storeRentalWithPrepaidAndAccount(conn);
    // After the payment: prepaid 0 + 5 bought - 1 used = 4; balance
    // 0 - 10 charged + 4 paid on = -6.
    QCOMPARE(val(conn, "select prerentals from subscribers where subsid = 1").toInt(), 4);
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(-6));
    QVERIFY(val(conn, "select avail from inventory where filmid = 1").toString().startsWith("Due: "));

    QVERIFY(voidTransaction(conn, transid, 7, kToday, false));
    // After the void: 4 - 5 + 1 = 0 and -6 + 10 - 4 = 0.
    QCOMPARE(val(conn, "select prerentals from subscribers where subsid = 1").toInt(), 0);
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(rowsOf(conn, transid), 0);
    QCOMPARE(val(conn, "select list(distinct avail) from inventory where filmid in (1, 2)").toString(),
             QStringLiteral("Available"));
    // The archive: the header under the voiding worker, two rented items and
    // one prepaid purchase of 5 (10.00, no taxes: total 10.00).
    QCOMPARE(val(conn, "select count(*) from deltrans where transid = ? and dwid = 7 and ddate = ?",
                 {transid, kToday})
                 .toInt(),
             1);
    QCOMPARE(val(conn, "select list(ttype || ':' || itemid, ',') from (select ttype, itemid from deldetail"
                       " order by ttype, itemid)")
                 .toString(),
             QStringLiteral("1:1,1:2,3:-1"));
    QCOMPARE(val(conn, "select pts from deldetail where ttype = 3").toInt(), 5);
    QCOMPARE(money(conn, "select total from deldetail where ttype = 3"), M(10));
    // The rental of 3.00 on item 1 is archived with its amount.
    QCOMPARE(money(conn, "select subtotal from deldetail where ttype = 1 and itemid = 1"), M(3));
}

void TstVoid::neverTwice()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    const int transid = storeRentalWithPrepaidAndAccount(conn);

    // Another counter is voiding it right now: it holds the TRANS row, so
    // this void fails and changes nothing.
    storedb::Connection other;
    other.open(conn.params());
    other.startTransaction();
    QCOMPARE(other.execute("delete from trans where transid = ?", {transid}), 1);
    QVERIFY_THROWS_EXCEPTION(storedb::FbError, voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(-6));
    QCOMPARE(val(conn, "select count(*) from deltrans").toInt(), 0);
    other.rollback();

    // One void at each counter, one after the other: the balance and the
    // prepaid count move once (-6 + 6 = 0; 4 - 4 = 0), one archive row.
    QVERIFY(voidTransaction(other, transid, 1, kToday, false));
    QVERIFY(!voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(val(conn, "select prerentals from subscribers where subsid = 1").toInt(), 0);
    QCOMPARE(val(conn, "select count(*) from deltrans").toInt(), 1);
    other.close();
}

void TstVoid::planPayment_data()
{
    QTest::addColumn<QDate>("feeDate");
    QTest::addColumn<QDate>("feeDateAfter");
    // Paid on 15 Jan 2024. 15 Feb is 31 days later (< 32): the latest
    // payment, so the plan is due again from the date it moved the fee date
    // from, one month earlier: 15 Jan. 15 Mar is 60 days later: the member
    // has paid again since, the date stays.
    QTest::newRow("latest payment") << QDate(2024, 2, 15) << QDate(2024, 1, 15);
    QTest::newRow("paid again since") << QDate(2024, 3, 15) << QDate(2024, 3, 15);
}

void TstVoid::planPayment()
{
    QFETCH(QDate, feeDate);
    QFETCH(QDate, feeDateAfter);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    rows::Member member;
    member.plan = 1;
    member.balance = M(9);
    rows::insert(conn, member);
    conn.execute("update subscribers set \"EXPIRY DATE\" = ? where subsid = 1", {feeDate});
    // The plan month of 20.00 + 1.00 tax, charged to the account.
    conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, tax1, total, debit, credit, points)"
                 " values (50, 1, '2024-01-15', 20, 20, 1, 21, 21, 0, 0)");
    conn.execute("insert into accounts (accid, tdate, subsid, item, type, transid, amount, tax1)"
                 " values (60, '2024-01-15', 1, 'DEBIT', 2, 50, 20, 1)");
    QVERIFY(voidTransaction(conn, 50, 1, kToday, false));
    // 9 + 21 debit - 0 credit = 30.
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(30));
    QCOMPARE(val(conn, "select \"EXPIRY DATE\" from subscribers where subsid = 1").toDate(), feeDateAfter);
    QCOMPARE(rowsOf(conn, 50), 0);
}

void TstVoid::renewal_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<bool>("restored");
    QTest::newRow("still out") << "" << true;
    QTest::newRow("renewed again") << "update filmlog set duedate = '2024-03-12 18:00' where logid = 1" << false;
    QTest::newRow("returned") << "update filmlog set returned = 1 where logid = 1" << false;
}

void TstVoid::renewal()
{
    QFETCH(QString, since);
    QFETCH(bool, restored);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    // Item 1 rented in transaction 1, due 1 Mar 2024 23:00, renewed in
    // transaction 2 to 5 Mar 2024 18:00.
    const QDateTime oldDue(QDate(2024, 3, 1), QTime(23, 0));
    const QDateTime newDue(QDate(2024, 3, 5), QTime(18, 0));
    rows::insert(conn, rows::Rental{1, 1, QDate(2024, 2, 28), M(3), M(3), {{1, newDue, false, M(3)}}});
    const int logid = val(conn, "select logid from filmlog where transid = 1").toInt();
    conn.execute("update filmlog set logid = 1 where logid = ?", {logid});
    const QString renewedText = "Due: " + dateTimeText(toDayCount(newDue));
    conn.execute("update inventory set avail = ?, due = ? where filmid = 1", {renewedText, newDue.date()});
    conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, total, debit, credit, points)"
                 " values (2, 1, '2024-03-01', 4, 2, 2, 0, 0, 0)");
    conn.execute("insert into renewals (renid, transid, logid, filmid, rented, olddue, newdue, cost)"
                 " values (1, 2, 1, 1, '2024-02-28', ?, ?, 2)",
                 {oldDue, newDue});
    if (!since.isEmpty())
        conn.execute(since);
    const QVariant dueBefore = val(conn, "select duedate from filmlog where logid = 1");

    QVERIFY(voidTransaction(conn, 2, 1, kToday, false));
    QCOMPARE(rowsOf(conn, 2), 0);
    QCOMPARE(val(conn, "select count(*) from filmlog where logid = 1").toInt(), 1); // the rental stays
    if (restored) {
        QCOMPARE(val(conn, "select duedate from filmlog where logid = 1").toDateTime(), oldDue);
        QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(),
                 "Due: " + dateTimeText(toDayCount(oldDue)));
        QCOMPARE(val(conn, "select due from inventory where filmid = 1").toDate(), QDate(2024, 3, 1));
    } else {
        QCOMPARE(val(conn, "select duedate from filmlog where logid = 1"), dueBefore);
        QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(), renewedText);
        QCOMPARE(val(conn, "select due from inventory where filmid = 1").toDate(), QDate(2024, 3, 5));
    }
}

// An item of the voided rental that came back and went out again on
// another rental keeps that rental's state; the one still out comes back.
void TstVoid::itemRentedAgainKeepsState()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    const QDateTime due(kToday.addDays(2), QTime(18, 0));
    rows::insert(conn, rows::Rental{1, 1, kToday, M(6), M(6), {{1, due, true, M(3)}, {2, due, false, M(3)}}});
    rows::insert(conn, rows::Rental{2, 1, kToday, M(3), M(3), {{1, due, false, M(3)}}});
    conn.execute("update inventory set avail = 'Due: again' where filmid = 1");
    QVERIFY(voidTransaction(conn, 1, 1, kToday, false));
    QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(), QStringLiteral("Due: again"));
    QCOMPARE(val(conn, "select avail from inventory where filmid = 2").toString(), QStringLiteral("Available"));
    QCOMPARE(val(conn, "select count(*) from filmlog where transid = 2").toInt(), 1);
}

void TstVoid::saleRestock_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("stockAfter");
    // Stock 5, the sale took 2: 3 after it; Yes puts them back (5), No
    // leaves 3.
    QTest::newRow("restock") << int(ui::mrYes) << 5;
    QTest::newRow("no restock") << int(ui::mrNo) << 3;
}

void TstVoid::saleRestock()
{
    QFETCH(int, answer);
    QFETCH(int, stockAfter);
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, total, debit, credit, points)"
                 " values (9, -1, current_date, 2, 5, 5, 0, 0, 0)");
    conn.execute("insert into sales (transref, prodid, qty, subtotal, tax1, tax2, total, rentalsale, product)"
                 " values (9, 1, 2, 5, 0, 0, 5, 0, 'Popcorn')");
    conn.execute("update products set stocklevel = 3 where prodid = 1");
    ctx.answers.replyToMessages({answer});
    VoidTransaction(ctx.store, nullptr, 9);
    QCOMPARE(ctx.answers.texts(),
             (QStringList{"Do you want to place voided items back into stock?", "Transaction voided!"}));
    QCOMPARE(val(conn, "select stocklevel from products where prodid = 1").toInt(), stockAfter);
    QCOMPARE(val(conn, "select count(*) from deldetail where ttype = 2 and itemid = 1 and qty = 2").toInt(), 1);
    QCOMPARE(rowsOf(conn, 9), 0);
}

// A void that would give a 16-bit count back past 32767 is refused in the
// program's words, naming the figure and the range, and nothing of it is
// stored: the transaction, its lines and the count stay as they were, and
// nothing is archived.
void TstVoid::countPastItsColumnRefused_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("count"); // the count the void would have moved
    QTest::addColumn<int>("before");
    // Stock 32760 after a sale of 10 Popcorn: back into stock, 32770.
    QTest::newRow("stock given back")
        << true
        << QStringList{"Do you want to place voided items back into stock?",
                       "The stock of \"Popcorn\" cannot become 32770: a stock level is a whole number from -32768 to"
                       " 32767. The transaction has not been voided."}
        << "select stocklevel from products where prodid = 1" << 32760;
    // 32767 prepaid rentals, and a rental that used one: 32767 + 1 = 32768.
    QTest::newRow("prepaid rental given back")
        << false
        << QStringList{"The member's prepaid rentals cannot become 32768: a count of prepaid rentals is a whole"
                       " number from -32768 to 32767. The transaction has not been voided."}
        << "select prerentals from subscribers where subsid = 1" << 32767;
}

void TstVoid::countPastItsColumnRefused()
{
    QFETCH(bool, sale);
    QFETCH(QStringList, texts);
    QFETCH(QString, count);
    QFETCH(int, before);
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    if (sale) {
        conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, total, debit, credit, points)"
                     " values (9, -1, current_date, 2, 25, 25, 0, 0, 0)");
        conn.execute("insert into sales (transref, prodid, qty, subtotal, tax1, tax2, total, rentalsale, product)"
                     " values (9, 1, 10, 25, 0, 0, 25, 0, 'Popcorn')");
        conn.execute("update products set stocklevel = 32760 where prodid = 1");
    } else {
        rows::insert(conn, rows::Rental{9, 1, kToday, Money(), Money(),
                                        {{1, QDateTime(kToday.addDays(2), QTime(18, 0)), false, Money()}}});
        conn.execute("update filmlog set prepaid = 1 where transid = 9");
        conn.execute("update subscribers set prerentals = 32767 where subsid = 1");
    }
    const int lines = rowsOf(conn, 9);
    ctx.answers.replyToMessages({ui::mrYes});
    VoidTransaction(ctx.store, nullptr, 9);
    QCOMPARE(ctx.answers.texts(), texts);
    QCOMPARE(val(conn, count).toInt(), before);
    QCOMPARE(rowsOf(conn, 9), lines);
    QCOMPARE(val(conn, "select count(*) from deltrans").toInt(), 0);
    QCOMPARE(val(conn, "select count(*) from deldetail").toInt(), 0);
}

// A line priced -50.00 by hand (no tax), nothing tendered: the payment
// puts 50.00 onto the account (ACCBAL 10 -> 60) as a credit of its own;
// the void takes it back (60 - 50 = 10) and leaves no account row of it.
void TstVoid::moneyBackOntoAccountVoided()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    conn.execute("update subscribers set accbal = 10 where subsid = 1");
    RentalPricing p(OfferSettings{}, TaxRates{}, kToday);
    p.addLine(productLine(1, 1, M(2), ItemTerms(), TaxRates{}));
    p.setLinePrice(0, M(-50));
    RentalPaymentInput input = paymentInput(p, {QStringLiteral("Popcorn")});
    input.subsid = 1;
    const int transid = storeRentalPayment(conn, input, RentalPaymentAnswers{}, 1, kToday).transid;
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(60));
    QCOMPARE(val(conn, "select count(*) from accounts where transid = ? and item = 'CREDIT' and amount = 50",
                 {transid})
                 .toInt(),
             1);
    QCOMPARE(money(conn, "select credit from trans where transid = ?", {transid}), M(50));

    QVERIFY(voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(10));
    QCOMPARE(val(conn, "select count(*) from accounts").toInt(), 0);
    QVERIFY(!voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(10));
}

// A plan member whose fee was due yesterday, RENTPLAN1 20.00, no taxes,
// ACCBAL 100: the first opening books a month (80, fee date yesterday + 1
// month); the void gives back 20 and the month (100, fee date back one
// month, not after yesterday); the next opening books it once more (80,
// yesterday + 1 month, which is after today) and the one after finds the
// plan paid up. Exactly one plan payment stands.
void TstVoid::planVoidedChargesOnce()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    rows::Member member;
    member.plan = 1;
    member.balance = M(100);
    rows::insert(conn, member);
    const QDate yesterday = kToday.addDays(-1);
    conn.execute("update subscribers set \"EXPIRY DATE\" = ? where subsid = 1", {yesterday});
    conn.execute("update closdays set rentplan1 = 20");
    ctx.store.ClosDays->Refresh();
    const TaxRates rates{0, 0};
    auto feeDate = [&] { return val(conn, "select \"EXPIRY DATE\" from subscribers where subsid = 1").toDate(); };

    QVERIFY(checkUnlimitedPlan(ctx.store, 1, rates).renewed);
    QCOMPARE(feeDate(), yesterday.addMonths(1));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(80));
    const int paid = val(conn, "select transid from trans where transtype = 20").toInt();

    QVERIFY(voidTransaction(conn, paid, 1, kToday, false));
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(100));
    QVERIFY(feeDate() <= yesterday);

    const PlanState first = checkUnlimitedPlan(ctx.store, 1, rates);
    const PlanState second = checkUnlimitedPlan(ctx.store, 1, rates);
    QVERIFY(first.renewed && first.covered);
    QVERIFY(!second.renewed && second.covered);
    QCOMPARE(val(conn, "select count(*) from trans where transtype = 20").toInt(), 1);
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(80));
    QCOMPARE(feeDate(), yesterday.addMonths(1));
    QCOMPARE(ctx.answers.texts(), (QStringList{"Unlimited plan renewed!", "Unlimited plan renewed!"}));
}

void TstVoid::saleGivesItemBack_data()
{
    QTest::addColumn<QString>("availBefore");
    QTest::addColumn<bool>("olderRelease");
    QTest::addColumn<QString>("availAfter");
    QTest::newRow("for sale") << "For Sale" << false << "For Sale";
    QTest::newRow("available") << "Available" << false << "Available";
    // A sale written before the sales kept the item's AVAIL voids as it
    // did: the item stays sold.
    QTest::newRow("older release") << "For Sale" << true << "**Sold**";
}

// Item 3 sold at 8.00 on the sale screen and voided: the disc comes back
// with the AVAIL it had before the sale.
void TstVoid::saleGivesItemBack()
{
    QFETCH(QString, availBefore);
    QFETCH(bool, olderRelease);
    QFETCH(QString, availAfter);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    conn.execute("update inventory set avail = ?, state = 1 where filmid = 3", {availBefore});
    RentalPricing lines(OfferSettings{}, TaxRates{}, kToday);
    lines.addLine(saleLine(3, QStringLiteral("A3"), QStringLiteral("Title 3"), M(8), ItemTerms(), TaxRates{}));
    SalePaymentInput input;
    input.lines << PaymentLine{lines.line(0), QStringLiteral("Title 3")};
    input.totals = lines.totals();
    RentalPaymentAnswers answers;
    answers.tenders.cash = answers.tenders.tendered = M(8);
    const int transid = storeSalePayment(conn, input, answers, 1, kToday).transid;
    QCOMPARE(val(conn, "select avail from inventory where filmid = 3").toString(), QStringLiteral("**Sold**"));
    if (olderRelease)
        conn.execute("update sales set oldavail = null");

    QVERIFY(voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(val(conn, "select avail from inventory where filmid = 3").toString(), availAfter);
    QCOMPARE(rowsOf(conn, transid), 0);
    QVERIFY(!voidTransaction(conn, transid, 1, kToday, false));
    QCOMPARE(val(conn, "select avail from inventory where filmid = 3").toString(), availAfter);
}

void TstVoid::settledLateFeeComesBack_data()
{
    QTest::addColumn<bool>("feeVoidedFirst");
    QTest::newRow("payment voided first") << false;
    QTest::newRow("fee voided first") << true;
}

// A return five days late at 1.00 a day, no tax: late-fee transaction 20
// with its LATE FEE row of 5.00, ACCBAL 0 - 5 = -5. A rental payment settles
// it: the fee's account line (5.00) paid in cash, the row goes, ACCBAL
// -5 + 5 = 0. Voiding the payment puts the row back and the member owes
// the 5.00 again (-5); voiding the fee then gives 0. The other way round:
// the fee's void credits the 5.00 paid for it (+5), and the payment's void
// takes that back (0) without bringing back the row of a fee no longer there.
void TstVoid::settledLateFeeComesBack()
{
    QFETCH(bool, feeVoidedFirst);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    conn.execute("insert into trans (transid, subsid, tdate, transtype, subtotal, tax1, tax2, total, debit, credit,"
                 " points) values (20, 1, ?, 10, 5, 0, 0, 5, 5, 0, 0)",
                 {kToday});
    conn.execute("insert into accounts (accid, tdate, subsid, item, type, notes, transid, amount, tax1, tax2)"
                 " values (30, ?, 1, 'LATE FEE', 1, 'Title 1', 20, 5, 0, 0)",
                 {kToday});
    conn.execute("update subscribers set accbal = -5 where subsid = 1");
    conn.execute("set generator gen_trans_id to 40");

    RentalPricing p(OfferSettings{}, TaxRates{}, kToday);
    transdat fee;
    fee.itype = 3; // the account line of the fee
    fee.itemid = 30;
    fee.subtotal = M(5);
    p.addLine(fee);
    RentalPaymentInput input = paymentInput(p, {QStringLiteral("Late fee")});
    input.subsid = 1;
    input.pendingAccountItems = {accdat{M(5), Money(), Money(), 30, 1}};
    input.accountLinesTotal = M(-5);
    RentalPaymentAnswers answers;
    answers.tenders.cash = answers.tenders.tendered = M(5);
    const int paid = storeRentalPayment(conn, input, answers, 1, kToday).transid;
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(val(conn, "select count(*) from accounts").toInt(), 0);

    const QString feeRow = "select count(*) from accounts where accid = 30 and subsid = 1 and item = 'LATE FEE'"
                           " and type = 1 and notes = 'Title 1' and transid = 20 and amount = 5";
    if (feeVoidedFirst) {
        QVERIFY(voidTransaction(conn, 20, 1, kToday, false));
        QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(5));
        QVERIFY(voidTransaction(conn, paid, 1, kToday, false));
        QCOMPARE(val(conn, "select count(*) from accounts").toInt(), 0);
    } else {
        QVERIFY(voidTransaction(conn, paid, 1, kToday, false));
        QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), M(-5));
        QCOMPARE(val(conn, feeRow).toInt(), 1);
        QVERIFY(!voidTransaction(conn, paid, 1, kToday, false));
        QCOMPARE(val(conn, feeRow).toInt(), 1);
        QVERIFY(voidTransaction(conn, 20, 1, kToday, false));
        QCOMPARE(val(conn, "select count(*) from accounts").toInt(), 0);
    }
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(val(conn, "select count(*) from settled").toInt(), 0);
}

void TstVoid::missingNumberRefused()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    VoidTransaction(ctx.store, nullptr, 404);
    QCOMPARE(ctx.answers.texts(), QStringList{"There is no transaction with this number."});
    QCOMPARE(val(conn, "select count(*) from deltrans").toInt(), 0);
    QVERIFY(!voidTransaction(conn, 404, 1, kToday, false));
    QCOMPARE(val(conn, "select count(*) from deltrans").toInt(), 0);
}

// Tools > Void Transaction: the picker, the question (No keeps the
// transaction, Yes voids it), refused without the right.
void TstVoid::menuCommandAsksThenVoids()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    rows::insert(conn, rows::Rental{5, 1, kToday, M(3), M(3), {{1, QDateTime(kToday.addDays(1), QTime(18, 0)), false, M(3)}}});
    auto pick = [](QDialog *d) {
        auto *picker = qobject_cast<TSelTrans *>(d);
        picker->ComboBox1()->setEditText(QStringLiteral("5"));
        picker->Button1Click();
        return picker->result();
    };
    const shell::CommandList commands = counter::commands();
    auto it = std::find_if(commands.begin(), commands.end(),
                           [](const shell::Command &c) { return c.menuItem == QLatin1String("VoidTransaction1"); });
    QVERIFY(it != commands.end());

    ctx.answers.onDialog(pick);
    ctx.answers.replyToMessages({ui::mrNo});
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"Are you sure you want to void transaction 5?"});
    QCOMPARE(rowsOf(conn, 5), 2);

    ctx.answers.clear();
    ctx.answers.onDialog(pick);
    ctx.answers.replyToMessages({ui::mrYes});
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(),
             (QStringList{"Are you sure you want to void transaction 5?", "Transaction voided!"}));
    QCOMPARE(rowsOf(conn, 5), 0);
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);

    ctx.answers.clear();
    ctx.store.PasswordChecking = true;
    ctx.store.setAllRights(false);
    shell::runCommand(*it, ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"You do not have rights to void transactions!"});
    QVERIFY(ctx.answers.dialogs.isEmpty());
}

// The picker's box takes a typed number as typed: "1" is transaction 1,
// never the listed 16 that begins with it, for the void and for the view.
void TstVoid::typedNumberTakenAsTyped_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("void") << "VoidTransaction1";
    QTest::newRow("view") << "ViewTransaction1";
}

void TstVoid::typedNumberTakenAsTyped()
{
    QFETCH(QString, command);
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    for (int transid : {1, 16})
        rows::insert(conn, rows::Rental{transid, 1, kToday, M(3), M(3),
                                        {{transid == 1 ? 1 : 2, QDateTime(kToday.addDays(1), QTime(18, 0)), false,
                                          M(3)}}});
    conn.execute("set generator GEN_TRANS_ID to 16");
    ctx.answers.onDialog([](QDialog *d) {
        auto *picker = qobject_cast<TSelTrans *>(d);
        picker->show();
        QApplication::setActiveWindow(picker);
        picker->ComboBox1()->setFocus();
        QTest::keyClicks(picker->ComboBox1(), "1");
        picker->Button1Click();
        return picker->result();
    });
    QString details;
    ctx.answers.onDialog([&](QDialog *d) {
        details = d->windowTitle();
        return ui::mrOk;
    });
    ctx.answers.replyToMessages({ui::mrYes});
    const shell::CommandList commands = counter::commands();
    auto it = std::find_if(commands.begin(), commands.end(),
                           [&](const shell::Command &c) { return c.menuItem == command; });
    QVERIFY(it != commands.end());
    shell::runCommand(*it, ctx.store, nullptr);
    if (command == "VoidTransaction1") {
        QCOMPARE(ctx.answers.texts(),
                 (QStringList{"Are you sure you want to void transaction 1?", "Transaction voided!"}));
        QCOMPARE(rowsOf(conn, 1), 0);
        QCOMPARE(rowsOf(conn, 16), 2);
    } else {
        QCOMPARE(details, QString("Details for Transaction # 1"));
    }
}

// In the program the account form's "Void Item..." is enabled and voids
// the whole transaction behind the row: a rental of 3.00 charged to the
// account (balance 0 - 3 = -3) comes back to 0.
void TstVoid::accountFormVoidsItsTransaction()
{
    TestProgram program;
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    program.start();
    StoreContext &store = program.store();
    program.answers.clear();
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    rows::insert(conn, rows::Rental{8, 1, kToday, M(3), M(3), {{1, QDateTime(kToday.addDays(1), QTime(18, 0)), false, M(3)}}});
    conn.execute("update trans set debit = 3, credit = 0, points = 0 where transid = 8");
    conn.execute("insert into accounts (accid, tdate, subsid, item, type, transid, amount) values (70, ?, 1, 'DEBIT',"
                 " 2, 8, 3)",
                 {kToday});
    conn.execute("update subscribers set accbal = -3 where subsid = 1");
    conn.execute("update inventory set avail = 'Due: ' where filmid = 1");
    store.Subscribers->Refresh();
    QVERIFY(store.Subscribers->Locate("SubsID", 1));
    QVERIFY(store.Inventory->Active());
    store.Inventory->Refresh();
    QVERIFY(store.Inventory->Locate("FILMID", 1));
    // Opened from the customer editor: the member's row is being edited.
    store.Subscribers->Edit();
    store.Subscribers->FieldByName("LASTNAME")->setAsString("Typed");
    TFAcc form(store, 1, {});
    form.show();
    auto *button = form.findChild<QPushButton *>("Button2");
    QVERIFY(button->isEnabled());
    auto *list = form.findChild<QTreeWidget *>("ListView1");
    QCOMPARE(list->topLevelItemCount(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    program.answers.replyToMessages({ui::mrYes});
    button->click();
    QCOMPARE(program.answers.texts(),
             (QStringList{"Are you sure you want to void the transaction associated with this item?",
                          "Transaction voided!"}));
    QCOMPARE(rowsOf(conn, 8), 0);
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(list->topLevelItemCount(), 0);
    // The rows the open windows stand on show the void: the balance back to
    // 0 and the disc back on the shelf.
    QCOMPARE(store.Subscribers->FieldByName("SUBSID")->asInteger(), 1);
    QCOMPARE(store.Subscribers->FieldByName("ACCBAL")->asMoney(), Money());
    // The edit stays the editor's to save or cancel: nothing of it stored.
    QCOMPARE(store.Subscribers->State(), storedb::DataSetState::Edit);
    QCOMPARE(store.Subscribers->FieldByName("LASTNAME")->asString(), QStringLiteral("Typed"));
    const QVariant storedName = val(conn, "select lastname from subscribers where subsid = 1");
    QVERIFY(storedName.toString() != QStringLiteral("Typed"));
    store.Subscribers->Cancel();
    QCOMPARE(val(conn, "select lastname from subscribers where subsid = 1"), storedName);
    QCOMPARE(store.Inventory->FieldByName("FILMID")->asInteger(), 1);
    QCOMPARE(store.Inventory->FieldByName("AVAIL")->asString(), QStringLiteral("Available"));
}

// Two counters settle the same late fee of 8.75 (balance -8.75): the first
// payment stores (-8.75 + 8.75 = 0); the second finds the fee's row gone and
// is refused with nothing stored, so the balance stays 0 and only the first
// payment's TRANS row is added to the fee's.
void TstVoid::settlingTwiceRefused()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    seedLateFee(conn);
    storedb::Connection other;
    other.open(conn.params());
    RentalPaymentAnswers answers;
    const RentalPaymentInput input = settlingFee(answers);

    const int first = storeRentalPayment(other, input, answers, 1, kToday).transid;
    QVERIFY(first > 40);
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());

    try {
        storeRentalPayment(conn, input, answers, 1, kToday);
        QFAIL("the second settlement was stored");
    } catch (const PaymentError &e) {
        QCOMPARE(e.message(), QStringLiteral("This account item was settled at another counter."));
    }
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());
    QCOMPARE(val(conn, "select list(transid) from (select transid from trans order by transid)").toString(),
             QStringLiteral("20,%1").arg(first));
    QCOMPARE(val(conn, "select count(*) from settled where accid = 30").toInt(), 1);
    QCOMPARE(val(conn, "select count(*) from accounts").toInt(), 0);
    other.close();
}

// The fee of 8.75 settled by a payment (balance 0). This counter voids the
// payment while another voids the fee itself, and the other commits just as
// this void has put the fee's row back (a trigger runs the other counter's
// void, as its statements stand, in a transaction of its own at that
// moment). The two meet on the settled row: this void is refused as a
// conflict with nothing changed. Before, both stored: the fee's row came back
// under the voided fee, balance 0 against rows owing 8.75.
void TstVoid::voidsRacingOverSettledItem()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    seedLateFee(conn);
    RentalPaymentAnswers answers;
    const int paid = storeRentalPayment(conn, settlingFee(answers), answers, 1, kToday).transid;
    QCOMPARE(money(conn, "select accbal from subscribers where subsid = 1"), Money());

    conn.execute("create trigger other_counter for accounts after insert as begin"
                 " in autonomous transaction do begin"
                 " delete from settled where transid = 20;"
                 " delete from trans where transid = 20;"
                 " update subscribers set accbal = accbal + 8.75 where subsid = 1;"
                 " end end");
    bool voided = false;
    try {
        voided = bool(voidTransaction(conn, paid, 1, kToday, false));
    } catch (const storedb::FbError &) {
    }
    conn.execute("drop trigger other_counter");
    QVERIFY(!voided);
    // Nothing of either void: the fee and its payment stand, balance 0.
    QCOMPARE(val(conn, "select list(transid) from (select transid from trans order by transid)").toString(),
             QStringLiteral("20,%1").arg(paid));
    QCOMPARE(val(conn, "select count(*) from settled where accid = 30 and settledby = ?", {paid}).toInt(), 1);
    AccountState state = accountState(conn);
    QCOMPARE(state.balance, Money());
    QCOMPARE(state.owedByRows, Money());
    QCOMPARE(state.orphanRows, 0);

    // Tried again alone, the void goes through: the fee's row is back and
    // owed again, 0 - 8.75 = -8.75.
    QVERIFY(voidTransaction(conn, paid, 1, kToday, false));
    state = accountState(conn);
    QCOMPARE(state.balance, M(-8.75));
    QCOMPARE(state.owedByRows, M(-8.75));
    QCOMPARE(state.orphanRows, 0);
}

void TstVoid::renewalsVoidedInEitherOrder_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older renewal voided first") << true;
    QTest::newRow("newer renewal voided first") << false;
}

// Item 1 rented, due 18 Dec 2026 18:00; renewed one day to 19 Dec, then one
// more to 20 Dec, each paid 1.00 in its own transaction. Voiding both, in
// either order, leaves the rental due 18 Dec again. Voiding the older first
// leaves the rental, renewed again since, due 20 Dec; the newer then takes
// it back to where the older started, 18 Dec (not 19 Dec).
void TstVoid::renewalsVoidedInEitherOrder()
{
    QFETCH(bool, olderFirst);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    const QDateTime due(QDate(2026, 12, 18), QTime(18, 0));
    rows::insert(conn, rows::Rental{1, 1, QDate(2026, 12, 15), M(3), M(3), {{1, due, false, M(3)}}});
    ledger::setDiscDue(conn, "A1", due);
    conn.execute("set generator gen_trans_id to 40");
    auto renewOneDay = [&] {
        RenewalPaymentInput input;
        input.subsid = 1;
        input.rows = readOpenRentalsToRenew(conn, 1);
        input.rows.at(0).renewed = true;
        input.rows.at(0).newdue = toDayCount(input.rows.at(0).duedate) + 1;
        input.rows.at(0).cost = input.subtotal = M(1);
        PaymentAnswers cash;
        cash.cash = cash.tendered = M(1);
        return storeRenewalPayment(conn, input, cash, 1, kToday).transid;
    };
    const int older = renewOneDay();
    const int newer = renewOneDay();
    const QString dueDate = "select duedate from filmlog where transid = 1";
    QCOMPARE(val(conn, dueDate).toDateTime(), due.addDays(2));

    QVERIFY(voidTransaction(conn, olderFirst ? older : newer, 1, kToday, false));
    // Older first: renewed again since, the rental keeps 20 Dec; newer
    // first: back to where it started, 19 Dec.
    QCOMPARE(val(conn, dueDate).toDateTime(), olderFirst ? due.addDays(2) : due.addDays(1));
    QVERIFY(voidTransaction(conn, olderFirst ? newer : older, 1, kToday, false));
    QCOMPARE(val(conn, dueDate).toDateTime(), due);
    QCOMPARE(val(conn, "select avail from inventory where filmid = 1").toString(),
             "Due: " + dateTimeText(toDayCount(due)));
    QCOMPARE(val(conn, "select due from inventory where filmid = 1").toDate(), due.date());
    QCOMPARE(val(conn, "select count(*) from renewals").toInt(), 0);
}

QTEST_MAIN(TstVoid)
#include "tst_void.moc"
