/*
 * Runs the storedb data sets, Table and Query, against a real Firebird database and checks both
 * what the data set shows and what is stored. A test opens a data set on the shared connection,
 * moves, edits or filters it through its fields, and then usually asks the connection itself with
 * a plain SQL scalar, so that a wrong buffer cannot vouch for itself. The database is built anew
 * before a test function or data row runs and is thrown away afterwards, which lets tests change
 * rows and schema freely. Many expected numbers rest on the few rows inserted by the schema
 * helper, so a change to those rows has to be followed through the tests.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "core/money.h"

using namespace storedb;

namespace {

// A small store-shaped database: members with a quoted column, their
// family rows (trigger-filled key), a keyless single-row table, items and
// reservations for the look-ups.
void buildSchema(Connection &c)
{
    // The column order matters here: the inserts below give bare value lists, so a column added in
    // the middle would shift them. The space in EXPIRY DATE is what forces the quotes, and it lets
    // the tests reach a column whose name is no plain identifier.
    c.execute("create table subscribers (subsid integer not null primary key, id varchar(60) not null, "
              "firstname varchar(40), lastname varchar(40), accbal double precision, \"EXPIRY DATE\" date, "
              "comment varchar(250))");
    // The generator has to exist before the trigger that names it is created. It starts at 0, so
    // the three family rows inserted below without a famid get 1, 2 and 3.
    c.execute("create generator gen_family_id");
    c.execute("create table family (famid integer not null primary key, subsid integer, dob date, name varchar(200))");
    c.execute("create trigger family_bi for family active before insert position 0 as begin "
              "if (new.famid is null) then new.famid = gen_id(gen_family_id, 1); end");
    // No primary key is declared, unlike in the other tables, so an edit of this table's row
    // cannot be addressed by key.
    c.execute("create table closdays (mon smallint, tax1 varchar(20), rentplan1 double precision, retmon time)");
    c.execute("create table inventory (filmid integer not null primary key, ref varchar(30), title varchar(100))");
    c.execute("create table reservations (resid integer not null primary key, filmid integer, custid integer)");
    // The balances 10.5, -3.25 and 0 cover a positive, a negative and a zero amount. The
    // calculated field expects 21.0 and -6.50 from the first two, and the record filter expects
    // two rows at or above zero.
    c.execute("insert into subscribers values (1, 'A1', 'Ann', 'Lee', 10.5, '2026-01-31', null)");
    c.execute("insert into subscribers values (2, 'B2', 'Bob', 'Ray', -3.25, null, 'late')");
    c.execute("insert into subscribers values (3, 'C3', 'Cid', 'Ode', 0, null, null)");
    c.execute("insert into family (subsid, dob, name) values (1, '2010-05-01', 'Kid A')");
    c.execute("insert into family (subsid, dob, name) values (1, '2012-05-01', 'Kid B')");
    c.execute("insert into family (subsid, dob, name) values (2, '2011-05-01', 'Kid C')");
    c.execute("insert into closdays values (1, 'GST', null, '23:00:00')");
    c.execute("insert into inventory values (10, 'R10', 'Alien')");
    c.execute("insert into inventory values (11, 'R11', 'Brazil')");
    c.execute("insert into reservations values (1, 10, 2)");
    // Customer 99 does not exist, nor does film 77 in the next row. There are no foreign keys to
    // refuse them, and the look-up test needs one miss on either side.
    c.execute("insert into reservations values (2, 11, 99)");
    c.execute("insert into reservations values (3, 77, 1)");
}

// Amounts in the three kinds of column the store has: NUMERIC(15,2) as the
// later columns are, a wider NUMERIC(18,4) whose values a double cannot hold,
// and DOUBLE PRECISION as the older amount columns are.
void buildAmounts(Connection &c)
{
    // Only the tests on amounts call this, after init() has built the rest. The amount columns
    // accept null, so a test row can fill a single one of them.
    c.execute("create table amounts (id integer not null primary key, amt numeric(15,2), wide numeric(18,4), "
              "dbl double precision)");
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared there to run
// at all. A slot ending in _data fills the table of rows for the slot of the same name, which then
// runs once per row with init() and cleanup() around it.
class TstDataSet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void browseAndEof();
    void writeRefusedInBrowse();
    void requiredFieldRefused();
    void cancelRestoresRow();
    void postWritesOnlyChangedColumns_data();
    void postWritesOnlyChangedColumns();
    void refreshKeepsPositionAndPendingEdit();
    void refreshKeepsPendingInsert();
    void locate_data();
    void locate();
    void filterOnAndOff();
    void recordFilterCallback();
    void filterSetBeforeOpen();
    void masterDetailFollowsMaster();
    void lookupFields();
    void calculatedFields();
    void returningKeyFromTrigger();
    void keylessSingleRowTable();
    void postAndDeleteJoinTransaction();
    void persistentFieldsAndMissingColumn();
    void tableShapeKeptUntilSchemaChanges();
    void displayFormats();
    void queryParamsAndExec();
    void bigTableReadsFewRows();
    void bigTableStaysBounded();
    void numericReadsExactly_data();
    void numericReadsExactly();
    void doubleRoundsTiesToEven_data();
    void doubleRoundsTiesToEven();
    void writtenMoneyReadsBack_data();
    void writtenMoneyReadsBack();

private:
    // Declared before the connection, so that it is destroyed after it: the directory holds the
    // database file the connection works on.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_conn;
};

// Creates the database file in a temporary directory, opens a connection on it and builds the
// schema. Qt Test calls this before a test function and again for each data row, so no change
// carries over. The two big-table tests rely on that: both create a table named big.
void TstDataSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    Connection::Params p;
    p.database = m_dir->filePath("DATA.FDB");
    Connection::createDatabase(p);
    m_conn = std::make_unique<Connection>();
    m_conn->open(p);
    buildSchema(*m_conn);
}

// The connection must go before the directory, because removing the directory deletes the database
// file. The data sets are locals of the test functions, so they are already gone when their
// connection is destroyed here.
void TstDataSet::cleanup()
{
    m_conn.reset();
    m_dir.reset();
}

// Fixes the cursor rules the other tests build on. Field names are matched without regard to case,
// and an unknown name gives null from FindField but an exception from FieldByName.
void TstDataSet::browseAndEof()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("subscribers");
    t.Open();
    QVERIFY(t.Active());
    QCOMPARE(t.State(), DataSetState::Browse);
    QVERIFY(t.Bof());
    QStringList names;
    // Eof is still false while the cursor stands on the last row and turns true only when Next
    // finds nothing further. Otherwise this usual loop would lose Cid.
    while (!t.Eof()) {
        names << t.FieldByName("FirstName")->asString();
        t.Next();
    }
    QCOMPARE(names, QStringList({"Ann", "Bob", "Cid"}));
    QCOMPARE(t.FieldByName("firstname")->asString(), QString("Cid")); // stays on the last row
    // Running into the end left the cursor on row 3, so one step back gives 2 and not 3.
    t.Prior();
    QCOMPARE(t.FieldByName("SUBSID")->asInteger(), 2);
    t.First();
    QVERIFY(t.Bof());
    // Stepping back from the first row is no error: the cursor stays and Bof remains true.
    t.Prior();
    QVERIFY(t.Bof());
    // A jump to the last row reports Eof at once, unlike arriving there with Next, which needs one
    // more step.
    t.Last();
    QVERIFY(t.Eof());
    QCOMPARE(t.RecordCount(), 3);
    QVERIFY(!t.IsEmpty());
    QVERIFY(t.FindField("nosuch") == nullptr);
    try {
        t.FieldByName("nosuch");
        QFAIL("no error");
    } catch (const DataSetError &e) {
        QVERIFY(e.message().contains("nosuch"));
    }
    QCOMPARE(t.FieldByName("EXPIRY DATE")->dataType(), FieldType::Date);
    QCOMPARE(t.FieldByName("id")->size(), 60);
}

// A field can be set only after Edit or Insert. The closing check reads the name through the
// connection, past the data set's own buffer, to see that the stored row is unchanged.
void TstDataSet::writeRefusedInBrowse()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.FieldByName("FIRSTNAME")->setAsString("X"));
    try {
        t.FieldByName("ACCBAL")->setAsFloat(1);
    } catch (const DataSetError &e) {
        QCOMPARE(e.message(), QString("Dataset not in edit or insert mode"));
    }
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), QString("Ann"));
}

// Post checks the required fields before it writes. The message uses the display label and not the
// column name, because it is meant for the person at the screen.
void TstDataSet::requiredFieldRefused()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.addField("SUBSID", FieldType::Integer);
    Field *id = t.addField("ID", FieldType::String, 60);
    id->setRequired(true);
    id->setDisplayLabel("Cust. ID#");
    t.addField("FIRSTNAME", FieldType::String, 40);
    t.Open();
    t.Insert();
    t.FieldByName("SUBSID")->setAsInteger(4);
    t.FieldByName("FIRSTNAME")->setAsString("Dee");
    try {
        t.Post();
        QFAIL("posted without ID");
    } catch (const DataSetError &e) {
        QCOMPARE(e.message(), QString("Cust. ID# must have a value"));
    }
    QCOMPARE(t.State(), DataSetState::Insert); // still pending, nothing written
    QCOMPARE(m_conn->scalar("select count(*) from subscribers").toLongLong(), 3LL);
    // An empty string counts as missing, just as null does. The refused posts keep the pending
    // row, so setting ID alone is enough for the third attempt, and FIRSTNAME still arrives as
    // Dee.
    id->setAsString("");
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.Post());
    id->setAsString("D4");
    t.Post();
    QCOMPARE(t.State(), DataSetState::Browse);
    QCOMPARE(m_conn->scalar("select firstname from subscribers where id = 'D4'").toString(), QString("Dee"));
}

// Typed values live in a pending copy of the row: the field shows them at once, while Cancel
// brings back the old ones and the database is not touched.
void TstDataSet::cancelRestoresRow()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    t.Next();
    t.Edit();
    t.FieldByName("FIRSTNAME")->setAsString("Changed");
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString(), QString("Changed"));
    QVERIFY(t.Modified());
    t.Cancel();
    QCOMPARE(t.State(), DataSetState::Browse);
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString(), QString("Bob"));
    // An insert cancelled goes back to the row it started from.
    t.Insert();
    // A new row starts out with nulls and takes nothing over from Bob's row, on which Insert was
    // called.
    QVERIFY(t.FieldByName("FIRSTNAME")->isNull());
    t.Cancel();
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString(), QString("Bob"));
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 2").toString(), QString("Bob"));
}

void TstDataSet::postWritesOnlyChangedColumns_data()
{
    QTest::addColumn<bool>("postSetsBalance");
    QTest::newRow("post leaves ACCBAL alone") << false;
    QTest::newRow("post sets ACCBAL itself") << true;
}

// Post must name only the columns that were set since Edit, so that it does not write back stale
// values over a change made by someone else in the meantime.
void TstDataSet::postWritesOnlyChangedColumns()
{
    QFETCH(bool, postSetsBalance);
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    QVERIFY(t.Locate("SubsID", 1));
    t.Edit();
    t.FieldByName("LASTNAME")->setAsString("Leigh");
    if (postSetsBalance)
        t.FieldByName("ACCBAL")->setAsMoney(Money::fromInt(7));
    // Another statement changes the balance of the same row meanwhile.
    m_conn->execute("update subscribers set accbal = accbal + 100 where subsid = 1");
    // The stored balance is 10.5 + 100 = 110.5 by now. If only LASTNAME was set, that sum survives
    // the post; if ACCBAL was set too, the 7 replaces it. Writing the whole row would put the old
    // 10.5 back in the first case.
    t.Post();
    const double stored = m_conn->scalar("select accbal from subscribers where subsid = 1").toDouble();
    QCOMPARE(stored, postSetsBalance ? 7.0 : 110.5);
    QCOMPARE(m_conn->scalar("select lastname from subscribers where subsid = 1").toString(), QString("Leigh"));
    // The row shows what is stored now.
    QCOMPARE(t.FieldByName("ACCBAL")->asMoney(), Money::fromDouble(stored));
}

// Covers Refresh in both states: in Browse it takes over new values and stays on the same key, in
// Edit it must also keep what has been typed.
void TstDataSet::refreshKeepsPositionAndPendingEdit()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    t.Next();
    m_conn->execute("update subscribers set accbal = 50, firstname = 'Robert' where subsid = 2");
    t.Refresh();
    QCOMPARE(t.FieldByName("SUBSID")->asInteger(), 2);
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString(), QString("Robert"));
    t.Edit();
    t.FieldByName("LASTNAME")->setAsString("Typed");
    m_conn->execute("update subscribers set accbal = 60 where subsid = 2");
    // The two sources are merged column by column: LASTNAME was set in this edit and stays Typed,
    // ACCBAL was not and takes the new 60 from the database.
    t.Refresh();
    QCOMPARE(t.State(), DataSetState::Edit);
    QCOMPARE(t.FieldByName("LASTNAME")->asString(), QString("Typed"));
    QCOMPARE(t.FieldByName("ACCBAL")->asFloat(), 60.0);
    // Nothing was posted by the refresh.
    QCOMPARE(m_conn->scalar("select lastname from subscribers where subsid = 2").toString(), QString("Ray"));
    t.Post();
    QCOMPARE(m_conn->scalar("select lastname from subscribers where subsid = 2").toString(), QString("Typed"));
    QCOMPARE(m_conn->scalar("select accbal from subscribers where subsid = 2").toDouble(), 60.0);
}

// The pending row with key 9 is not in the database yet, so a refresh that simply reloaded the
// stored rows would lose it. After the post the cursor stands on the new row.
void TstDataSet::refreshKeepsPendingInsert()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    t.Insert();
    t.FieldByName("SUBSID")->setAsInteger(9);
    t.FieldByName("ID")->setAsString("N9");
    t.Refresh();
    QCOMPARE(t.State(), DataSetState::Insert);
    QCOMPARE(t.FieldByName("ID")->asString(), QString("N9"));
    QCOMPARE(m_conn->scalar("select count(*) from subscribers").toLongLong(), 3LL);
    t.Post();
    QCOMPARE(t.FieldByName("SUBSID")->asInteger(), 9);
    QCOMPARE(m_conn->scalar("select count(*) from subscribers").toLongLong(), 4LL);
}

// Rows for Locate. The integer key can be given as text, while text columns are compared with
// case, so b2 does not find B2. In the last row the quote belongs to the value: pasted into SQL it
// would end the literal and match each row, so the expected 0 shows that it is compared as plain
// data.
void TstDataSet::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected"); // SUBSID, or 0 for no match
    QTest::newRow("key") << "SubsID" << QVariant(3) << 3;
    QTest::newRow("key as text") << "subsid" << QVariant("2") << 2;
    QTest::newRow("text column") << "ID" << QVariant("B2") << 2;
    QTest::newRow("quoted column") << "EXPIRY DATE" << QVariant(QDate(2026, 1, 31)) << 1;
    QTest::newRow("no such key") << "SUBSID" << QVariant(42) << 0;
    QTest::newRow("text is exact") << "ID" << QVariant("b2") << 0;
    QTest::newRow("apostrophe") << "ID" << QVariant("x' or 1=1 --") << 0;
}

void TstDataSet::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    t.Next(); // on Bob
    // Starting from Bob shows that the search covers the whole table: key 1 lies before the cursor
    // and key 3 after it.
    const bool found = t.Locate(field, value);
    QCOMPARE(found, expected != 0);
    // A failed Locate must leave the cursor where it was, which is why 0 is turned into Bob's key
    // 2 here.
    QCOMPARE(t.FieldByName("SUBSID")->asInteger(), expected ? expected : 2);
    // Moving on from a located row continues in key order.
    if (expected == 1) {
        t.Next();
        QCOMPARE(t.FieldByName("SUBSID")->asInteger(), 2);
    }
    if (expected == 3) {
        t.Prior();
        QCOMPARE(t.FieldByName("SUBSID")->asInteger(), 2);
    }
}

// The filter text and its switch are separate: the text has no effect until filtering is on, and
// from then on a new text applies at once without switching again. RecordCount, moving and Locate
// all see only the rows that pass.
void TstDataSet::filterOnAndOff()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("FAMILY");
    t.Open();
    QCOMPARE(t.RecordCount(), 3);
    t.setFilter("SubsID=1");
    QCOMPARE(t.RecordCount(), 3); // not yet switched on
    t.setFiltered(true);
    QCOMPARE(t.RecordCount(), 2);
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName("NAME")->asString();
    QCOMPARE(names, QStringList({"Kid A", "Kid B"}));
    QVERIFY(!t.Locate("NAME", "Kid C"));
    // Matches Kid C by the number and Kid B by the name, so two rows again, though not the same
    // two as before.
    t.setFilter("subsid = 2 or name = 'Kid B'");
    QCOMPARE(t.RecordCount(), 2);
    // The doubled quote stands for one quote inside the literal. No row has that name, so the
    // result is an empty set and not a syntax error.
    t.setFilter("name = 'It''s'");
    QVERIFY(t.IsEmpty());
    t.setFiltered(false);
    QCOMPARE(t.RecordCount(), 3);
    QVERIFY(t.Locate("NAME", "Kid C"));
    // With filtering off, a text naming an unknown field is accepted; the error comes only when
    // the filter is switched on and the name has to be found.
    t.setFilter("nosuchfield = 1");
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.setFiltered(true));
}

void TstDataSet::recordFilterCallback()
{
    Query q(nullptr, m_conn.get());
    q.setSQL("select * from subscribers order by subsid");
    // The handler gets the data set standing on the row in question and reads it through the
    // ordinary fields. It is ignored until filtering is switched on, then drops Bob with -3.25 and
    // keeps Ann and Cid, since 0 passes.
    q.OnFilterRecord = [](DataSet &ds) { return ds.FieldByName("ACCBAL")->asFloat() >= 0; };
    q.Open();
    QCOMPARE(q.RecordCount(), 3);
    q.setFiltered(true);
    QCOMPARE(q.RecordCount(), 2);
    q.First();
    q.Next();
    QCOMPARE(q.FieldByName("FIRSTNAME")->asString(), QString("Cid"));
    // The text filter is added while the handler is still set. Ann passes both, so one row is
    // left.
    q.setFilter("FIRSTNAME = 'Ann'");
    QCOMPARE(q.RecordCount(), 1);
}

// A query's fields are made when it opens: a filter switched on before
// then names them only once they exist, and again after each reopening.
void TstDataSet::filterSetBeforeOpen()
{
    Query q(nullptr, m_conn.get());
    q.setSQL("select subsid, firstname from subscribers order by subsid");
    // The first condition leaves Bob and Cid, the second takes Cid away, so Bob is the single row
    // expected in both rounds.
    q.setFilter("subsid >= 2 and firstname <> 'Cid'");
    q.setFiltered(true);
    for (int round = 0; round < 2; ++round) {
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("FIRSTNAME")->asString(), QString("Bob"));
        q.Close();
    }
}

void TstDataSet::masterDetailFollowsMaster()
{
    Table master(nullptr, m_conn.get());
    master.setTableName("SUBSCRIBERS");
    DataSource src(nullptr, &master);
    master.Open();
    Table family(nullptr, m_conn.get());
    family.setTableName("Family");
    // Both sides are linked by SUBSID. Ann has two family rows, Bob one and Cid none, so the count
    // alone tells which master row the detail is following.
    family.setMasterSource(&src, "SUBSID", "SUBSID");
    family.Open();
    QCOMPARE(family.RecordCount(), 2);
    // Only the master is moved. The detail is neither refreshed nor reopened here, so its new
    // count has to come through the data source.
    master.Next();
    QCOMPARE(family.RecordCount(), 1);
    QCOMPARE(family.FieldByName("NAME")->asString(), QString("Kid C"));
    master.Next();
    QVERIFY(family.IsEmpty());
    // A row inserted in the detail takes the master's key.
    family.Insert();
    family.FieldByName("NAME")->setAsString("Kid D");
    // Neither key is set by the test: SUBSID comes from the master row, which is Cid with 3, and
    // FAMID from the trigger.
    family.Post();
    QCOMPARE(m_conn->scalar("select subsid from family where name = 'Kid D'").toLongLong(), 3LL);
    QCOMPARE(family.RecordCount(), 1);
    QVERIFY(master.Locate("SUBSID", 1));
    QCOMPARE(family.RecordCount(), 2);
}

void TstDataSet::lookupFields()
{
    Table inv(nullptr, m_conn.get());
    inv.setTableName("INVENTORY");
    inv.Open();
    Table subs(nullptr, m_conn.get());
    subs.setTableName("SUBSCRIBERS");
    subs.Open();
    Table res(nullptr, m_conn.get());
    res.setTableName("RESERVATIONS");
    res.addField("RESID", FieldType::Integer);
    res.addField("FILMID", FieldType::Integer);
    res.addField("CUSTID", FieldType::Integer);
    // The arguments after the looked-up table are the own key field, the key field over there and
    // the field to show. Reservation 1 has FILMID 10, which finds inventory row 10 and gives
    // Alien. The looked-up tables are opened first so that the values are there from the start.
    res.addLookupField("Film", FieldType::String, 100, &inv, "FILMID", "FILMID", "TITLE");
    res.addLookupField("Firstname", FieldType::String, 40, &subs, "CUSTID", "SUBSID", "FIRSTNAME");
    res.Open();
    QCOMPARE(res.FieldByName("Film")->asString(), QString("Alien"));
    QCOMPARE(res.FieldByName("Firstname")->asString(), QString("Bob"));
    res.Next(); // CUSTID matches no member
    QCOMPARE(res.FieldByName("Film")->asString(), QString("Brazil"));
    QVERIFY(res.FieldByName("Firstname")->isNull());
    QCOMPARE(res.FieldByName("Firstname")->displayText(), QString());
    res.Next(); // FILMID matches no item
    QVERIFY(res.FieldByName("Film")->isNull());
    QCOMPARE(res.FieldByName("Firstname")->asString(), QString("Ann"));
    // A change to the looked-up table shows once it is posted there.
    QVERIFY(subs.Locate("SUBSID", 1));
    subs.Edit();
    subs.FieldByName("FIRSTNAME")->setAsString("Anne");
    subs.Post();
    // The reservations table has not moved or been refreshed; it still stands on row 3, whose
    // CUSTID is 1. The new name therefore has to come from the look-up and not from a copy made
    // earlier.
    QCOMPARE(res.FieldByName("Firstname")->asString(), QString("Anne"));
    QVERIFY_THROWS_EXCEPTION(DataSetError, res.FieldByName("Film")->setAsString("x"));
}

void TstDataSet::calculatedFields()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.addField("SUBSID", FieldType::Integer);
    t.addField("ACCBAL", FieldType::Float);
    Field *twice = t.addCalcField("Twice", FieldType::Float);
    twice->setDisplayFormat("###,##0.00");
    int calls = 0;
    // The handler may set Twice although the table is only browsing; the same call from outside is
    // refused, as the last check shows. It counts its runs through a captured reference.
    t.OnCalcFields = [&](DataSet &ds) {
        ++calls;
        ds.FieldByName("Twice")->setAsMoney(ds.FieldByName("ACCBAL")->asMoney() * 2);
    };
    t.Open();
    QCOMPARE(twice->asFloat(), 21.0);
    t.Next();
    QCOMPARE(twice->displayText(), QString("-6.50"));
    t.Edit();
    t.FieldByName("ACCBAL")->setAsFloat(4);
    // Setting ACCBAL to 4 recalculates before any post, giving 8. Cancel must recalculate as well,
    // back to -3.25 * 2 = -6.5.
    QCOMPARE(twice->asFloat(), 8.0);
    t.Cancel();
    QCOMPARE(twice->asFloat(), -6.5);
    // Only a lower bound, so that the data set stays free to run the handler more often than
    // strictly needed.
    QVERIFY(calls >= 3);
    QVERIFY_THROWS_EXCEPTION(DataSetError, twice->setAsFloat(1)); // only inside the handler
}

void TstDataSet::returningKeyFromTrigger()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("FAMILY");
    t.Open();
    t.Append();
    t.FieldByName("SUBSID")->setAsInteger(3);
    t.FieldByName("NAME")->setAsString("Trig");
    t.Post();
    // The test never sets FAMID. Post has to bring the key made by the trigger back into the row,
    // or the edit and the delete further down could not address it.
    const qint64 famid = t.FieldByName("FAMID")->asInteger();
    // A step of 0 reads the generator without advancing it. The schema's rows used up 1 to 3, so
    // both sides are 4 here.
    QCOMPARE(famid, m_conn->scalar("select gen_id(gen_family_id, 0) from rdb$database").toLongLong());
    QCOMPARE(m_conn->scalar("select name from family where famid = ?", {famid}).toString(), QString("Trig"));
    // The new row can be edited and deleted by its key at once.
    t.Edit();
    t.FieldByName("NAME")->setAsString("Trig2");
    t.Post();
    QCOMPARE(m_conn->scalar("select name from family where famid = ?", {famid}).toString(), QString("Trig2"));
    t.Delete();
    QCOMPARE(m_conn->scalar("select count(*) from family where famid = ?", {famid}).toLongLong(), 0LL);
    QCOMPARE(t.RecordCount(), 3);
}

void TstDataSet::keylessSingleRowTable()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("CLOSDAYS");
    t.Open();
    QCOMPARE(t.RecordCount(), 1);
    QVERIFY(t.FieldByName("RENTPLAN1")->isNull());
    QCOMPARE(t.FieldByName("RETMON")->asTime(), QTime(23, 0));
    t.Edit();
    t.FieldByName("RENTPLAN1")->setAsFloat(20);
    m_conn->execute("update closdays set tax1 = 'HST'");
    // Without a key the post still has to reach the one row, and it must write RENTPLAN1 alone:
    // the HST stored a moment ago survives and shows up in the data set afterwards. The count of 1
    // at the end proves that the row was updated and not added.
    t.Post();
    QCOMPARE(m_conn->scalar("select rentplan1 from closdays").toDouble(), 20.0);
    QCOMPARE(m_conn->scalar("select tax1 from closdays").toString(), QString("HST"));
    QCOMPARE(t.FieldByName("TAX1")->asString(), QString("HST"));
    QCOMPARE(m_conn->scalar("select count(*) from closdays").toLongLong(), 1LL);
}

void TstDataSet::postAndDeleteJoinTransaction()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    // The transaction is started on the connection, not on the table, and the posts and the delete
    // below must join it instead of committing by themselves.
    m_conn->startTransaction();
    t.Edit();
    t.FieldByName("FIRSTNAME")->setAsString("InTra");
    t.Post();
    QVERIFY(t.Locate("SUBSID", 3));
    t.Delete();
    t.Insert();
    t.FieldByName("SUBSID")->setAsInteger(8);
    t.FieldByName("ID")->setAsString("H8");
    t.Post();
    // Inside the transaction the changes are seen...
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), QString("InTra"));
    // One row deleted and one inserted leaves the count at 3, the same as at the start. That is
    // why the checks after the rollback ask for the keys 3 and 8 separately.
    QCOMPARE(m_conn->scalar("select count(*) from subscribers").toLongLong(), 3LL);
    m_conn->rollback();
    // ...and rolled back with it.
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), QString("Ann"));
    QCOMPARE(m_conn->scalar("select count(*) from subscribers where subsid = 3").toLongLong(), 1LL);
    QCOMPARE(m_conn->scalar("select count(*) from subscribers where subsid = 8").toLongLong(), 0LL);
    // The rollback happened on the connection, so the table has to read its rows again. The cursor
    // was on row 8, which no longer exists; First puts it on Ann, the row edited next.
    t.Refresh();
    t.First();
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString(), QString("Ann"));
    QCOMPARE(t.RecordCount(), 3);
    // Committed changes stay.
    m_conn->startTransaction();
    t.Edit();
    t.FieldByName("FIRSTNAME")->setAsString("Kept");
    t.Post();
    m_conn->commit();
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), QString("Kept"));
}

// Fields declared in code are checked against the table when it opens. A declared field without a
// column stops the opening with a message naming it, which is clearer than a later failure at some
// read.
void TstDataSet::persistentFieldsAndMissingColumn()
{
    Table t(nullptr, m_conn.get());
    t.setObjectName("Subscribers");
    t.setTableName("SUBSCRIBERS");
    t.addField("SUBSID", FieldType::Integer);
    t.addField("RPLAN", FieldType::Integer);
    try {
        t.Open();
        QFAIL("opened without the RPLAN column");
    } catch (const DataSetError &e) {
        QVERIFY2(e.message().contains("RPLAN"), qPrintable(e.message()));
    }
    // The failed opening leaves the table closed with its declared fields in place, so the same
    // object can be opened once the column exists.
    QVERIFY(!t.Active());
    m_conn->execute("alter table subscribers add rplan integer default 0");
    t.Open();
    QVERIFY(t.FindField("FIRSTNAME") == nullptr); // only the declared fields
    QCOMPARE(t.FieldByName("RPLAN")->asInteger(), 0);
    t.Edit();
    t.FieldByName("RPLAN")->setAsInteger(1);
    t.Post();
    // FIRSTNAME was not declared, so the table does not know it; posting RPLAN must leave its
    // stored value alone.
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), QString("Ann"));
    QCOMPARE(m_conn->scalar("select rplan from subscribers where subsid = 1").toLongLong(), 1LL);
}

// A table opened again on the same connection reads only its rows, not the
// catalogue; a column added on the connection is seen by the next opening.
void TstDataSet::tableShapeKeptUntilSchemaChanges()
{
    {
        // The inner block destroys this table before the next one is made, so what was learnt
        // about INVENTORY has to outlive the object that read it.
        Table first(nullptr, m_conn.get());
        first.setTableName("INVENTORY");
        first.Open();
    }
    Table again(nullptr, m_conn.get());
    again.setTableName("INVENTORY");
    const quint64 before = m_conn->statementCount();
    again.Open();
    // The single statement is the one that reads the rows. One more would mean that the catalogue
    // was asked again.
    QCOMPARE(m_conn->statementCount() - before, quint64(1));
    QCOMPARE(again.FieldByName("TITLE")->asString(), QString("Alien"));
    again.Close();

    m_conn->execute("alter table inventory add genre varchar(20)");
    // This table has no declared fields, so they come from the shape known at opening. Seeing
    // GENRE proves that the remembered shape was dropped after the alter.
    again.Open();
    QVERIFY(again.FindField("GENRE") != nullptr);
}

void TstDataSet::displayFormats()
{
    Table t(nullptr, m_conn.get());
    t.setTableName("SUBSCRIBERS");
    t.Open();
    Field *bal = t.FieldByName("ACCBAL");
    bal->setDisplayFormat("###,##0.00");
    t.Edit();
    bal->setAsFloat(1234567.5);
    QCOMPARE(bal->displayText(), QString("1,234,567.50"));
    // Null shows as empty text and not as 0.00, so a missing amount can be told from a zero one.
    bal->clear();
    QCOMPARE(bal->displayText(), QString());
    QVERIFY(bal->isNull());
    // The column is varchar(40): the 50 characters are cut to 40 when the field is set, without an
    // error.
    t.FieldByName("FIRSTNAME")->setAsString(QString(50, 'x'));
    QCOMPARE(t.FieldByName("FIRSTNAME")->asString().size(), 40);
    // Text that is only partly a number is refused as a whole and not read as 12. The edit goes on
    // after the error, and the next value is accepted.
    QVERIFY_THROWS_EXCEPTION(DataSetError, bal->setAsString("12abc"));
    bal->setAsString("12.5");
    QCOMPARE(bal->asMoney(), Money::fromDouble(12.5));
    t.Cancel();
}

// Covers named parameters, the row count of ExecSQL and the rule that decides whether a query's
// result can be edited.
void TstDataSet::queryParamsAndExec()
{
    Query q(nullptr, m_conn.get());
    q.setSQL("select firstname, subsid from subscribers where id = :id or (lastname = :ln and id <> :id) order by subsid");
    // A name used twice is one parameter, so :id and :ln make 2. The index follows first
    // appearance, which makes Params(1) the last name, and setting ID once fills both places.
    QCOMPARE(q.ParamCount(), 2);
    q.ParamByName("ID").setValue("B2");
    q.Params(1).setAsString("Lee");
    q.Open();
    // B2 finds Bob through the first condition; Lee with an id other than B2 finds Ann through the
    // second. The order by puts Ann first.
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName("FIRSTNAME")->asString(), QString("Ann"));
    QVERIFY_THROWS_EXCEPTION(DataSetError, q.ParamByName("nope"));
    q.Close();
    q.setSQL("update subscribers set comment = ':not_a_param' where subsid = :sid");
    // The colon inside the quoted literal is text, so only :sid counts.
    QCOMPARE(q.ParamCount(), 1);
    q.ParamByName("sid").setAsInteger(3);
    QCOMPARE(q.ExecSQL(), 1);
    QCOMPARE(m_conn->scalar("select comment from subscribers where subsid = 3").toString(), QString(":not_a_param"));
    // A one-table query with its key can be edited like the table.
    q.setSQL("select subsid, firstname from subscribers where subsid = :s");
    q.ParamByName("s").setAsInteger(2);
    q.Open();
    q.Edit();
    q.FieldByName("FIRSTNAME")->setAsString("Bobby");
    q.Post();
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 2").toString(), QString("Bobby"));
    // A join is read-only.
    q.setSQL("select s.firstname, f.name from subscribers s join family f on f.subsid = s.subsid");
    // Opening the join works; the refusal comes at Edit, because a joined row does not belong to
    // one table that could be updated.
    q.Open();
    QVERIFY_THROWS_EXCEPTION(DataSetError, q.Edit());
}

void TstDataSet::bigTableReadsFewRows()
{
    m_conn->execute("create table big (logid integer not null primary key, filmid integer, title varchar(50))");
    // The block loops inside the server, so 100000 rows cost one statement from the client and the
    // set-up stays quick.
    m_conn->execute("execute block as declare i integer = 1; begin while (i <= 100000) do begin "
                    "insert into big values (:i, mod(:i, 1000), 'T' || :i); i = i + 1; end end");
    Table t(nullptr, m_conn.get());
    t.setTableName("BIG");
    t.setPageSize(32);
    t.Open();
    QVERIFY2(t.rowsFetched() <= 32, qPrintable(QString::number(t.rowsFetched())));
    QCOMPARE(t.FieldByName("LOGID")->asInteger(), 1);
    QVERIFY(t.Locate("LOGID", 77777));
    QCOMPARE(t.FieldByName("TITLE")->asString(), QString("T77777"));
    // The budget is two pages and one row, 65 in all, with the rows read by Open included. Walking
    // from the first row to key 77777 would far exceed it, so Locate has to go there by key.
    QVERIFY(t.rowsFetched() <= 32 * 2 + 1);
    t.Prior();
    QCOMPARE(t.FieldByName("LOGID")->asInteger(), 77776);
    t.Next();
    t.Next();
    QCOMPARE(t.FieldByName("LOGID")->asInteger(), 77778);
    t.Last();
    QCOMPARE(t.FieldByName("LOGID")->asInteger(), 100000);
    // Last must also jump, since reading on from 77778 to the end would fetch over 22000 rows.
    QVERIFY(t.rowsFetched() < 200);
    // Asked after the fetch limits have been checked: the full count has to be right although
    // fewer than 200 rows had been fetched up to then.
    QCOMPARE(t.RecordCount(), 100000);
}

void TstDataSet::bigTableStaysBounded()
{
    m_conn->execute("create table big (logid integer not null primary key, title varchar(50))");
    m_conn->execute("execute block as declare i integer = 1; begin while (i <= 20000) do begin "
                    "insert into big values (:i, 'T' || :i); i = i + 1; end end");
    Table t(nullptr, m_conn.get());
    t.setTableName("BIG");
    t.setPageSize(50);
    t.setMaxBufferedRows(400);
    t.Open();
    qint64 sum = 0;
    int n = 0;
    while (!t.Eof()) {
        sum += t.FieldByName("LOGID")->asInteger();
        ++n;
        // The limit is the 400 rows allowed plus one page of 50, since a page may arrive before
        // older rows are let go.
        QVERIFY(t.bufferedCount() <= 450);
        t.Next();
    }
    QCOMPARE(n, 20000);
    // The sum of 1 to 20000 is 200010000. Together with the count it would show a row that was
    // skipped or read twice where one page joins the next.
    QCOMPARE(sum, qint64(20000) * 20001 / 2);
    // And back again over the rows that were let go.
    int back = 1;
    // The count starts at 1 for the last row, where the cursor still stands after Eof. 19999 steps
    // back reach row 1, and one more turns Bof true without moving, which ends the loop.
    for (t.Prior(); !t.Bof(); t.Prior())
        ++back;
    QCOMPARE(back, 20000);
    QCOMPARE(t.FieldByName("LOGID")->asInteger(), 1);
}

// The units are the literal times 10000, so 0.01 becomes 100. The shown text is rounded to two
// places, while the plain text keeps the scale of the column.
void TstDataSet::numericReadsExactly_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<qint64>("units");   // 1/10000 units, worked from the literal
    QTest::addColumn<QString>("shown");  // "###,##0.00"
    QTest::addColumn<QString>("text");   // asString
    QTest::newRow("cent") << "amt" << "0.01" << Q_INT64_C(100) << "0.01" << "0.01";
    QTest::newRow("large") << "amt" << "1234567890123.45" << Q_INT64_C(12345678901234500) << "1,234,567,890,123.45"
                           << "1234567890123.45";
    QTest::newRow("negative") << "amt" << "-0.05" << Q_INT64_C(-500) << "-0.05" << "-0.05";
    QTest::newRow("widest 15,2") << "amt" << "9999999999999.99" << Q_INT64_C(99999999999999900)
                                 << "9,999,999,999,999.99" << "9999999999999.99";
    // 18 digits: no double holds it, so only an exact read gets the last ones.
    QTest::newRow("18,4") << "wide" << "12345678901234.5678" << Q_INT64_C(123456789012345678)
                          << "12,345,678,901,234.57" << "12345678901234.5678";
}

void TstDataSet::numericReadsExactly()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(qint64, units);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    buildAmounts(*m_conn);
    // The literal goes into the statement as bare digits, so the server reads it as an exact
    // decimal and no double comes between on the way in.
    m_conn->execute(QStringLiteral("insert into amounts (id, %1) values (1, %2)").arg(column, literal));
    Table t(nullptr, m_conn.get());
    t.setTableName("AMOUNTS");
    t.Open();
    Query q(nullptr, m_conn.get());
    q.setSQL("select " + column + " from amounts");
    q.Open();
    // Table and Query are put through the same checks by way of their common base class.
    for (DataSet *ds : {static_cast<DataSet *>(&t), static_cast<DataSet *>(&q)}) {
        Field *f = ds->FieldByName(column);
        // NUMERIC columns are reported as Float too, so the type alone does not say that a value
        // is held as a double; asMoney still has to be exact.
        QCOMPARE(f->dataType(), FieldType::Float);
        QCOMPARE(f->asMoney(), Money::fromUnits(units));
        QCOMPARE(f->asString(), text);
        f->setDisplayFormat("###,##0.00");
        QCOMPARE(f->displayText(), shown);
        QCOMPARE(ds->displayTextAt(0, f), shown); // the grid's path
    }
    // Found and filtered on the exact amount.
    QVERIFY(t.Locate(column, QVariant::fromValue(Money::fromUnits(units))));
    t.setFilter(column + " = " + literal);
    t.setFiltered(true);
    QCOMPARE(t.RecordCount(), 1);
}

void TstDataSet::doubleRoundsTiesToEven_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<qint64>("units");
    // A floating column holds a double: its exact binary value goes to the
    // nearest 1/10000, a half to the even unit only when exact. Exact
    // values in units: 0.00005 -> 0.50000000000000002, 0.00015 ->
    // 1.49999999999999987, 0.00025 -> 2.50000000000000005, 1.23445 ->
    // 12344.50000000000047, 2.71835 -> 27183.50000000000044; 0.15625 is
    // exactly 1562.5.
    QTest::newRow("0.00005 -> 1") << "0.00005" << Q_INT64_C(1);
    QTest::newRow("0.00015 -> 1") << "0.00015" << Q_INT64_C(1);
    QTest::newRow("0.00025 -> 3") << "0.00025" << Q_INT64_C(3);
    QTest::newRow("-0.00015 -> -1") << "-0.00015" << Q_INT64_C(-1);
    QTest::newRow("1.23445 -> 1.2345") << "1.23445" << Q_INT64_C(12345);
    QTest::newRow("2.71835 -> 2.7184") << "2.71835" << Q_INT64_C(27184);
    QTest::newRow("0.15625 exact tie -> 0.1562") << "0.15625" << Q_INT64_C(1562);
    QTest::newRow("10.5 stays") << "10.5" << Q_INT64_C(105000);
}

void TstDataSet::doubleRoundsTiesToEven()
{
    QFETCH(QString, literal);
    QFETCH(qint64, units);
    buildAmounts(*m_conn);
    // The server converts the decimal to double precision, so what is stored is the nearest binary
    // value and not the literal itself.
    m_conn->execute("insert into amounts (id, dbl) values (1, cast(" + literal + " as double precision))");
    Table t(nullptr, m_conn.get());
    t.setTableName("AMOUNTS");
    t.Open();
    // The rounding starts from that stored value. For 0.00015 it lies just below 1.5 units and
    // gives 1, whereas a half-to-even rounding of the decimal text would give 2.
    QCOMPARE(t.FieldByName("DBL")->asMoney(), Money::fromUnits(units));
}

void TstDataSet::writtenMoneyReadsBack_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<qint64>("units");
    QTest::newRow("15,2 cent") << "AMT" << Q_INT64_C(100);
    QTest::newRow("15,2 negative") << "AMT" << Q_INT64_C(-500);
    QTest::newRow("15,2 large") << "AMT" << Q_INT64_C(12345678901234500);
    QTest::newRow("18,4 widest digits") << "WIDE" << Q_INT64_C(123456789012345678);
    // Doubles of this size lie 1/4096 apart, more than two units. The nearest to .45 is
    // .449951171875, or 4499.51 units, which rounds back to 4500. Another amount this large need
    // not come back unchanged, so take care when changing the number.
    QTest::newRow("double large") << "DBL" << Q_INT64_C(12345678901234500);
    QTest::newRow("double one unit") << "DBL" << Q_INT64_C(1);
    QTest::newRow("double negative") << "DBL" << Q_INT64_C(-1234567);
}

// Follows an amount through the pending row, the post and a second data set, then does it again
// with the sign reversed, so that insert and update are both covered.
void TstDataSet::writtenMoneyReadsBack()
{
    QFETCH(QString, column);
    QFETCH(qint64, units);
    const Money amount = Money::fromUnits(units);
    buildAmounts(*m_conn);
    Table t(nullptr, m_conn.get());
    t.setTableName("AMOUNTS");
    t.Open();
    t.Insert();
    t.FieldByName("ID")->setAsInteger(1);
    Field *f = t.FieldByName(column);
    f->setAsMoney(amount);
    QCOMPARE(f->asMoney(), amount); // before the post too
    t.Post();
    QCOMPARE(f->asMoney(), amount);
    // Read back by a data set of its own, and edited through the same path.
    Query q(nullptr, m_conn.get());
    q.setSQL("select id, " + column + " from amounts");
    q.Open();
    QCOMPARE(q.FieldByName(column)->asMoney(), amount);
    t.Edit();
    f->setAsMoney(-amount);
    t.Post();
    // The query read its row before the update, so it is closed and opened again to fetch the
    // stored value.
    q.Close();
    q.Open();
    QCOMPARE(q.FieldByName(column)->asMoney(), -amount);
}

// Supplies a main without a GUI application, so the tests run without a display. The moc include
// after it is needed because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
