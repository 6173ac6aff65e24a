// "Sale Revenue" over the newest twelve months of the large store, run as the
// clerk runs it, from the routine through "Output Options" to a PDF file,
// side by side with the same SQL read through the client layer and
// QPdfWriter drawing the same texts, bands and lines at the same places
// without the engine. Goal: at most 1.5 times the reference.
#include <stdexcept>

#include <QDate>
#include <QFile>
#include <QTextStream>

#include "benchrun.h"
#include "benchutil.h"
#include "reportbench.h"
#include "reportpdf.h"
#include "reports/reportrows.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"

using namespace bench;

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("report-sales"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        ReportBench bench(run);
        storedb::Connection &conn = bench.conn;
        TDataMod &mod = bench.mod;

        const QDate to = conn.scalar(QStringLiteral("select max(tdate) from trans")).toDate();
        const QDate from = to.addMonths(-12).addDays(1);
        const ReportRange range{from, to};
        const int lines = conn.scalar(QStringLiteral("select count(*) from sales join trans on trans.transid = "
                                                     "sales.transref where trans.tdate >= ? and trans.tdate <= ?"),
                                      {from, to})
                              .toInt();

        const reports::ReportRow &row = *reports::reportRow(QStringLiteral("Sale Revenue"));
        auto oursRun = [&] { bench.toPdf([&] { mod.Run(row, range); }); };

        // The same SQL as the runner reads, with its bound range.
        const TDataMod::ReportRun sales = mod.PrepareRun(row, range);
        storedb::Query parsed;
        parsed.setSQL(sales.sql);
        const QString refSql = parsed.ParsedSQL();

        // The report laid out once and kept; the reference reads the rows
        // afresh each run, turns every value to text, and draws the sample.
        const reports::Document sample = layOut(mod, sales);
        const QString ref = run.path(QStringLiteral("reference.pdf"));
        auto refRun = [&] { writeReference(conn, refSql, {from, to}, sample, ref, lines, true); };

        // The first pair warms the fonts, the PDF writer and the engine's pages.
        const OursAndRaw times = bestOfPairs(run.repeats, oursRun, refRun);
        const double ratio = times.ours / times.raw;
        out << "Sale Revenue, " << from.toString(Qt::ISODate) << " to " << to.toString(Qt::ISODate) << ": " << lines
            << " sale lines, " << sample.pages.size() << " pages (best of " << run.repeats << ")" << Qt::endl;
        out << "  ours " << Run::ms(times.ours) << ", reference " << Run::ms(times.raw) << ", ratio "
            << QString::number(ratio, 'f', 2) << "; goal at most 1.5" << Qt::endl;
        printResult(run.name, ratio, QStringLiteral("1.5"));
    });
}
