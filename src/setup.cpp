// Installs a new store: when the data folder holds no DATA.FDB it chooses the
// store's pass phrase (kept outside the database, readable by this account
// only) and creates the database with its final schema and settings rows.
// An existing store is never touched, except that a restore or upgrade that
// was cut short is finished or undone first; no new store is made beside one
// that could not be, nor while a working folder that may hold the store's
// database is kept.
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup/restoreswap.h"
#include "core/paths.h"
#include "core/storelock.h"
#include "storedb/fbclient.h"
#include "core/fieldcipher.h"
#include "core/passphrase.h"
#include "storedb/schema.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString db = databasePath();
    const QString keyPath = defaultPassPhrasePath();
    QString error;
    core::StoreLock lock(dataFolder());
    switch (lock.take()) {
    case core::StoreLock::Outcome::Held:
        break;
    case core::StoreLock::Outcome::InUse:
        std::fprintf(stderr, "The store in %s is in use by a running program; close it first.\n",
                     qPrintable(dataFolder()));
        return 1;
    case core::StoreLock::Outcome::CannotTake:
        std::fprintf(stderr, "%s\n", qPrintable(lock.problem()));
        return 1;
    }
    backup::RestoreSwap swap(dataFolder());
    switch (swap.recover(&error)) {
    case backup::RestoreSwap::Recovery::Nothing:
        break;
    case backup::RestoreSwap::Recovery::Completed:
    case backup::RestoreSwap::Recovery::Undone:
    case backup::RestoreSwap::Recovery::SetAside:
        std::printf("   %s\n", qPrintable(error));
        break;
    case backup::RestoreSwap::Recovery::Failed:
        std::fprintf(stderr, "%s\nThe set-up stops here: no new store was made.\n", qPrintable(error));
        return 1;
    }
    if (QFileInfo::exists(db)) {
        if (!loadPassPhrase(keyPath, &error)) {
            std::fprintf(stderr,
                         "The store %s exists but its pass phrase file %s cannot be read: %s\n"
                         "Copy the pass phrase file from the machine the store came from (see README).\n",
                         qPrintable(db), qPrintable(keyPath), qPrintable(error));
            return 1;
        }
        std::printf("   store database present: %s\n", qPrintable(db));
        return 0;
    }
    const auto phrase = loadOrCreatePassPhrase(keyPath, &error);
    if (!phrase) {
        std::fprintf(stderr, "Cannot set up the pass phrase file %s: %s\n", qPrintable(keyPath), qPrintable(error));
        return 1;
    }
    setCipherPassPhrase(*phrase);
    // Made in a working folder beside the store and renamed into place
    // whole: a set-up cut short leaves no half-made DATA.FDB for the next
    // one to take for a store (the next start removes the folder).
    QTemporaryDir staging(dataFolder() + backup::RestoreSwap::newStorePrefix() + QStringLiteral("XXXXXX"));
    const QString made = staging.filePath(kDatabaseFileName);
    try {
        if (!staging.isValid())
            throw storedb::FbError(staging.errorString());
        storedb::createStore(made);
        // Flushed before it takes the store's name, so that the name never
        // stands for a file not yet whole.
        if (!backup::syncFile(made) || !QFile::rename(made, db))
            throw storedb::FbError(QStringLiteral("%1 cannot be written.").arg(db));
        backup::syncFolder(dataFolder());
    } catch (const storedb::FbError &e) {
        std::fprintf(stderr, "Cannot create the store database %s:\n%s\n", qPrintable(db), qPrintable(e.message()));
        return 1;
    }
    std::printf("   created a new store database: %s\n   pass phrase file: %s\n", qPrintable(db), qPrintable(keyPath));
    return 0;
}
