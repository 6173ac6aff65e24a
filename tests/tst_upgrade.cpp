#include <QtTest>

#include "storedb/fbclient.h"
#include "core/fieldcipher.h"
#include "storedb/schema.h"
#include "storedb/upgrade.h"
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
    add("SELECT 'DOM', RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$VALIDATION_SOURCE FROM RDB$FIELDS"
        " WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$' AND RDB$FIELD_NAME NOT STARTING WITH 'MON$'"
        " AND RDB$FIELD_NAME NOT STARTING WITH 'SEC$' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    add("SELECT 'IDX', RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$EXPRESSION_SOURCE FROM RDB$INDICES"
        " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$'");
    out.sort();
    return out;
}

// Runs the upgrade as every start does, PREPAID check included.
void startUp(Connection &c, const QString &folder = QString())
{
    SchemaUpgrade up(c, folder);
    up.run();
    ensurePrepaidTable(c);
}

} // namespace

class TstUpgrade : public QObject {
    Q_OBJECT
private slots:
    void freshStoreRunsNoDdl();
    void freshStoreHoldsSettingsRows();
    void olderStoreUpgradesToFreshCatalogue();
    void passwordMoveRollsBackWhole();
    void numericChangeWidens();
    void archiveGroupCreatesOnlyMissingMembers();
    void archiveWithoutDomainRollsBack();
    void typedTextIsBound();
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
    TestStore fresh;
    Connection f;
    f.open(fresh.params());
    const QStringList want = catalogue(f);
    // The look-up of customer numbers has its index.
    QVERIFY(want.contains("IDX|SUBSCRIBERS_LOWER_ID|SUBSCRIBERS|(LOWER(ID))"));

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
    // Declared defaults reach the rows that were there before the columns.
    QCOMPARE(c.scalar("SELECT TAX1 + TAX2 FROM INVENTORY").toInt(), 2);
    QCOMPARE(c.scalar("SELECT DISCOUNTP FROM INVENTORY").toDouble(), 0.0);
    QCOMPARE(c.scalar("SELECT TRANSID FROM ACCOUNTS").toInt(), -1);
    QCOMPARE(c.scalar("SELECT RETWED FROM CLOSDAYS").toTime(), QTime(23, 0));
    // The plan price stays empty so the start-up can give it its own value.
    QVERIFY(!c.scalar("SELECT RENTPLAN1 FROM CLOSDAYS").isValid());
    QCOMPARE(c.scalar("SELECT RENTPLAN2 FROM CLOSDAYS").toDouble(), 0.0);

    const quint64 ddl = c.ddlCount();
    startUp(c, old.folder());
    QCOMPARE(c.ddlCount(), ddl);
}

void TstUpgrade::passwordMoveRollsBackWhole()
{
    TestStore old(TestStore::Empty);
    Connection c;
    c.open(old.params());
    createBaseStore(c);
    // The second worker's password enciphers to more than NNPASSWORD holds.
    c.execute("INSERT INTO WORKERS (WID, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS, PROGOPTIONS,"
              " MODUSERS, VOIDTRANS, MEMBERS, \"PASSWORD\") VALUES (2, 'Kim', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,"
              " '12345678901234567890123')");
    SchemaUpgrade up(c);
    QVERIFY_THROWS_EXCEPTION(FbError, up.run());
    QVERIFY(Catalog(c).hasColumn("WORKERS", "PASSWORD"));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM WORKERS WHERE NNPASSWORD IS NOT NULL").toInt(), 0);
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

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
