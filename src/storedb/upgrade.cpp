#include "storedb/upgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "storedb/fbclient.h"
#include "core/fieldcipher.h"

namespace storedb {

// ---------------------------------------------------------------- Catalog

bool Catalog::exists(const QString &sql, const QVariantList &params) const
{
    return m_conn.scalar(sql, params).isValid();
}

bool Catalog::hasTable(const QString &table) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table});
}

bool Catalog::hasColumn(const QString &table, const QString &column) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"),
                  {table, column});
}

bool Catalog::hasGenerator(const QString &name) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), {name});
}

bool Catalog::hasTrigger(const QString &name) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), {name});
}

bool Catalog::hasDomain(const QString &name) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = ?"), {name});
}

bool Catalog::hasPrimaryKey(const QString &table) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = ?"
                                 " AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                  {table});
}

bool Catalog::hasIndex(const QString &name) const
{
    return exists(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {name});
}

ColumnTypeInfo Catalog::columnType(const QString &table, const QString &column) const
{
    auto cur = m_conn.openCursor(
        QStringLiteral("SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE,"
                       " F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F"
                       " ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                       " WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?"),
        {table, column});
    QVariantList row;
    ColumnTypeInfo info;
    if (cur->fetch(row)) {
        info.fieldType = row[0].toInt();
        info.subType = row[1].toInt();
        info.precision = row[2].toInt();
        info.scale = -row[3].toInt();
        info.length = row[4].toInt();
    }
    return info;
}

// ---------------------------------------------------------------- upgrade

namespace {

const QString kRentPlanNullOnPurpose = QStringLiteral("CLOSDAYS.RENTPLAN1");

QString columnName(const QString &def)
{
    if (def.startsWith(QLatin1Char('"')))
        return def.mid(1, def.indexOf(QLatin1Char('"'), 1) - 1);
    return def.section(QLatin1Char(' '), 0, 0);
}

QString defaultValue(const QString &def)
{
    static const QRegularExpression re(QStringLiteral("\\sDEFAULT\\s+(\\S+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(def);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

SchemaUpgrade::SchemaUpgrade(Connection &conn, const QString &dataFolder)
    : m_conn(conn), m_cat(conn), m_dataFolder(dataFolder)
{
}

void SchemaUpgrade::ddl(const QString &sql) { m_conn.execute(sql); }

void SchemaUpgrade::makePictureFolders()
{
    if (m_dataFolder.isEmpty())
        return;
    for (const char *name : {"storerentpics", "storemempics"}) {
        const QString path = QDir(m_dataFolder).filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(path))
            QDir().mkpath(path); // a failure only costs the pictures; the store still opens
    }
}

void SchemaUpgrade::addColumns(const QString &table, const QStringList &columnDefs)
{
    QStringList adds;
    QStringList added;
    for (const QString &def : columnDefs) {
        const QString name = columnName(def);
        if (m_cat.hasColumn(table, name))
            continue;
        adds << QStringLiteral("ADD ") + def;
        added << def;
    }
    if (adds.isEmpty())
        return;
    ddl(QStringLiteral("ALTER TABLE %1 %2").arg(table, adds.join(QStringLiteral(", "))));
    // Firebird leaves a nullable column NULL in the rows that already exist;
    // give them the declared default so old rows read like new ones.
    for (const QString &def : added) {
        const QString name = columnName(def);
        const QString value = defaultValue(def);
        if (value.isEmpty() || table + QLatin1Char('.') + name == kRentPlanNullOnPurpose)
            continue;
        m_conn.execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL").arg(table, quoted(name), value));
    }
}

void SchemaUpgrade::changeNumeric(const QString &table, const QString &column, int precision, int scale)
{
    const ColumnTypeInfo cur = m_cat.columnType(table, column);
    if (cur.precision == precision && cur.scale == scale)
        return;
    // Firebird refuses a change that could lose whole digits; widen the
    // precision so every stored value keeps its whole part.
    const int wholeDigits = std::max(precision - scale, cur.precision - cur.scale);
    const int target = std::min(18, std::max(precision, wholeDigits + std::max(scale, cur.scale)));
    const int targetScale = std::max(scale, cur.scale);
    if (cur.precision == target && cur.scale == targetScale)
        return;
    ddl(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE NUMERIC(%3,%4)")
            .arg(table, column).arg(target).arg(targetScale));
}

void SchemaUpgrade::createKeyedTable(const QString &table, const QString &columns, const QString &keyColumn,
                                     const QString &pkName, const QString &generator, const QString &trigger)
{
    if (!m_cat.hasGenerator(generator))
        ddl(QStringLiteral("CREATE GENERATOR %1").arg(generator));
    if (!m_cat.hasTable(table))
        ddl(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
    if (!m_cat.hasPrimaryKey(table))
        ddl(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)").arg(table, pkName, keyColumn));
    if (!m_cat.hasTrigger(trigger.toUpper()))
        ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION 0 AS BEGIN"
                           " IF (NEW.%3 IS NULL) THEN NEW.%3 = GEN_ID(%4, 1); END")
                .arg(trigger, table, keyColumn, generator));
}

void SchemaUpgrade::run()
{
    makePictureFolders();
    const QString w = QStringLiteral("WORKERS");

    // Return times of each weekday.
    if (!m_cat.hasColumn(QStringLiteral("CLOSDAYS"), QStringLiteral("RETMON"))) {
        const QStringList days = {QStringLiteral("RETMON"), QStringLiteral("RETTUE"), QStringLiteral("RETWED"),
                                  QStringLiteral("RETTHUR"), QStringLiteral("RETFRI"), QStringLiteral("RETSAT"),
                                  QStringLiteral("RETSUN")};
        QStringList defs, sets;
        for (const QString &d : days) {
            defs << d + QStringLiteral(" TIME");
            sets << QStringLiteral("%1 = COALESCE(%1, '23:00:00')").arg(d);
        }
        addColumns(QStringLiteral("CLOSDAYS"), defs);
        m_conn.execute(QStringLiteral("UPDATE CLOSDAYS SET ") + sets.join(QStringLiteral(", ")));
    }
    if (!m_cat.hasTable(QStringLiteral("FAMILY")) || !m_cat.hasTrigger(QStringLiteral("FAMILY_BI")))
        createKeyedTable(QStringLiteral("FAMILY"),
                         QStringLiteral("FAMID INTEGER NOT NULL, SUBSID INTEGER, DOB DATE, NAME VARCHAR(200)"),
                         QStringLiteral("FAMID"), QStringLiteral("PK_FAMILY"), QStringLiteral("GEN_FAMILY_ID"),
                         QStringLiteral("FAMILY_BI"));
    if (!m_cat.hasColumn(QStringLiteral("INVENTORY"), QStringLiteral("DISCOUNTP")))
        addColumns(QStringLiteral("INVENTORY"),
                   {QStringLiteral("DISCOUNTA NUMERIC(15,2) DEFAULT 0"), QStringLiteral("DISCOUNTP NUMERIC(15,3) DEFAULT 0"),
                    QStringLiteral("TAX1 INTEGER DEFAULT 1"), QStringLiteral("TAX2 INTEGER DEFAULT 1")});
    if (!m_cat.hasColumn(QStringLiteral("INVENTORY"), QStringLiteral("DISCOUNTX"))) {
        addColumns(QStringLiteral("INVENTORY"), {QStringLiteral("DISCOUNTX NUMERIC(15,2) DEFAULT 0")});
        changeNumeric(QStringLiteral("INVENTORY"), QStringLiteral("DISCOUNTP"), 15, 3);
        changeNumeric(QStringLiteral("INVENTORY"), QStringLiteral("DISCOUNTA"), 15, 2);
    }
    if (!m_cat.hasColumn(QStringLiteral("ACCOUNTS"), QStringLiteral("TRANSID")))
        addColumns(QStringLiteral("ACCOUNTS"), {QStringLiteral("TRANSID INTEGER DEFAULT -1")});
    if (!m_cat.hasColumn(QStringLiteral("TRANS"), QStringLiteral("COMMENT")))
        addColumns(QStringLiteral("TRANS"),
                   {QStringLiteral("COMMENT BLOB SUB_TYPE 1 SEGMENT SIZE 1000"), QStringLiteral("CHECKNO VARCHAR(255)"),
                    QStringLiteral("GIFT DECIMAL(15,2) DEFAULT 0"), QStringLiteral("CREDITNO VARCHAR(255)"),
                    QStringLiteral("DEBITNO VARCHAR(255)"), QStringLiteral("GIFTCODE VARCHAR(100)"),
                    QStringLiteral("DISCOUNT DECIMAL(15,2) DEFAULT 0"), QStringLiteral("DCARD DECIMAL(15,2) DEFAULT 0"),
                    QStringLiteral("INVOICE VARCHAR(100)")});
    if (!m_cat.hasColumn(QStringLiteral("PRODUCTS"), QStringLiteral("DISCOUNTP")))
        addColumns(QStringLiteral("PRODUCTS"),
                   {QStringLiteral("DISCOUNTA NUMERIC(15,2) DEFAULT 0"), QStringLiteral("DISCOUNTP NUMERIC(15,2) DEFAULT 0"),
                    QStringLiteral("TAX1 INTEGER DEFAULT 1"), QStringLiteral("TAX2 INTEGER DEFAULT 1")});
    if (!m_cat.hasColumn(QStringLiteral("PRODUCTS"), QStringLiteral("DISCOUNTX"))) {
        addColumns(QStringLiteral("PRODUCTS"), {QStringLiteral("DISCOUNTX NUMERIC(15,2)")});
        changeNumeric(QStringLiteral("PRODUCTS"), QStringLiteral("DISCOUNTP"), 15, 3);
        changeNumeric(QStringLiteral("PRODUCTS"), QStringLiteral("DISCOUNTA"), 15, 2);
    }
    if (!m_cat.hasColumn(QStringLiteral("MEDIACATEGORY"), QStringLiteral("DAY8"))) {
        QStringList defs;
        for (int d = 8; d <= 30; ++d)
            defs << QStringLiteral("DAY%1 DECIMAL(15,2) DEFAULT 0").arg(d);
        addColumns(QStringLiteral("MEDIACATEGORY"), defs);
    }
    // The worker password went from plain "PASSWORD" to a text NPASSWORD,
    // then to the enciphered NNPASSWORD beside a numeric NPASSWORD.
    if (!m_cat.hasColumn(w, QStringLiteral("NPASSWORD")) && !m_cat.hasColumn(w, QStringLiteral("NNPASSWORD")))
        addColumns(w, {QStringLiteral("NPASSWORD VARCHAR(30)")});
    if (!m_cat.hasColumn(w, QStringLiteral("XTENDED")))
        addColumns(w, {QStringLiteral("XTENDED INTEGER DEFAULT 1")});
    if (!m_cat.hasColumn(w, QStringLiteral("NNPASSWORD"))) {
        ddl(QStringLiteral("ALTER TABLE WORKERS ALTER COLUMN NPASSWORD TO NNPASSWORD"));
        addColumns(w, {QStringLiteral("NPASSWORD INTEGER DEFAULT 1")});
    }
    if (!m_cat.hasColumn(QStringLiteral("CLOSDAYS"), QStringLiteral("RENTPLAN1")))
        addColumns(QStringLiteral("CLOSDAYS"),
                   {QStringLiteral("RENTPLAN1 NUMERIC(15,2) DEFAULT 0"), QStringLiteral("RENTPLAN2 NUMERIC(15,2) DEFAULT 0")});
    if (!m_cat.hasColumn(QStringLiteral("FILMLOG"), QStringLiteral("PREPAID")))
        addColumns(QStringLiteral("FILMLOG"), {QStringLiteral("PREPAID INTEGER")});
    if (!m_cat.hasTable(QStringLiteral("HDETAIL")) || !m_cat.hasTrigger(QStringLiteral("HDETAIL_BI")))
        createKeyedTable(QStringLiteral("HDETAIL"),
                         QStringLiteral("HDID INTEGER NOT NULL, HID INTEGER NOT NULL, ITEMID INTEGER, ITYPE INTEGER,"
                                        " PRICE NUMERIC(15,2), SUBTOTAL NUMERIC(15,2), TAX1 NUMERIC(15,2),"
                                        " TAX2 NUMERIC(15,2), QTY INTEGER, DAYS INTEGER, ISPREPAID INTEGER,"
                                        " OF1 INTEGER, OF2 INTEGER, OF3 INTEGER, OF4 INTEGER, OF3AMT NUMERIC(15,2),"
                                        " ISPREPBUYING INTEGER"),
                         QStringLiteral("HDID"), QStringLiteral("PK_HDETAIL"), QStringLiteral("GEN_HDETAIL_ID"),
                         QStringLiteral("HDETAIL_BI"));
    if (!m_cat.hasTable(QStringLiteral("HTABLE")) || !m_cat.hasTrigger(QStringLiteral("HTABLE_BI")))
        createKeyedTable(QStringLiteral("HTABLE"),
                         QStringLiteral("HID INTEGER NOT NULL, TDATE DATE, TTIME TIME, SUBSID INTEGER,"
                                        " SUBTOTAL NUMERIC(15,2), WID INTEGER"),
                         QStringLiteral("HID"), QStringLiteral("PK_HTABLE"), QStringLiteral("GEN_HTABLE_ID"),
                         QStringLiteral("HTABLE_BI"));
    if (!m_cat.hasColumn(QStringLiteral("HDETAIL"), QStringLiteral("OFFER4AMT")))
        addColumns(QStringLiteral("HDETAIL"), {QStringLiteral("OFFER4AMT DECIMAL(15,2) DEFAULT 0")});
    if (!m_cat.hasColumn(QStringLiteral("HDETAIL"), QStringLiteral("OFFER2AMT")))
        addColumns(QStringLiteral("HDETAIL"), {QStringLiteral("OFFER2AMT DECIMAL(15,2) DEFAULT 0")});
    if (!m_cat.hasColumn(QStringLiteral("HTABLE"), QStringLiteral("DISCOUNTX"))) {
        changeNumeric(QStringLiteral("HTABLE"), QStringLiteral("SUBTOTAL"), 15, 2);
        addColumns(QStringLiteral("HTABLE"), {QStringLiteral("DISCOUNTX NUMERIC(15,2)")});
        m_reconnect = true;
    }
    if (!m_cat.hasColumn(QStringLiteral("HTABLE"), QStringLiteral("COMMENT")))
        addColumns(QStringLiteral("HTABLE"), {QStringLiteral("COMMENT BLOB SUB_TYPE 1 SEGMENT SIZE 1000"),
                                              QStringLiteral("DISCOUNTP DECIMAL(4,4) DEFAULT 0")});
    if (!m_cat.hasColumn(QStringLiteral("FILMLOG"), QStringLiteral("RETDATE")))
        addColumns(QStringLiteral("FILMLOG"), {QStringLiteral("RETDATE TIMESTAMP")});
    if (m_cat.hasColumn(w, QStringLiteral("PASSWORD")))
        moveWorkerPasswords();
    if (!m_cat.hasColumn(QStringLiteral("TRANS"), QStringLiteral("FAMID")))
        addColumns(QStringLiteral("TRANS"), {QStringLiteral("FAMID INTEGER DEFAULT -1")});
    if (!m_cat.hasColumn(QStringLiteral("INVENTORY"), QStringLiteral("SYNOPSIS")))
        addColumns(QStringLiteral("INVENTORY"),
                   {QStringLiteral("SYNOPSIS BLOB SUB_TYPE 1 SEGMENT SIZE 1000"),
                    QStringLiteral("NOTES BLOB SUB_TYPE 1 SEGMENT SIZE 1000"), QStringLiteral("IMAGE VARCHAR(255)"),
                    QStringLiteral("LANGUAGE VARCHAR(100)"), QStringLiteral("RUNTIMES VARCHAR(40)"),
                    QStringLiteral("STUDIO VARCHAR(100)"), QStringLiteral("PRODUCER VARCHAR(100)"),
                    QStringLiteral("SCREENFORMAT VARCHAR(50)"), QStringLiteral("AWARDS VARCHAR(100)")});
    if (!m_cat.hasColumn(QStringLiteral("HTABLE"), QStringLiteral("FAMID")))
        addColumns(QStringLiteral("HTABLE"), {QStringLiteral("FAMID INTEGER")});
    if (!m_cat.hasColumn(QStringLiteral("SUBSCRIBERS"), QStringLiteral("RPLAN")))
        addColumns(QStringLiteral("SUBSCRIBERS"), {QStringLiteral("RPLAN INTEGER DEFAULT 0")});
    if (!m_cat.hasColumn(QStringLiteral("HDETAIL"), QStringLiteral("RENTALSALE")))
        addColumns(QStringLiteral("HDETAIL"), {QStringLiteral("RENTALSALE INTEGER")});
    // Customer numbers are looked up lower-cased.
    if (!m_cat.hasIndex(QStringLiteral("SUBSCRIBERS_LOWER_ID")))
        ddl(QStringLiteral("CREATE INDEX SUBSCRIBERS_LOWER_ID ON SUBSCRIBERS COMPUTED BY (LOWER(ID))"));

    if (m_reconnect) {
        const Connection::Params params = m_conn.params();
        m_conn.close();
        m_conn.open(params);
    }
    createArchiveTables();
}

void SchemaUpgrade::moveWorkerPasswords()
{
    // All workers move together: a half-done move would leave some unable to
    // log in, so any failure undoes the whole move and is reported.
    m_conn.startTransaction();
    try {
        std::vector<std::pair<QVariant, QString>> rows;
        {
            auto cur = m_conn.openCursor(QStringLiteral("SELECT WID, \"PASSWORD\" FROM WORKERS"));
            QVariantList row;
            while (cur->fetch(row))
                rows.emplace_back(row[0], row[1].toString());
        }
        for (const auto &[wid, plain] : rows)
            m_conn.execute(QStringLiteral("UPDATE WORKERS SET NNPASSWORD = ? WHERE WID = ?"), {EncryptText(plain), wid});
        m_conn.execute(QStringLiteral("ALTER TABLE WORKERS DROP \"PASSWORD\""));
        m_conn.commit();
    } catch (...) {
        m_conn.rollback();
        throw;
    }
}

void SchemaUpgrade::createArchiveTables()
{
    const bool complete = m_cat.hasTable(QStringLiteral("DELTRANS")) && m_cat.hasTable(QStringLiteral("DELDETAIL"))
        && m_cat.hasTrigger(QStringLiteral("DELTRANS_BI")) && m_cat.hasTrigger(QStringLiteral("DELDETAIL_BI"));
    if (complete)
        return;
    // One transaction for the pair; a failure (say the D_BOOL domain is
    // missing) undoes it and the tables' opening then reports the problem.
    m_conn.startTransaction();
    try {
        createKeyedTable(QStringLiteral("DELTRANS"),
                         QStringLiteral("DTID INTEGER NOT NULL, DDATE DATE, DWID INTEGER DEFAULT -1, TRANSID INTEGER,"
                                        " WID INTEGER DEFAULT -1, TDATE DATE, SUBSID INTEGER DEFAULT -1,"
                                        " SUBTOTAL DECIMAL(15,2) DEFAULT 0, TAX1 DECIMAL(15,2) DEFAULT 0,"
                                        " TAX2 DECIMAL(15,2) DEFAULT 0, TOTAL DECIMAL(15,2) DEFAULT 0"),
                         QStringLiteral("DTID"), QStringLiteral("PK_DELTRANS"), QStringLiteral("GEN_DELTRANS_ID"),
                         QStringLiteral("DELTRANS_BI"));
        createKeyedTable(QStringLiteral("DELDETAIL"),
                         QStringLiteral("DDID INTEGER NOT NULL, TTYPE INTEGER DEFAULT 0,"
                                        " SUBTOTAL DECIMAL(15,2) DEFAULT 0, TAX1 DECIMAL(15,2) DEFAULT 0,"
                                        " TAX2 DECIMAL(15,2) DEFAULT 0, TOTAL DECIMAL(15,2) DEFAULT 0, DUEDATE DATE,"
                                        " ITEMID INTEGER DEFAULT -1, QTY INTEGER DEFAULT 0, RENTALSALE D_BOOL,"
                                        " PTS INTEGER DEFAULT 0, DTID INTEGER"),
                         QStringLiteral("DDID"), QStringLiteral("PK_DELDETAIL"), QStringLiteral("GEN_DELDETAIL_ID"),
                         QStringLiteral("DELDETAIL_BI"));
        m_conn.commit();
    } catch (const FbError &) {
        m_conn.rollback();
    }
}

void ensurePrepaidTable(Connection &conn)
{
    Catalog cat(conn);
    if (cat.hasTable(QStringLiteral("PREPAID")) && cat.hasGenerator(QStringLiteral("GEN_PREPAID_ID"))
        && cat.hasTrigger(QStringLiteral("PREPAID_BI")))
        return;
    conn.startTransaction();
    try {
        if (!cat.hasGenerator(QStringLiteral("GEN_PREPAID_ID")))
            conn.execute(QStringLiteral("CREATE GENERATOR GEN_PREPAID_ID"));
        if (!cat.hasTable(QStringLiteral("PREPAID")))
            conn.execute(QStringLiteral("CREATE TABLE PREPAID (PREPID INTEGER NOT NULL, AMOUNT NUMERIC(15,2) DEFAULT 0,"
                                        " TAX1 NUMERIC(15,2) DEFAULT 0, TAX2 NUMERIC(15,2) DEFAULT 0,"
                                        " PTS INTEGER DEFAULT 0, TRANSID INTEGER)"));
        if (!cat.hasPrimaryKey(QStringLiteral("PREPAID")))
            conn.execute(QStringLiteral("ALTER TABLE PREPAID ADD CONSTRAINT PK_PREPAID PRIMARY KEY (PREPID)"));
        if (!cat.hasTrigger(QStringLiteral("PREPAID_BI")))
            conn.execute(QStringLiteral("CREATE TRIGGER prepaid_bi FOR PREPAID ACTIVE BEFORE INSERT POSITION 0 AS BEGIN"
                                        " IF (NEW.PREPID IS NULL) THEN NEW.PREPID = GEN_ID(GEN_PREPAID_ID, 1); END"));
        conn.commit();
    } catch (const FbError &) {
        conn.rollback();
    }
}

} // namespace storedb
