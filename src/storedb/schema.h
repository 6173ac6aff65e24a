// The store database: the one source of a new store's tables and settings
// rows. A new store is made in the older form every release could open, then
// brought up to date by the schema upgrade, so a fresh store and an upgraded
// old one are built by the same statements.
#pragma once

#include <QString>
#include <QStringList>

namespace storedb {

class Connection;

struct BaseStoreOptions {
    // The plain-text password the older form keeps for worker 1 ("Admin").
    QString adminPassword;
};

// Creates the older-form objects and the settings rows in an empty database.
void createBaseStore(Connection &conn, const BaseStoreOptions &options = {});

// Creates DATA.FDB at the path with the final schema and the rows of a new
// store. Needs the field cipher's pass phrase to be set.
void createStore(const QString &databasePath, const QString &user = QStringLiteral("SYSDBA"),
                 const QString &password = QString());

// The names of every table of the final schema, upper case.
QStringList storeTables();

} // namespace storedb
