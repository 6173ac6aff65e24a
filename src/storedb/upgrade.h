// Brings a store database of any earlier release up to the current schema
// of storedb/storeschema.h. Each step asks the system tables whether its
// objects are present and creates only what is missing, so an up-to-date
// store runs no DDL at all.
#pragma once

#include <functional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include "storedb/storeschema.h"

namespace storedb {

class Connection;
class TransactionGuard;

// What the system tables say about one column's type.
struct ColumnTypeInfo {
    int fieldType = 0; // RDB$FIELD_TYPE
    int precision = 0;
    int scale = 0;     // digits after the point (positive)
    int characters = 0; // characters of a text column
};

// Read-only questions to the catalogue of the connected database.
class Catalog {
public:
    explicit Catalog(Connection &conn) : m_conn(conn) {}
    bool hasTable(const QString &table) const;
    bool hasColumn(const QString &table, const QString &column) const;
    bool hasGenerator(const QString &name) const;
    bool hasTrigger(const QString &name) const;
    bool hasDomain(const QString &name) const;
    bool hasPrimaryKey(const QString &table) const;
    ColumnTypeInfo columnType(const QString &table, const QString &column) const;
    // Every column of the store's own tables, keyed "TABLE.COLUMN", in one read.
    QHash<QString, ColumnTypeInfo> columns() const;
    // The names of the indexes of the store's own tables.
    QSet<QString> indexes() const;

private:
    bool exists(const QString &sql, const QVariantList &params) const;
    Connection &m_conn;
};

// The known text the store's KEYCHECK row holds, enciphered with the store's
// pass phrase.
inline constexpr char kKeyCheckText[] = "KEYCHECK 1";

class SchemaUpgrade {
public:
    // The data folder, when given, gets the two picture folders.
    explicit SchemaUpgrade(Connection &conn, const QString &dataFolder = QString());

    // Runs every step. A failing DDL statement or worker-password move throws
    // the database's error and leaves the remaining steps undone.
    void run();

    // True when run() would change anything in the store: the same steps
    // asked of the catalogue, stopped at the first statement one would run.
    // Changes nothing, the picture folders included.
    bool needed();

    // True when a step needed the connection to be made again.
    bool reconnected() const { return m_reconnect; }

    // Called before each statement the upgrade runs and before each commit
    // of its own ("COMMIT"), with how many of them ran before it: a test
    // ends the process there, as a kill at that point would, or lets another
    // counter run its upgrade in between.
    std::function<void(int done, const QString &next)> beforeStatement;

    // Makes the two picture folders in the data folder when they are missing
    // (run() does it first).
    void makePictureFolders();

private:
    void runStep(schema::Step step);
    // Makes the step's objects; the updates that fill its new columns go to fills.
    void makeStep(schema::Step step, QStringList &fills);
    // Runs part again while it clashes with another counter's upgrade.
    void againAfterClash(const std::function<void()> &part);
    // Adds the step's columns; the updates that fill them in the rows already
    // there, to run once they are committed, go to fillStatements.
    bool addColumns(const schema::TableDef &table, schema::Step step, QStringList &fillStatements);
    void retype(const schema::TableDef &table, const schema::Column &column, bool stepAddedColumns);
    void changeNumeric(const QString &table, const QString &column, int precision, int scale);
    void createIndexes();
    void moveWorkerPasswords();
    void createArchiveTables();
    void writeKeyCheck();
    void roundBalances();
    void ddl(const QString &sql);
    void exec(const QString &sql, const QVariantList &params = {});
    void commit(TransactionGuard &transaction);
    // Commits, as a statement of the upgrade when one ran since doneBefore.
    void commitMade(TransactionGuard &transaction, int doneBefore);
    const ColumnTypeInfo *column(const QString &table, const QString &column);

    Connection &m_conn;
    Catalog m_cat;
    QString m_dataFolder;
    static constexpr int kClashAttempts = 5; // waits of 0.1, 0.2, 0.4 and 0.8 s between them
    bool m_reconnect = false;
    bool m_probing = false; // needed() is asking: no statement may run
    int m_done = 0; // statements and commits run so far
    // The catalogue's columns, read once and again after each DDL statement.
    QHash<QString, ColumnTypeInfo> m_columns;
    bool m_columnsRead = false;
};

// Creates PREPAID with its generator, key and trigger when any of them is
// missing; a failure is rolled back and ignored (start-up only).
void ensurePrepaidTable(Connection &conn);
// True when ensurePrepaidTable would find nothing to make.
bool prepaidTableComplete(Connection &conn);

} // namespace storedb
