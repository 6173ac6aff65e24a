// Helper of tst_upgrade: runs the upgrade of a start on a store database
// and, when asked, kills its own process once STOP of the upgrade's
// statements and commits have run, as a kill at that point would.
//   upgradechild DATABASE [STOP]
// Prints how many statements and commits the upgrade ran. Exit status: 0
// upgraded, 1 failed (the message on stderr); killed by SIGKILL at STOP.
#include <csignal>
#include <cstdio>

#include <QCoreApplication>

#include "storedb/fbclient.h"
#include "storedb/upgrade.h"
#include "teststore.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    useTestPassPhrase();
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
