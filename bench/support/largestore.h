// A store the size of a busy shop's, for the benchmarks: the fresh store's
// schema and settings rows, then customers, rental items, rentals,
// transactions, account entries, products and sales made inside the database
// by PSQL loops. Generated stores are kept under build/bench-data/ and reused.
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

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
QString cachedLargeStore(const LargeStoreSizes &sizes);

// Copies the kept store of that size into the folder as DATA.FDB (made from
// scratch when missing) and returns the copy's path.
QString copyLargeStore(const LargeStoreSizes &sizes, const QString &folder);

// Makes a fresh, empty store at the path with a pass phrase of its own.
void createEmptyStore(const QString &databasePath);

// Writes count small pictures (JPEG and PNG made with QImage, each with its
// own content) into the data folder's "storemempics" and "storerentpics",
// half each. Returns the total size in bytes.
qint64 addPictures(const QString &dataFolder, int count);

} // namespace bench
