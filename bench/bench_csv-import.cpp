// Importing 100,000 customers from a CSV file into an empty store through the
// import's own code (one transaction, the wizard's steps without the window),
// against isql-fb running the same 100,000 INSERTs in one transaction on an
// empty store of its own, side by side in one run. The file is read as a
// stream: the peak memory of the import is printed beside the file's size.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchrun.h"
#include "benchutil.h"
#include "largestore.h"
#include "records/csvimport.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// The largest resident memory this process has had, in KiB (VmHWM).
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    // Zero means the figure is not known, here and when no matching line is found below.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // For a line such as "VmHWM:   51200 kB", dropping the six characters of the label and
    // trimming leaves "51200 kB", and the part before the space becomes 51200.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The customer of line k: its number, names, phone, mail and balance.
struct Customer {
    // All fields are finished text, so the CSV file and the SQL script carry exactly the same
    // values.
    QString id, first, last, tel, email, balance;
};
Customer customer(int k)
{
    // Everything follows from k, so both writers produce the same customer without sharing a list.
    // k = 12345 gives C0012345, First12345, 555-2345 and the balance 45.45; k = 7 gives the
    // balance 7.07. No field holds a comma or a quote, which is why neither writer escapes
    // anything.
    return {QStringLiteral("C%1").arg(k, 7, 10, QLatin1Char('0')), QStringLiteral("First%1").arg(k),
            QStringLiteral("Last%1").arg(k), QStringLiteral("555-%1").arg(k % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("c%1@example.com").arg(k), QStringLiteral("%1.%2").arg(k % 100).arg(k % 100, 2, 10, QLatin1Char('0'))};
}

void writeCsv(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    // Declared after the file, so the stream is destroyed first and flushes its buffer while the
    // file is still open.
    QTextStream out(&f);
    for (int k = 1; k <= count; ++k) {
        const Customer c = customer(k);
        // The order of the columns has to agree with the mapping set in main.
        out << c.id << ',' << c.first << ',' << c.last << ',' << c.tel << ',' << c.email << ',' << c.balance << '\n';
    }
}

// The same rows as isql-fb statements, keys 1..count as the import draws
// them, and one COMMIT.
void writeScript(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the isql script");
    QTextStream out(&f);
    out << "set heading off;\n";
    for (int k = 1; k <= count; ++k) {
        const Customer c = customer(k);
        out << "INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME, TEL, EMAIL, ACCBAL) VALUES (" << k << ", '"
            << c.id << "', '" << c.first << "', '" << c.last << "', '" << c.tel << "', '" << c.email << "', "
            << c.balance << ");\n";
    }
    // The select covers the whole table. On a store that starts empty these are just the customers
    // inserted above, each getting one row with 0 points.
    out << "INSERT INTO POINTS (PTS, SUBSID) SELECT 0, SUBSID FROM SUBSCRIBERS;\n";
    out << "COMMIT;\n";
}

// A script with next to no work in it. Its running time stands for starting isql-fb and
// connecting, which main subtracts from the time of the real script.
void writeBaseline(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the isql script");
    f.write("set heading off;\nselect 1 from rdb$database;\nCOMMIT;\n");
}

QStringList isqlArgs(const QString &script, const QString &database)
{
    return {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), QStringLiteral("-i"), script,
            database};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("csv-import"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        // The small run is for a quick try; the check of the stored rows uses the same count.
        const int count = run.args.contains(QStringLiteral("--small")) ? 1000 : 100000;
        const QString work = run.path(QStringLiteral("csv"));
        QDir().mkpath(work);
        const QString csv = QDir(work).filePath(QStringLiteral("customers.csv"));
        const QString script = QDir(work).filePath(QStringLiteral("customers.sql"));
        const QString baseline = QDir(work).filePath(QStringLiteral("baseline.sql"));
        writeCsv(csv, count);
        writeScript(script, count);
        writeBaseline(baseline);
        warmFiles({csv, script});
        out << count << " customers, file " << megabytes(QFileInfo(csv).size()) << Qt::endl;

        csvimport::Settings s;
        s.fileName = csv;
        // Six columns in the file, and six names in the mapping below in the same order.
        s.fieldCount = 6;
        s.target = csvimport::Target::Customers;
        s.autoNumber = false;
        s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        s.mapping = {QStringLiteral("ID"),  QStringLiteral("Firstname"), QStringLiteral("Lastname"),
                     QStringLiteral("Tel"), QStringLiteral("Email"),     QStringLiteral("AccBal")};

        QList<double> oursTimes, refTimes;
        qint64 before = 0, peak = 0;
        for (int r = 0; r < run.repeats; ++r) {
            const QString ours = QDir(work).filePath(QStringLiteral("ours%1.fdb").arg(r));
            const QString ref = QDir(work).filePath(QStringLiteral("ref%1.fdb").arg(r));
            // Both stores are created anew in each round and outside the timing, so neither side
            // meets rows of an earlier round.
            createEmptyStore(ours);
            createEmptyStore(ref);
            {
                // The inner block ends the connection before the store's file is removed at the
                // end of the round.
                storedb::Connection conn;
                storedb::Connection::Params p;
                p.database = ours;
                conn.open(p);
                // Read after the connection is open, so its memory counts as present before the
                // import. Each round overwrites the figure, and the last one is printed.
                before = residentKiB();
                oursTimes << timeIt([&] {
                    // The commit lies inside the timed part, as the script's COMMIT does on the
                    // other side. If the import throws, the commit is not reached.
                    storedb::TransactionGuard transaction(conn);
                    csvimport::importFile(conn, s);
                    transaction.commit();
                });
                // The high-water mark of a process does not fall by itself, so the value of the
                // last round also covers the rounds before it.
                peak = peakKiB();
                const qint64 stored = conn.scalar(QStringLiteral("select count(*) from subscribers")).toLongLong();
                if (stored != count)
                    throw std::runtime_error(QStringLiteral("%1 customers imported, not %2").arg(stored).arg(count).toStdString());
            }
            // The baseline runs first, while the reference store is still empty, and changes
            // nothing in it. With 0.1 s for the baseline and 4.1 s for the script, 4.0 s are
            // recorded. The lower bound of 1e-9 keeps the time above zero, because it becomes the
            // divisor of the final ratio.
            const double empty = timeProcess(QStringLiteral("isql-fb"), isqlArgs(baseline, ref));
            refTimes << std::max(1e-9, timeProcess(QStringLiteral("isql-fb"), isqlArgs(script, ref)) - empty);
            // Only the stores of the current round take up disk space.
            QFile::remove(ours);
            QFile::remove(ref);
            out << "run " << r + 1 << ": import " << QString::number(oursTimes.last(), 'f', 2) << " s, isql-fb "
                << QString::number(refTimes.last(), 'f', 2) << " s" << Qt::endl;
        }
        const double a = best(oursTimes), b = best(refTimes);
        out << "resident before the import " << before / 1024 << " MiB, peak of the run " << peak / 1024
            << " MiB (the file is " << megabytes(QFileInfo(csv).size()) << ")" << Qt::endl;
        out << "best of " << run.repeats << ": import " << QString::number(a, 'f', 2) << " s, isql-fb "
            << QString::number(b, 'f', 2) << " s" << Qt::endl;
        printResult(run.name, a / b, QStringLiteral("2.0"));
    });
}
