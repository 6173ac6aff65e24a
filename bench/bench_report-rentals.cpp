// "Rentals Over Period" on the large store: the newest ten days (about
// 10,000 rental lines) run as the clerk runs it, from the routine through
// "Output Options" to a PDF file, side by side with the same SQL through the
// client layer and QPdfWriter drawing the same texts, bands and lines at the
// same places without the engine. Before any timing it measures the peak
// resident memory of the run over about 1,000 and about 10,000 lines: the
// layout hands each page to the PDF as it fills and the rows are read
// forward, so the longer run should hold little more.
#include <stdexcept>

#include <QDate>
#include <QDir>
#include <QTextStream>

#include "benchrun.h"
#include "benchutil.h"
#include "reportpdf.h"
#include "reportbench.h"
#include "reports/Repmodule.h"
#include "reports/reportrows.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"

using namespace bench;

namespace {

int countLines(storedb::Connection &conn, const QDate &from, const QDate &to)
{
    return conn.scalar(QStringLiteral("select count(*) from filmlog join trans on trans.transid = filmlog.transid "
                                      "join subscribers on subscribers.subsid = trans.subsid "
                                      "where trans.tdate between ? and ?"),
                       {from, to})
        .toInt();
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("report-rentals"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        ReportBench bench(run);
        storedb::Connection &conn = bench.conn;
        TDataMod &mod = bench.mod;

        // The newest day holds about a thousandth of the rentals of a busy
        // month's worth of days; the range that gives about 1,000 lines and
        // the ten newest days.
        const QDate newest = conn.scalar(QStringLiteral("select max(tdate) from trans")).toDate();
        const QDate to = newest;
        const QDate tenFrom = newest.addDays(-9);
        QDate oneFrom = newest;
        while (countLines(conn, oneFrom, to) < countLines(conn, tenFrom, to) / 10 && oneFrom > tenFrom)
            oneFrom = oneFrom.addDays(-1);
        const int tenLines = countLines(conn, tenFrom, to);
        const int oneLines = countLines(conn, oneFrom, to);

        const reports::ReportRow &row = *reports::reportRow(QStringLiteral("Rentals Over Period"));
        auto oursRun = [&](const QDate &from) { bench.toPdf([&] { mod.Run(row, {from, to}); }); };

        // The same SQL as the runner reads, with its bound range.
        storedb::Query parsed;
        parsed.setSQL(mod.PrepareRun(row, {}).sql);
        const QString refSql = parsed.ParsedSQL();
        out << "  " << conn.plan(refSql).simplified() << Qt::endl;
        auto readRowsFrom = [&](const QDate &from) {
            auto cur = conn.openCursor(refSql, {from, to});
            QVariantList row;
            while (cur->fetch(row)) {
            }
        };

        // Peak memory first, before anything keeps a laid-out report. The
        // ten days' rows are read once through the client layer beforehand,
        // so the embedded engine's page cache is as full for the short run
        // as for the long one: the growth measured is the report's own.
        oursRun(newest); // warms the fonts and the PDF writer
        readRowsFrom(tenFrom);
        const bool reset = resetPeakResident();
        // The embedded engine sorts the rows for the ORDER BY inside this
        // process; the same SQL read alone shows what that sort takes.
        readRowsFrom(oneFrom);
        const qint64 sqlOne = peakResidentKiB();
        resetPeakResident();
        readRowsFrom(tenFrom);
        const qint64 sqlTen = peakResidentKiB();
        resetPeakResident();
        oursRun(oneFrom);
        const qint64 peakOne = peakResidentKiB();
        resetPeakResident();
        oursRun(tenFrom);
        const qint64 peakTen = peakResidentKiB();

        // The report laid out once and kept, for the reference to draw.
        const reports::Document sample = layOut(mod, mod.PrepareRun(row, {tenFrom, to}));
        const QString ref = run.path(QStringLiteral("reference.pdf"));
        auto refRun = [&] { writeReference(conn, refSql, {tenFrom, to}, sample, ref, tenLines); };
        const OursAndRaw times = bestOfPairs(run.repeats, [&] { oursRun(tenFrom); }, refRun);
        const double ratio = times.ours / times.raw;
        out << "Rentals Over Period, " << tenFrom.toString(Qt::ISODate) << " to " << to.toString(Qt::ISODate) << ": "
            << tenLines << " lines, " << sample.pages.size() << " pages (best of " << run.repeats << ")" << Qt::endl;
        out << "  ours " << Run::ms(times.ours) << ", reference " << Run::ms(times.raw) << ", ratio "
            << QString::number(ratio, 'f', 2) << "; goal at most 1.5" << Qt::endl;
        const double growthMB = double(peakTen - peakOne) / 1024.0;
        const double sqlGrowthMB = double(sqlTen - sqlOne) / 1024.0;
        out << "  peak resident of the report: " << oneLines << " lines " << QString::number(peakOne / 1024.0, 'f', 1)
            << " MB, " << tenLines << " lines " << QString::number(peakTen / 1024.0, 'f', 1) << " MB, growth "
            << QString::number(growthMB, 'f', 1) << " MB; goal at most 5 MB"
            << (reset ? "" : " (the peak could not be reset between the runs)") << Qt::endl;
        out << "  of which the engine's sort of the same SQL read alone: " << QString::number(sqlOne / 1024.0, 'f', 1)
            << " MB and " << QString::number(sqlTen / 1024.0, 'f', 1) << " MB, growth "
            << QString::number(sqlGrowthMB, 'f', 1) << " MB; the layout and output add "
            << QString::number(growthMB - sqlGrowthMB, 'f', 1) << " MB" << Qt::endl;
        if (growthMB > 5)
            out << "  memory goal missed" << Qt::endl;
        printResult(run.name, ratio, QStringLiteral("1.5"));
    });
}
