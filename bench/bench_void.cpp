// Voiding a rental of 10 items that also bought prepaid rentals, charged
// the account and paid onto it, and that was renewed twice: the void as the
// menu runs it (the look-up, the void in one transaction, the refreshed
// shared tables it changed); against the same statements run as raw SQL in
// one transaction (the settled items locked and put back, the sold discs
// looked up, the renewed discs' due text set back), side by side in one run,
// on the large store, at statistics 0 and after the program's own recount
// (the ratio is the worse of the two).
#include <algorithm>
#include <stdexcept>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/void.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// The rental takes the items with filmid 1 to kLines. The totals that storeRental writes are
// literals worked out for ten lines (10 x 1.5 + 10 for the prepaid purchase = 25), so they have to
// change together with this number.
constexpr int kLines = 10;

// The transaction to void (not timed): 10 log rows (two of them renewed in
// the same number), a prepaid purchase of 5 and two account rows.
void storeRental(storedb::Connection &conn, int subsid, int transid)
{
    storedb::TransactionGuard guard(conn);
    // The 5 points and the debit of 10 against the credit of 4 come back as fixed numbers in
    // rawVoid's update of the subscriber, so a change here needs one there.
    conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, transtype, subtotal, total, wid, points,"
                                " debit, credit) values (?, ?, ?, 1, 25, 25, 1, 5, 10, 4)"),
                 {transid, subsid, QDate::currentDate()});
    // This one value goes into both filmlog.duedate and renewals.newdue. The void compares the two
    // for equality, so they must not be computed apart.
    const QDateTime due(QDate::currentDate().addDays(3), QTime(18, 0));
    for (int i = 0; i < kLines; ++i) {
        // The new row's logid is handed back here because the renewal rows below refer to the log
        // row by it.
        QVariantList logid;
        // Only the first line is marked as prepaid, so the rental uses up one prepaid rental while
        // it buys five.
        conn.execute(QStringLiteral("insert into filmlog (transid, filmid, returned, subtotal, total, duedate, prepaid)"
                                    " values (?, ?, 0, 1.5, 1.5, ?, ?) returning logid"),
                     {transid, 1 + i, due, i == 0 ? 1 : 0}, &logid);
        conn.execute(QStringLiteral("update inventory set avail = 'Due: ' where filmid = ?"), {1 + i});
        // Items 1 and 2 get a renewal whose old due date lies two days before the new one:
        // tomorrow at 18:00 against three days from now at 18:00.
        if (i < 2)
            conn.execute(QStringLiteral("insert into renewals (renid, transid, logid, filmid, rented, olddue, newdue,"
                                        " cost) values (gen_id(gen_renewals_id, 1), ?, ?, ?, ?, ?, ?, 2)"),
                         {transid, logid.value(0), 1 + i, QDate::currentDate(), due.addDays(-2), due});
    }
    conn.execute(QStringLiteral("insert into prepaid (transid, amount, tax1, tax2, pts) values (?, 10, 0, 0, 5)"),
                 {transid});
    for (const char *item : {"DEBIT", "CREDIT"})
        conn.execute(QStringLiteral("insert into accounts (accid, tdate, subsid, item, type, transid, amount)"
                                    " values (gen_id(gen_accounts_id, 1), ?, ?, ?, 0, ?, 5)"),
                     {QDate::currentDate(), subsid, QString::fromLatin1(item), transid});
    guard.commit();
}

