#include <QtTest>

#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <sys/file.h>
#include <sys/stat.h>

#include "core/money.h"
#include "storedb/fbclient.h"
#include "core/fieldcipher.h"
#include "storedb/schema.h"
#include "storedb/storecheck.h"
#include "storedb/upgrade.h"
#include "backup/storeupgrade.h"
#include "secondprocess.h"
#include "killedwriter.h"
#include "teststore.h"

using namespace storedb;

namespace {

// Everything the catalogue says about the store's own objects, as sorted text.
QStringList catalogue(Connection &c)
{
    QStringList out;
    auto add = [&](const QString &sql) {
        auto cur = c.openCursor(sql);
        QVariantList row;
        while (cur->fetch(row)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
    };
    add("SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, R.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE,"
        " F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, R.RDB$NULL_FLAG,"
        " COALESCE(R.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), R.RDB$FIELD_SOURCE STARTING WITH 'RDB$'"
        " FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
        " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    add("SELECT 'GEN', RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("SELECT 'TRG', RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_SOURCE"
        " FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("SELECT 'CON', RDB$CONSTRAINT_TYPE, RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS"
        " WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$'"
        " AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'");
    add("SELECT 'IDX', I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$EXPRESSION_SOURCE, S.RDB$FIELD_NAME"
        " FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'");
    add("SELECT 'DOM', RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$VALIDATION_SOURCE FROM RDB$FIELDS"
        " WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$' AND RDB$FIELD_NAME NOT STARTING WITH 'MON$'"
        " AND RDB$FIELD_NAME NOT STARTING WITH 'SEC$' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("SELECT 'IDX', RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$EXPRESSION_SOURCE FROM RDB$INDICES"
        " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$'");
    out.sort();
    return out;
}

// The catalogue of a new store, as the install command makes it.
// The catalogue without the table a killed writer's fixture adds.
QStringList storeCatalogue(Connection &c)
{
    QStringList kept = catalogue(c);
    kept.removeIf([](const QString &line) { return line.contains(kKilledWriterTable); });
    return kept;
}

QStringList freshCatalogue()
{
    TestStore fresh;
    Connection f;
    f.open(fresh.params());
    return catalogue(f);
}

// Runs the upgrade as every start does, PREPAID check included.
void startUp(Connection &c, const QString &folder = QString())
{
    SchemaUpgrade up(c, folder);
    up.run();
    ensurePrepaidTable(c);
}

// The steps whose new objects the store holds only in part: a table the
// upgrade makes with its generator, key, trigger and indexes, the columns a
// step adds, the look-up indexes. Each line names the step's objects, the
// missing ones marked "-".
QStringList halfMadeSteps(Connection &c)
{
    using schema::Step;
    const Catalog cat(c);
    const QSet<QString> indexes = cat.indexes();
    QStringList out;
    for (int s = int(Step::FirstForm) + 1; s < int(Step::None); ++s) {
        const Step step = Step(s);
        QList<QPair<QString, bool>> objects;
        auto indexesOf = [&](const schema::TableDef &t) {
            for (const schema::Index &i : t.indexes)
                objects.append({QString("index %1").arg(i.name), indexes.contains(i.name)});
        };
        for (const schema::TableDef &t : schema::tables()) {
            if (t.since == step) {
                objects.append({QString("table %1").arg(t.name), cat.hasTable(t.name)});
                if (t.keyFrom == schema::Key::Generator || t.keyFrom == schema::Key::Trigger)
                    objects.append({t.generator(), cat.hasGenerator(t.generator())});
                if (t.key)
                    objects.append({t.primaryKey(), cat.hasPrimaryKey(t.name)});
                if (t.keyFrom == schema::Key::Trigger)
                    objects.append({t.trigger(), cat.hasTrigger(t.trigger())});
                if (step > Step::LookupIndexes)
                    indexesOf(t);
            } else if (t.since < step) {
                for (const schema::Column &col : t.columns)
                    if (col.since == step && !col.firstName && col.droppedAt == Step::None)
                        objects.append({QString("%1.%2").arg(t.name, col.name), cat.hasColumn(t.name, col.name)});
            }
            if (step == Step::LookupIndexes && t.since <= step)
                indexesOf(t);
        }
        const qsizetype present = std::count_if(objects.begin(), objects.end(), [](auto &o) { return o.second; });
        if (present == 0 || present == objects.size())
            continue;
        QStringList names;
        for (const auto &[name, there] : objects)
            names << (there ? name : "-" + name);
        out << names.join(' ');
    }
    return out;
}

// The errors the engine's full validation finds in a database, as the
// validation tool reports them: empty for a sound one. Its warnings are left
// out: a process that ends abruptly may leave a data page marked swept
// before its pointer page says so, which the engine mends itself, or a page
// it took and never linked in, which costs only that page.
QString validationErrors(const QString &databasePath)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStandardPaths::findExecutable("gfix"), {"-v", "-full", "-user", "SYSDBA", databasePath});
    if (!gfix.waitForFinished(120000))
        return "(the validation did not end)";
    const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    if (out.isEmpty() && gfix.exitCode() != 0)
        return QString("exit status %1").arg(gfix.exitCode());
    QStringList errors;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        if (!line.contains("warnings") && !line.startsWith("Summary of validation errors"))
            errors << line.simplified();
    return errors.join(" / ");
}

// A store of the release before the void records: today's form without
// the SETTLED table and, unless kept, SALES.OLDAVAIL.
void dropVoidRecords(Connection &c, bool keepOldAvail = false)
{
    c.execute("DROP TABLE SETTLED");
    c.execute("DROP GENERATOR GEN_SETTLED_ID");
    if (!keepOldAvail)
        c.execute("ALTER TABLE SALES DROP OLDAVAIL");
}

} // namespace

class TstUpgrade : public QObject {
    Q_OBJECT
private slots:
    void freshStoreRunsNoDdl();
    void freshStoreHoldsSettingsRows();
    void olderStoreUpgradesToFreshCatalogue();
    void passwordMoveRollsBackWhole();
    void addedColumnsLeaveOldRows_data();
    void addedColumnsLeaveOldRows();
    void lookupIndexes();
    void numericChangeWidens();
    void labelHeightTakesFractions();
    void heldAmountsWidenKeepingHeldRows();
    void archiveGroupCreatesOnlyMissingMembers();
    void archiveWithoutDomainRollsBack();
    void typedTextIsBound();
    void killedUpgradeLeavesEveryStepWholeAndTheStoreSound();
    void twoCountersUpgradeOneStore_data();
    void twoCountersUpgradeOneStore();
    void upToDateStoreIsOpenedWithoutACopy();
    void startKilledAtAnyWriteOpensTheStoreNextTime_data();
    void startKilledAtAnyWriteOpensTheStoreNextTime();
    void journalThatCannotBeWrittenStopsTheSwap();
    void failedUndoIsNotCalledUnchanged();
    void reopenFailureKeepsTheUpgradesExplanation();
    void processAttachingDuringTheCopyLosesNoRow();
    void storeSharedInClassicModeIsNotSwapped();
    void programKilledAtEachWriteOfItsUpgradeAsksForLogInNextTime_data();
    void programKilledAtEachWriteOfItsUpgradeAsksForLogInNextTime();
    void storesOwnDamageIsSaidOnceAndDoesNotLockItOut();

private:
    Connection &upgradedOldStore();
    struct OldStore {
        TestStore store{TestStore::Empty};
        Connection conn;
    };
    std::unique_ptr<OldStore> m_old;
};

void TstUpgrade::freshStoreRunsNoDdl()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    const quint64 before = c.ddlCount();
    startUp(c, store.folder());
    QCOMPARE(c.ddlCount(), before);
    startUp(c, store.folder());
    QCOMPARE(c.ddlCount(), before);
    QVERIFY(QFileInfo(store.folder() + "storemempics").isDir());
    QVERIFY(QFileInfo(store.folder() + "storerentpics").isDir());
    for (const QString &t : storeTables())
        QVERIFY2(Catalog(c).hasTable(t), qPrintable(t));
}

