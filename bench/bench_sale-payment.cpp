// Taking the payment of a 10-line sale on the large store (eight products
// and two rental items sold, paid in cash: the TRANS row, one SALES row per
// line, the stock of each product and the state of each sold item, in one
// transaction), side by side with the same statements run as raw SQL in one
// transaction through the client layer. Each run sells items of its own.
// Measured at statistics 0 and after the program's own recount; the ratio
// is the worse of the two.
#include <QSet>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/rentalpayment.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"

using namespace bench;
using counter::transdat;

namespace {

// One rental item read from INVENTORY before the timing. The filmid keys the guarded update in
// rawSale and the ref keys the one that follows it.
struct Item {
    qint32 filmid;
    QString ref;
    QString title;
};

// These two sizes fix the shape of every sale. The number of items picked in measure and its final
// row count follow from them, but the discount amount in sale() is a literal that does not.
constexpr int kProducts = 8;
constexpr int kItems = 2;

// Builds the input that both sides are given, so that they store the same values. The subtotals
// are per line, not per piece: eight products at 3.00 and two items at 9.99 make 43.98, whatever
// the quantity says.
counter::SalePaymentInput sale(const QList<Item> &items, const QList<qint32> &prodids)
{
    counter::SalePaymentInput in;
    in.comment = QStringLiteral("Comment");
    in.discountPercent = 10;
    for (qint32 prodid : prodids) {
        transdat l;
        l.itype = counter::lkProduct;
        l.itemid = prodid;
        l.qty = 2;
        l.subtotal = Money::fromDouble(3.00);
        l.tax1 = Money::fromDouble(0.225);
        in.lines << counter::PaymentLine{l, QStringLiteral("Product")};
    }
    for (const Item &item : items) {
        transdat l;
        l.itype = counter::lkRentalItem;
        l.rentalsale = true;
        l.itemid = item.filmid;
        l.ref = item.ref;
        l.name = item.title;
        l.qty = 1;
        l.subtotal = Money::fromDouble(9.99);
        in.lines << counter::PaymentLine{l, item.title};
    }
    for (const auto &l : in.lines)
        in.totals.add(l.line.subtotal, l.line.tax1, l.line.tax2);
    // Ten percent of the 43.98 subtotal, 4.398, rounded to cents. It has to be worked out again
    // when a price, a line count or the percentage changes.
    in.discountAmount = Money::fromDouble(4.40);
    return in;
}

// Pays the exact sum of subtotal and taxes, taken before the discount, so there is no change to
// give.
counter::RentalPaymentAnswers cash(const counter::SalePaymentInput &in)
{
    counter::RentalPaymentAnswers a;
    const Money total = in.totals.subtotal + in.totals.tax1 + in.totals.tax2;
    a.tenders.cash = total;
    a.tenders.tendered = total;
    return a;
}

// The same statements with the same values, written out by hand.
void rawSale(storedb::Connection &conn, const counter::SalePaymentInput &in, const counter::RentalPaymentAnswers &a)
{
    const QDate today = QDate::currentDate();
    auto money = [](Money m) { return QVariant::fromValue(m); };
    // The factor left after the 10 percent discount set in sale(); the two must be changed
    // together. It scales the sums of the TRANS row only, while the SALES rows keep their full
    // line amounts.
    const Money f = Money::fromDouble(0.9);
    storedb::TransactionGuard guard(conn);
    // The number is drawn first because the TRANS row and every SALES row carry it.
    const qint64 transid =
        conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE")).toLongLong();
    conn.execute(QStringLiteral("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL, TRANSTYPE,"
                                " CASH, CHECKS, CCARD, DCARD, GIFT, OTHER, FAMID, GIFTCODE, CHECKNO, CREDITNO, DEBITNO,"
                                " TENDERED, \"CHANGE\", POINTS, COMMENT, DISCOUNT, CREDIT, DEBIT) VALUES (?, -1, ?, 1, ?,"
                                " ?, ?, ?, 2, ?, 0, 0, 0, 0, 0, -1, '', '', '', '', ?, 0, 0, ?, ?, 0, 0)"),
                 {transid, today, money(in.totals.subtotal * f), money(in.totals.tax1 * f), money(in.totals.tax2 * f),
                  money((in.totals.subtotal + in.totals.tax1 + in.totals.tax2) * f), money(a.tenders.cash),
                  money(a.tenders.tendered), in.comment, money(in.discountAmount)});
    for (const counter::PaymentLine &row : in.lines) {
        const transdat &l = row.line;
        const Money total = l.subtotal + l.tax1 + l.tax2;
        // Product lines leave the name unset, so a null name is bound as an empty string and not
        // as NULL.
        conn.execute(QStringLiteral("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                    " RENTALSALE, PRODUCT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {transid, l.itemid, l.qty, money(l.subtotal), money(l.tax1), money(l.tax2), money(total),
                      l.rentalsale ? 1 : 0, l.name.isNull() ? QStringLiteral("") : l.name});
        if (l.rentalsale) {
            // The condition on AVAIL makes this a claim: no row changed means the item was no
            // longer for sale, and the run stops instead of timing a sale that did less work.
            if (conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = '**Sold**' WHERE FILMID = ? AND AVAIL IN"
                                            " ('Available', 'For Sale')"),
                             {l.itemid})
                == 0)
                throw std::runtime_error("reference item taken");
            // Marks every row with the same reference, whatever its letter case. This is why
            // measure picks items with distinct references: selling one would otherwise make the
            // claim of a later one fail.
            conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = '**Sold**' WHERE LOWER(REF) = ?"),
                         {l.ref.trimmed().toLower()});
        } else {
            QVariantList stock;
            // A null stock level counts as 0, so selling two pieces leaves -2.
            conn.execute(QStringLiteral("UPDATE PRODUCTS SET STOCKLEVEL = COALESCE(STOCKLEVEL, 0) - ? WHERE PRODID = ?"
                                        " RETURNING STOCKLEVEL, REORDERLEVEL, NAME"),
                         {l.qty, l.itemid}, &stock);
        }
    }
    guard.commit();
}

