// Taking the payment of a 10-line rental on the large store (eight rentals,
// a product and a prepaid purchase, charged partly to the account: every
// kind of row the payment writes, in one transaction), side by side with
// the same statements run as raw SQL in one transaction through the client
// layer. Each run rents items of its own, so neither side finds an item
// the other already took. Measured at statistics 0 and after the program's
// own recount; the ratio is the worse of the two.
#include <algorithm>

#include <QSet>

#include "benchrun.h"
#include "benchutil.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "counter/rentalpayment.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"

using namespace bench;
using counter::transdat;

namespace {

// Both keys are needed: a payment line carries the two of them, and the raw side updates the
// inventory once by filmid and once by the lower-cased ref.
struct Item {
    qint32 filmid;
    QString ref;
};

// Also the size of each slice that measure() cuts from its item list; with the product and the
// prepaid purchase it makes the ten lines of the rental.
constexpr int kRentals = 8;

// Builds the input that both sides are paid from, so a pair differs only in its items. With eight
// items the subtotals come to 8 x 2.99 + 3.00 + 20.00 = 46.92 and the first tax to 8 x 0.30 =
// 2.40.
counter::RentalPaymentInput payment(const QList<Item> &items, qint32 subsid, qint32 prodid)
{
    // Kept as a day count because the line's duedate is one; rawPayment() turns it back with
    // fromDayCount().
    const double due = toDayCount(QDateTime(QDate::currentDate().addDays(3), QTime(18, 0)));
    counter::RentalPaymentInput in;
    in.subsid = subsid;
    in.discountPercent = 0;
    in.discountAmount = Money();
    in.comment = QStringLiteral("Comment");
    for (const Item &item : items) {
        transdat l;
        l.itype = counter::lkRentalItem;
        l.itemid = item.filmid;
        l.ref = item.ref;
        l.qty = 1;
        l.days = 3;
        l.duedate = due;
        l.subtotal = Money::fromDouble(2.99);
        l.tax1 = Money::fromDouble(0.30);
        in.lines << counter::PaymentLine{l, QStringLiteral("Film ") + item.ref};
    }
    // The subtotal is for the whole line: 3.00 covers both pieces and is not multiplied by qty
    // anywhere here.
    transdat product;
    product.itype = counter::lkProduct;
    product.itemid = prodid;
    product.qty = 2;
    product.subtotal = Money::fromDouble(3.00);
    in.lines << counter::PaymentLine{product, QStringLiteral("Product  X2")};
    // A prepaid line has no item, so itemid carries the number of rentals bought; rawPayment()
    // writes it to PREPAID.PTS.
    transdat prepaid;
    prepaid.itype = counter::lkPrepaidPurchase;
    prepaid.itemid = 10;
    prepaid.subtotal = Money::fromDouble(20.00);
    in.lines << counter::PaymentLine{prepaid, QStringLiteral("Prepaid rental")};
    // Summed from the finished lines, so the totals follow any change to the prices or the number
    // of items above.
    for (const auto &l : in.lines)
        in.totals.add(l.line.subtotal, l.line.tax1, l.line.tax2);
    // Must agree with the prepaid line's itemid, as the same 10 goes into the transaction row and
    // the member's row.
    in.prepaidAdded = 10;
    return in;
}

// Splits the total into 10 from the account and the rest in cash, so that the payment also has to
// write an account row and a new balance. A total of 49.32 leaves 39.32 in cash, and tendering the
// exact total leaves no change to give.
counter::RentalPaymentAnswers answers(const counter::RentalPaymentInput &in)
{
    const Money total = in.totals.subtotal + in.totals.tax1 + in.totals.tax2;
    counter::RentalPaymentAnswers a;
    a.tenders.debit = Money::fromInt(10);
    a.tenders.cash = total - a.tenders.debit;
    a.tenders.ccard = Money();
    a.tenders.tendered = total;
    a.tenders.creditNo = QStringLiteral("4929001122334455");
    return a;
}

// The same statements with the same values, written out by hand.
void rawPayment(storedb::Connection &conn, const counter::RentalPaymentInput &in,
                const counter::RentalPaymentAnswers &a)
{
    const QDate today = QDate::currentDate();
    const Money total = in.totals.subtotal + in.totals.tax1 + in.totals.tax2;
    auto money = [](Money m) { return QVariant::fromValue(m); };
    storedb::TransactionGuard guard(conn);
    // Drawn first because the transaction row, the account row and every line row below carry this
    // number.
    const qint64 transid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE")).toLongLong();
    // The check, card and debit numbers go through EncryptText() while the parameters are built,
    // so that work counts in the raw side's time as well.
    conn.execute(QStringLiteral("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL, TRANSTYPE,"
                                " CASH, CHECKS, CCARD, DCARD, GIFT, OTHER, FAMID, GIFTCODE, CHECKNO, CREDITNO, DEBITNO,"
                                " TENDERED, \"CHANGE\", POINTS, COMMENT, DISCOUNT, CREDIT, DEBIT) VALUES (?, ?, ?, 1, ?,"
                                " ?, ?, ?, 1, ?, 0, 0, 0, 0, 0, 0, '', ?, ?, ?, ?, 0, ?, ?, 0, 0, ?)"),
                 {transid, in.subsid, today, money(in.totals.subtotal), money(in.totals.tax1), money(in.totals.tax2),
                  money(total), money(a.tenders.cash), EncryptText(QString()), EncryptText(a.tenders.creditNo),
                  EncryptText(QString()), money(a.tenders.tendered), in.prepaidAdded, in.comment,
                  money(a.tenders.debit)});
    conn.execute(QStringLiteral("INSERT INTO ACCOUNTS (ACCID, TDATE, SUBSID, ITEM, TYPE, NOTES, TAX1, TAX2, AMOUNT,"
                                " TRANSID) VALUES (GEN_ID(GEN_ACCOUNTS_ID, 1), ?, ?, 'DEBIT', 2, '', 0, 0, ?, ?)"),
                 {today, in.subsid, money(a.tenders.debit), transid});
    for (const counter::PaymentLine &row : in.lines) {
        const transdat &l = row.line;
        if (l.itype == counter::lkRentalItem) {
            const QDateTime due = fromDayCount(l.duedate);
            const QString avail = QStringLiteral("Due: ") + due.toString();
            conn.execute(QStringLiteral("INSERT INTO FILMLOG (TRANSID, FILMID, DUEDATE, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                        " RETURNED, PREPAID) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                         {transid, l.itemid, due, money(l.subtotal), money(l.tax1), money(l.tax2),
                          money(l.subtotal + l.tax1 + l.tax2)});
            // The AVAIL condition makes the update double as a check: no row changed means that
            // the item was already out, and the run stops instead of timing a payment that skipped
            // its work.
            if (conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = ? WHERE FILMID = ? AND AVAIL IN"
                                            " ('Available', 'For Sale')"),
                             {avail, l.itemid})
                == 0)
                throw std::runtime_error("reference item taken");
            // Has to follow the guarded update: it sets AVAIL without a condition, so run first it
            // would make the check above fail. It matches by lower-cased REF, so it changes every
            // inventory row that shares the reference, which is why measure() picks items with
            // distinct ones.
            conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = ?, DUE = ?, LASTRENTED = ? WHERE LOWER(REF) = ?"),
                         {avail, due.date(), today, l.ref.toLower()});
        } else if (l.itype == counter::lkProduct) {
            conn.execute(QStringLiteral("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                        " RENTALSALE, PRODUCT) VALUES (?, ?, ?, ?, 0, 0, ?, 0, '')"),
                         {transid, l.itemid, l.qty, money(l.subtotal), money(l.subtotal)});
            QVariantList stock;
            // A null stock level counts as 0, so selling two from it gives -2. RETURNING brings
            // the new level, the reorder level and the name back with the update, without a second
            // select.
            conn.execute(QStringLiteral("UPDATE PRODUCTS SET STOCKLEVEL = COALESCE(STOCKLEVEL, 0) - ? WHERE PRODID = ?"
                                        " RETURNING STOCKLEVEL, REORDERLEVEL, NAME"),
                         {l.qty, l.itemid}, &stock);
        } else {
            // Reached by any type other than a rental or a product; payment() makes just the
            // prepaid line for it.
            conn.execute(QStringLiteral("INSERT INTO PREPAID (PREPID, TRANSID, AMOUNT, TAX1, TAX2, PTS) VALUES"
                                        " (GEN_ID(GEN_PREPAID_ID, 1), ?, ?, 0, 0, ?)"),
                         {transid, money(l.subtotal), l.itemid});
        }
    }
    // Read inside the transaction and after the line rows; the new balance is worked out here, so
    // 25.00 less the 10.00 debit is stored as 15.00.
    const double balance = conn.scalar(QStringLiteral("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = ?"), {in.subsid}).toDouble();
    conn.execute(QStringLiteral("UPDATE SUBSCRIBERS SET ACCBAL = ?, PRERENTALS = ? WHERE SUBSID = ?"),
                 {money(Money::fromDouble(balance) - a.tenders.debit), in.prepaidAdded, in.subsid});
    // The commit belongs to the measured work.
    guard.commit();
}

