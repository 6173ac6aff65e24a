// Checks of a store database file that is about to replace the store: that
// it is a store at all, that the server finds no damage in it, and that the
// schema upgrade goes through on it.
#pragma once

#include <stdexcept>

#include <QString>

#include "storedb/fbclient.h"

namespace storedb {

// Why a database was refused: a sentence for the user and the server's own
// words, when it gave any.
class StoreCheckError : public std::runtime_error {
public:
    enum Kind { CannotOpen, NotAStore, Damaged, CannotUpgrade };
    StoreCheckError(Kind kind, const QString &detail, int systemError = 0)
        : std::runtime_error(detail.toStdString()), m_kind(kind), m_detail(detail), m_systemError(systemError) {}
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    // The system's error number when the engine failed on its file (a write
    // refused for want of room: the disk's fault, not the database's); 0
    // when it named none.
    int systemError() const { return m_systemError; }

private:
    Kind m_kind;
    QString m_detail;
    int m_systemError;
};

// Runs the server's full validation (as "gfix -v -full" does) through the
// services interface, on the local service manager. Returns the server's
// report of what it found; empty when the database is sound. Throws FbError
// when the validation cannot run at all (no such file, not a database).
// Needs the database not to be attached by anyone.
QString validateDatabase(const Connection::Params &params);

// The tables every release of the store has had; a database without one of
// them is not a store.
const QStringList &coreStoreTables();

// Opens the database, checks that its catalogue holds the store's tables,
// validates it and runs the schema upgrade on it. Throws StoreCheckError.
void checkStoreDatabase(const Connection::Params &params);

// Whether a store's secrets (workers' passwords, card numbers) were written
// under the pass phrase in force.
enum class PassPhraseMatch {
    Same,    // its check value deciphers to the known text
    Other,   // it was written under another pass phrase
    Unknown, // the database cannot tell (it does not open, or is no store)
};
// A store without a check value (made by an earlier release) counts as
// written under this pass phrase only when every worker's enciphered
// password deciphers to text of the store's code page. Needs the pass
// phrase to be set.
PassPhraseMatch matchPassPhrase(const Connection::Params &params);

} // namespace storedb