// Picks all items and products before the clock starts, times the pairs, then checks by row count
// that both sides stored their sales.
OursAndRaw measure(Run &run, Statistics statistics)
{
    const QString db = run.copyStore(QStringLiteral("store-%1").arg(int(statistics)), statistics);
    storedb::Connection conn;
    conn.open({db, QStringLiteral("SYSDBA"), QString()});
    // As the program finds the store after its start-up.
    storedb::SchemaUpgrade(conn).run();
    const int repeats = run.repeats;
    // Two sides, two items each, and one pair more than the repeats: 10 repeats need 2 * 2 * 11 =
    // 44 items, as a sold item cannot be sold again.
    const int need = 2 * kItems * (repeats + 1);
    QList<Item> items;
    {
        // Reads up to eight times the need, 352 rows for 44 items, to leave room for the duplicate
        // references skipped below.
        auto cur = conn.openCursor(QStringLiteral("SELECT FIRST %1 FILMID, REF, TITLE FROM INVENTORY"
                                                  " WHERE AVAIL = 'Available' ORDER BY FILMID DESC")
                                       .arg(8 * need));
        QVariantList row;
        QSet<QString> refs;
        while (items.size() < need && cur->fetch(row))
            if (!refs.contains(row[1].toString().toLower())) {
                refs.insert(row[1].toString().toLower());
                items << Item{qint32(row[0].toLongLong()), row[1].toString(), row[2].toString()};
            }
    }
    if (items.size() < need)
        throw std::runtime_error("not enough available items in the store");
    QList<qint32> prodids;
    {
        // Both sides sell the same eight products in every run; unlike the items, their stock can
        // be lowered again and again.
        auto cur = conn.openCursor(QStringLiteral("SELECT FIRST %1 PRODID FROM PRODUCTS ORDER BY PRODID").arg(kProducts));
        QVariantList row;
        while (cur->fetch(row))
            prodids << qint32(row[0].toLongLong());
    }
    if (prodids.size() < kProducts)
        throw std::runtime_error("not enough products in the store");

    // Taken before the first sale, so that the count at the end sees only rows added since.
    const qint64 firstTrans = conn.scalar(QStringLiteral("SELECT MAX(TRANSID) FROM TRANS")).toLongLong();
    // Each side of a pair sells items of its own.
    auto sold = [&](int pair, int side) { return sale(items.mid(kItems * (2 * pair + side), kItems), prodids); };
    const OursAndRaw times = bestOfPairs(
        repeats,
        [&](int pair) {
            // The sale is built while the closure is made, so the closure itself only works out
            // the cash and stores the payment, the same as on the raw side.
            return [&conn, in = sold(pair, 0)] {
                counter::storeSalePayment(conn, in, cash(in), 1, QDate::currentDate());
            };
        },
        [&](int pair) { return [&conn, in = sold(pair, 1)] { rawSale(conn, in, cash(in)); }; },
        [&](int pair, double a, double b) {
            run.out << "run " << pair << ": sale payment " << Run::ms(a) << ", raw SQL " << Run::ms(b) << Qt::endl;
        });
    run.requireNoMessages();
    const qint64 rows = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SALES WHERE TRANSREF > ?"), {firstTrans})
                            .toLongLong();
    // With 10 repeats, 2 sides * 10 lines * 11 pairs = 220 rows. A side that skipped a line would
    // look faster, so a wrong count throws and no times are returned.
    if (rows != 2 * (kProducts + kItems) * (repeats + 1))
        throw std::runtime_error("the sales did not store every line");
    conn.close();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("sale-payment"), 10);
    return run.exec([&] {
        run.compareAtBothStatistics(QStringLiteral("sale-payment"), QStringLiteral("sale payment"), 0.100,
                                    QStringLiteral("2.0"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
