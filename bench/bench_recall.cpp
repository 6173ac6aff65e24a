// Recalling a held rental on the large store with 10,000 holds parked:
// opening the held list (its first page) and recalling a 20-line rental hold (the hold read,
// the member, each line's item and category looked up, due dates and the
// offers counted again, the lines taken out of the store in one
// transaction), side by side with the same SQL run raw through the client
// layer. Measured at statistics 0 and after the program's own recount; the
// ratio is the worse of the two.
#include <limits>

#include <QSet>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/RecForm.h"
#include "counter/holds.h"
#include "counter/rentaldata.h"
#include "counter/rentalrecall.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// Lines in each timed hold, and the size of the slice of items that each side of a pair gets.
constexpr int kLines = 20;
constexpr int kHolds = 10000;

// Runs a query and drops its rows. It fetches to the end because opening a cursor alone would
// leave out the cost of bringing the rows over, which the program's side pays.
void fetchAll(storedb::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    auto cur = conn.openCursor(sql, params);
    QVariantList row;
    while (cur->fetch(row)) {
    }
}

// Parks one hold through the program's own writeHold() and returns its number. Both sides get
// their holds from here, so they recall data of the same shape: 20 lines of 2.99, with a header
// subtotal of 59.80.
qint32 park(storedb::Connection &conn, qint32 subsid, const QList<qint32> &filmids)
{
    counter::holds::HoldInput in;
    in.subsid = subsid;
    in.wid = 1;
    in.comment = QStringLiteral("Comment");
    for (qint32 filmid : filmids) {
        counter::transdat l;
        l.itype = counter::lkRentalItem;
        l.itemid = filmid;
        l.qty = 1;
        l.days = 3;
        l.subtotal = Money::fromDouble(2.99);
        in.lines << l;
        // The header's subtotal is kept in step with the lines as they are added.
        in.subtotal += l.subtotal;
    }
    return counter::holds::writeHold(conn, in, QDateTime::currentDateTime());
}

// The same statements, run raw.
void rawRecall(storedb::Connection &conn, qint32 hid)
{
    // The held list's first page.
    fetchAll(conn, QStringLiteral("select first 200 s.firstname || ' ' || s.lastname as name, h.hid, h.tdate,"
                                  " h.ttime, h.subtotal, w.id from htable h left join workers w on w.wid = h.wid"
                                  " left join subscribers s on s.subsid = h.subsid"
                                  " where h.subsid > 0 and h.hid < ? order by h.hid desc"),
             {std::numeric_limits<qint32>::max()});
    // Opened after the list's page has been read, so the transaction spans just the recall itself.
    storedb::TransactionGuard guard(conn);
    qint32 subsid = 0;
    {
        // The member is taken from the hold, not passed in, because a recall starts from the
        // hold's number alone.
        auto cur = conn.openCursor(QStringLiteral("SELECT SUBSID, FAMID, COMMENT, DISCOUNTP, SUBTOTAL FROM HTABLE"
                                                  " WHERE HID = ?"),
                                   {hid});
        QVariantList r;
        cur->fetch(r);
        subsid = r[0].toInt();
    }
    QList<QPair<qint32, qint32>> lines; // hdid, filmid
    {
        // Just HDID and ITEMID are kept, but the whole line is selected so that the rows fetched
        // have the width a recall needs.
        auto cur = conn.openCursor(QStringLiteral("SELECT HDID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, RENTALSALE,"
                                                  " OF3AMT, OFFER4AMT, OFFER2AMT, OF1, OF2, OF3, OF4, DAYS, ISPREPAID"
                                                  " FROM HDETAIL WHERE HID = ? ORDER BY HDID"),
                                   {hid});
        QVariantList r;
        while (cur->fetch(r))
            lines << qMakePair(r[0].toInt(), r[5].toInt());
    }
    fetchAll(conn, QStringLiteral("SELECT PRERENTALS, RPLAN, \"EXPIRY DATE\" FROM SUBSCRIBERS WHERE SUBSID = ?"),
             {subsid});
    // Two look-ups for each line, the item and then its category through the CATID just read
    // (r[2]): 40 statements for a hold of 20 lines.
    for (const auto &l : lines) {
        auto cur = conn.openCursor(QStringLiteral("SELECT REF, TITLE, CATID, AVAIL, STATE, DISCOUNTA, DISCOUNTP, TAX1,"
                                                  " TAX2 FROM INVENTORY WHERE FILMID = ?"),
                                   {l.second});
        QVariantList r;
        cur->fetch(r);
        fetchAll(conn, QStringLiteral("select * from mediacategory where catid = ?"), {r[2]});
    }
    // One delete for each line, by line and hold number together, so a line of another hold can't
    // be hit.
    for (const auto &l : lines)
        conn.execute(QStringLiteral("DELETE FROM HDETAIL WHERE HDID = ? AND HID = ?"), {l.first, hid});
    // The header goes after its lines, so no line is left pointing to a missing hold in between.
    conn.execute(QStringLiteral("DELETE FROM HTABLE WHERE HID = ?"), {hid});
    // Looks for a line still left under the hold; after the deletes above it normally finds none,
    // and only its cost matters here.
    fetchAll(conn, QStringLiteral("SELECT FIRST 1 HDID FROM HDETAIL WHERE HID = ?"), {hid});
    guard.commit();
}

