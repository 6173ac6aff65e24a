// A store database of its own for each test, in a temporary folder.
#pragma once

#include <QString>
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
