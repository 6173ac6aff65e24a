// From a member's number to the rental screen shown: the member's row, the
// counts of rentals out and due, today's reservations, the family list and
// the unlimited plan's check, for a member with 200 past rentals, on the
// large store at statistics 0 and after the program's own recount. Three
// figures each: the whole opening (widgets, layout and painting included,
// goal under 50 ms); the time of it spent in the client layer's calls to the
// engine (its statements, fetches and the transactions it starts for them);
// and the same SELECTs run raw through the client layer, side by side in the
// same run. The ratio is the opening's engine time over the raw SELECTs' (the
// worse of the two states).
#include <algorithm>
#include <stdexcept>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/countersql.h"
#include "counter/rentform.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

QList<QVariantList> fetchAll(storedb::Connection &conn, const QString &sql, const QVariantList &params)
{
    QList<QVariantList> rows;
    auto cur = conn.openCursor(sql, params);
    QVariantList row;
    while (cur->fetch(row))
        rows << row;
    return rows;
}

// The SELECTs the opening runs for its rows, one for one and in its order,
// with the program's own statement texts, read in one read-only
// transaction: the member's row (which the plan's check reads too), the
// counts, today's reservations and the family. The data-set layer's reading
// of the member table's key is the program's own and no part of them.
struct RawRows {
    QList<QVariantList> member, counts, reserved, family;
};

RawRows rawOpening(storedb::Connection &conn, int subsid)
{
    const storedb::ReadTransaction read(conn);
    RawRows r;
    r.member = fetchAll(conn, QStringLiteral("select * from subscribers where subsid = ?"), {subsid});
    r.counts = fetchAll(conn, counter::sql::RentalCounts, {subsid});
    r.reserved = fetchAll(conn, counter::sql::ReservedToday, {subsid, QDate::currentDate()});
    r.family = fetchAll(conn, counter::sql::FamilyOfMember, {subsid});
    return r;
}

struct Figures {
    double screen = 0, sql = 0, raw = 0;
};

Figures measure(Run &run, Statistics statistics)
{
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    run.copyStore(folder, statistics);
    std::unique_ptr<StoreContext> store = run.openCounter(folder);
    storedb::Connection &conn = *store->DataConn;
    const int subsid = std::max(1, run.sizes.customers / 3);
    // The member's 200 past rentals, the last 3 still out and all 3 due
    // (due 2, 1 and 0 days ago), and a family member.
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
        TFRent screen(*store, subsid);
        screen.show();
        QCoreApplication::processEvents();
        screen.close();
    };
    // The screen's code and layout loaded once, and each side's statements
    // run once, so that neither pays for the first reading of the pages.
    openOnce();
    const RawRows rows = rawOpening(conn, subsid);
    if (rows.member.size() != 1 || rows.counts.size() != 1 || rows.counts[0].value(0).toInt() != 3
        || rows.counts[0].value(1).toInt() != 3 || rows.family.size() != 1)
        throw std::runtime_error("unexpected raw rows");
    quint64 counted = conn.statementCount();
    rawOpening(conn, subsid);
    const quint64 rawStatements = conn.statementCount() - counted;
    counted = conn.statementCount();
    openOnce();
    run.out << "statements per opening: screen " << conn.statementCount() - counted << ", raw " << rawStatements
            << Qt::endl;
    QList<double> screen, sql, raw;
    for (int r = 0; r < run.repeats; ++r) {
        raw << timeIt([&] { rawOpening(conn, subsid); });
        const qint64 before = conn.engineNanoseconds();
        screen << timeIt(openOnce);
        sql << double(conn.engineNanoseconds() - before) / 1e9;
    }
    if (!run.messages().contains(QStringLiteral("Current rentals: 3  Rentals Due: 3")))
        throw std::runtime_error(("unexpected opening: " + run.messages().join(QStringLiteral(" / "))).toStdString());
    return {best(screen), best(sql), best(raw)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("rent-open"), 40, Clerk::Accepts);
    return run.exec([&] {
        double worst = 0;
        for (Statistics statistics : kBothStatistics) {
            const Figures f = measure(run, statistics);
            const double ratio = f.sql / f.raw;
            run.out << "rental screen opening, " << statisticsName(statistics) << ", best of " << run.repeats
                    << ": screen " << Run::ms(f.screen) << " (goal under 50 ms" << (f.screen < 0.050 ? ")" : ", MISSED)")
                    << ", its SQL " << Run::ms(f.sql) << ", raw SQL " << Run::ms(f.raw) << ", ratio "
                    << QString::number(ratio, 'f', 2) << Qt::endl;
            worst = std::max(worst, ratio);
        }
        printResult(run.name, worst, QStringLiteral("1.5"));
    });
}
