// Brings the store's database up to this release at start-up without ever
// leaving it half changed. The engine does not promise that a schema change
// killed inside its commit leaves a database it can change again, so the
// data folder's own DATA.FDB is upgraded on a copy beside it, which is then
// put in its place under the restore's journal: a kill at any moment leaves
// the store as it was (the next start upgrades it again) or fully upgraded.
// A database elsewhere (on a database server) cannot be copied by the
// program: it is upgraded in place, once the clerk has been told to back it
// up with the server's tools and agreed.
#pragma once

#include <functional>
#include <stdexcept>

#include <QString>

#include "storedb/fbclient.h"

namespace backup {

// True when the connection's database is the DATA.FDB of the data folder
// (an empty database counts as that), whatever the spelling of the folder.
bool isDataFolderDatabase(const storedb::Connection::Params &params, const QString &dataFolder);

// An upgrade that could not be made, in the program's words: what went
// wrong, what state the store is in and what to do; the engine's text, when
// there is one, as the detail.
class StoreUpgradeError : public std::runtime_error {
public:
    StoreUpgradeError(const QString &text, const QString &detail);
    QString text() const { return m_text; }
    QString detail() const { return m_detail; }

private:
    QString m_text;
    QString m_detail;
};

class StoreUpgrade {
public:
    enum class Result {
        UpToDate, // nothing to change; the store was opened as it is
        Upgraded,
        Declined, // a server's store, and the clerk chose not to go on
    };

    StoreUpgrade(const QString &dataFolder, const storedb::Connection::Params &params);

    // Closes every connection of the program to the store (the copy is made
    // of a database no one has open) and opens the store's connection again.
    std::function<void()> disconnect;
    std::function<void()> reconnect;
    // Asked, with the text to show, before a store that cannot be copied is
    // upgraded in place; false leaves it untouched.
    std::function<bool(const QString &question)> confirmInPlace;
    // Whether PREPAID is checked too (start-up only).
    bool withPrepaid = false;
    // Handed to the schema upgrade (SchemaUpgrade::beforeStatement).
    std::function<void(int done, const QString &next)> beforeStatement;

    // Upgrades the store that conn is open on, when it needs it. conn is
    // open on the store again afterwards, upgraded or as it was; throws
    // StoreUpgradeError when the upgrade could not be made.
    Result run(storedb::Connection &conn);

    // The name of the upgraded copy in its folder beside the store.
    static QString copyName();

    // What to tell the clerk once an upgrade went through: damage the store
    // already had, which the upgrade's check found; empty when none.
    struct Notice {
        QString text;
        QString detail; // the engine's counts
    };
    const Notice &notice() const { return m_notice; }

private:
    Result upgradeInPlace(storedb::Connection &conn);
    void upgradeOnCopy();
    void upgrade(storedb::Connection &conn);
    QString databasePath() const;

    QString m_dataFolder; // ends in "/"
    storedb::Connection::Params m_params;
    Notice m_notice;
};

} // namespace backup