void TstUpgrade::freshStoreHoldsSettingsRows()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM SETUP").toInt(), 10);
    QCOMPARE(c.scalar("SELECT LIST(SID) FROM (SELECT SID FROM SETUP ORDER BY SID)").toString(),
             QString("1,2,3,4,5,6,7,8,9,10"));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM CLOSDAYS").toInt(), 1);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM OFFERS").toInt(), 1);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM PDATA").toInt(), 1);
    QCOMPARE(c.scalar("SELECT LIST(MID) FROM (SELECT MID FROM MAIL ORDER BY MID)").toString(), QString("1,2,3,4"));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM BARCODE").toInt(), 5);
    QCOMPARE(c.scalar("SELECT RETSUN FROM CLOSDAYS").toTime(), QTime(23, 0));
    QCOMPARE(c.scalar("SELECT RENTPLAN1 FROM CLOSDAYS").toDouble(), 20.0);
    // The first-form rows of a new store read as if inserted into today's tables.
    QCOMPARE(c.scalar("SELECT RENTPLAN2 FROM CLOSDAYS").toDouble(), 0.0);
    QCOMPARE(c.scalar("SELECT NPASSWORD FROM WORKERS").toInt(), 1);
    auto cur = c.openCursor("SELECT ID, NNPASSWORD, REPORTS + RENT + ITEMS + PRODUCTS + RENTALS + ACCOUNTS"
                            " + PROGOPTIONS + MODUSERS + VOIDTRANS + MEMBERS + XTENDED FROM WORKERS WHERE WID = 1");
    QVariantList row;
    QVERIFY(cur->fetch(row));
    QCOMPARE(row[0].toString(), QString("Admin"));
    QCOMPARE(row[1].toString(), QString(""));
    QVERIFY(!row[1].isNull());
    QCOMPARE(row[2].toInt(), 11);
    // Keys of FILMLOG and SALES come from the database.
    c.execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED) VALUES (1, 1, 0)");
    c.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY) VALUES (1, 1, 1)");
    QVERIFY(c.scalar("SELECT LOGID FROM FILMLOG").toInt() > 0);
    QVERIFY(c.scalar("SELECT SALESID FROM SALES").toInt() > 0);
}

void TstUpgrade::olderStoreUpgradesToFreshCatalogue()
{
    const QStringList want = freshCatalogue();
    // The look-up of customer numbers has its index.
    QVERIFY(want.contains("IDX|IDX_SUBSCRIBERS_LOWER_ID|SUBSCRIBERS|(LOWER(ID))"));

    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    BaseStoreOptions opts;
    opts.adminPassword = "abc";
    createBaseStore(c, opts);
    c.execute("INSERT INTO WORKERS (WID, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS, PROGOPTIONS,"
              " MODUSERS, VOIDTRANS, MEMBERS, \"PASSWORD\") VALUES (2, 'Kim', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, '')");
    c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE) VALUES (1, 'A1', 'Old film')");
    c.execute("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT) VALUES (1, 1, 'CREDIT', 5)");

    SchemaUpgrade up(c, old.folder());
    up.run();
    ensurePrepaidTable(c);
    QVERIFY(up.reconnected());
    QCOMPARE(catalogue(c), want);

    QCOMPARE(DecryptText(c.scalar("SELECT NNPASSWORD FROM WORKERS WHERE WID = 1").toString()), QString("abc"));
    QCOMPARE(c.scalar("SELECT NNPASSWORD FROM WORKERS WHERE WID = 2").toString(), QString(""));
    QCOMPARE(c.scalar("SELECT XTENDED FROM WORKERS WHERE WID = 2").toInt(), 1);

    const quint64 ddl = c.ddlCount();
    startUp(c, old.folder());
    QCOMPARE(c.ddlCount(), ddl);
}

void TstUpgrade::passwordMoveRollsBackWhole()
{
    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    createBaseStore(c, {"abc"});
    c.execute("INSERT INTO WORKERS (WID, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS, PROGOPTIONS,"
              " MODUSERS, VOIDTRANS, MEMBERS, \"PASSWORD\") VALUES (2, 'Kim', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 'xyz')");
    // The old column cannot be dropped while a view reads it: the move fails
    // after every worker's password was enciphered.
    c.execute("CREATE VIEW WORKER_PASSWORDS AS SELECT WID, \"PASSWORD\" FROM WORKERS");
    SchemaUpgrade up(c);
    QVERIFY_THROWS_EXCEPTION(FbError, up.run());
    QVERIFY(Catalog(c).hasColumn("WORKERS", "PASSWORD"));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM WORKERS WHERE NNPASSWORD IS NOT NULL").toInt(), 0);
}

// An old store with one row in every table that later releases widened, the
// held-transaction tables as the release that made them, upgraded once.
Connection &TstUpgrade::upgradedOldStore()
{
    if (m_old)
        return m_old->conn;
    m_old = std::make_unique<OldStore>();
    Connection &c = m_old->conn;
    c.open(m_old->store.params());
    createBaseStore(c);
    c.execute("CREATE TABLE HDETAIL (HDID INTEGER NOT NULL, HID INTEGER NOT NULL, ITEMID INTEGER, ITYPE INTEGER,"
              " PRICE NUMERIC(15,2), SUBTOTAL NUMERIC(15,2), TAX1 NUMERIC(15,2), TAX2 NUMERIC(15,2), QTY INTEGER,"
              " DAYS INTEGER, ISPREPAID INTEGER, OF1 INTEGER, OF2 INTEGER, OF3 INTEGER, OF4 INTEGER,"
              " OF3AMT NUMERIC(15,2), ISPREPBUYING INTEGER)");
    c.execute("CREATE TABLE HTABLE (HID INTEGER NOT NULL, TDATE DATE, TTIME TIME, SUBSID INTEGER,"
              " SUBTOTAL NUMERIC(15,2), WID INTEGER)");
    c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (1, '00000001')");
    c.execute("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT) VALUES (1, 1, 'CREDIT', 5)");
    c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, SELLPRICE) VALUES (1, 'A1', 'Old film', 9.99)");
    c.execute("INSERT INTO MEDIACATEGORY (CATID, NAME, DAY1) VALUES (1, 'New', 3)");
    c.execute("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE) VALUES (1, 'P1', 'Popcorn', 2.5)");
    c.execute("INSERT INTO TRANS (TRANSID, SUBSID, TOTAL) VALUES (1, 1, 5)");
    c.execute("INSERT INTO HDETAIL (HDID, HID, ITEMID, ITYPE) VALUES (1, 1, 1, 1)");
    c.execute("INSERT INTO HTABLE (HID, SUBSID) VALUES (1, 1)");
    startUp(c, m_old->store.folder());
    return c;
}

void TstUpgrade::addedColumnsLeaveOldRows_data()
{
    // What a row that existed before its table gained a column holds in it:
    // NULL, as Firebird leaves it, except where the upgrade itself fills it.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    const QString null = "NULL";
    // An old item or product stays untaxed and undiscounted.
    for (const char *c : {"TAX1", "TAX2", "DISCOUNTA", "DISCOUNTP", "DISCOUNTX"})
        QTest::addRow("INVENTORY.%s", c) << "INVENTORY" << c << null;
    for (const char *c : {"TAX1", "TAX2", "DISCOUNTA", "DISCOUNTP"})
        QTest::addRow("PRODUCTS.%s", c) << "PRODUCTS" << c << null;
    QTest::newRow("ACCOUNTS.TRANSID") << "ACCOUNTS" << "TRANSID" << null;
    for (const char *c : {"GIFT", "DISCOUNT", "DCARD", "FAMID"})
        QTest::addRow("TRANS.%s", c) << "TRANS" << c << null;
    QTest::newRow("MEDIACATEGORY.DAY8") << "MEDIACATEGORY" << "DAY8" << null;
    QTest::newRow("MEDIACATEGORY.DAY30") << "MEDIACATEGORY" << "DAY30" << null;
    QTest::newRow("SUBSCRIBERS.RPLAN") << "SUBSCRIBERS" << "RPLAN" << null;
    QTest::newRow("WORKERS.NPASSWORD") << "WORKERS" << "NPASSWORD" << null;
    // The start-up's opening gives the plan price its value, not the upgrade.
    QTest::newRow("CLOSDAYS.RENTPLAN1") << "CLOSDAYS" << "RENTPLAN1" << null;
    QTest::newRow("CLOSDAYS.RENTPLAN2") << "CLOSDAYS" << "RENTPLAN2" << null;
    QTest::newRow("HDETAIL.OFFER4AMT") << "HDETAIL" << "OFFER4AMT" << null;
    QTest::newRow("HDETAIL.OFFER2AMT") << "HDETAIL" << "OFFER2AMT" << null;
    QTest::newRow("HTABLE.DISCOUNTP") << "HTABLE" << "DISCOUNTP" << null;
    // Filled by the upgrade: every worker keeps renting beyond 7 days, and
    // every weekday's latest return is 11 PM.
    QTest::newRow("WORKERS.XTENDED") << "WORKERS" << "XTENDED" << "1";
    for (const char *c : {"RETMON", "RETTUE", "RETWED", "RETTHUR", "RETFRI", "RETSAT", "RETSUN"})
        QTest::addRow("CLOSDAYS.%s", c) << "CLOSDAYS" << c << "23:00:00.000";
}

