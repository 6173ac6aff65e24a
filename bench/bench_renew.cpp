// The renewal of a member with 20 rentals out: the renew screen opened (its
// list, family list and plan test), every row extended by 3 days and paid
// in cash in one transaction; against the same statements run as raw SQL
// through the client layer, side by side in one run, on the large store, at
// statistics 0 and after the program's own recount (the ratio is the worse
// of the two). The opening alone is timed too.
#include <algorithm>
#include <stdexcept>

#include <QTreeWidget>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/RenForm.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

constexpr int kRentals = 20;
// rawRenew reads its price from the column day3, which is written out there and does not follow
// this constant; change both together.
constexpr int kDays = 3;

// The member's 20 rentals (not timed), due in two days, the only ones out.
void rentOut(storedb::Connection &conn, int subsid, int transid)
{
    {
        // Marks whatever the member still has out as returned, including the rentals of the round
        // before, so that the list holds exactly kRentals rows. The block commits this before the
        // new rentals are put out.
        storedb::TransactionGuard guard(conn);
        conn.execute(QStringLiteral("update filmlog set returned = 1 where returned = 0 and transid in"
                                    " (select transid from trans where subsid = ?)"),
                     {subsid});
        conn.execute(QStringLiteral("update subscribers set rplan = 0 where subsid = ?"), {subsid});
        guard.commit();
    }
    // One due time for each rental, all at 18:00 two days from now.
    putRentalsOut(conn, subsid, transid, QDate::currentDate().addDays(-3),
                  QList<QDateTime>(kRentals, QDateTime(QDate::currentDate().addDays(2), QTime(18, 0))));
}

// The same work as plain statements.
void rawRenew(storedb::Connection &conn, int subsid)
{
    struct Row {
        QVariant filmid, logid, ref, due, tdate;
    };
    std::vector<Row> rows;
    {
        // The joins are left joins, but the conditions on returned and filmid drop the rows
        // without a match. The title, column 3, is fetched and not kept, hence the jump from r[2]
        // to r[4].
        auto cur = conn.openCursor(
            QStringLiteral("select inventory.filmid, filmlog.logid, inventory.ref, inventory.title, filmlog.duedate,"
                           " trans.tdate from trans left join filmlog on filmlog.transid = trans.transid"
                           " left join inventory on inventory.filmid = filmlog.filmid"
                           " where trans.subsid = ? and filmlog.returned = 0 and inventory.filmid is not null"
                           " order by filmlog.logid"),
            {subsid});
        QVariantList r;
        while (cur->fetch(r))
            rows.push_back({r[0], r[1], r[2], r[4], r[5]});
    }
    {
        // The family rows are read and dropped; only the cost of fetching them matters here, as
        // with the plan below.
        auto cur = conn.openCursor(QStringLiteral("select famid, name from family where subsid = ?"), {subsid});
        QVariantList r;
        while (cur->fetch(r)) {
        }
    }
    conn.scalar(QStringLiteral("select rplan from subscribers where subsid = ?"), {subsid});
    std::vector<double> prices;
    for (const Row &r : rows) {
        // Declared outside the block so that the cursor is gone before the price is asked for.
        // Only catid, column 0, is used afterwards.
        QVariantList item;
        {
            auto cur = conn.openCursor(
                QStringLiteral("select catid, discounta, discountp, tax1, tax2 from inventory where filmid = ?"),
                {r.filmid});
            cur->fetch(item);
        }
        // Pushed in the order of rows, so prices[i] belongs to rows[i] when the renewals are
        // written.
        prices.push_back(conn.scalar(QStringLiteral("select day3 from mediacategory where catid = ?"), {item.value(0)})
                             .toDouble());
    }
    // Begun after the reading, so the payment, the new due dates and the renewal rows are all
    // stored by one commit.
    storedb::TransactionGuard guard(conn);
    const QVariant transid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE"));
    // Every column the payment stores: the tenders, numbers and comment too.
    conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, wid, subtotal, tax1, tax2, total, transtype,"
                                " cash, checks, ccard, dcard, gift, other, famid, giftcode, checkno, creditno, debitno,"
                                " tendered, \"CHANGE\", points, comment, discount, credit, debit)"
                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {transid, subsid, QDate::currentDate(), 1, 60, 0, 0, 60, 4, 60, 0, 0, 0, 0, 0, 0, QString(),
                  QString(), QString(), QString(), 60, 0, 0, QStringLiteral("Comment"), 0, 0, 0});
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        // Counted from the old due time, not from today: due on the 10th at 18:00 becomes the 13th
        // at 18:00.
        const QDateTime newDue = r.due.toDateTime().addDays(kDays);
        // The old due date in the condition means a line is moved only if it is still out and
        // still due when it was read.
        conn.execute(QStringLiteral("update filmlog set duedate = ? where logid = ? and returned = 0 and duedate = ?"),
                     {newDue, r.logid, r.due});
        // The column is lowered in the statement, so the bound value has to be lowered too or
        // mixed-case refs would not match.
        conn.execute(QStringLiteral("update inventory set avail = ?, due = ? where lower(ref) = ?"),
                     {QStringLiteral("Due: ") + newDue.toString(), newDue.date(), r.ref.toString().toLower()});
        const QVariant renid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_RENEWALS_ID,1) as id FROM RDB$DATABASE"));
        conn.execute(QStringLiteral("insert into renewals (renid, transid, logid, filmid, rented, olddue, newdue, cost)"
                                    " values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {renid, transid, r.logid, r.filmid, r.tdate, r.due, newDue, prices[i]});
    }
    guard.commit();
}

