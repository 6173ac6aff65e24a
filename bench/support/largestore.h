// A store the size of a busy shop's, for the benchmarks, built as a real
// store grows: the program's own new store first (schema, settings rows and
// the recount of its then empty indexes), then customers, rental items,
// rentals, transactions, account entries, products and sales made inside the
// database by PSQL loops. Nothing recounts the indexes afterwards, so the
// store is as the program leaves one that grew: every index at statistics 0.
// Generated stores are kept under build/bench-data/ and reused, beside a
// copy of each that the program's recount has been run on.
#pragma once

#include <QString>
#include <QStringList>

namespace storedb {
class Connection;
}

namespace bench {

// The index statistics of a kept store: as the program leaves a store that
// grew (every index at 0, the optimizer planning for empty tables), or
// after the program's own recount (storedb::recountIndexStatistics).
enum class Statistics { AtZero, Recounted };

// "statistics 0", "after the recount"
QString statisticsName(Statistics s);

struct LargeStoreSizes {
    int customers = 100000;  // SUBSCRIBERS, one POINTS row each
    int items = 200000;      // INVENTORY
    int categories = 20;     // MEDIACATEGORY, one POINTS column each
    int filmLog = 1000000;   // FILMLOG
    int trans = 300000;      // TRANS
    int accounts = 500000;   // ACCOUNTS
    int products = 50000;    // PRODUCTS
    int sales = 50000;       // SALES
    int transPerDay = 300;   // the newest this many transactions are today's

    // The full size, or one a hundred times smaller for quick checks.
    static LargeStoreSizes full() { return {}; }
    static LargeStoreSizes small();
    // "--small" among the arguments picks the small size, else the full one.
    static LargeStoreSizes fromArguments(const QStringList &args);

    // Names the size in file names ("c100000-i200000-...").
    QString key() const;
};

// Counts that the generated rows are known to have, for checks.
struct LargeStoreFacts {
    int discs = 0;          // distinct REF values
    int titles = 0;         // distinct TITLE values
    int availableDiscs = 0; // distinct REF values of rows with AVAIL 'Available'
};
LargeStoreFacts expectedFacts(const LargeStoreSizes &sizes);

// Makes a new store at the path (which must not exist) and fills it. Needs
// the field cipher's pass phrase to be set.
void createLargeStore(const QString &databasePath, const LargeStoreSizes &sizes);

// The folder where generated stores are kept: $VANTOREL_BENCH_DATA, else
// build/bench-data.
QString benchDataFolder();

// Path of the kept store of that size, generating it on first use; sets the
// field cipher's pass phrase to the one the store was made with. Only for
// runs that read: a run that writes copies it first (copyLargeStore).
// Transactions of the newest day are moved to today's date when the store
// was generated on an earlier day.
// The recounted store is the kept one copied and recounted once.
QString cachedLargeStore(const LargeStoreSizes &sizes, Statistics statistics = Statistics::AtZero);

// Copies the kept store of that size into the folder as DATA.FDB (made from
// scratch when missing) and returns the copy's path.
QString copyLargeStore(const LargeStoreSizes &sizes, const QString &folder,
                       Statistics statistics = Statistics::AtZero);

// How many of the store's own indexes there are, and how many of them tell
// the optimizer a selectivity other than 0.
struct IndexStatistics {
    int indexes = 0;
    int counted = 0;
};
IndexStatistics indexStatistics(storedb::Connection &conn);
IndexStatistics indexStatistics(const QString &databasePath);

// Makes a fresh, empty store at the path with a pass phrase of its own.
void createEmptyStore(const QString &databasePath);

// Writes count small pictures (JPEG and PNG made with QImage, each with its
// own content) into the data folder's "storemempics" and "storerentpics",
// half each. Returns the total size in bytes.
qint64 addPictures(const QString &dataFolder, int count);

} // namespace bench
