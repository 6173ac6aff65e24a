// Scanning one reference onto a rental screen that already holds 20 lines:
// the item's look-up, the earlier-rental and reservation checks, the
// category, the period preset in the days dialog, the price, the offers'
// replay and the totals; against the same look-ups run as raw SQL through
// the client layer, side by side in one run, on the large store.
#include <algorithm>
#include <stdexcept>

#include <QTreeWidget>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/rentform.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// The statements one scan runs, as plain SQL through the client layer.
void rawLookups(storedb::Connection &conn, int subsid, const QString &ref)
{
    QVariantList row;
    QVariant filmid, title, catid;
    {
        // Column and bound value are both lowercased, so a reference typed as "ab12" also finds
        // "AB12".
        auto cur = conn.openCursor(QStringLiteral("select FILMID, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA,"
                                                  " DISCOUNTP, TAX1, TAX2 from inventory where lower(ref) = ?"),
                                   {ref.toLower()});
        if (!cur->fetch(row))
            throw std::runtime_error("item not found");
        // The three values are copied out here because the next fetch reuses row. The later
        // statements need them after this cursor has gone.
        filmid = row[0];
        title = row[1];
        catid = row[2];
        cur->fetch(row);
    }
    // The text ends in "and ", so each call below completes it with one condition: first the same
    // title, then the same reference. "first 1" is enough, since the question is only whether this
    // member has such a rental.
    const QString join = QStringLiteral(
        "select first 1 trans.subsid from trans join filmlog on filmlog.transid = trans.transid"
        " join inventory on inventory.filmid = filmlog.filmid where trans.subsid = ? and ");
    conn.scalar(join + QStringLiteral("lower(inventory.title) = ?"), {subsid, title.toString().toLower()});
    conn.scalar(join + QStringLiteral("lower(inventory.ref) = ?"), {subsid, ref.toLower()});
    {
        auto cur = conn.openCursor(QStringLiteral("select * from mediacategory where catid = ?"), {catid});
        cur->fetch(row);
    }
    // The date is taken once, so both passes below bind the same window, from today to three days
    // ahead.
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 2; ++i) {
        conn.scalar(QStringLiteral("select ref from inventory where filmid = ?"), {filmid});
        auto cur = conn.openCursor(QStringLiteral(
                                       "select reservations.resid, reservations.rentaldate, inventory.ref from reservations"
                                       " join inventory on inventory.filmid = reservations.filmid"
                                       " where reservations.rentaldate >= ? and reservations.rentaldate <= ?"
                                       " and lower(inventory.ref) = ?"),
                                   {today, today.addDays(3), ref.toLower()});
        cur->fetch(row);
    }
}

// One state of the index statistics: the screen's and the raw look-ups'
// best times per scan.
OursAndRaw measure(Run &run, Statistics statistics)
{
    // The state's number is part of the folder name, so each state of the statistics is measured
    // on a copy of its own.
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    run.copyStore(folder, statistics);
    std::unique_ptr<StoreContext> store = run.openCounter(folder);
    storedb::Connection &conn = *store->DataConn;
    // A member from the middle of the range. The lower bound matters for a store of one customer,
    // where 1 / 2 gives 0.
    const int subsid = std::max(1, run.sizes.customers / 2);
    QStringList refs;
    {
        // At most 200 candidates are read and repeated references are dropped. The screen's 20
        // lines and one new item per round must all come from this list: 30 rounds need 50
        // references, and more than 180 rounds cannot be served.
        auto cur = conn.openCursor(QStringLiteral("select first 200 ref from inventory where avail = 'Available'"
                                                  " and state = 0 order by filmid desc"));
        QVariantList row;
        while (cur->fetch(row))
            if (!refs.contains(row[0].toString()))
                refs << row[0].toString();
    }
    if (refs.size() < 20 + run.repeats)
        throw std::runtime_error("not enough available items in the store");
    // Declared after the store it works on, so it is destroyed before it.
    TFRent screen(*store, subsid);
    screen.show();
    QCoreApplication::processEvents();
    // The starting lines take refs[0] to refs[19] and are not timed.
    for (int i = 0; i < 20; ++i)
        screen.AddRentalItem(refs[i]);
    if (screen.ListView1()->topLevelItemCount() != 20)
        throw std::runtime_error(("the screen did not take 20 lines: " + run.messages().join(QStringLiteral(" / ")))
                                     .toStdString());
    QList<double> ours, raw;
    for (int r = 0; r < run.repeats; ++r) {
        // Every round scans an item not used before: round 0 takes refs[20], round 29 takes
        // refs[49]. The raw look-ups only select, so the scan that follows meets unchanged data.
        const QString ref = refs[20 + r];
        raw << timeIt([&] { rawLookups(conn, subsid, ref); });
        ours << timeIt([&] { screen.AddRentalItem(ref); });
        if (screen.ListView1()->topLevelItemCount() != 21)
            throw std::runtime_error("the scanned item did not become a line");
        // Index 20 is the 21st line, the one just scanned. The screen has to be back at 20 lines
        // before the next round, or the check for 21 fails there.
        screen.ListView1()->setCurrentItem(screen.ListView1()->topLevelItem(20));
        screen.Button2Click();
    }
    screen.close();
    return {best(ours), best(raw)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("add-item"), 30, Clerk::Accepts);
    return run.exec([&] {
        // measure runs once for each state it is handed, and every call opens its own store and
        // fills its own screen.
        run.compareAtBothStatistics(QStringLiteral("one scan onto 20 lines"), QStringLiteral("screen"),
                                    0.020, QStringLiteral("2.0"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
