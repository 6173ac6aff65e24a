// A store database of its own for each test, in a temporary folder.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "storedb/fbclient.h"

// Sets a fixed pass phrase for the field cipher; tests never use a real one.
void useTestPassPhrase();

// Puts a fresh store, as the install command makes it, at the path. The
// store is built once per test run (by the run's set-up step, which names it
// in VANTOREL_STORE_TEMPLATE) or once per test program, and copied from
// there: copying takes a fraction of the time building takes.
void makeFreshStore(const QString &databasePath);

class TestStore {
public:
    enum Kind { Fresh, Empty };
    // Fresh: a new store as the install command makes it. Empty: only the
    // database file, for tests that build an older store themselves.
    explicit TestStore(Kind kind = Fresh);

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("DATA.FDB")); }
    storedb::Connection::Params params() const;

private:
    QTemporaryDir m_dir;
};

// Writes a file whole, making its folder; a failure fails the test.
void writeFile(const QString &path, const QByteArray &data);

// Bytes that do not compress, the same for the same seed.
QByteArray noise(int size, quint32 seed);

// Every file under a folder (sub-folders included), by relative path.
using Snapshot = QMap<QString, QByteArray>;
Snapshot snapshot(const QString &folder);

// Every row of every table of a store database given by its bytes, read from
// a copy so that the bytes stay as they are.
QStringList storeRows(const QByteArray &database);

// Scrambles the records of the last `pages` data pages of the database's
// bytes that belong to the table numbered `relation` (any table of the
// store, not of the catalogue, when -1), and their entries in the page's
// table of records: the database still opens and its catalogue reads, but
// the engine's validation finds those pages bad (errors that remain).
// Returns how many pages it scrambled.
int scrambleDataPages(QByteArray &database, int pages, int relation = -1);