void TstUpgrade::addedColumnsLeaveOldRows()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    Connection &c = upgradedOldStore();
    QVERIFY(Catalog(c).hasColumn(table, column));
    const QVariant v = c.scalar(QString("SELECT %1 FROM %2").arg(column, table));
    QCOMPARE(v.isValid() ? v.toString() : QString("NULL"), value);
}

void TstUpgrade::lookupIndexes()
{
    // The counter's look-ups by member, transaction, item, required date and
    // typed number, the held transactions newest first with their lines, and
    // the orders of the three search lists (each field a list offers).
    QStringList want = {
        "ACCOUNTS:SUBSID", "ACCOUNTS:TRANSID", "FILMLOG:FILMID", "FILMLOG:TRANSID", "HDETAIL:HID", "HTABLE:HID",
        "INVENTORY:(LOWER(REF))",
        "POINTS:SUBSID", "PRODUCTS:(LOWER(ID))", "RENEWALS:TRANSID", "RESERVATIONS:FILMID", "RESERVATIONS:RENTALDATE",
        "SALES:TRANSREF", "SETTLED:SETTLEDBY", "SETTLED:TRANSID",
        "SUBSCRIBERS:(LOWER(ID))", "TRANS:SUBSID", "TRANS:TDATE",
        "INVENTORY:REF", "INVENTORY:TITLE", "INVENTORY:RATING", "INVENTORY:ACTORS", "INVENTORY:GENRE",
        "INVENTORY:LOCATION", "SUBSCRIBERS:FIRSTNAME", "SUBSCRIBERS:LASTNAME", "SUBSCRIBERS:TEL",
        "SUBSCRIBERS:EMAIL", "SUBSCRIBERS:ID", "PRODUCTS:NAME", "PRODUCTS:CATEGORY", "PRODUCTS:SUPPLIER",
        "PRODUCTS:ID",
        // The open lines by transaction and by item, two segments each.
        "FILMLOG:RETURNED", "FILMLOG:TRANSID", "FILMLOG:RETURNED", "FILMLOG:FILMID",
    };
    want.sort();
    auto indexes = [](Connection &c) {
        QStringList out;
        auto cur = c.openCursor("SELECT TRIM(I.RDB$RELATION_NAME) || ':' || COALESCE(I.RDB$EXPRESSION_SOURCE,"
                                " TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDICES I"
                                " LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                                " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM"
                                " RDB$RELATION_CONSTRAINTS K WHERE K.RDB$INDEX_NAME = I.RDB$INDEX_NAME)");
        QVariantList row;
        while (cur->fetch(row))
            out << row[0].toString();
        out.sort();
        return out;
    };
    TestStore store;
    Connection c;
    c.open(store.params());
    QCOMPARE(indexes(c), want);
    QCOMPARE(indexes(upgradedOldStore()), want);

    // A store that lost one gets it back, and only it.
    const QString name = c.scalar("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$EXPRESSION_SOURCE"
                                  " CONTAINING 'REF'").toString().trimmed();
    c.execute("DROP INDEX " + name);
    const quint64 before = c.ddlCount();
    SchemaUpgrade(c).run();
    QCOMPARE(c.ddlCount(), before + 1);
    QCOMPARE(indexes(c), want);
}

void TstUpgrade::numericChangeWidens()
{
    // A store upgraded to the point where PRODUCTS had its discounts at two places.
    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    createBaseStore(c);
    c.execute("ALTER TABLE PRODUCTS ADD DISCOUNTA NUMERIC(15,2) DEFAULT 0, ADD DISCOUNTP NUMERIC(15,2) DEFAULT 0,"
              " ADD TAX1 INTEGER DEFAULT 1, ADD TAX2 INTEGER DEFAULT 1");
    c.execute("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, DISCOUNTP) VALUES (1, 'P1', 'Popcorn', 2.5, 9999999999999.99)");
    SchemaUpgrade(c).run();
    const ColumnTypeInfo t = Catalog(c).columnType("PRODUCTS", "DISCOUNTP");
    QCOMPARE(t.scale, 3);
    QVERIFY(t.precision >= 16);
    QCOMPARE(c.scalar("SELECT CAST(DISCOUNTP AS VARCHAR(30)) FROM PRODUCTS").toString(), QString("9999999999999.990"));
    c.execute("UPDATE PRODUCTS SET DISCOUNTP = 12.125");
    QCOMPARE(c.scalar("SELECT DISCOUNTP FROM PRODUCTS").toDouble(), 12.125);
}

void TstUpgrade::labelHeightTakesFractions()
{
    // Earlier stores kept the label height in a whole-number column, which
    // dropped the half of a typed 2.5.
    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    createBaseStore(c);
    QCOMPARE(Catalog(c).columnType("BARCODE", "LABELHEIGHT").fieldType, 8); // INTEGER
    SchemaUpgrade(c).run();
    QCOMPARE(Catalog(c).columnType("BARCODE", "LABELHEIGHT").fieldType, 27); // DOUBLE PRECISION
    // The stored heights are kept; a fraction now stays.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM BARCODE WHERE LABELHEIGHT = 100").toInt(), 5);
    c.execute("UPDATE BARCODE SET LABELHEIGHT = 2.5");
    QCOMPARE(c.scalar("SELECT MAX(LABELHEIGHT) FROM BARCODE").toDouble(), 2.5);
}