struct Times {
    OursAndRaw whole;
    // In seconds, and also contained in the whole, since the screen is opened within the timed
    // renewal.
    double opening = 0;
};

Times measure(Run &run, Statistics statistics)
{
    const Run::Counter fixture = run.counterOnCopy(statistics);
    storedb::Connection &conn = fixture.conn;
    const int subsid = fixture.subsid;
    int transid = unusedTransid(conn);
    // The rentals take their numbers by counting up from transid, the payments from the generator.
    // The gap of 1000 keeps the two apart: 10 repeats need only 22 rental numbers.
    conn.execute(QStringLiteral("set generator gen_trans_id to %1").arg(transid + 1000));
    double opening = 0;
    auto ourRenew = [&] {
        TRenForm *screen = nullptr;
        // Times the construction and show alone; the result goes out through the variable above,
        // which each run overwrites.
        opening = timeIt([&] {
            screen = new TRenForm(*fixture.store, subsid);
            screen->show();
        });
        // A list of another length would make the two sides do unequal work, so the run stops
        // instead.
        if (screen->Rows().size() != size_t(kRentals))
            throw std::runtime_error("unexpected list");
        // ExtendSelected works on the selection, so every row has to be selected first.
        screen->ListView1()->selectAll();
        screen->ExtendSelected(kDays);
        screen->Button2Click();
        if (screen->result() != 1)
            throw std::runtime_error("the payment was not stored");
        delete screen;
    };
    // Each run renews rentals of their own, put out beforehand.
    QList<double> openings;
    // The last function puts out fresh rentals under a new number and is not part of either side's
    // time.
    const OursAndRaw times = bestOfPairs(
        run.repeats,
        [&] {
            ourRenew();
            openings << opening;
        },
        [&] { rawRenew(conn, subsid); }, [&] { rentOut(conn, subsid, ++transid); });
    // Both sides store their payments as transtype 4, so one count covers them. With 10 repeats at
    // least (2 * 10 + 2) * 20 = 440 renewals must be there, the extra 2 being one more run of each
    // side.
    if (conn.scalar(QStringLiteral("select count(*) from renewals where transid in (select transid from trans"
                                   " where subsid = ? and transtype = 4)"),
                    {subsid})
            .toInt()
        < (2 * run.repeats + 2) * kRentals)
        throw std::runtime_error("a renewal was left out");
    // The best opening is picked on its own and need not come from the round with the best whole
    // time.
    return {times, best(openings)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("renew"), 10, Clerk::Accepts);
    return run.exec([&] {
        run.compareAtBothStatistics(
            QStringLiteral("renewal of %1 rentals by %2 days, paid in cash").arg(kRentals).arg(kDays),
            QStringLiteral("screen"), 0.500, QStringLiteral("2.0"), [&](Statistics statistics) {
                const Times t = measure(run, statistics);
                // A missed opening goal is only printed; the ratio is made from the whole times
                // returned below.
                run.out << "opening the renew screen, " << statisticsName(statistics) << ": " << Run::ms(t.opening)
                        << "; goal under 100 ms" << (t.opening < 0.100 ? "" : " (MISSED)") << Qt::endl;
                return t.whole;
            });
    });
}
