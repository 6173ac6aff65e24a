// Helper of tst_upgrade, in two ways:
//
//   upgradechild DATABASE [STOP]
// runs the schema upgrade in place on a store database and, when asked,
// kills its own process once STOP of the upgrade's statements and commits
// have run, as a kill at that point would. Prints how many statements and
// commits the upgrade ran.
//
//   upgradechild --start DATAFOLDER
// opens the store of the data folder as the program's start does: takes
// the store's lock, finishes or undoes a swap cut short, connects and brings
// the store up to date. Run under the write-counting library it prints,
// before each statement and commit of the upgrade and at its end, how many
// file writes the process has made: "STATEMENT n", "COMMIT n", "END n".
//
// It prints what the recovery of a swap cut short said ("RECOVERY text").
// With VANTOREL_SQL_DURING_UPGRADE set, a second process (isql-fb) runs
// that SQL on the store's database while the upgrade works on its copy,
// and what it said is printed ("SECOND exit N: output").
//
// Exit status: 0 done, 1 failed (the message on stderr), 3 the store is in
// use, 4 the lock cannot be taken; killed by SIGKILL where told.
#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>

#include "backup/restoreswap.h"
#include "backup/storeupgrade.h"
#include "core/paths.h"
#include "core/storelock.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"
#include "teststore.h"

namespace {

long fileWrites()
{
    static const auto count = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "vantorel_file_writes"));
    return count ? count() : 0;
}

int startStore(const QString &dataFolder)
{
    core::StoreLock lock(dataFolder);
    switch (lock.take()) {
    case core::StoreLock::Outcome::Held:
        break;
    case core::StoreLock::Outcome::InUse:
        return 3;
    case core::StoreLock::Outcome::CannotTake:
        std::fprintf(stderr, "%s\n", qPrintable(lock.problem()));
        return 4;
    }
    QString why;
    const backup::RestoreSwap::Recovery recovered = backup::RestoreSwap(dataFolder).recover(&why);
    if (!why.isEmpty())
        std::printf("RECOVERY %s\n", qPrintable(why));
    if (recovered == backup::RestoreSwap::Recovery::Failed)
        return 1;
    storedb::Connection::Params params;
    params.database = dataFolder + QLatin1Char('/') + kDatabaseFileName;
    const QByteArray secondSql = qgetenv("VANTOREL_SQL_DURING_UPGRADE");
    bool secondRan = secondSql.isEmpty();
    storedb::Connection conn;
    try {
        conn.open(params);
        backup::StoreUpgrade upgrade(dataFolder, params);
        upgrade.withPrepaid = true;
        upgrade.disconnect = [&conn] { conn.close(); };
        upgrade.reconnect = [&conn, &params] { conn.open(params); };
        upgrade.beforeStatement = [&](int, const QString &next) {
            std::printf("%s %ld\n", next == QLatin1String("COMMIT") ? "COMMIT" : "STATEMENT", fileWrites());
            std::fflush(stdout);
            if (secondRan)
                return;
            secondRan = true;
            QProcess isql;
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")),
                       {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), params.database});
            isql.write(secondSql);
            isql.closeWriteChannel();
            isql.waitForFinished(60000);
            std::printf("SECOND exit %d: %s\n", isql.exitCode(), isql.readAll().simplified().constData());
            std::fflush(stdout);
        };
        upgrade.run(conn);
        conn.close();
    } catch (const backup::StoreUpgradeError &e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.text()), qPrintable(e.detail()));
        return 1;
    } catch (const storedb::FbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    backup::RestoreSwap::waitForRemovals();
    std::printf("END %ld\n", fileWrites());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    useTestPassPhrase();
    if (args.at(1) == QLatin1String("--start"))
        return args.size() > 2 ? startStore(args.at(2)) : 2;
    const int stopAt = args.size() > 2 ? args.at(2).toInt() : -1;
    try {
        storedb::Connection conn;
        storedb::Connection::Params params;
        params.database = args.at(1);
        conn.open(params);
        storedb::SchemaUpgrade upgrade(conn);
        int count = 0;
        upgrade.beforeStatement = [&count, stopAt](int done, const QString &) {
            if (done == stopAt)
                std::raise(SIGKILL);
            count = done + 1;
        };
        upgrade.run();
        if (count == stopAt) // right after the last commit
            std::raise(SIGKILL);
        storedb::ensurePrepaidTable(conn);
        conn.close();
        std::printf("%d\n", count);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