void TstUpgrade::heldAmountsWidenKeepingHeldRows()
{
    // A store of the release before, whose held amounts kept two places,
    // with a hold parked in it.
    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    createBaseStore(c);
    c.execute("CREATE TABLE HDETAIL (HDID INTEGER NOT NULL, HID INTEGER NOT NULL, ITEMID INTEGER, ITYPE INTEGER,"
              " PRICE NUMERIC(15,2), SUBTOTAL NUMERIC(15,2), TAX1 NUMERIC(15,2), TAX2 NUMERIC(15,2), QTY INTEGER,"
              " DAYS INTEGER, ISPREPAID INTEGER, OF1 INTEGER, OF2 INTEGER, OF3 INTEGER, OF4 INTEGER,"
              " OF3AMT NUMERIC(15,2), ISPREPBUYING INTEGER, OFFER4AMT DECIMAL(15,2) DEFAULT 0,"
              " OFFER2AMT DECIMAL(15,2) DEFAULT 0, RENTALSALE INTEGER)");
    c.execute("CREATE TABLE HTABLE (HID INTEGER NOT NULL, TDATE DATE, TTIME TIME, SUBSID INTEGER,"
              " SUBTOTAL NUMERIC(15,2), WID INTEGER, DISCOUNTX NUMERIC(15,2), COMMENT BLOB SUB_TYPE 1 SEGMENT SIZE"
              " 1000, DISCOUNTP DECIMAL(4,4) DEFAULT 0, FAMID INTEGER)");
    // The largest amount two places could hold, and everyday ones.
    c.execute("INSERT INTO HDETAIL (HDID, HID, ITEMID, ITYPE, PRICE, SUBTOTAL, TAX1, TAX2, OF3AMT, OFFER4AMT,"
              " OFFER2AMT) VALUES (1, 1, 1, 1, 9999999999999.99, 8.16, 0.39, 0.38, 1.25, 0.50, 0.75)");
    c.execute("INSERT INTO HTABLE (HID, SUBSID, SUBTOTAL, DISCOUNTX, DISCOUNTP) VALUES (1, 1, 8.16, 0.10, 12.5)");
    startUp(c, old.folder());

    const QStringList amounts = {"HDETAIL.PRICE", "HDETAIL.SUBTOTAL", "HDETAIL.TAX1", "HDETAIL.TAX2",
                                 "HDETAIL.OF3AMT", "HDETAIL.OFFER4AMT", "HDETAIL.OFFER2AMT", "HTABLE.SUBTOTAL",
                                 "HTABLE.DISCOUNTX"};
    QStringList kept;
    for (const QString &a : amounts) {
        const QStringList tc = a.split('.');
        const ColumnTypeInfo t = Catalog(c).columnType(tc[0], tc[1]);
        QCOMPARE(QString("%1 %2,%3").arg(a).arg(t.precision).arg(t.scale), QString("%1 18,4").arg(a));
        kept << c.scalar(QString("SELECT CAST(%1 AS VARCHAR(30)) FROM %2").arg(tc[1], tc[0])).toString();
    }
    // Every held row keeps its value, now written to four places.
    QCOMPARE(kept, QStringList({"9999999999999.9900", "8.1600", "0.3900", "0.3800", "1.2500", "0.5000", "0.7500",
                                "8.1600", "0.1000"}));
    QCOMPARE(c.scalar("SELECT CAST(DISCOUNTP AS VARCHAR(30)) FROM HTABLE").toString(), QString("12.5000"));
    // A new hold keeps every unit: 8.163 and 0.7649 stay as they are.
    c.execute("UPDATE HDETAIL SET SUBTOTAL = ?, TAX1 = ?", {QVariant::fromValue(Money::fromUnits(81630)),
                                                            QVariant::fromValue(Money::fromUnits(7649))});
    QCOMPARE(c.scalar("SELECT SUBTOTAL || '|' || TAX1 FROM HDETAIL").toString(), QString("8.1630|0.7649"));
    // Done once: the next start finds nothing to change.
    const quint64 ddl = c.ddlCount();
    startUp(c, old.folder());
    QCOMPARE(c.ddlCount(), ddl);
}

void TstUpgrade::archiveGroupCreatesOnlyMissingMembers()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    c.execute("DROP TABLE DELDETAIL");
    c.execute("DROP TRIGGER DELTRANS_BI");
    c.execute("INSERT INTO DELTRANS (DTID, TRANSID) VALUES (5, 7)");
    SchemaUpgrade(c).run();
    Catalog cat(c);
    QVERIFY(cat.hasTable("DELDETAIL"));
    QVERIFY(cat.hasTrigger("DELTRANS_BI"));
    QCOMPARE(c.scalar("SELECT TRANSID FROM DELTRANS WHERE DTID = 5").toInt(), 7);
    c.execute("INSERT INTO DELDETAIL (TTYPE) VALUES (1)");
    QVERIFY(c.scalar("SELECT DDID FROM DELDETAIL").toInt() > 0);
    QCOMPARE(c.scalar("SELECT RENTALSALE FROM DELDETAIL").toInt(), 0);
}

void TstUpgrade::archiveWithoutDomainRollsBack()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    c.execute("DROP TABLE DELDETAIL");
    c.execute("DROP TABLE DELTRANS");
    c.execute("DROP DOMAIN D_BOOL");
    SchemaUpgrade(c).run();
    Catalog cat(c);
    QVERIFY(!cat.hasTable("DELTRANS"));
    QVERIFY(!cat.hasTable("DELDETAIL"));
}

void TstUpgrade::typedTextIsBound()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    const QString nasty = "O'Brien'); DELETE FROM WORKERS; --\\ \" ? :id";
    c.execute("UPDATE WORKERS SET LASTNAME = ? WHERE ID = ?", {nasty.left(40), "Admin"});
    QCOMPARE(c.scalar("SELECT LASTNAME FROM WORKERS WHERE ID = ?", {"Admin"}).toString(), nasty.left(40));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM WORKERS WHERE ID = ?", {"Admin' OR '1'='1"}).toInt(), 0);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM WORKERS").toInt(), 1);
}

void TstUpgrade::killedUpgradeLeavesEveryStepWholeAndTheStoreSound()
{
    // The process is killed once the first 1, 2, ... statements and commits
    // of the upgrade of a store of the release before have run, each point
    // three times (what a kill leaves in the engine's pages varies from run
    // to run). The store then holds each step's new objects wholly or not at
    // all, and the next start finishes the upgrade into a store that passes
    // the engine's full validation, with today's catalogue and its rows.
    if (QStandardPaths::findExecutable("gfix").isEmpty())
        QSKIP("gfix, the validation tool of firebird3.0-utils, is not installed");
    QStringList want;
    QByteArray oldStore;
    {
        TestStore store;
        Connection c;
        c.open(store.params());
        want = catalogue(c);
        dropVoidRecords(c);
        c.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY) VALUES (1, 1, 2)");
        c.close();
        QFile f(store.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        oldStore = f.readAll();
    }
    auto storeFrom = [&] {
        auto store = std::make_unique<TestStore>(TestStore::Empty);
        QFile f(store->databasePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(oldStore) != oldStore.size())
            qFatal("cannot write the old store");
        return store;
    };
    // Runs the upgrade in a process of its own, killed at stopAt when given.
    auto upgradeChild = [](const TestStore &store, int stopAt, QProcess::ExitStatus *status) {
        QProcess p;
        QStringList args = {store.databasePath()};
        if (stopAt > 0)
            args << QString::number(stopAt);
        p.start(UPGRADE_CHILD, args);
        if (!p.waitForFinished(120000))
            return QString("(no end)");
        *status = p.exitStatus();
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };

    int statements = 0;
    {
        auto store = storeFrom();
        QProcess::ExitStatus status = QProcess::CrashExit;
        const QString out = upgradeChild(*store, 0, &status);
        QCOMPARE(status, QProcess::NormalExit);
        statements = out.toInt();
        QVERIFY2(statements >= 7, qPrintable(out)); // OLDAVAIL; SETTLED's generator, table, key, trigger, 2 indexes
    }
    for (int stopAt = 1; stopAt <= statements; ++stopAt) {
        for (int run = 1; run <= 3; ++run) {
            const QByteArray at = "killed after " + QByteArray::number(stopAt) + ", run " + QByteArray::number(run);
            auto store = storeFrom();
            QProcess::ExitStatus status = QProcess::NormalExit;
            const QString out = upgradeChild(*store, stopAt, &status);
            QVERIFY2(status == QProcess::CrashExit, qPrintable(at + ": " + out));
            {
                Connection c;
                c.open(store->params());
                const QStringList half = halfMadeSteps(c);
                QVERIFY2(half.isEmpty(), qPrintable(at + ": " + half.join(" / ")));
                startUp(c);
            }
            const QString damage = validationErrors(store->databasePath());
            QVERIFY2(damage.isEmpty(), qPrintable(at + ", then started again: " + damage));
            Connection c;
            c.open(store->params());
            QVERIFY2(catalogue(c) == want, at.constData());
            QVERIFY2(c.scalar("SELECT COUNT(*) FROM SALES WHERE QTY = 2 AND OLDAVAIL IS NULL").toInt() == 1,
                     at.constData());
        }
    }
}

