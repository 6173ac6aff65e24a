// The main window's summary after a payment on the large store: how long
// the window is blocked (RefreshSummary counts on a thread of its own with a
// connection of its own, so the call should only start it), and the recount
// from the call until the figures are shown, against the cheapest SQL that
// gives the same six values, run by isql-fb on the same file, side by side
// in one run. Embedded access opens the file for one process at a time, so
// our connection is closed while isql-fb runs. Measured at statistics 0 and
// after the program's own recount; the ratio is the recount over the
// cheapest SQL, the worse of the two.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

#include "benchrun.h"
#include "benchutil.h"
#include "core/daycount.h"
#include "counter/rentalpayment.h"
#include "shell/MainForm.h"
#include "storedb/fbclient.h"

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

// One rental of the item paid in cash: the payment after which the
// counter asks for the summary again.
void payOneRental(storedb::Connection &conn, qint32 subsid, qint32 filmid, const QString &ref)
{
    counter::RentalPaymentInput in;
    in.subsid = subsid;
    counter::transdat l;
    l.itype = counter::lkRentalItem;
    l.itemid = filmid;
    l.ref = ref;
    l.qty = 1;
    l.days = 3;
    l.duedate = toDayCount(QDateTime(QDate::currentDate().addDays(3), QTime(18, 0)));
    l.subtotal = Money::fromDouble(2.99);
    l.tax1 = Money::fromDouble(0.22);
    in.lines << counter::PaymentLine{l, QStringLiteral("Film ") + ref};
    in.totals.add(l.subtotal, l.tax1, l.tax2);
    counter::RentalPaymentAnswers a;
    a.tenders.cash = in.totals.subtotal + in.totals.tax1 + in.totals.tax2;
    a.tenders.tendered = a.tenders.cash;
    counter::storeRentalPayment(conn, in, a, 1, QDate::currentDate());
}

struct Times {
    double blocked = 0; // RefreshSummary's call
    double recount = 0; // from the call to the figures shown
    double sql = 0;     // isql-fb's statements
    double isql = 0;    // isql-fb from start to exit
};

Times measure(Run &run, Statistics statistics)
{
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    const QString db = run.copyStore(folder, statistics);
    const QString script = run.path(QStringLiteral("summary.sql"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(kReferenceSql) < 0)
            throw std::runtime_error("cannot write the reference script");
    }
    const QStringList isqlArgs{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                               QStringLiteral("-i"), script, db};

    // The window's own recount is what is timed: the main window on the
    // store, connected and upgraded as its start-up leaves it.
    auto main = std::make_unique<TMain>();
    main->Store().DataFolder = QDir(run.path(folder)).absolutePath() + QLatin1Char('/');
    main->Store().DatabaseFile = QStringLiteral("DATA.FDB");
    if (!main->ConnectDatabase())
        throw std::runtime_error(run.messages().join(QLatin1Char('\n')).toStdString());
    main->UpgradeSchema();
    struct Item {
        qint32 filmid;
        QString ref;
    };
    QList<Item> items;
    {
        // Items of a disc of their own (a REF no other item shares).
        auto cur = main->Store().DataConn->openCursor(
            QStringLiteral("select first %1 filmid, ref from inventory where avail = 'Available' and state = 0"
                           " and mod(filmid, 10) > 3 order by filmid desc")
                .arg(run.repeats));
        QVariantList row;
        while (cur->fetch(row))
            items << Item{qint32(row[0].toLongLong()), row[1].toString()};
    }
    if (items.size() < run.repeats)
        throw std::runtime_error("not enough available items in the store");
    const qint32 subsid = std::max(1, run.sizes.customers / 2);
    main->WaitForSummary(); // nothing of the opening left running

    QList<double> blocked, recounts, sqlTimes, isqlTimes;
    QByteArray refOutput;
    for (int r = 0; r < run.repeats; ++r) {
        if (r > 0 && !main->ConnectDatabase())
            throw std::runtime_error(run.messages().join(QLatin1Char('\n')).toStdString());
        payOneRental(*main->Store().DataConn, subsid, items[r].filmid, items[r].ref);
        QElapsedTimer shown;
        shown.start();
        blocked << timeIt([&] { main->RefreshSummary(); });
        if (!main->WaitForSummary(600000))
            throw std::runtime_error("the summary was not shown within ten minutes");
        recounts << double(shown.nsecsElapsed()) / 1e9;
        main->Store().DataConn->close();
        isqlTimes << timeProcess(QStringLiteral("isql-fb"), isqlArgs, QString(), QString(), &refOutput);
        sqlTimes << statementSeconds(QString::fromLocal8Bit(refOutput));
        run.out << "  run " << r + 1 << ": window blocked " << Run::ms(blocked.last()) << ", figures shown after "
                << Run::ms(recounts.last()) << "; isql-fb " << Run::ms(sqlTimes.last()) << " in its statements, "
                << Run::ms(isqlTimes.last()) << " from start to exit" << Qt::endl;
    }
    run.requireNoMessages();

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
        run.out << "  " << main->findChild<QLabel *>(QString::fromLatin1(l.label))->text() << "  (isql-fb " << theirs
                << ")" << Qt::endl;
        if (std::abs(ours - theirs) > 0.006)
            throw std::runtime_error(QStringLiteral("%1 differs from isql-fb's %2").arg(l.label, l.column).toStdString());
    }
    // The payments rented items but made none and no member.
    const LargeStoreFacts facts = expectedFacts(run.sizes);
    if (labelValue(main.get(), "Label5") != facts.discs || labelValue(main.get(), "Label6") != facts.titles
        || labelValue(main.get(), "Label7") != facts.availableDiscs - run.repeats
        || labelValue(main.get(), "Label8") != run.sizes.customers)
        throw std::runtime_error("the counts differ from what the store was generated with");
    return {best(blocked), best(recounts), best(sqlTimes), best(isqlTimes)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("summary"), 3, Clerk::Accepts);
    return run.exec([&] {
        double worst = 0;
        for (Statistics statistics : kBothStatistics) {
            const Times t = measure(run, statistics);
            // The ratio is taken against the statements' own times: isql-fb's
            // start-up (loading the engine, attaching) is no part of the recount.
            run.out << "summary after a payment, " << statisticsName(statistics) << ", best of " << run.repeats
                    << ": window blocked " << Run::ms(t.blocked) << " (goal under 50 ms"
                    << (t.blocked < 0.050 ? ")" : ", MISSED)") << "; recount " << Run::ms(t.recount)
                    << ", isql-fb " << Run::ms(t.sql) << " in its statements (" << Run::ms(t.isql)
                    << " from start to exit), ratio " << QString::number(t.recount / t.sql, 'f', 2) << Qt::endl;
            worst = std::max(worst, t.recount / t.sql);
        }
        printResult(run.name, worst, QStringLiteral("1.2"));
    });
}
