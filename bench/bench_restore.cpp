// Restore of a large store's backup file (the generated store plus pictures)
// over the store's data folder, its blocks inflated on every core, against
// single-threaded gunzip of the same files' gzip -1 stream, side by side in
// one run. The restore's check of the restored database (the server's full
// validation and the schema upgrade) is timed on its own and set against
// "gfix -v -full" of the same database; the ratio is of the rest. The
// restore is done once the restored files are on disk and in place; the
// files it replaced are then deleted on a thread of their own, which is
// waited for (and timed apart) before the reference runs.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTextStream>

#include <unistd.h>

#include "backup/restoreswap.h"
#include "backupsteps.h"
#include "benchrun.h"
#include "benchutil.h"
#include "largestore.h"

using namespace bench;

namespace {

// The store's database in the folder, whatever the letter case of its name
// (the archive keeps names in lower case).
QString databaseIn(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &n : names) {
        if (n.compare(QStringLiteral("DATA.FDB"), Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(n);
    }
    return QString();
}

// Copies the data folder with its picture folders (the store a restore
// replaces).
void copyDataFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    for (const QString &file : dataFolderFiles(from)) {
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            throw std::runtime_error("cannot copy the data folder");
    }
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result();
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("restore"), 3);
    const QStringList &args = run.args;
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        QDir().mkpath(benchDataFolder());
        QTemporaryDir work(benchDataFolder() + QStringLiteral("/run-restore-XXXXXX"));
        const QString data = work.filePath(QStringLiteral("data"));
        const QString dest = work.filePath(QStringLiteral("out"));
        const QString target = work.filePath(QStringLiteral("restored"));
        QDir().mkpath(dest);
        out << "cores: " << QThread::idealThreadCount() << Qt::endl;
        const QStringList files = prepareBenchDataFolder(args, data, out);

        const QString ours = QDir(dest).filePath(QStringLiteral("store.bck"));
        const QString reference = QDir(dest).filePath(QStringLiteral("store.gz"));
        backupDataFolder(data, ours);
        QStringList gzipArgs{QStringLiteral("-1"), QStringLiteral("-c")};
        gzipArgs += files;
        timeProcess(QStringLiteral("gzip"), gzipArgs, QString(), reference);
        out << "backup file " << megabytes(QFileInfo(ours).size()) << ", gzip stream "
            << megabytes(QFileInfo(reference).size()) << Qt::endl;
        warmFiles({ours, reference});

        const QString refOut = work.filePath(QStringLiteral("unzipped"));
        QList<double> oursTimes, refTimes, checkTimes, gfixTimes, tidyTimes;
        for (int r = 0; r < repeats; ++r) {
            copyDataFolder(data, target); // the store the restore replaces
            // A store's files have long been on the disk when it is restored
            // over: the copy is written out before the clock starts, or its
            // deletion at the end would wait for that.
            ::sync();
            warmFiles({ours, reference});
            double check = 0;
            const double whole = timeIt([&] { restoreDataFolder(ours, target, &check); });
            oursTimes << whole - check;
            checkTimes << check;
            tidyTimes << timeIt([] { backup::RestoreSwap::waitForRemovals(); });
            QFile::remove(refOut);
            refTimes << timeProcess(QStringLiteral("gunzip"), {QStringLiteral("-c")}, reference, refOut);
            gfixTimes << timeProcess(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                                               QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                               databaseIn(target)});
            out << "run " << r + 1 << ": restore " << QString::number(whole, 'f', 2) << " s, of which the database check "
                << QString::number(check, 'f', 2) << " s; gunzip " << QString::number(refTimes.last(), 'f', 2)
                << " s, gfix -v -full " << QString::number(gfixTimes.last(), 'f', 2) << " s; the replaced files deleted "
                << QString::number(tidyTimes.last(), 'f', 2) << " s after it" << Qt::endl;
        }
        // The restore must have given back the very files. The database is
        // compared by size only: the restore's check that it opens writes
        // its header page.
        const QStringList restored = dataFolderFiles(target);
        if (restored.size() != files.size() || totalSize(restored) != totalSize(files)
            || databaseIn(target).isEmpty())
            throw std::runtime_error(QStringLiteral("the restored folder differs from the one backed up:"
                                                    " %1 files of %2 bytes restored, %3 files of %4 bytes backed up")
                                         .arg(restored.size())
                                         .arg(totalSize(restored))
                                         .arg(files.size())
                                         .arg(totalSize(files))
                                         .toStdString());
        for (const QString &file : files) {
            const QString rel = QDir(data).relativeFilePath(file);
            if (file == databaseIn(data))
                continue;
            if (digest(QDir(target).filePath(rel)) != digest(file))
                throw std::runtime_error(QStringLiteral("%1 differs after the restore").arg(rel).toStdString());
        }
        if (QFileInfo(refOut).size() != totalSize(files))
            throw std::runtime_error("gunzip gave a different size");
        const double a = best(oursTimes), b = best(refTimes);
        const double c = best(checkTimes), g = best(gfixTimes);
        out << "best of " << repeats << ": restore without its database check " << QString::number(a, 'f', 2)
            << " s, gunzip " << QString::number(b, 'f', 2) << " s" << Qt::endl;
        out << "database check " << QString::number(c, 'f', 2) << " s, gfix -v -full " << QString::number(g, 'f', 2)
            << " s, ratio " << QString::number(c / g, 'f', 2) << Qt::endl;
        printResult(run.name, a / b, QStringLiteral("0.5"));
    });
}
