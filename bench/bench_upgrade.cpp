// The start-up's upgrade of the large store of the release before (the
// look-up indexes of the open lines and the void records to make, the
// balances to bring to 1/10000): the program's way, on a copy of the
// database swapped in under the journal (copy, upgrade, swap, the
// connection closed and opened again), against
// the copy made by cp plus the same upgrade's statements run alone on the
// store in place. Goal: within twice that. The deletion of the replaced
// file, which runs on a thread of its own after the swap, is timed apart.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

#include "backup/restoreswap.h"
#include "backup/storeupgrade.h"
#include "benchrun.h"
#include "benchutil.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"

using namespace bench;

namespace {

storedb::Connection::Params paramsOf(const QString &database)
{
    storedb::Connection::Params p;
    p.database = database;
    return p;
}

// Makes the store at the path one of the release before.
void makeReleaseBefore(const QString &database)
{
    storedb::Connection c;
    c.open(paramsOf(database));
    QStringList twoSegments;
    {
        auto cur = c.openCursor(QStringLiteral(
            "SELECT I.RDB$INDEX_NAME FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = 'FILMLOG'"
            " AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S"
            " WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) = 2"));
        QVariantList row;
        while (cur->fetch(row))
            twoSegments << row[0].toString().trimmed();
    }
    for (const QString &index : twoSegments)
        c.execute(QStringLiteral("DROP INDEX ") + index);
    c.execute(QStringLiteral("DROP TABLE SETTLED"));
    c.execute(QStringLiteral("DROP GENERATOR GEN_SETTLED_ID"));
    c.execute(QStringLiteral("ALTER TABLE SALES DROP OLDAVAIL"));
    c.execute(QStringLiteral("COMMENT ON COLUMN SUBSCRIBERS.ACCBAL IS NULL"));
    c.close();
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("upgrade"), 3);
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString kept = run.copyStore(QStringLiteral("kept"));
        makeReleaseBefore(kept);
        out << "store of the release before: " << megabytes(QFileInfo(kept).size()) << Qt::endl;
        const QString folder = run.path(QStringLiteral("store"));
        const QString database = QDir(folder).filePath(QStringLiteral("DATA.FDB"));
        const QString copy = run.path(QStringLiteral("copy.fdb"));
        auto putBack = [&] {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            QFile::remove(copy);
            if (!QFile::copy(kept, database))
                throw std::runtime_error("cannot copy the store");
            // A store has long been on the disk when it is upgraded.
            ::sync();
            warmFiles({database});
        };
        QList<double> oursTimes, tidyTimes, copyTimes, statementTimes;
        for (int r = 0; r < run.repeats; ++r) {
            putBack();
            oursTimes << timeIt([&] {
                storedb::Connection conn;
                conn.open(paramsOf(database));
                backup::StoreUpgrade upgrade(folder, paramsOf(database));
                upgrade.withPrepaid = true;
                upgrade.disconnect = [&conn] { conn.close(); };
                upgrade.reconnect = [&] { conn.open(paramsOf(database)); };
                if (upgrade.run(conn) != backup::StoreUpgrade::Result::Upgraded)
                    throw std::runtime_error("the store was not upgraded");
                conn.close();
            });
            tidyTimes << timeIt([] { backup::RestoreSwap::waitForRemovals(); });
            {
                storedb::Connection check;
                check.open(paramsOf(database));
                if (storedb::SchemaUpgrade(check).needed())
                    throw std::runtime_error("the swapped-in store still needs an upgrade");
            }

            putBack();
            copyTimes << timeProcess(QStringLiteral("cp"), {database, copy});
            statementTimes << timeIt([&] {
                storedb::Connection conn;
                conn.open(paramsOf(database));
                storedb::SchemaUpgrade(conn, folder).run();
                storedb::ensurePrepaidTable(conn);
                conn.close();
            });
            out << "run " << r + 1 << ": upgrade on a copy " << QString::number(oursTimes.last(), 'f', 2)
                << " s (the replaced file deleted " << QString::number(tidyTimes.last(), 'f', 2)
                << " s after it); cp " << QString::number(copyTimes.last(), 'f', 2) << " s, the statements in place "
                << QString::number(statementTimes.last(), 'f', 2) << " s" << Qt::endl;
        }
        const double ours = best(oursTimes), reference = best(copyTimes) + best(statementTimes);
        out << "best of " << run.repeats << ": upgrade on a copy " << QString::number(ours, 'f', 2)
            << " s; cp plus the statements alone " << QString::number(reference, 'f', 2) << " s" << Qt::endl;
        printResult(run.name, ours / reference, QStringLiteral("2"));
    });
}
