// Opening the store's shared data sets (the schema upgrade's opening)
// and locating one member and one item by key: on the large store against a
// fresh, empty one, side by side in one run, with the resident memory that
// the large store's opening adds.
#include <algorithm>

#include <QDir>

#include "benchrun.h"
#include "benchutil.h"
#include "largestore.h"
#include "shell/storecontext.h"
#include "storedb/upgrade.h"

using namespace bench;

namespace {

struct Opening {
    double seconds = 0;
    qint64 growthKiB = 0;
    bool memberFound = false;
    bool itemFound = false;
};

// One opening of the store's shared data sets in the folder.
Opening openShared(Run &run, const QString &folder, int memberKey, int itemKey)
{
    StoreContext store;
    store.DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    store.DatabaseFile = QStringLiteral("DATA.FDB");
    store.DataConn->open(store.DatabaseParams());
    Opening r;
    const qint64 before = residentKiB();
    r.seconds = timeIt([&] {
        // The start-up's opening: the schema upgrade, then the shared tables.
        storedb::SchemaUpgrade(*store.DataConn, store.DataFolder).run();
        store.OpenSharedTableSet();
        r.memberFound = store.Subscribers->Locate(QStringLiteral("SubsID"), memberKey);
        r.itemFound = store.Inventory->Locate(QStringLiteral("FILMID"), itemKey);
    });
    r.growthKiB = residentKiB() - before;
    run.requireNoMessages();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("shared-datasets"), 9);
    const LargeStoreSizes &sizes = run.sizes;
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString emptyFolder = run.path(QStringLiteral("empty"));
        const QString largeFolder = run.path(QStringLiteral("large"));
        // The kept store is only read here; the data folder links to it.
        run.linkStore(QStringLiteral("large"));
        createEmptyStore(QDir(emptyFolder).filePath(QStringLiteral("DATA.FDB")));
        const int member = std::max(1, sizes.customers * 3 / 4);
        const int item = std::max(1, sizes.items * 3 / 4);

        openShared(run, emptyFolder, member, item); // loads the engine and the program's code once
        QList<double> emptyTimes, largeTimes;
        Opening firstLarge;
        for (int r = 0; r < repeats; ++r) {
            const Opening e = openShared(run, emptyFolder, member, item);
            const Opening l = openShared(run, largeFolder, member, item);
            if (r == 0)
                firstLarge = l;
            if (!l.memberFound || !l.itemFound)
                throw std::runtime_error("the member or the item was not found on the large store");
            emptyTimes << e.seconds;
            largeTimes << l.seconds;
            out << "run " << r + 1 << ": empty store " << QString::number(e.seconds * 1000, 'f', 1)
                << " ms, large store " << QString::number(l.seconds * 1000, 'f', 1) << " ms, memory growth "
                << QString::number(l.growthKiB / 1024.0, 'f', 1) << " MB (empty " << QString::number(e.growthKiB / 1024.0, 'f', 1)
                << " MB)" << Qt::endl;
        }
        const double a = best(largeTimes), b = best(emptyTimes);
        const double growthMB = firstLarge.growthKiB / 1024.0;
        out << "best of " << repeats << ": large store " << QString::number(a * 1000, 'f', 1) << " ms, empty store "
            << QString::number(b * 1000, 'f', 1) << " ms" << Qt::endl;
        out << "memory growth (first opening of the large store): " << QString::number(growthMB, 'f', 1)
            << " MB, goal < 50 MB" << (growthMB < 50 ? "" : " (MISSED)") << Qt::endl;
        printResult(run.name, a / b, QStringLiteral("1.5"));
    });
}
