// Backup of a large store's data folder (the generated store plus pictures),
// its blocks packed on every core, against single-threaded gzip -1 over the
// same files, side by side in one run.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTextStream>

#include "backupsteps.h"
#include "benchrun.h"
#include "benchutil.h"
#include "largestore.h"

using namespace bench;

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("backup"), 3);
    const QStringList &args = run.args;
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        // QTemporaryDir creates only the last folder of its path, so the parent has to exist
        // first. The temporary folder and everything in it are deleted when work goes out of
        // scope.
        QDir().mkpath(benchDataFolder());
        QTemporaryDir work(benchDataFolder() + QStringLiteral("/run-backup-XXXXXX"));
        const QString data = work.filePath(QStringLiteral("data"));
        const QString dest = work.filePath(QStringLiteral("out"));
        QDir().mkpath(dest);
        out << "cores: " << QThread::idealThreadCount() << Qt::endl;
        const QStringList files = prepareBenchDataFolder(args, data, out);
        warmFiles(files);

        const QString ours = QDir(dest).filePath(QStringLiteral("store.bck"));
        const QString reference = QDir(dest).filePath(QStringLiteral("store.gz"));
        // With -c gzip writes to its standard output and leaves its inputs in place. Without it
        // each file would be replaced by a packed one, and the next round would find nothing to
        // read.
        QStringList gzipArgs{QStringLiteral("-1"), QStringLiteral("-c")};
        gzipArgs += files;
        QList<double> oursTimes, refTimes;
        for (int r = 0; r < repeats; ++r) {
            // The previous round's result is deleted outside the timing, so each round writes a
            // new file.
            QFile::remove(ours);
            oursTimes << timeIt([&] { backupDataFolder(data, ours); });
            QFile::remove(reference);
            refTimes << timeProcess(QStringLiteral("gzip"), gzipArgs, QString(), reference);
            out << "run " << r + 1 << ": backup " << QString::number(oursTimes.last(), 'f', 2) << " s, gzip -1 "
                << QString::number(refTimes.last(), 'f', 2) << " s" << Qt::endl;
        }
        const double a = best(oursTimes), b = best(refTimes);
        // Both sizes are those of the last round's files, as earlier ones were removed.
        out << "backup file " << megabytes(QFileInfo(ours).size()) << ", gzip output "
            << megabytes(QFileInfo(reference).size()) << Qt::endl;
        out << "best of " << repeats << ": backup " << QString::number(a, 'f', 2) << " s, gzip -1 "
            << QString::number(b, 'f', 2) << " s" << Qt::endl;
        // Below 1 the backup is the faster one: 2 s against 5 s gives 0.4.
        printResult(run.name, a / b, QStringLiteral("0.5"));
    });
}
