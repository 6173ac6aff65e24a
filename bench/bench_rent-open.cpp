// From a member's number to the rental screen shown: the member located, the
// member panel, the counts of rentals out and due, today's reservations and
// the family list, for a member with 200 past rentals; against the same
// SELECTs run as raw SQL through the client layer, side by side in one run,
// on the large store, at statistics 0 and after the program's own recount
// (the ratio is the worse of the two).
#include <algorithm>
#include <stdexcept>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/rentform.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

void fetchAll(storedb::Connection &conn, const QString &sql, const QVariantList &params)
{
    auto cur = conn.openCursor(sql, params);
    QVariantList row;
    while (cur->fetch(row)) {
    }
}

void rawOpening(storedb::Connection &conn, int subsid)
{
    fetchAll(conn, QStringLiteral("select * from subscribers where subsid = ?"), {subsid});
    fetchAll(conn, QStringLiteral("select count(*), coalesce(sum(iif(filmlog.duedate <= current_timestamp, 1, 0)), 0)"
                                  " from trans join filmlog on filmlog.transid = trans.transid"
                                  " where trans.subsid = ? and filmlog.returned = 0"),
             {subsid});
    fetchAll(conn, QStringLiteral("select * from accounts where subsid = ?"), {subsid});
    fetchAll(conn, QStringLiteral("select inventory.title from reservations left join inventory"
                                  " on inventory.filmid = reservations.filmid"
                                  " where reservations.custid = ? and reservations.rentaldate = ?"),
             {subsid, QDate::currentDate()});
    fetchAll(conn, QStringLiteral("select famid, name from family where subsid = ?"), {subsid});
}

OursAndRaw measure(Run &run, Statistics statistics)
{
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    run.copyStore(folder, statistics);
    std::unique_ptr<TMain> main = run.openCounter(folder);
    storedb::Connection &conn = *main->DataConn;
    const int subsid = std::max(1, run.sizes.customers / 3);
    // The member's 200 past rentals, a few still out, and a family.
    {
        storedb::TransactionGuard guard(conn);
        const int first = conn.scalar(QStringLiteral("select max(transid) from trans")).toInt() + 1;
        for (int i = 0; i < 200; ++i) {
            conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, transtype, subtotal, total)"
                                        " values (?, ?, ?, 1, 3, 3)"),
                         {first + i, subsid, QDate::currentDate().addDays(i - 200)});
            conn.execute(QStringLiteral("insert into filmlog (transid, filmid, returned, subtotal, total, duedate)"
                                        " values (?, ?, ?, 3, 3, ?)"),
                         {first + i, 1 + i, i >= 197 ? 0 : 1, QDateTime::currentDateTime().addDays(i - 199)});
        }
        conn.execute(QStringLiteral("insert into family (subsid, name) values (?, 'Sam')"), {subsid});
        guard.commit();
    }
    auto openOnce = [&] {
        TFRent screen(*main, subsid, main.get());
        screen.show();
        QCoreApplication::processEvents();
        screen.close();
    };
    openOnce(); // the screen's code and layout loaded once
    QList<double> ours, raw;
    for (int r = 0; r < run.repeats; ++r) {
        raw << timeIt([&] { rawOpening(conn, subsid); });
        ours << timeIt(openOnce);
    }
    if (!run.messages().contains(QStringLiteral("Current rentals: 3  Rentals Due: 3")))
        throw std::runtime_error(("unexpected opening: " + run.messages().join(QStringLiteral(" / "))).toStdString());
    return {best(ours), best(raw)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("rent-open"), 15, Clerk::Accepts);
    return run.exec([&] {
        run.compareAtBothStatistics(QStringLiteral("rental screen opening"), QStringLiteral("screen"),
                                    0.050, QStringLiteral("1.5"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