// The same statements, raw, in one transaction.
void rawVoid(storedb::Connection &conn, int transid)
{
    // Both look-ups run before the transaction begins and their values are dropped; they are here
    // for the time they take.
    conn.scalar(QStringLiteral("select transid from trans where transid = ?"), {transid});
    conn.scalar(QStringLiteral("select first 1 salesid from sales where transref = ? and rentalsale = 0"), {transid});
    storedb::TransactionGuard guard(conn);
    QVariantList t;
    // The deleted row is returned in the same statement, so no select is needed first. The later
    // statements take its values by position: t[0] is wid, t[2] subsid, t[3] to t[6] the amounts.
    // A column added in the middle would shift them.
    conn.execute(QStringLiteral("delete from trans where transid = ? returning wid, tdate, subsid, subtotal, tax1, tax2,"
                                " total, points, debit, credit, transtype"),
                 {transid}, &t);
    // This number ties the deltrans row to each deldetail row written below.
    const QVariant dtid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_DELTRANS_ID,1) as id FROM RDB$DATABASE"));
    conn.execute(QStringLiteral("insert into deltrans (dtid, ddate, dwid, transid, wid, tdate, subsid, subtotal, tax1,"
                                " tax2, total) values (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {dtid, QDate::currentDate(), transid, t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    {
        // The sales rows are read to the end and dropped, here and in the next cursor, so that the
        // fetching is timed too. Both must come before the delete from sales. storeRental writes
        // no sales rows, so for its rentals the cursors find none.
        auto cur = conn.openCursor(QStringLiteral("select prodid, qty from sales where transref = ? and rentalsale = 0"),
                                   {transid});
        QVariantList r;
        while (cur->fetch(r)) {
        }
    }
    {
        auto cur = conn.openCursor(QStringLiteral("select sales.oldavail, inventory.ref from sales left join inventory"
                                                  " on inventory.filmid = sales.prodid where sales.transref = ?"
                                                  " and sales.rentalsale = 1"),
                                   {transid});
        QVariantList r;
        while (cur->fetch(r)) {
        }
    }
    conn.execute(QStringLiteral("delete from sales where transref = ?"), {transid});
    // The lines are held in memory, so the cursor's scope has ended before the loop below writes
    // to inventory, and they are still at hand when filmlog's rows are deleted. The left join
    // keeps a line whose item is no longer in inventory, with a null ref.
    std::vector<QVariantList> logs;
    {
        auto cur = conn.openCursor(
            QStringLiteral("select filmlog.filmid, filmlog.duedate, filmlog.subtotal, filmlog.tax1, filmlog.tax2,"
                           " filmlog.total, filmlog.prepaid, filmlog.returned, inventory.ref from filmlog"
                           " left join inventory on inventory.filmid = filmlog.filmid where filmlog.transid = ?"),
            {transid});
        QVariantList r;
        while (cur->fetch(r))
            logs.push_back(r);
    }
    for (const QVariantList &r : logs) {
        conn.execute(QStringLiteral("insert into deldetail (dtid, ttype, subtotal, tax1, tax2, total, duedate, itemid,"
                                    " qty, rentalsale, pts) values (?, 1, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                     {dtid, r[2], r[3], r[4], r[5], r[1].toDateTime().date(), r[0]});
        // The match is on ref and not on filmid, so every inventory row sharing the disc's ref
        // becomes available, whatever the case of its letters.
        conn.execute(QStringLiteral("update inventory set avail = 'Available' where lower(ref) = ?"),
                     {r[8].toString().toLower()});
    }
    conn.execute(QStringLiteral("delete from filmlog where transid = ?"), {transid});
    // The items it settled are locked and come back; the settled copies of
    // its own go.
    conn.execute(QStringLiteral("update settled set settledby = settledby where settledby = ?"), {transid});
    // This has to come before the copy back into accounts: a row of this transaction that it had
    // also settled itself would otherwise return to accounts after the void.
    conn.execute(QStringLiteral("delete from settled where transid = ?"), {transid});
    conn.execute(QStringLiteral("delete from accounts where transid = ?"), {transid});
    conn.execute(QStringLiteral("insert into accounts (accid, subsid, item, amount, tax1, tax2, notes, tdate, type,"
                                " transid) select accid, subsid, item, amount, tax1, tax2, notes, tdate, type, transid"
                                " from settled where settledby = ?"),
                 {transid});
    // These rows may go only once the insert above has copied them back, as settled is where that
    // insert reads them from.
    conn.execute(QStringLiteral("delete from settled where settledby = ?"), {transid});
    // The fixed numbers undo storeRental's figures: 1 - 5 = -4 gives back the prepaid rental that
    // was used and takes away the five bought, and 6 is the debit of 10 less the credit of 4. A
    // null count or balance is taken as 0.
    conn.execute(QStringLiteral("update subscribers set prerentals = coalesce(prerentals, 0) + ?,"
                                " accbal = round(coalesce(accbal, 0) + ?, 4) where subsid = ?"),
                 {1 - 5, 6, t[2]});
    {
        auto cur = conn.openCursor(QStringLiteral("select amount, tax1, tax2, pts from prepaid where transid = ?"),
                                   {transid});
        QVariantList r;
        // The amount r[0] fills both subtotal and total, and -1 stands in itemid, as no inventory
        // item belongs to a prepaid purchase.
        while (cur->fetch(r))
            conn.execute(QStringLiteral("insert into deldetail (dtid, ttype, subtotal, tax1, tax2, total, itemid, qty,"
                                        " rentalsale, pts) values (?, 3, ?, ?, ?, ?, -1, 0, 0, ?)"),
                         {dtid, r[0], r[1], r[2], r[0], r[3]});
    }
    std::vector<QVariantList> renewals;
    {
        auto cur = conn.openCursor(
            QStringLiteral("select renewals.logid, renewals.olddue, renewals.newdue, inventory.ref from renewals"
                           " left join inventory on inventory.filmid = renewals.filmid where renewals.transid = ?"),
            {transid});
        QVariantList r;
        while (cur->fetch(r))
            renewals.push_back(r);
    }
    // A due date is put back only on a line that is still out and still has the date this renewal
    // gave it, and the item's text follows only if such a line was changed. Lines already deleted
    // from filmlog above match nothing, so their items keep the 'Available' set earlier.
    for (const QVariantList &r : renewals)
        if (conn.execute(QStringLiteral("update filmlog set duedate = ? where logid = ? and returned = 0 and duedate = ?"),
                         {r[1], r[0], r[2]})
            > 0)
            conn.execute(QStringLiteral("update inventory set avail = ?, due = ? where lower(ref) = ?"),
                         {QStringLiteral("Due: ") + r[1].toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm AP")),
                          r[1].toDateTime().date(), r[3].toString().toLower()});
    conn.execute(QStringLiteral("delete from renewals where transid = ?"), {transid});
    conn.execute(QStringLiteral("delete from prepaid where transid = ?"), {transid});
    guard.commit();
}

// Each void gets a rental stored just before it, outside the timing, since a void uses its rental
// up. Raw and own voids take turns on the same store, so a drift in the machine's speed touches
// both, and the best time of each is returned.
OursAndRaw measure(Run &run, Statistics statistics)
{
    const Run::Counter fixture = run.counterOnCopy(statistics);
    storedb::Connection &conn = fixture.conn;
    const int subsid = fixture.subsid;
    // The number is raised before each storeRental, so no two rentals share one, and the timed
    // lambdas read the current value by reference.
    int transid = unusedTransid(conn);
    auto ourVoid = [&](int number) { counter::VoidTransaction(*fixture.store, nullptr, number); };
    storeRental(conn, subsid, ++transid);
    ourVoid(transid); // the code loaded once
    QList<double> ours, raw;
    for (int r = 0; r < run.repeats; ++r) {
        storeRental(conn, subsid, ++transid);
        raw << timeIt([&] { rawVoid(conn, transid); });
        storeRental(conn, subsid, ++transid);
        ours << timeIt([&] { ourVoid(transid); });
    }
    // The lower bound works out to the number from before the first rental, so the untimed one is
    // checked too. With 10 repeats and a start at 500, the rentals are 501 to 521, and 521 - 20 -
    // 1 = 500.
    if (conn.scalar(QStringLiteral("select count(*) from trans where subsid = ? and transid > ?"),
                    {subsid, transid - 2 * run.repeats - 1})
            .toInt()
        != 0)
        throw std::runtime_error("a transaction was left");
    return {best(ours), best(raw)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("void"), 10, Clerk::Accepts);
    return run.exec([&] {
        // Only the line count in this text follows kLines; the prepaid purchase, the account rows
        // and the renewals are spelled out and must be kept in step with storeRental by hand.
        run.compareAtBothStatistics(
            QStringLiteral("void of a %1-line rental with a prepaid purchase, two account rows and two renewals")
                .arg(kLines),
            QStringLiteral("void"), 0.100, QStringLiteral("2.0"),
            [&](Statistics statistics) { return measure(run, statistics); });
    });
}