// Fills a store copy with the parked holds, sets items aside, and times pairs in which each side
// recalls a hold made for it alone, since a recall removes its hold.
OursAndRaw measure(Run &run, Statistics statistics)
{
    // Must stay alive to the end of the function: store and conn below are references into it.
    const Run::Counter fixture = run.counterOnCopy(statistics);
    StoreContext &store = *fixture.store;
    storedb::Connection &conn = fixture.conn;
    const qint32 subsid = fixture.subsid;
    // An existing worker for the bulk holds, because the held list joins WORKERS to show who
    // parked each one.
    const qint32 wid = qint32(conn.scalar(QStringLiteral("SELECT MIN(WID) FROM WORKERS")).toLongLong());
    // The parked transactions of a busy store: two lines each, for many
    // members.
    conn.execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?, TOP INTEGER = ?, W INTEGER = ?) AS"
                                " DECLARE I INTEGER = 0; DECLARE H INTEGER;"
                                " BEGIN WHILE (I < N) DO BEGIN"
                                " H = GEN_ID(GEN_HTABLE_ID, 1);"
                                " INSERT INTO HTABLE (HID, TDATE, TTIME, SUBSID, WID, SUBTOTAL, FAMID, COMMENT, DISCOUNTP)"
                                " VALUES (:H, CURRENT_DATE, CURRENT_TIME, MOD(:I, :TOP) + 1, :W, 5.98, 0, 'Comment', 0);"
                                " INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, DAYS)"
                                " VALUES (GEN_ID(GEN_HDETAIL_ID, 1), :H, 1, 2.99, 0, 0, 1, 1, 3);"
                                " INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, DAYS)"
                                " VALUES (GEN_ID(GEN_HDETAIL_ID, 1), :H, 1, 2.99, 0, 0, 2, 1, 3);"
                                " I = I + 1; END END"),
                 {kHolds, run.sizes.customers, wid});
    const int repeats = run.repeats;
    // Two sides of 20 items for repeats + 1 pairs: with 10 repeats that is 2 x 20 x 11 = 440, and
    // fewer stops the run below.
    QList<qint32> items;
    {
        auto cur = conn.openCursor(QStringLiteral("SELECT FIRST %1 FILMID FROM INVENTORY WHERE AVAIL = 'Available'"
                                                  " AND STATE = 0 ORDER BY FILMID DESC")
                                       .arg(2 * kLines * (repeats + 1)));
        QVariantList row;
        while (cur->fetch(row))
            items << qint32(row[0].toLongLong());
    }
    if (items.size() < 2 * kLines * (repeats + 1))
        throw std::runtime_error("not enough available items in the store");
    // Read once, before the timing, so the calendar and the offers are no part of the recall's
    // figure. The timed functions use it by reference.
    const counter::RecallSettings settings{counter::readCalendar(*store.ClosDays), counter::readOffers(*store.Offers),
                                           counter::TaxRates{store.TaxRate1, store.TaxRate2}, store.Language};

    // Each side of a pair recalls a parked transaction of its own.
    auto parked = [&](int pair, int side) { return park(conn, subsid, items.mid(kLines * (2 * pair + side), kLines)); };
    const OursAndRaw times = bestOfPairs(
        repeats,
        [&](int pair) {
            // The hold is parked in the capture, when the pair is set up, so writing it stays out
            // of the function that does the recall. Pair 3 parks items 120 to 139 here and 140 to
            // 159 for the raw side.
            return [&, mine = parked(pair, 0)] {
                // The counterpart of the raw side's first query, the 200 newest holds.
                TRecForm list(store, TRecForm::Rentals);
                // With 10,000 holds parked, an empty list means that the page was not read and the
                // time would be worthless.
                if (list.RowCount() == 0)
                    throw std::runtime_error("the held list is empty");
                const QDate today = QDate::currentDate();
                const std::optional<counter::holds::Hold> hold = counter::holds::readHold(conn, mine);
                const std::optional<counter::RecalledMember> member = counter::readRecalledMember(conn, subsid, today);
                // Works out the lines from the hold, the settings and the member's prepaid
                // rentals, so both reads above have to come first.
                counter::RentalRecall recall = counter::recallRental(conn, *hold, settings, member->prerentals, today);
                // Comes after the recall because it needs the recalled count; a false result ends
                // the run.
                if (!counter::holds::takeLines(conn, *hold, recall.recalled))
                    throw std::runtime_error("the hold was gone");
                // A recall that dropped lines would have done less work than the raw side, which
                // goes through all 20.
                if (recall.recalled != kLines)
                    throw std::runtime_error("not every held line came back");
            };
        },
        [&](int pair) { return [&conn, theirs = parked(pair, 1)] { rawRecall(conn, theirs); }; },
        [&](int pair, double a, double b) {
            run.out << "run " << pair << ": recall " << Run::ms(a) << ", raw SQL " << Run::ms(b) << Qt::endl;
        });
    // Checked once the pairs are done, before their times are handed back.
    run.requireNoMessages();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("recall"), 10);
    return run.exec([&] {
        run.compareAtBothStatistics(QStringLiteral("recall"), QStringLiteral("recall"), 0.100, QStringLiteral("2.0"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
