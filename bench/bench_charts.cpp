// The two charts of the report tree, "Revenue Over Time" and "Rentals Over
// Time", each opened over the newest twelve months of the large store as the
// double-click opens it (the window made, its bars read, shown and painted),
// side by side with its grouping SQL run raw through the client layer: one
// statement giving each bar's figure, grouped by period. Goals: at most 1.5
// times the reference, and the window shown in under 2 s.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QDate>
#include <QStackedBarSeries>
#include <QTextStream>

#include "benchrun.h"
#include "benchutil.h"
#include "reportbench.h"
#include "reports/RGraph.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// The bars of each chart by month, one row a bar.
const char kRevenueByMonth[] =
    "select extract(year from tdate), extract(month from tdate), sum(cast(subtotal as numeric(18, 4)))"
    " from trans where tdate >= ? and tdate <= ? group by 1, 2 order by 1, 2";
const char kRentalsByMonth[] =
    "select extract(year from t.tdate), extract(month from t.tdate), count(f.transid)"
    " from trans t left join filmlog f on f.transid = t.transid where t.tdate >= ? and t.tdate <= ?"
    " group by 1, 2 having count(f.transid) > 0 order by 1, 2";

int rawBars(storedb::Connection &conn, const char *sql, const QVariantList &range)
{
    auto cur = conn.openCursor(QString::fromLatin1(sql), range);
    cur->setScaledAsMoney(true);
    int bars = 0;
    QVariantList row;
    while (cur->fetch(row))
        ++bars;
    return bars;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("charts"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        ReportBench bench(run);
        storedb::Connection &conn = bench.conn;
        const QDate to = conn.scalar(QStringLiteral("select max(tdate) from trans")).toDate();
        const QDate from = to.addMonths(-12).addDays(1);
        const QVariantList range{from, to};

        double worst = 0;
        bool slow = false;
        for (const bool revenue : {true, false}) {
            const char *sql = revenue ? kRevenueByMonth : kRentalsByMonth;
            out << "  " << conn.plan(QString::fromLatin1(sql)).simplified() << Qt::endl;
            const int expected = rawBars(conn, sql, range);
            // Opened as the report tree opens it, shown and painted, then closed.
            auto ours = [&] {
                std::unique_ptr<TRGraph> chart(revenue ? new TRGraph(*bench.store) : new TRGraphs2(*bench.store));
                chart->DateFrom = from;
                chart->DateTo = to;
                chart->show();
                QCoreApplication::processEvents();
                chart->grab();
                const auto series = chart->chart()->series();
                const auto *bars = series.isEmpty() ? nullptr : qobject_cast<QStackedBarSeries *>(series.front());
                if (!bars || bars->barSets().size() != expected)
                    throw std::runtime_error("the chart shows other bars than its SQL");
                chart->close();
            };
            const OursAndRaw times = bestOfPairs(run.repeats, ours, [&] { rawBars(conn, sql, range); });
            const double ratio = times.ours / times.raw;
            worst = std::max(worst, ratio);
            slow = slow || times.ours >= 2.0;
            out << (revenue ? "Revenue Over Time" : "Rentals Over Time") << ", " << from.toString(Qt::ISODate)
                << " to " << to.toString(Qt::ISODate) << ": " << expected << " bars (best of " << run.repeats
                << "): window " << Run::ms(times.ours) << ", grouping SQL " << Run::ms(times.raw) << ", ratio "
                << QString::number(ratio, 'f', 2) << "; goal at most 1.5 and under 2000 ms"
                << (times.ours < 2.0 ? "" : " (MISSED)") << Qt::endl;
        }
        if (slow)
            out << "  time goal missed" << Qt::endl;
        printResult(run.name, worst, QStringLiteral("1.5"));
    });
}