void TstUpgrade::twoCountersUpgradeOneStore_data()
{
    // Two counters start on one store of the release before at the same
    // time: the second runs its whole upgrade just before a statement of the
    // first's making of OLDAVAIL and SETTLED.
    QTest::addColumn<bool>("keepOldAvail");
    QTest::addColumn<QString>("firstAt");
    QTest::addColumn<QString>("secondSays");
    // Both found the object missing; the second made it first.
    QTest::newRow("OLDAVAIL made meanwhile") << false << "ALTER TABLE SALES" << "";
    QTest::newRow("SETTLED made meanwhile") << true << "CREATE GENERATOR GEN_SETTLED_ID" << "";
    // The first has made the step's objects but not yet committed them.
    QTest::newRow("the first's step not yet committed")
        << false << "COMMIT" << "The store is being upgraded at another counter; start again.";
}

void TstUpgrade::twoCountersUpgradeOneStore()
{
    QFETCH(bool, keepOldAvail);
    QFETCH(QString, firstAt);
    QFETCH(QString, secondSays);
    const QStringList want = freshCatalogue();
    TestStore store;
    Connection first, second;
    first.open(store.params());
    dropVoidRecords(first, keepOldAvail);
    second.open(store.params());
    first.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY) VALUES (1, 1, 2)");

    SchemaUpgrade up(first);
    bool voidRecordsBegun = false;
    bool secondRan = false;
    QString said;
    up.beforeStatement = [&](int, const QString &next) {
        voidRecordsBegun = voidRecordsBegun || next.contains("OLDAVAIL") || next.contains("SETTLED");
        if (secondRan || !voidRecordsBegun || !next.startsWith(firstAt))
            return;
        secondRan = true;
        try {
            startUp(second);
        } catch (const FbError &e) {
            said = e.message();
        }
    };
    try {
        up.run();
        ensurePrepaidTable(first);
    } catch (const FbError &e) {
        QFAIL(qPrintable("the first counter says: " + e.message()));
    }
    QVERIFY(secondRan);
    QCOMPARE(said, secondSays);
    // Told to start again, the second counter does, and finds the store upgraded.
    if (!said.isEmpty()) {
        const quint64 ddl = second.ddlCount();
        startUp(second);
        QCOMPARE(second.ddlCount(), ddl);
    }
    QCOMPARE(catalogue(first), want);
    QCOMPARE(catalogue(second), want);
    QCOMPARE(first.scalar("SELECT COUNT(*) FROM SALES WHERE QTY = 2 AND OLDAVAIL IS NULL").toInt(), 1);
}

namespace {

// The start of the program on a data folder (lock, recovery, upgrade), in
// a process of its own, which kills itself just before its file write
// killAt when given. Gives the exit status and what it printed.
struct StartRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
};

// Runs a helper under the write-counting library, killed at its killAt-th
// file write when that is not 0.
StartRun runChild(const QString &program, const QStringList &args, long killAt, QProcessEnvironment env)
{
    QProcess p;
    // Disk faults asked for by the test come from a library of their own.
    const bool faults = env.contains("VANTOREL_FULL_DISK_FOR") || env.contains("VANTOREL_REFUSE_RENAME_FROM");
    env.insert("LD_PRELOAD", faults ? QString(WRITE_KILL) + ' ' + FILE_FAULT : QString(WRITE_KILL));
    if (killAt > 0)
        env.insert("VANTOREL_KILL_AT_WRITE", QString::number(killAt));
    p.setProcessEnvironment(env);
    p.start(program, args);
    StartRun run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        run.out = "(no end)";
        return run;
    }
    run.status = p.exitStatus();
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return run;
}

StartRun startInChild(const QString &dataFolder, long killAt = 0,
                      QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    return runChild(UPGRADE_CHILD, {"--start", dataFolder}, killAt, env);
}

// A home folder whose data folder holds a store given by its bytes, for the
// program itself.
class ProgramHome {
public:
    explicit ProgramHome(const QByteArray &database)
    {
        QDir().mkpath(dataFolder());
        QFile f(databasePath());
        m_written = f.open(QIODevice::WriteOnly) && f.write(database) == database.size();
    }
    bool written() const { return m_written; }
    QString dataFolder() const { return m_dir.path() + "/Documents/Tamrivest/Vantorel/"; }
    QString databasePath() const { return dataFolder() + "DATA.FDB"; }
    Connection::Params params() const
    {
        Connection::Params p;
        p.database = databasePath();
        return p;
    }
    // The program's start on it, up to its log-in (see programchild).
    StartRun start(long killAt = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return runChild(PROGRAM_CHILD, {}, killAt, env);
    }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};

// Runs f, again while the engine of this process finds the database still
// held: a child that has just ended may still be counted for a moment as
// holding its store ("incompatible"), and a child another thread started
// while this process had the database open holds the engine's lock on the
// file until it ends ("lock" operation).
template <typename F>
auto onceTheChildrenLetGo(F f) -> decltype(f())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return f();
        } catch (const FbError &e) {
            if (attempt == 20 || !(e.message().contains("incompatible") || e.message().contains("\"lock\" operation")))
                throw;
            QThread::msleep(250);
        }
    }
}

// The messages and dialogs a start showed, as programchild prints them.
QStringList shown(const StartRun &run)
{
    QStringList lines;
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("MESSAGE ") || line.startsWith("DIALOG "))
            lines << line;
    return lines;
}

// Makes a fresh store into one of the release before the look-up indexes of
// the open lines and the void records, holding a member, an item out on
// rent, a sale, an account row and a held transaction.
void makeStoreOfTheReleaseBefore(Connection &c)
{
    c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME, ACCBAL) VALUES (7, '1007', 'Bob', 'Brown', -4.5)");
    c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE) VALUES (11, '12345678901234567890', 'Heat')");
    c.execute("INSERT INTO TRANS (TRANSID, SUBSID, TOTAL) VALUES (21, 7, 12.75)");
    c.execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED) VALUES (21, 11, 0)");
    c.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY) VALUES (21, 1, 2)");
    c.execute("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT) VALUES (31, 7, 'LATE FEE', 4.5)");
    c.execute("INSERT INTO HTABLE (HID, SUBSID, SUBTOTAL) VALUES (41, 7, 8.1234)");
    c.execute("INSERT INTO HDETAIL (HID, ITEMID, ITYPE, PRICE, SUBTOTAL) VALUES (41, 11, 1, 8.1234, 8.1234)");
    auto cur = c.openCursor("SELECT I.RDB$INDEX_NAME FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = 'FILMLOG'"
                            " AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S"
                            " WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) = 2");
    QStringList twoSegments;
    QVariantList row;
    while (cur->fetch(row))
        twoSegments << row[0].toString().trimmed();
    cur.reset();
    QCOMPARE(twoSegments.size(), 2);
    for (const QString &index : twoSegments)
        c.execute("DROP INDEX " + index);
    dropVoidRecords(c);
}

// The queries that read back the rows seeded in a store of the release
// before, each row as one line of text.
const QStringList kReleaseBeforeRows = {
    "SELECT SUBSID || ' ' || ID || ' ' || FIRSTNAME || ' ' || LASTNAME || ' ' || CAST(ACCBAL AS NUMERIC(18,2))"
    " FROM SUBSCRIBERS WHERE SUBSID = 7",
    "SELECT FILMID || ' ' || REF || ' ' || TITLE FROM INVENTORY WHERE FILMID = 11",
    "SELECT TRANSID || ' ' || SUBSID || ' ' || CAST(TOTAL AS NUMERIC(18,2)) FROM TRANS WHERE TRANSID = 21",
    "SELECT TRANSID || ' ' || FILMID || ' ' || RETURNED FROM FILMLOG WHERE TRANSID = 21",
    "SELECT TRANSREF || ' ' || PRODID || ' ' || QTY FROM SALES WHERE TRANSREF = 21",
    "SELECT ACCID || ' ' || ITEM || ' ' || CAST(AMOUNT AS NUMERIC(18,2)) FROM ACCOUNTS WHERE ACCID = 31",
    "SELECT HID || ' ' || SUBSID || ' ' || SUBTOTAL FROM HTABLE WHERE HID = 41",
    "SELECT HID || ' ' || ITEMID || ' ' || PRICE FROM HDETAIL WHERE HID = 41",
};

