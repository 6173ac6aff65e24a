// Brings a store database of any earlier release up to the current schema.
// Each step asks the system tables whether its objects are present and
// creates only what is missing, so an up-to-date store runs no DDL at all.
#pragma once

#include <QString>

namespace storedb {

class Connection;

// What the system tables say about one column's type.
struct ColumnTypeInfo {
    int fieldType = 0; // RDB$FIELD_TYPE
    int subType = 0;
    int precision = 0;
    int scale = 0;     // digits after the point (positive)
    int length = 0;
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
    bool hasIndex(const QString &name) const;
    ColumnTypeInfo columnType(const QString &table, const QString &column) const;

private:
    bool exists(const QString &sql, const QVariantList &params) const;
    Connection &m_conn;
};

class SchemaUpgrade {
public:
    // The data folder, when given, gets the two picture folders.
    explicit SchemaUpgrade(Connection &conn, const QString &dataFolder = QString());

    // Runs every step. A failing DDL statement or worker-password move throws
    // the database's error and leaves the remaining steps undone.
    void run();

    // True when a step needed the connection to be made again.
    bool reconnected() const { return m_reconnect; }

private:
    void makePictureFolders();
    void addColumns(const QString &table, const QStringList &columnDefs);
    void changeNumeric(const QString &table, const QString &column, int precision, int scale);
    void createKeyedTable(const QString &table, const QString &columns, const QString &keyColumn,
                          const QString &pkName, const QString &generator, const QString &trigger);
    void moveWorkerPasswords();
    void createArchiveTables();
    void ddl(const QString &sql);

    Connection &m_conn;
    Catalog m_cat;
    QString m_dataFolder;
    bool m_reconnect = false;
};

// Creates PREPAID with its generator, key and trigger when any of them is
// missing; a failure is rolled back and ignored (start-up only).
void ensurePrepaidTable(Connection &conn);

} // namespace storedb
