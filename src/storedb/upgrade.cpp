#include "storedb/upgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <ibase.h>

#include <algorithm>
#include <stdexcept>

#include "storedb/fbclient.h"
#include "core/fieldcipher.h"
#include "core/paths.h"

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

namespace {

const QString kColumnTypeSql = QStringLiteral(
    "SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE,"
    " F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F"
    " ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE");

ColumnTypeInfo columnTypeInfo(const QVariantList &row)
{
    ColumnTypeInfo info;
    info.fieldType = row[2].toInt();
    info.precision = row[3].toInt();
    info.scale = -row[4].toInt();
    info.characters = row[5].toInt();
    return info;
}

QString columnKey(const QString &table, const QString &column) { return table + QLatin1Char('.') + column; }

} // namespace

ColumnTypeInfo Catalog::columnType(const QString &table, const QString &column) const
{
    auto cur = m_conn.openCursor(kColumnTypeSql + QStringLiteral(" WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?"),
                                 {table, column});
    QVariantList row;
    return cur->fetch(row) ? columnTypeInfo(row) : ColumnTypeInfo();
}

QHash<QString, ColumnTypeInfo> Catalog::columns() const
{
    auto cur = m_conn.openCursor(kColumnTypeSql + QStringLiteral(" WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    QHash<QString, ColumnTypeInfo> out;
    QVariantList row;
    while (cur->fetch(row))
        out.insert(columnKey(row[0].toString().trimmed(), row[1].toString().trimmed()), columnTypeInfo(row));
    return out;
}

QSet<QString> Catalog::indexes() const
{
    auto cur = m_conn.openCursor(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    QSet<QString> out;
    QVariantList row;
    while (cur->fetch(row))
        out.insert(row[0].toString().trimmed());
    return out;
}

// ---------------------------------------------------------------- upgrade

using schema::Column;
using schema::Step;
using schema::TableDef;

namespace {

const QString kWorkers = QStringLiteral("WORKERS");

// Makes a table the upgrade owns with its generator, named primary key and
// key trigger; each piece only when it is missing. Each statement goes
// through run.
template <typename Run>
void createKeyedTable(Connection &conn, const TableDef &table, Run &&run)
{
    Catalog cat(conn);
    const QString name = QLatin1String(table.name);
    if (!cat.hasGenerator(table.generator()))
        run(QStringLiteral("CREATE GENERATOR %1").arg(table.generator()));
    if (!cat.hasTable(name))
        run(table.createSql());
    if (!cat.hasPrimaryKey(name))
        run(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (\"%3\")")
                .arg(name, table.primaryKey(), QLatin1String(table.key)));
    if (!cat.hasTrigger(table.trigger()))
        run(table.triggerSql());
}

bool keyedTableComplete(const Catalog &cat, const TableDef &table)
{
    return cat.hasTable(QLatin1String(table.name)) && cat.hasGenerator(table.generator())
        && cat.hasTrigger(table.trigger());
}

const TableDef &described(const char *name)
{
    const TableDef *t = schema::table(QLatin1String(name));
    if (!t)
        throw std::logic_error(std::string("no description of table ") + name);
    return *t;
}

} // namespace

namespace {

// Thrown by a statement that needed() reaches: the store wants a change.
struct ChangeWanted {};

} // namespace

SchemaUpgrade::SchemaUpgrade(Connection &conn, const QString &dataFolder)
    : m_conn(conn), m_cat(conn), m_dataFolder(dataFolder)
{
}

void SchemaUpgrade::ddl(const QString &sql)
{
    m_columnsRead = false;
    exec(sql);
}

void SchemaUpgrade::exec(const QString &sql, const QVariantList &params)
{
    if (m_probing)
        throw ChangeWanted{};
    if (beforeStatement)
        beforeStatement(m_done, sql);
    m_conn.execute(sql, params);
    ++m_done;
}

void SchemaUpgrade::commit(TransactionGuard &transaction)
{
    if (m_probing)
        throw ChangeWanted{};
    if (beforeStatement)
        beforeStatement(m_done, QStringLiteral("COMMIT"));
    transaction.commit();
    ++m_done;
}

const ColumnTypeInfo *SchemaUpgrade::column(const QString &table, const QString &column)
{
    if (!m_columnsRead) {
        m_columns = m_cat.columns();
        m_columnsRead = true;
    }
    auto it = m_columns.constFind(columnKey(table, column));
    return it == m_columns.constEnd() ? nullptr : &*it;
}

void SchemaUpgrade::makePictureFolders()
{
    if (m_dataFolder.isEmpty() || m_probing)
        return;
    for (const QString &name : {kRentalPicturesName, kMemberPicturesName}) {
        const QString path = QDir(m_dataFolder).filePath(name);
        if (!QFileInfo::exists(path))
            QDir().mkpath(path); // a failure only costs the pictures; the store still opens
    }
}

bool SchemaUpgrade::addColumns(const TableDef &table, Step step, QStringList &fillStatements)
{
    const QString name = QLatin1String(table.name);
    QStringList adds;
    QStringList fills;
    for (const Column &c : table.columns) {
        if (c.since != step || c.droppedAt != Step::None)
            continue;
        if (column(name, QLatin1String(c.name)) || (c.firstName && column(name, QLatin1String(c.firstName))))
            continue;
        adds << QStringLiteral("ADD ") + c.firstDefinition();
        if (c.fillExisting)
            fills << QStringLiteral("%1 = COALESCE(%1, %2)").arg(c.quotedName(), QLatin1String(c.fillExisting));
    }
    if (adds.isEmpty())
        return false;
    ddl(QStringLiteral("ALTER TABLE %1 %2").arg(name, adds.join(QStringLiteral(", "))));
    // Firebird leaves a column it adds NULL in the rows already there, and a
    // NULL tax flag or discount means what it meant before the column
    // existed; only a column that says so gets a value in those rows. The
    // update can run only once the columns are committed.
    if (!fills.isEmpty())
        fillStatements << QStringLiteral("UPDATE %1 SET %2").arg(name, fills.join(QStringLiteral(", ")));
    return true;
}

void SchemaUpgrade::retype(const TableDef &table, const Column &c, bool stepAddedColumns)
{
    const QString name = QLatin1String(table.name);
    const ColumnTypeInfo *cur = column(name, QLatin1String(c.name));
    if (!cur)
        return;
    if (c.type.kind == schema::Sql::Double) {
        // Every whole number is kept exactly by a double; blr_double is 27.
        if (cur->fieldType != 27)
            ddl(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(name, c.quotedName(), c.type.ddl()));
        return;
    }
    if (c.type.kind == schema::Sql::VarChar) {
        // Widening keeps every stored text; it is checked on its own.
        if (cur->characters < c.type.size)
            ddl(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(name, c.quotedName(), c.type.ddl()));
        return;
    }
    // A decimal column is retyped together with the columns its step adds,
    // as the release that made the step did (a step that adds none always
    // asks; the change itself is skipped when the type is already right).
    if (stepAddedColumns)
        changeNumeric(name, QLatin1String(c.name), c.type.size, c.type.scale);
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

void SchemaUpgrade::createIndexes()
{
    TransactionGuard make(m_conn);
    const int before = m_done;
    const QSet<QString> present = m_cat.indexes();
    for (const TableDef &t : schema::tables()) {
        if (t.since > Step::LookupIndexes)
            continue;
        for (const schema::Index &index : t.indexes)
            if (!present.contains(QLatin1String(index.name)))
                ddl(t.indexSql(index));
    }
    commitMade(make, before);
}

void SchemaUpgrade::commitMade(TransactionGuard &transaction, int doneBefore)
{
    if (m_done == doneBefore)
        transaction.commit(); // nothing was made: a reading transaction
    else
        commit(transaction);
}

namespace {

// The engine's "Sequence ... already exists" (the client header gives it no name).
constexpr long kSequenceExists = 336068862;

// What a statement meets when another counter upgrading the same store has
// made, or is making, the same object: the object already there (the other
// committed it after this counter looked), its row in the catalogue held by
// the other's open transaction (refused at once, without waiting), or the
// catalogue rows it changes locked by that transaction.
bool madeElsewhere(const FbError &e)
{
    if (e.isConflict())
        return true;
    for (long code : e.codes())
        switch (code) {
        case isc_no_dup:
        case isc_unique_key_violation:
        case isc_dyn_dup_table:
        case isc_dyn_dup_index:
        case isc_primary_key_exists:
        case kSequenceExists:
            return true;
        default:
            break;
        }
    return false;
}

} // namespace

void SchemaUpgrade::againAfterClash(const std::function<void()> &part)
{
    // Another counter may be upgrading the same store at the same moment. A
    // part that meets the other's work is undone whole and asked again from
    // the catalogue: once the other has committed, it finds its objects made
    // and goes on; while the other still works, it waits a little. A clash
    // that outlasts the waits is reported plainly.
    int waitMs = 100;
    for (int attempt = 1;; ++attempt) {
        try {
            part();
            return;
        } catch (const FbError &e) {
            m_columnsRead = false;
            if (!madeElsewhere(e))
                throw;
            if (attempt == kClashAttempts)
                throw FbError(QStringLiteral("The store is being upgraded at another counter; start again."));
        }
        QThread::msleep(waitMs);
        waitMs *= 2;
    }
}

void SchemaUpgrade::runStep(Step step)
{
    QStringList fills;
    againAfterClash([&] {
        fills.clear();
        makeStep(step, fills);
    });
    // Only the counter that added the columns fills them.
    for (const QString &fill : fills)
        exec(fill);
}

void SchemaUpgrade::makeStep(Step step, QStringList &fills)
{
    switch (step) {
    case Step::WorkerEncipheredPassword:
        // The text password column takes the enciphered password's name; the
        // step's own column, a numeric NPASSWORD, follows below.
        if (!column(kWorkers, QStringLiteral("NNPASSWORD")))
            ddl(QStringLiteral("ALTER TABLE WORKERS ALTER COLUMN NPASSWORD TO NNPASSWORD"));
        break;
    case Step::WorkerPasswordMove:
        if (column(kWorkers, QStringLiteral("PASSWORD")))
            moveWorkerPasswords();
        return;
    case Step::LookupIndexes:
        createIndexes();
        return;
    default:
        break;
    }
    // The step's tables with their generators, keys, triggers and indexes,
    // the columns it adds and the columns it retypes are made in one
    // transaction: a kill or a failure leaves all of them or none, never a
    // table without its trigger or index, nor a column added but not yet
    // retyped with it (which the next start would no longer retype).
    {
        TransactionGuard make(m_conn);
        const int before = m_done;
        for (const TableDef &t : schema::tables()) {
            if (t.since == step) {
                if (!m_cat.hasTable(QLatin1String(t.name)) || !m_cat.hasTrigger(t.trigger())) {
                    createKeyedTable(m_conn, t, [this](const QString &sql) { ddl(sql); });
                    m_columnsRead = false;
                }
                // A table made after the look-up indexes step brings its own.
                if (step > Step::LookupIndexes && !t.indexes.empty()) {
                    const QSet<QString> present = m_cat.indexes();
                    for (const schema::Index &index : t.indexes)
                        if (!present.contains(QLatin1String(index.name)))
                            ddl(t.indexSql(index));
                }
                continue;
            }
            if (t.since > step)
                continue;
            const bool added = addColumns(t, step, fills);
            // A step that adds no column to the table is told by the column's
            // own type alone.
            const bool addsColumns = std::any_of(t.columns.begin(), t.columns.end(),
                                                 [step](const Column &c) { return c.since == step; });
            for (const Column &c : t.columns)
                if (c.retypedAt == step)
                    retype(t, c, added || !addsColumns);
            // The held-transaction data set must see the table's new form,
            // which only a new attachment does.
            if (added && step == Step::HeldDiscount)
                m_reconnect = true;
        }
        commitMade(make, before);
    }
}

void SchemaUpgrade::run()
{
    makePictureFolders();
    for (int s = int(Step::ReturnTimes); s < int(Step::ArchiveTables); ++s)
        runStep(Step(s));
    if (m_reconnect) {
        const Connection::Params params = m_conn.params();
        m_conn.close();
        m_conn.open(params);
        m_columnsRead = false;
    }
    createArchiveTables();
    againAfterClash([this] { writeKeyCheck(); });
    runStep(Step::LabelHeightFraction);
    runStep(Step::HeldAmountsToTheUnit);
    runStep(Step::VoidRecords);
    againAfterClash([this] { roundBalances(); });
}

bool SchemaUpgrade::needed()
{
    m_probing = true;
    const bool reconnect = m_reconnect;
    struct Done {
        bool &probing;
        ~Done() { probing = false; }
    } done{m_probing};
    try {
        run();
    } catch (const ChangeWanted &) {
        m_reconnect = reconnect;
        m_columnsRead = false;
        return true;
    }
    return false;
}

void SchemaUpgrade::moveWorkerPasswords()
{
    // All workers move together: a half-done move would leave some unable to
    // log in, so any failure undoes the whole move and is reported.
    m_columnsRead = false;
    TransactionGuard move(m_conn);
    std::vector<std::pair<QVariant, QString>> rows;
    {
        auto cur = m_conn.openCursor(QStringLiteral("SELECT WID, \"PASSWORD\" FROM WORKERS"));
        QVariantList row;
        while (cur->fetch(row))
            rows.emplace_back(row[0], row[1].toString());
    }
    for (const auto &[wid, plain] : rows)
        exec(QStringLiteral("UPDATE WORKERS SET NNPASSWORD = ? WHERE WID = ?"), {EncryptText(plain), wid});
    exec(QStringLiteral("ALTER TABLE WORKERS DROP \"PASSWORD\""));
    commit(move);
}

void SchemaUpgrade::createArchiveTables()
{
    const TableDef &trans = described("DELTRANS");
    const TableDef &detail = described("DELDETAIL");
    if (m_cat.hasTable(QLatin1String(trans.name)) && m_cat.hasTable(QLatin1String(detail.name))
        && m_cat.hasTrigger(trans.trigger()) && m_cat.hasTrigger(detail.trigger()))
        return;
    // One transaction for the pair; a failure (say the D_BOOL domain is
    // missing) undoes it and the tables' opening then reports the problem.
    m_columnsRead = false;
    try {
        againAfterClash([&] {
            TransactionGuard pair(m_conn);
            createKeyedTable(m_conn, trans, [this](const QString &sql) { ddl(sql); });
            createKeyedTable(m_conn, detail, [this](const QString &sql) { ddl(sql); });
            commit(pair);
        });
    } catch (const FbError &) {
        // Undone whole; opening the tables reports what is missing.
    }
}

void SchemaUpgrade::writeKeyCheck()
{
    const TableDef &check = described("KEYCHECK");
    if (!m_cat.hasTable(QLatin1String(check.name)))
        ddl(check.createSql());
    // Written under the pass phrase in force, once: the store keeps one pass
    // phrase for the life of its database.
    if (!cipherPassPhraseIsSet()
        || m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM KEYCHECK WHERE CHECKTEXT > ''")).toInt() > 0)
        return;
    TransactionGuard write(m_conn);
    exec(QStringLiteral("DELETE FROM KEYCHECK"));
    exec(QStringLiteral("INSERT INTO KEYCHECK (CHECKTEXT) VALUES (?)"), {EncryptText(QString::fromLatin1(kKeyCheckText))});
    commit(write);
}

namespace {

// The balance column's description, written with the rounding below: the
// catalogue's mark that every balance is kept to 1/10000, so that a store
// that has it is not read through again.
const QString kBalanceNote = QStringLiteral("Each balance kept to 1/10000");

} // namespace

void SchemaUpgrade::roundBalances()
{
    // Earlier releases moved a member's balance in floating point, which can
    // leave it a hair off its 1/10000 (4.4e-16 where two fees and their voids
    // came back to 0), and a balance "above 0" or "not 0" then takes in a
    // member who owes nothing. Each is brought to 1/10000, as every move now
    // keeps it, and the column says so, in one transaction.
    if (m_conn
            .scalar(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SUBSCRIBERS'"
                                   " AND RDB$FIELD_NAME = 'ACCBAL' AND CAST(RDB$DESCRIPTION AS VARCHAR(100)) = ?"),
                    {kBalanceNote})
            .isValid())
        return;
    TransactionGuard round(m_conn);
    exec(QStringLiteral("UPDATE SUBSCRIBERS SET ACCBAL = ROUND(ACCBAL, 4) WHERE ACCBAL <> ROUND(ACCBAL, 4)"));
    ddl(QStringLiteral("COMMENT ON COLUMN SUBSCRIBERS.ACCBAL IS '%1'").arg(kBalanceNote));
    commit(round);
}

bool prepaidTableComplete(Connection &conn) { return keyedTableComplete(Catalog(conn), described("PREPAID")); }

void ensurePrepaidTable(Connection &conn)
{
    const TableDef &prepaid = described("PREPAID");
    if (prepaidTableComplete(conn))
        return;
    try {
        TransactionGuard create(conn);
        createKeyedTable(conn, prepaid, [&conn](const QString &sql) { conn.execute(sql); });
        create.commit();
    } catch (const FbError &) {
        // Undone whole; the start goes on and the next one tries again.
    }
}

} // namespace storedb