// The seeded rows of a store as the earliest release of this program made it.
const QStringList kFirstFormRows = {
    "SELECT SUBSID || ' ' || ID || ' ' || FIRSTNAME || ' ' || LASTNAME FROM SUBSCRIBERS WHERE SUBSID = 7",
    "SELECT FILMID || ' ' || REF || ' ' || TITLE FROM INVENTORY WHERE FILMID = 11",
    "SELECT ACCID || ' ' || ITEM || ' ' || CAST(AMOUNT AS NUMERIC(18,2)) FROM ACCOUNTS WHERE ACCID = 31",
};

// What each query reads, its statement where it finds no row.
QStringList readRows(Connection &c, const QStringList &queries)
{
    QStringList out;
    for (const QString &sql : queries) {
        const QVariant v = c.scalar(sql);
        out << (v.isValid() ? v.toString() : "(missing) " + sql);
    }
    return out;
}

// A store's bytes as the DATA.FDB of a temporary folder of its own, written
// without this process's engine opening the file.
class StoreCopy {
public:
    explicit StoreCopy(const QByteArray &bytes)
    {
        QFile f(databasePath());
        m_written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    bool written() const { return m_written; }
    QString folder() const { return m_dir.path() + '/'; }
    QString databasePath() const { return m_dir.filePath("DATA.FDB"); }
    Connection::Params params() const
    {
        Connection::Params p;
        p.database = databasePath();
        return p;
    }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};

// Which of the file writes of a start that upgrades to kill at: writes
// spread over each commit of the upgrade (its first and last among them
// where a commit gets more than one, else its middle one), a spread over the
// whole start, the first writes (the lock file's) and the last ones (the
// journal's and the swap's).
QList<long> writesToKillAt(const QString &markers)
{
    long total = 0;
    QList<long> commits, marks;
    for (const QString &line : markers.split('\n', Qt::SkipEmptyParts)) {
        const QStringList w = line.split(' ');
        if (w.size() != 2)
            continue;
        if (w[0] == "END")
            total = w[1].toLong();
        else if (w[0] == "COMMIT" || w[0] == "STATEMENT")
            marks << w[1].toLong();
        if (w[0] == "COMMIT")
            commits << w[1].toLong();
    }
    QSet<long> at;
    auto spread = [&at](long from, long to, long points) {
        const long span = to - from + 1;
        if (span <= 0)
            return;
        const long n = std::min(points, span);
        for (long i = 0; i < n; ++i)
            at << (n == 1 ? from + span / 2 : from + i * (span - 1) / (n - 1));
    };
    const long perCommit = std::clamp(24L / std::max(1L, long(commits.size())), 1L, 12L);
    for (long commit : commits) {
        long next = total;
        for (long m : marks)
            if (m > commit && m < next)
                next = m;
        spread(commit + 1, std::max(commit + 1, next), perCommit);
    }
    spread(1, total, 16);
    spread(1, 3, 3);
    spread(std::max(1L, total - 5), total, 6);
    QList<long> out(at.begin(), at.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

void TstUpgrade::upToDateStoreIsOpenedWithoutACopy()
{
    // A store that needs nothing is opened as it is: no working copy is made
    // beside it and the database file is the same file as before.
    TestStore store;
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(store.databasePath()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    const StartRun run = startInChild(store.folder());
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    QVERIFY2(!run.out.contains("STATEMENT") && !run.out.contains("COMMIT"), qPrintable(run.out));
    QCOMPARE(inode(), before);
    QCOMPARE(QDir(store.folder()).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden), QStringList());
}

void TstUpgrade::startKilledAtAnyWriteOpensTheStoreNextTime_data()
{
    QTest::addColumn<bool>("firstForm");
    QTest::addColumn<bool>("leftovers");
    // The store of the release before: the look-up indexes of the open
    // lines and the void records to make, rows of every kind in it.
    QTest::newRow("the release before") << false << false;
    // The oldest form: every step of the upgrade, the worker passwords'
    // move and a new attachment among them.
    QTest::newRow("the first form") << true << false;
    // Pages a writer killed mid-way once left in the store, which the
    // engine's validation warns of for good.
    QTest::newRow("the release before, with a killed writer's leftovers") << false << true;
}

void TstUpgrade::startKilledAtAnyWriteOpensTheStoreNextTime()
{
    // The start is killed just before its Nth file write, for every N (or a
    // spread of N over every commit of a long upgrade), the lock file's and
    // the copy's writes, the writes of the engine's commits and the
    // journal's among them. Each time the next start opens the store and
    // upgrades it; every row is there, the engine's full validation finds no
    // error, and the store still takes a new table with a primary key.
    QFETCH(bool, firstForm);
    QFETCH(bool, leftovers);
    if (QStandardPaths::findExecutable("gfix").isEmpty())
        QSKIP("gfix, the validation tool of firebird3.0-utils, is not installed");
    const QStringList want = freshCatalogue();
    QStringList queries, rows;
    QByteArray oldStore;
    {
        TestStore store(firstForm ? TestStore::Empty : TestStore::Fresh);
        Connection c;
        c.open(store.params());
        if (firstForm) {
            createBaseStore(c, {"abc"});
            c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME) VALUES (7, '1007', 'Bob', 'Brown')");
            c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE) VALUES (11, '12345678901234567890', 'Heat')");
            c.execute("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT) VALUES (31, 7, 'LATE FEE', 4.5)");
            queries = kFirstFormRows;
            rows = {"7 1007 Bob Brown", "11 12345678901234567890 Heat", "31 LATE FEE 4.50"};
        } else {
            makeStoreOfTheReleaseBefore(c);
            queries = kReleaseBeforeRows;
            // Worked from the inserts: amounts kept as doubles read to the
            // cent, the held amounts at their four places.
            rows = {"7 1007 Bob Brown -4.50", "11 12345678901234567890 Heat", "21 7 12.75", "21 11 0", "21 1 2",
                    "31 LATE FEE 4.50", "41 7 8.1234", "41 11 8.1234"};
        }
        QCOMPARE(readRows(c, queries), rows);
        c.close();
        if (leftovers) {
            const QString why = leaveKilledWriterLeftovers(store.databasePath());
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        QFile file(store.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        oldStore = file.readAll();
    }

    // A whole start, counted.
    QList<long> killAt;
    {
        const StoreCopy store(oldStore);
        QVERIFY(store.written());
        const StartRun run = startInChild(store.folder());
        QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.out));
        QVERIFY2(run.out.contains("COMMIT"), qPrintable(run.out));
        killAt = writesToKillAt(run.out);
        QVERIFY2(killAt.size() > 10, qPrintable(run.out));
    }
    qInfo("%lld starts killed, at writes %s", qlonglong(killAt.size()),
          qPrintable([&] { QStringList l; for (long n : killAt) l << QString::number(n); return l.join(' '); }()));
    // Each kill on a store of its own, three at a time.
    auto killThenStartAt = [&](long n) -> QString {
        const QString at = QString("killed at write %1").arg(n);
        const auto store = std::make_unique<StoreCopy>(oldStore);
        if (!store->written())
            return at + ": cannot write the old store";
        const StartRun killed = startInChild(store->folder(), n);
        if (killed.status != QProcess::CrashExit) {
            // The engine's writes vary a little from run to run: this start
            // ended before making n of them.
            const long made = killed.out.section("END ", 1).section('\n', 0, 0).toLong();
            if (killed.exitCode == 0 && made > 0 && made < n)
                return QString();
            return at + ": not killed: " + killed.out;
        }
        const StartRun next = startInChild(store->folder());
        if (next.status != QProcess::NormalExit || next.exitCode != 0)
            return at + ", the next start: " + next.out;
        if (QFile::exists(store->folder() + "restore.journal"))
            return at + ": the journal is left";
        const QString damage = validationErrors(store->databasePath());
        if (!damage.isEmpty())
            return at + ", then started again: " + damage;
        try {
            Connection c;
            // The engine of this process shares its lock table with the
            // children's; a child that has just ended may still be counted
            // for a moment as holding its store.
            for (int attempt = 1;; ++attempt) {
                try {
                    c.open(store->params());
                    break;
                } catch (const FbError &e) {
                    if (attempt == 20 || !e.message().contains("incompatible"))
                        throw;
                    QThread::msleep(250);
                }
            }
            if (storeCatalogue(c) != want)
                return at + ": the catalogue differs from a new store's";
            const QStringList read = readRows(c, queries);
            if (read != rows)
                return at + ": " + read.join(" / ");
            c.execute("CREATE TABLE P (A INTEGER NOT NULL)");
            c.execute("ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (A)");
            c.execute("INSERT INTO P (A) VALUES (1)");
        } catch (const FbError &e) {
            return at + ", then opened: " + e.message();
        }
        return QString();
    };
    auto killThenStart = [&](long n) -> QString {
        try {
            return killThenStartAt(n);
        } catch (const std::exception &e) {
            return QString("killed at write %1: %2").arg(n).arg(QString::fromLocal8Bit(e.what()));
        }
    };
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    const QStringList failures = QtConcurrent::blockingMapped<QStringList>(&pool, killAt, killThenStart);
    QStringList failed;
    for (const QString &f : failures)
        if (!f.isEmpty())
            failed << f;
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join("\n")));
}