// Prepares a store copy, sets aside enough items for all pairs, times the pairs and then counts
// the stored rental rows, so that a payment that silently wrote too little cannot yield a result.
OursAndRaw measure(Run &run, Statistics statistics)
{
    // The statistics setting is part of the name, which keeps the copies of the two settings apart
    // and gives each one its full stock of available items.
    const QString db = run.copyStore(QStringLiteral("store-%1").arg(int(statistics)), statistics);
    storedb::Connection conn;
    conn.open({db, QStringLiteral("SYSDBA"), QString()});
    // As the program finds the store after its start-up: upgraded, with
    // the counter's indexes.
    storedb::SchemaUpgrade(conn).run();
    storedb::ensurePrepaidTable(conn);
    // Storage must stay the same for both sides: the store's own payment
    // path is the first and the reference the second of each pair.
    const int repeats = run.repeats;
    // Two sides of eight items for repeats + 1 pairs: with 10 repeats that is 2 x 8 x 11 = 176.
    QList<Item> items;
    {
        // Asks for four times the items needed (704 for 176), since rows that repeat a reference
        // are dropped below.
        auto cur = conn.openCursor(QStringLiteral("SELECT FIRST %1 FILMID, REF FROM INVENTORY WHERE AVAIL = 'Available'"
                                                  " ORDER BY FILMID DESC")
                                       .arg(8 * kRentals * (repeats + 1)));
        QVariantList row;
        QSet<QString> refs;
        // The size is tested before the fetch, so reading ends as soon as the list is full.
        while (items.size() < 2 * kRentals * (repeats + 1) && cur->fetch(row))
            if (!refs.contains(row[1].toString().toLower())) {
                // Lower-cased to match the LOWER(REF) comparison in rawPayment(); "Ab1" and "AB1"
                // would be the same item there.
                refs.insert(row[1].toString().toLower());
                items << Item{qint32(row[0].toLongLong()), row[1].toString()};
            }
    }
    if (items.size() < 2 * kRentals * (repeats + 1))
        throw std::runtime_error("not enough available items in the store");
    const qint32 subsid = qint32(conn.scalar(QStringLiteral("SELECT MAX(SUBSID) FROM SUBSCRIBERS")).toLongLong());
    const qint32 prodid = qint32(conn.scalar(QStringLiteral("SELECT MIN(PRODID) FROM PRODUCTS")).toLongLong());

    // Taken before the first payment, so the count at the end sees only rows that these runs
    // added.
    const qint64 firstTrans = conn.scalar(QStringLiteral("SELECT MAX(TRANSID) FROM TRANS")).toLongLong();
    // Each side of a pair pays for rentals of its own.
    auto rentals = [&](int pair, int side) {
        // The slices never overlap: pair 1 takes items 16 to 23 for side 0 and 24 to 31 for side
        // 1.
        return payment(items.mid(kRentals * (2 * pair + side), kRentals), subsid, prodid);
    };
    const OursAndRaw times = bestOfPairs(
        repeats,
        [&](int pair) {
            // The input is built in the capture, when the pair is set up; the returned function
            // holds just the payment and its answers, as on the raw side.
            return [&conn, in = rentals(pair, 0)] {
                counter::storeRentalPayment(conn, in, answers(in), 1, QDate::currentDate());
            };
        },
        [&](int pair) { return [&conn, in = rentals(pair, 1)] { rawPayment(conn, in, answers(in)); }; },
        [&](int pair, double a, double b) {
            run.out << "run " << pair << ": take payment " << Run::ms(a) << ", raw SQL " << Run::ms(b) << Qt::endl;
        });
    run.requireNoMessages();
    // Rental lines alone go to FILMLOG, so the expected count is eight for each payment, 176 with
    // 10 repeats.
    const qint64 rows = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FILMLOG WHERE TRANSID > ?"), {firstTrans})
                            .toLongLong();
    if (rows != 2 * kRentals * (repeats + 1))
        throw std::runtime_error("the payments did not store every rental line");
    conn.close();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("payment"), 10);
    return run.exec([&] {
        run.compareAtBothStatistics(QStringLiteral("payment"), QStringLiteral("take payment"),
                                    0.100, QStringLiteral("2.0"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
