// Checks of a store database file that is about to replace the store: that
// it is a store at all, that the server finds no damage in it, and that the
// schema upgrade goes through on it.
#pragma once

#include <array>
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

// What the engine's full validation (as "gfix -v -full" does) counted, by
// kind of page. Warnings are leftovers a writer killed mid-way leaves for
// good (pages it took and never used); the store works on with them. Errors
// are damage.
struct ValidationCounts {
    static constexpr int kKinds = 8;
    std::array<qint64, kKinds> errors{};
    std::array<qint64, kKinds> warnings{};

    bool hasErrors() const;
    // True when some kind counts more errors here than in `before`.
    bool moreErrorsThan(const ValidationCounts &before) const;
    // One line per kind counted, in the engine's words ("Number of index
    // page warnings: 47"); empty when nothing was found.
    QString text() const;
};

// Runs the engine's full validation on the database, which corrects on the
// way what it can. Throws FbError when the validation cannot run at all (no
// such file, not a database). Needs the database not to be attached by
// anyone.
ValidationCounts validateDatabase(const Connection::Params &params);

// The damage that remains: a validation, and a second one when the first
// found errors, since the first corrects some of what it finds (pointer
// pages a killed writer left behind) and the second counts what it could
// not correct.
ValidationCounts remainingDamage(const Connection::Params &params);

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