namespace {

// The bytes of a store of the release before, its rows as kReleaseBeforeRows
// reads them.
QByteArray storeOfTheReleaseBefore()
{
    TestStore store;
    Connection c;
    c.open(store.params());
    makeStoreOfTheReleaseBefore(c);
    c.close();
    QFile file(store.databasePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList stagingFolders(const QString &folder)
{
    return QDir(folder).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Worked from makeStoreOfTheReleaseBefore's inserts.
const QStringList kReleaseBeforeValues = {"7 1007 Bob Brown -4.50", "11 12345678901234567890 Heat", "21 7 12.75",
                                          "21 11 0", "21 1 2", "31 LATE FEE 4.50", "41 7 8.1234", "41 11 8.1234"};

// The rows of the store after a start that upgraded it, and its catalogue
// against a fresh store's.
void checkUpgradedStore(const QString &databasePath)
{
    const QStringList want = freshCatalogue();
    Connection c;
    Connection::Params p;
    p.database = databasePath;
    c.open(p);
    QCOMPARE(readRows(c, kReleaseBeforeRows), kReleaseBeforeValues);
    QCOMPARE(catalogue(c), want);
}

QProcessEnvironment withFault(const QString &name, const QString &value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(name, value);
    return env;
}

} // namespace

void TstUpgrade::journalThatCannotBeWrittenStopsTheSwap()
{
    // The disk is full when the journal that guards the swap is written: the
    // swap does not go ahead under an empty journal; the store's file is
    // the same bytes, nothing is left behind, and the message names the
    // journal and the system's reason.
    const QByteArray old = storeOfTheReleaseBefore();
    const StoreCopy store(old);
    QVERIFY(store.written());
    const StartRun run = startInChild(store.folder(), 0, withFault("VANTOREL_FULL_DISK_FOR", "restore.journal"));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QString("The upgraded copy of the store's database could not be put in place of \"%1\": "
                                      "the journal that guards the swap, \"%2restore.journal\", could not be written "
                                      "(No space left on device). The store is unchanged.")
                                  .arg(store.databasePath(), store.folder())),
             qPrintable(run.out));
    {
        // The store of the release before, as it was (the engine's own
        // header counters aside).
        Connection c;
        c.open(store.params());
        QCOMPARE(readRows(c, kReleaseBeforeRows), kReleaseBeforeValues);
        QVERIFY(!Catalog(c).hasTable("SETTLED"));
    }
    QVERIFY(!QFile::exists(store.folder() + "restore.journal"));
    QCOMPARE(stagingFolders(store.folder()), QStringList());
    // With room again, the next start upgrades it, every row kept.
    const StartRun next = startInChild(store.folder());
    QVERIFY2(next.status == QProcess::NormalExit && next.exitCode == 0, qPrintable(next.out));
    checkUpgradedStore(store.databasePath());
}

void TstUpgrade::failedUndoIsNotCalledUnchanged()
{
    // The upgraded copy cannot be moved in, and the store's own file cannot
    // be moved back either: the message says so, names both files and their
    // reasons, and does not call the store unchanged. The next start puts
    // the store back, says that an upgrade was cut short, and upgrades it.
    const QByteArray old = storeOfTheReleaseBefore();
    const StoreCopy store(old);
    QVERIFY(store.written());
    const StartRun run = startInChild(store.folder(), 0, withFault("VANTOREL_REFUSE_RENAME_FROM", "/.restore-"));
    QCOMPARE(run.exitCode, 1);
    const QString staging = stagingFolders(store.folder()).value(0);
    QVERIFY(!staging.isEmpty());
    QVERIFY2(run.out.contains(QString("could not be put in place of \"%1\": \"%2%3/upgraded.fdb\" cannot be moved "
                                      "(Input/output error), and \"%2%3/replaced/DATA.FDB\" could not be moved back "
                                      "(Input/output error). The store is not as it was: the journal \"%2restore.journal\" "
                                      "names every file moved, and the next start puts them back.")
                                  .arg(store.databasePath(), store.folder(), staging)),
             qPrintable(run.out));
    QVERIFY2(!run.out.contains("unchanged"), qPrintable(run.out));
    QVERIFY(QFile::exists(store.folder() + "restore.journal"));

    const StartRun next = startInChild(store.folder());
    QVERIFY2(next.status == QProcess::NormalExit && next.exitCode == 0, qPrintable(next.out));
    QVERIFY2(next.out.contains("RECOVERY An upgrade of the store to a new release was cut short. The store is as it "
                               "was before that upgrade, which the program's start makes again."),
             qPrintable(next.out));
    checkUpgradedStore(store.databasePath());
}

void TstUpgrade::reopenFailureKeepsTheUpgradesExplanation()
{
    // The upgrade fails (another program has the file open: here a lock
    // like the engine's, taken by this process), and opening the store
    // again fails too: both are said, the upgrade's reason first.
    TestStore store;
    Connection c;
    c.open(store.params());
    dropVoidRecords(c);
    backup::StoreUpgrade upgrade(store.folder(), store.params());
    int holder = -1;
    upgrade.disconnect = [&] {
        c.close();
        holder = ::open(QFile::encodeName(store.databasePath()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0 && ::flock(holder, LOCK_SH) == 0);
    };
    upgrade.reconnect = [] { throw FbError("the engine's refusal"); };
    QString text, detail;
    try {
        upgrade.run(c);
    } catch (const backup::StoreUpgradeError &e) {
        text = e.text();
        detail = e.detail();
    }
    ::close(holder);
    QCOMPARE(text, QString("The store's database \"%1\" must be upgraded for this release, and another program has "
                           "it open (tst_upgrade (process %2)). The store is unchanged. Close that program, then start "
                           "this one again.\n\nThe store's database could not be opened again afterwards either. "
                           "Start the program again.")
                       .arg(store.databasePath())
                       .arg(QCoreApplication::applicationPid()));
    QCOMPARE(detail, QString("the engine's refusal"));
    // Nothing was copied beside the store.
    QCOMPARE(stagingFolders(store.folder()), QStringList());
}

void TstUpgrade::processAttachingDuringTheCopyLosesNoRow()
{
    // In the engine's default mode a process can open the store while the
    // start has it closed for its copy. One that tries then (isql-fb, while
    // the copy is upgraded) must not commit a row that the swap then throws
    // away with the old file.
    if (QStandardPaths::findExecutable("isql-fb").isEmpty())
        QSKIP("isql-fb, of firebird3.0-utils, is not installed");
    const StoreCopy store(storeOfTheReleaseBefore());
    QVERIFY(store.written());
    const StartRun run = startInChild(
        store.folder(), 0,
        withFault("VANTOREL_SQL_DURING_UPGRADE", "insert into SUBSCRIBERS (SUBSID, ID) values (99, '2099'); commit;"));
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.out));
    const QString second = run.out.section("SECOND ", 1).section('\n', 0, 0);
    QVERIFY2(!second.isEmpty(), qPrintable(run.out));
    const bool committed = !second.contains("Statement failed") && !second.contains("rror");
    Connection c;
    c.open(store.params());
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM SUBSCRIBERS WHERE SUBSID = 99").toInt(), committed ? 1 : 0);
    // It was kept off the file: the store was the start's alone.
    QVERIFY2(!committed, qPrintable(second));
}

