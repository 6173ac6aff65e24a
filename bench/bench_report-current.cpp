// "Current Rentals" on the large store (every rental line still out, about
// 20,000 of its 1,000,000), run as the clerk runs it, from the routine
// through "Output Options" to a PDF file, side by side with the same SQL
// read through the client layer and QPdfWriter drawing the same texts, bands
// and lines at the same places without the engine. Its plan is printed:
// the open lines are found by their index, no large table read in natural
// order. Goal: at most 1.5 times the reference.
#include <stdexcept>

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
    Run run(argc, argv, QStringLiteral("report-current"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        ReportBench bench(run);
        storedb::Connection &conn = bench.conn;
        TDataMod &mod = bench.mod;
        const int lines = conn.scalar(QStringLiteral("select count(*) from filmlog where returned = 0")).toInt();

        const reports::ReportRow &row = *reports::reportRow(QStringLiteral("Current Rentals"));
        auto oursRun = [&] { bench.toPdf([&] { mod.Run(row, {}); }); };

        // The same SQL as the runner reads.
        const TDataMod::ReportRun current = mod.PrepareRun(row, {});
        storedb::Query parsed;
        parsed.setSQL(current.sql);
        const QString refSql = parsed.ParsedSQL();
        out << "  " << conn.plan(refSql).simplified() << Qt::endl;

        // The report laid out once and kept; the reference reads the rows
        // afresh each run, turns every value to text, and draws the sample.
        const reports::Document sample = layOut(mod, current);
        const QString ref = run.path(QStringLiteral("reference.pdf"));
        auto refRun = [&] { writeReference(conn, refSql, {}, sample, ref, lines); };

        // The first pair warms the fonts, the PDF writer and the engine's pages.
        const OursAndRaw times = bestOfPairs(run.repeats, oursRun, refRun);
        const double ratio = times.ours / times.raw;
        out << "Current Rentals: " << lines << " lines out, " << sample.pages.size() << " pages (best of "
            << run.repeats << ")" << Qt::endl;
        out << "  ours " << Run::ms(times.ours) << ", reference " << Run::ms(times.raw) << ", ratio "
            << QString::number(ratio, 'f', 2) << "; goal at most 1.5" << Qt::endl;
        printResult(run.name, ratio, QStringLiteral("1.5"));
    });
}
