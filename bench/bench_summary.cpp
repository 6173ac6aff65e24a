// The main window's summary recount on the large store against the cheapest
// SQL that gives the same six values, run by isql-fb on the same file, side
// by side in one run. Embedded access opens the file for one process at a
// time, so our connection is closed while isql-fb runs.
#include <cmath>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchanswerer.h"
#include "benchutil.h"
#include "largestore.h"
#include "shell/MainForm.h"

using namespace bench;

namespace {

// One pass over INVENTORY for the three distinct counts (a missing title
// counting once, as a distinct row would), and the day's rental lines by a
// hash join of two scans instead of a key look-up per rental line.
const char kReferenceSql[] =
    "set list on;\n"
    "set stats on;\n"
    "select count(distinct ref) + coalesce(max(iif(ref is null, 1, 0)), 0) as items,\n"
    "  count(distinct title) + coalesce(max(iif(title is null, 1, 0)), 0) as titles,\n"
    "  count(distinct iif(avail = 'Available', ref, null))\n"
    "    + coalesce(max(iif(avail = 'Available' and ref is null, 1, 0)), 0) as avail\n"
    "  from inventory;\n"
    "select count(*) as customers from subscribers;\n"
    "select count(*) as rented from filmlog f join trans t on f.transid = t.transid\n"
    "  where t.tdate = current_date plan hash (f natural, t natural);\n"
    "select coalesce(sum(total), 0) as revenue from trans where tdate = current_date;\n";

// The value after the last ": " of a summary line, as a number.
double labelValue(TMain *main, const char *name)
{
    const QString text = main->findChild<QLabel *>(QString::fromLatin1(name))->text();
    QString value = text.section(QLatin1Char(':'), -1).trimmed();
    value.remove(QLatin1Char(','));
    return value.toDouble();
}

// "NAME   value" lines of isql's list output.
double listValue(const QString &output, const QString &name)
{
    const QRegularExpression re(QStringLiteral("^%1\\s+(\\S+)\\s*$").arg(name),
                                QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(output);
    if (!m.hasMatch())
        throw std::runtime_error(QStringLiteral("isql-fb gave no %1:\n%2").arg(name, output).toStdString());
    return m.captured(1).toDouble();
}

// Sum of the statements' own times that isql's statistics report.
double statementSeconds(const QString &output)
{
    const QRegularExpression re(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)"));
    double sum = 0;
    int n = 0;
    for (auto it = re.globalMatch(output); it.hasNext(); ++n)
        sum += it.next().captured(1).toDouble();
    if (n < 4)
        throw std::runtime_error(QStringLiteral("isql-fb gave no statistics:\n%1").arg(output).toStdString());
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const LargeStoreSizes sizes = LargeStoreSizes::fromArguments(args);
    const int repeats = repeatsFromArguments(args, 3);
    QTextStream out(stdout);
    try {
        BenchAnswerer answers;
        const QString folder = home.filePath(QStringLiteral("large"));
        QDir().mkpath(folder);
        const QString kept = cachedLargeStore(sizes);
        const QString db = QDir(folder).filePath(QStringLiteral("DATA.FDB"));
        if (!QFile::link(kept, db))
            throw std::runtime_error("cannot link the kept store");
        const QString script = home.filePath(QStringLiteral("summary.sql"));
        {
            QFile f(script);
            if (!f.open(QIODevice::WriteOnly) || f.write(kReferenceSql) < 0)
                throw std::runtime_error("cannot write the reference script");
        }
        const QStringList isqlArgs{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                                   QStringLiteral("-i"), script, db};

        auto main = std::make_unique<TMain>();
        main->DataFolder = folder + QLatin1Char('/');
        main->DatabaseFile = QStringLiteral("DATA.FDB");
        QList<double> oursTimes, refTimes, refStatementTimes;
        QByteArray refOutput;
        for (int r = 0; r < repeats; ++r) {
            if (!main->ConnectDatabase())
                throw std::runtime_error(answers.messages.join(QLatin1Char('\n')).toStdString());
            oursTimes << timeIt([&] { main->RefreshSummary(); });
            main->DataConn->close();
            refTimes << timeProcess(QStringLiteral("isql-fb"), isqlArgs, QString(), QString(), &refOutput);
            refStatementTimes << statementSeconds(QString::fromLocal8Bit(refOutput));
            out << "run " << r + 1 << ": RefreshSummary " << QString::number(oursTimes.last(), 'f', 3)
                << " s, isql-fb " << QString::number(refTimes.last(), 'f', 3) << " s from start to exit, "
                << QString::number(refStatementTimes.last(), 'f', 3) << " s in its statements" << Qt::endl;
        }
        if (!answers.messages.isEmpty())
            throw std::runtime_error(answers.messages.join(QLatin1Char('\n')).toStdString());

        // Both sides must have counted the same.
        const QString ref = QString::fromLocal8Bit(refOutput);
        const struct {
            const char *label;
            const char *column;
        } lines[6] = {{"Label5", "ITEMS"},     {"Label6", "TITLES"}, {"Label7", "AVAIL"},
                      {"Label8", "CUSTOMERS"}, {"Label9", "RENTED"}, {"Label13", "REVENUE"}};
        for (const auto &l : lines) {
            const double ours = labelValue(main.get(), l.label);
            const double theirs = listValue(ref, QString::fromLatin1(l.column));
            out << "  " << main->findChild<QLabel *>(QString::fromLatin1(l.label))->text() << "  (isql-fb "
                << theirs << ")" << Qt::endl;
            if (std::abs(ours - theirs) > 0.006)
                throw std::runtime_error(QStringLiteral("%1 differs from isql-fb's %2").arg(l.label, l.column).toStdString());
        }
        const LargeStoreFacts facts = expectedFacts(sizes);
        if (labelValue(main.get(), "Label5") != facts.discs || labelValue(main.get(), "Label6") != facts.titles
            || labelValue(main.get(), "Label7") != facts.availableDiscs
            || labelValue(main.get(), "Label8") != sizes.customers)
            throw std::runtime_error("the counts differ from what the store was generated with");

        // The ratio is taken against the statements' own times: isql-fb's
        // start-up (loading the engine, attaching) is no part of the recount.
        const double a = best(oursTimes), b = best(refStatementTimes), c = best(refTimes);
        out << "best of " << repeats << ": RefreshSummary " << QString::number(a, 'f', 3) << " s; isql-fb "
            << QString::number(b, 'f', 3) << " s in its statements, " << QString::number(c, 'f', 3)
            << " s from start to exit (ratio to that " << QString::number(a / c, 'f', 2) << ")" << Qt::endl;
        printResult(QStringLiteral("summary"), a / b, QStringLiteral("1.5"));
    } catch (const std::exception &e) {
        QTextStream(stderr) << "summary benchmark failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