void TstUpgrade::storeSharedInClassicModeIsNotSwapped()
{
    // Two processes share the store's file (the engine in classic mode, as
    // counters sharing one file run it): the start does not swap the file
    // under the other, it says which program has it open and leaves it as
    // it is; every row the other commits, before and after, is kept.
    const QProcessEnvironment classic = SecondProcess::classicEnvironment();
    if (classic.isEmpty() || QStandardPaths::findExecutable("isql-fb").isEmpty())
        QSKIP("isql-fb or the engine's files are not installed");
    const StoreCopy store(storeOfTheReleaseBefore());
    QVERIFY(store.written());
    SecondProcess other(store.databasePath(), true);
    QVERIFY(other.started());
    QString said = other.run("insert into SUBSCRIBERS (SUBSID, ID) values (98, '2098'); commit;");
    QVERIFY2(!said.contains("Statement failed"), qPrintable(said));
    const StartRun run = startInChild(store.folder(), 0, classic);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QString("The store's database \"%1\" must be upgraded for this release, and another "
                                      "program has it open (isql-fb (process %2)). The store is unchanged. Close that "
                                      "program, then start this one again.")
                                  .arg(store.databasePath())
                                  .arg(other.processId())),
             qPrintable(run.out));
    said = other.run("insert into SUBSCRIBERS (SUBSID, ID) values (97, '2097'); commit;");
    QVERIFY2(!said.contains("Statement failed"), qPrintable(said));
    other.finish();
    QCOMPARE(stagingFolders(store.folder()), QStringList());
    Connection c;
    c.open(store.params());
    QCOMPARE(c.scalar("SELECT LIST(SUBSID) FROM (SELECT SUBSID FROM SUBSCRIBERS WHERE SUBSID IN (97, 98) "
                      "ORDER BY SUBSID)").toString(),
             QString("97,98"));
    QCOMPARE(readRows(c, kReleaseBeforeRows), kReleaseBeforeValues);
}

void TstUpgrade::programKilledAtEachWriteOfItsUpgradeAsksForLogInNextTime_data()
{
    QTest::addColumn<bool>("leftovers");
    QTest::newRow("the release before") << false;
    // Pages a writer killed mid-way once left in the store, which the
    // engine's validation warns of for good.
    QTest::newRow("the release before, with a killed writer's leftovers") << true;
}

void TstUpgrade::programKilledAtEachWriteOfItsUpgradeAsksForLogInNextTime()
{
    // The program itself starts on a store of the release before and is
    // killed just before its Nth file write, for every N of a whole start:
    // the lock's, the copy's, the engine's, the journal's and the swap's
    // writes. Each time its next start asks for the log-in, and the store
    // holds every row, in this release's form, with no error the engine's
    // validation finds.
    QFETCH(bool, leftovers);
    QByteArray oldStore = storeOfTheReleaseBefore();
    QVERIFY(!oldStore.isEmpty());
    if (leftovers) {
        const StoreCopy store(oldStore);
        QVERIFY(store.written());
        const QString why = leaveKilledWriterLeftovers(store.databasePath());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QFile file(store.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        oldStore = file.readAll();
    }
    long writes = 0;
    {
        const ProgramHome home(oldStore);
        QVERIFY(home.written());
        const StartRun run = home.start();
        QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.out));
        QCOMPARE(shown(run), QStringList{"DIALOG Log In"});
        writes = run.out.section("END ", 1).section('\n', 0, 0).toLong();
        QVERIFY2(writes > 10, qPrintable(run.out));
    }
    qInfo("%ld starts killed", writes);
    const QStringList want = freshCatalogue();
    auto killThenStartAt = [&](long n) -> QString {
        const QString at = QString("killed at write %1").arg(n);
        const ProgramHome home(oldStore);
        if (!home.written())
            return at + ": cannot write the old store";
        const StartRun killed = home.start(n);
        if (killed.status != QProcess::CrashExit) {
            // The engine's writes vary a little from run to run: this start
            // ended before making n of them.
            const long made = killed.out.section("END ", 1).section('\n', 0, 0).toLong();
            if (killed.exitCode == 0 && made > 0 && made < n)
                return QString();
            return at + ": not killed: " + killed.out;
        }
        const StartRun next = home.start();
        if (next.status != QProcess::NormalExit || next.exitCode != 0 || !shown(next).endsWith("DIALOG Log In"))
            return at + ", the next start: " + next.out;
        try {
            // By gfix: the engine of this process writes its log while it
            // validates, and a child started meanwhile would keep the log's
            // lock.
            const QString damage = validationErrors(home.databasePath());
            if (!damage.isEmpty())
                return at + ", then started again: " + damage;
            Connection c;
            onceTheChildrenLetGo([&] { c.open(home.params()); });
            const QStringList read = readRows(c, kReleaseBeforeRows);
            if (read != kReleaseBeforeValues)
                return at + ": " + read.join(" / ");
            if (storeCatalogue(c) != want)
                return at + ": the catalogue differs from a new store's";
        } catch (const FbError &e) {
            return at + ", then opened: " + e.message();
        }
        return QString();
    };
    QList<long> every;
    for (long n = 1; n <= writes; ++n)
        every << n;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    const QStringList failures = QtConcurrent::blockingMapped<QStringList>(&pool, every, [&](long n) {
        try {
            return killThenStartAt(n);
        } catch (const std::exception &e) {
            return QString("killed at write %1: %2").arg(n).arg(QString::fromLocal8Bit(e.what()));
        }
    });
    QStringList failed;
    for (const QString &f : failures)
        if (!f.isEmpty())
            failed << f;
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join("\n")));
}

void TstUpgrade::storesOwnDamageIsSaidOnceAndDoesNotLockItOut()
{
    // A store of the release before whose own rows are damaged (found by the
    // engine's validation as errors, before any upgrade). The upgrade did
    // not bring that damage: the start upgrades the store, says what it
    // found and how it is mended, and asks for the log-in; the next start
    // opens it without a word.
    QByteArray bytes;
    {
        TestStore store;
        Connection c;
        c.open(store.params());
        makeStoreOfTheReleaseBefore(c);
        c.execute("CREATE TABLE OLD_NOTES (ID INTEGER NOT NULL, BODY VARCHAR(200))");
        c.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
                  "INSERT INTO OLD_NOTES VALUES (:I, 'note ' || :I || ' ' || (:I * 7919) || ' ' || (:I * 104729)); "
                  "I = I + 1; END END");
        const int relation =
            c.scalar("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OLD_NOTES'").toInt();
        c.close();
        QFile f(store.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        QCOMPARE(scrambleDataPages(bytes, 2, relation), 2);
    }
    const ProgramHome home(bytes);
    QVERIFY(home.written());
    QVERIFY(storedb::validateDatabase(home.params()).hasErrors());

    const StartRun first = home.start();
    QVERIFY2(first.status == QProcess::NormalExit && first.exitCode == 0, qPrintable(first.out));
    const QStringList said = shown(first);
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith("MESSAGE The store's database \"" + home.databasePath() + "\" was upgraded")
                 && said[0].contains("gbak -b") && said[0].contains("gbak -c"),
             qPrintable(said[0]));
    QCOMPARE(said[1], QString("DIALOG Log In"));
    {
        Connection c;
        c.open(home.params());
        QCOMPARE(readRows(c, kReleaseBeforeRows), kReleaseBeforeValues);
    }
    const StartRun second = home.start();
    QVERIFY2(second.status == QProcess::NormalExit && second.exitCode == 0, qPrintable(second.out));
    QCOMPARE(shown(second), QStringList{"DIALOG Log In"});
}

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
