// The revenue summary over the newest twelve months of the large store, run
// as the clerk runs it: every figure summed exactly, the page laid out and
// written to a PDF file through "Output Options". Beside it, the same sums
// as bare aggregate SQL through the client layer and QPdfWriter drawing the
// same page without the engine. Goals: at most 1.5 times the reference, and
// under 2 s.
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

namespace {

// The sums the summary prints, each as one aggregate over the range.
const char kTransSums[] =
    "select sum(subtotal), sum(tax1), sum(tax2), sum(discount), sum(total), sum(change), sum(cash), sum(checks),"
    " sum(ccard), sum(dcard), sum(gift), sum(credit), sum(debit),"
    " sum(case when transtype = 10 then subtotal end), sum(case when transtype = 20 then subtotal end)"
    " from trans where tdate >= ? and tdate <= ?";
const char *const kJoinSums[] = {
    "select sum(sales.subtotal) from trans left join sales on trans.transid = sales.transref"
    " where trans.tdate >= ? and trans.tdate <= ?",
    "select sum(filmlog.subtotal) from trans left join filmlog on trans.transid = filmlog.transid"
    " where trans.tdate >= ? and trans.tdate <= ?",
    "select sum(renewals.cost) from trans join renewals on trans.transid = renewals.transid"
    " where trans.tdate >= ? and trans.tdate <= ?",
    "select sum(prepaid.amount) from trans join prepaid on trans.transid = prepaid.transid"
    " where trans.tdate >= ? and trans.tdate <= ?",
};

QVariantList rowOf(storedb::Connection &conn, const QString &sql, const QVariantList &params)
{
    auto cur = conn.openCursor(sql, params);
    cur->setScaledAsMoney(true);
    QVariantList row;
    if (!cur->fetch(row))
        throw std::runtime_error("an aggregate gave no row");
    return row;
}

// The reference's figures, in the summary's own arithmetic.
RevenueFigures referenceFigures(storedb::Connection &conn, const QVariantList &range)
{
    const QVariantList t = rowOf(conn, QString::fromLatin1(kTransSums), range);
    auto m = [&t](int i) { return storedb::moneyValue(t.value(i)); };
    Money joined[4];
    for (int i = 0; i < 4; ++i)
        joined[i] = storedb::moneyValue(rowOf(conn, QString::fromLatin1(kJoinSums[i]), range).value(0));
    RevenueFigures f;
    f.totalrevenue = m(0);
    f.tax1val = m(1);
    f.tax2val = m(2);
    f.discount = m(3);
    f.rstotal = m(4);
    f.cash = m(6) - m(5);
    f.checks = m(7);
    f.creditcards = m(8);
    f.debitcards = m(9);
    f.gift = m(10);
    f.caccounts = m(11);
    f.raccounts = m(12);
    f.latefees = m(13);
    f.totalpayments = f.cash + f.checks + f.creditcards + f.debitcards + f.gift;
    f.psumtotal = f.totalpayments - f.caccounts + f.raccounts;
    f.totalsales = joined[0];
    f.rentalrevenue = joined[1] + m(14) + joined[2];
    f.prepaidrentals = joined[3];
    return f;
}

QStringList textsOf(const RevenueFigures &f)
{
    const QString total = QStringLiteral("#,##0.00"), amount = QStringLiteral("###,##0.00");
    return {f.totalrevenue.format(total), f.tax1val.format(amount),      f.tax2val.format(amount),
            f.discount.format(amount),    f.rstotal.format(amount),      f.cash.format(amount),
            f.checks.format(amount),      f.creditcards.format(amount),  f.debitcards.format(amount),
            f.gift.format(amount),        f.totalpayments.format(amount), f.caccounts.format(amount),
            f.raccounts.format(amount),   f.psumtotal.format(amount),    f.totalsales.format(amount),
            f.rentalrevenue.format(amount), f.prepaidrentals.format(amount), f.latefees.format(amount)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("revenue-summary"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        ReportBench bench(run);
        storedb::Connection &conn = bench.conn;
        TDataMod &mod = bench.mod;

        const QDate to = conn.scalar(QStringLiteral("select max(tdate) from trans")).toDate();
        const QDate from = to.addMonths(-12).addDays(1);
        const QVariantList range{from, to};
        const int transactions =
            conn.scalar(QStringLiteral("select count(*) from trans where tdate >= ? and tdate <= ?"), range).toInt();
        const ReportRange days{from, to};

        // Both sides must print the same figures.
        const QStringList oursTexts = textsOf(mod.ComputeRevenue(days));
        const QStringList refTexts = textsOf(referenceFigures(conn, range));
        if (oursTexts != refTexts)
            throw std::runtime_error(("the figures differ: " + oursTexts.join(QLatin1Char(' ')) + " / "
                                      + refTexts.join(QLatin1Char(' ')))
                                         .toStdString());

        const reports::ReportRow &row = *reports::reportRow(QStringLiteral("Revenue Summary"));
        auto oursRun = [&] { bench.toPdf([&] { mod.Run(row, days); }); };

        // The page laid out once with the figures; the reference computes
        // its sums afresh each run and draws this page with them in place.
        const reports::Document sample = layOut(mod, mod.RevenueSummaryRun(days, mod.ComputeRevenue(days)));
        const QString ref = run.path(QStringLiteral("reference.pdf"));
        auto refRun = [&] {
            reports::Document page = sample;
            const QStringList fresh = textsOf(referenceFigures(conn, range));
            // Each figure's text put back where the sample printed it.
            for (reports::Primitive &p : page.pages.front().items) {
                const qsizetype at = p.kind == reports::Primitive::Text ? oursTexts.indexOf(p.text) : -1;
                if (at >= 0)
                    p.text = fresh.at(at);
            }
            drawPdf(page, ref);
        };

        // The engine's plans of the joined sums, the same joins the summary reads.
        // Each with its time, the transactions' own sums first.
        out << "  " << Run::ms(timeIt([&] { rowOf(conn, QString::fromLatin1(kTransSums), range); })) << " "
            << conn.plan(QString::fromLatin1(kTransSums)).simplified() << Qt::endl;
        for (const char *sql : kJoinSums)
            out << "  " << Run::ms(timeIt([&] { rowOf(conn, QString::fromLatin1(sql), range); })) << " "
                << conn.plan(QString::fromLatin1(sql)).simplified() << Qt::endl;

        // The first pair warms the fonts, the PDF writer and the engine's pages.
        const OursAndRaw times = bestOfPairs(run.repeats, oursRun, refRun);
        const double ratio = times.ours / times.raw;
        out << "Revenue Summary, " << from.toString(Qt::ISODate) << " to " << to.toString(Qt::ISODate) << ": "
            << transactions << " transactions, " << sample.pages.size() << " page(s) (best of " << run.repeats << ")"
            << Qt::endl;
        out << "  ours " << Run::ms(times.ours) << ", reference (aggregate SQL + QPdfWriter) "
            << Run::ms(times.raw) << ", ratio " << QString::number(ratio, 'f', 2)
            << "; goal at most 1.5 and under 2000 ms" << Qt::endl;
        if (times.ours >= 2.0)
            out << "  time goal missed" << Qt::endl;
        printResult(run.name, ratio, QStringLiteral("1.5"));
    });
}
