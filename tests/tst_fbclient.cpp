#include <QtTest>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <ibase.h>
#include "storedb/fbclient.h"
#include "core/money.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "answerer.h"
using namespace storedb;
class TstFbClient : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void cursorOutlivesConnection();
    void conflictSaidPlainly();
    void companionReadsAheadAndStopsOnCancel();
    void engineTimeCountsNestedCallsOnce();
    void readTransaction();
    // Stops the embedded engine for the rest of this program: keep it last.
    void deadConnectionClosesQuietly();
};
void TstFbClient::roundTrip()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection c; c.open(p);
    c.execute("create table t (i integer, s varchar(20), d double precision, n numeric(15,2), dt date, tm time, ts timestamp, b blob sub_type 1, bb blob sub_type 0, sm smallint, big bigint, ch char(5))");
    c.execute("insert into t values (?,?,?,?,?,?,?,?,?,?,?,?)", {42, QString("O'Brien é€"), 1.5, QVariant::fromValue(Money::fromDouble(12.34)), QDate(2009,3,7), QTime(23,0,0), QDateTime(QDate(2020,1,2), QTime(3,4,5)), QString("long é text"), QByteArray("\x00\xff", 2), 7, Q_INT64_C(1234567890123), QString("ab")});
    auto cur = c.openCursor("select * from t where s = ?", {QString("O'Brien é€")});
    QVariantList row;
    QVERIFY(cur->fetch(row));
    QCOMPARE(row[0].toLongLong(), 42);
    QCOMPARE(row[1].toString(), QString("O'Brien é€"));
    QCOMPARE(row[2].toDouble(), 1.5);
    QCOMPARE(row[3].toDouble(), 12.34);
    QCOMPARE(row[4].toDate(), QDate(2009,3,7));
    QCOMPARE(row[5].toTime(), QTime(23,0,0));
    QCOMPARE(row[6].toDateTime(), QDateTime(QDate(2020,1,2), QTime(3,4,5)));
    QCOMPARE(row[7].toString(), QString("long é text"));
    QCOMPARE(row[8].toByteArray(), QByteArray("\x00\xff", 2));
    QCOMPARE(row[9].toLongLong(), 7);
    QCOMPARE(row[10].toLongLong(), Q_INT64_C(1234567890123));
    QCOMPARE(row[11].toString(), QString("ab"));
    QCOMPARE(cur->columns()[1].size, 20);
    QVERIFY(!cur->fetch(row));
    QCOMPARE(c.scalar("select octet_length(cast(s as varchar(20) character set octets)) from t").toLongLong(), 10LL); // stored as WIN1252 bytes
}
// A read on the companion attachment, on a worker thread: its rows read
// ahead come out first and in order; a statement the window's thread asks
// to stop fails at once as cancelled; a cancel asked while nothing runs
// leaves the next statement alone; closing the connection closes both.
void TstFbClient::companionReadsAheadAndStopsOnCancel()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection c; c.open(p);
    c.execute("create table t (i integer)");
    c.execute("execute block as declare n integer = 1; begin while (n <= 5) do begin insert into t values (:n); n = n + 1; end end");
    Connection &other = c.companion();
    QVERIFY(&other != &c);
    QCOMPARE(&c.companion(), &other);

    std::unique_ptr<Cursor> cur;
    std::thread([&] { cur = other.openCursor("select i from t order by i"); cur->prefetch(3); }).join();
    QVERIFY(!cur->atEnd());
    QList<int> got;
    QVariantList row;
    while (cur->fetch(row))
        got << row[0].toInt();
    QCOMPARE(got, (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(cur->atEnd());
    cur.reset();

    // Nothing runs: the cancel has nothing to stop and nothing lingers.
    other.cancelOperation();
    QCOMPARE(other.scalar("select count(*) from t").toInt(), 5);

    // Billions of rows: only the cancel ends it in time.
    std::atomic<bool> cancelled = false;
    std::atomic<bool> running = false;
    std::thread worker([&] {
        try {
            running = true;
            other.scalar("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d");
        } catch (const FbError &e) {
            cancelled = e.isCancelled();
        }
    });
    QTRY_VERIFY(running.load());
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    while (worker.joinable() && !cancelled && clock.elapsed() < 20000) {
        other.cancelOperation();
        QTest::qWait(50);
        if (cancelled)
            break;
    }
    worker.join();
    QVERIFY(cancelled.load());
    QVERIFY2(clock.elapsed() < 20000, "the statement ran on after its cancel");
    QCOMPARE(other.scalar("select count(*) from t").toInt(), 5);

    c.close();
    QVERIFY(!other.isOpen());
}

void TstFbClient::cursorOutlivesConnection()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    auto conn = std::make_unique<Connection>();
    conn->open(p);
    conn->execute("create table t (i integer)");
    conn->execute("insert into t values (1)");
    conn->execute("insert into t values (2)");
    // One cursor reading in a transaction of its own, one whose rows were
    // kept in memory when the explicit transaction committed, one closed.
    auto live = conn->openCursor("select i from t order by i");
    conn->startTransaction();
    auto kept = conn->openCursor("select i from t order by i");
    conn->commit();
    auto closed = conn->openCursor("select i from t");
    closed->close();
    QVariantList row;
    QVERIFY(live->fetch(row));
    QCOMPARE(row[0].toInt(), 1);

    // Closed and opened again: the old cursors belong to the old attachment.
    conn->close();
    conn->open(p);
    QVERIFY_THROWS_EXCEPTION(FbError, live->fetch(row));
    QVERIFY_THROWS_EXCEPTION(FbError, kept->fetch(row));
    try {
        kept->fetch(row);
    } catch (const FbError &e) {
        QVERIFY2(e.message().contains("connection has been closed"), qPrintable(e.message()));
    }
    auto again = conn->openCursor("select i from t order by i");
    // The connection goes first; the cursors are closed and freed after it
    // without touching it (AddressSanitizer reports the old use after free).
    conn.reset();
    QVERIFY_THROWS_EXCEPTION(FbError, again->fetch(row));
    live->close();
    again.reset();
    live.reset();
    kept.reset();
    closed.reset();
}

// Two counters change one row at once: the second is refused at once (the
// client asks for no wait), the engine's codes mark it a conflict whatever
// its text, and the clerk reads a plain sentence with nothing half-written.
void TstFbClient::conflictSaidPlainly()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection first; first.open(p);
    first.execute("create table t (i integer, n integer)");
    first.execute("insert into t values (1, 10)");
    Connection second; second.open(p);
    first.startTransaction();
    first.execute("update t set n = 11 where i = 1");

    ScriptedAnswerer answers;
    second.startTransaction();
    const bool ok = ui::runOrShowError([&] {
        second.execute("insert into t values (2, 20)");
        second.execute("update t set n = 12 where i = 1");
    });
    second.rollback();
    QVERIFY(!ok);
    QCOMPARE(answers.texts(), QStringList{QString::fromLatin1(kConflictText)});
    QVERIFY(!answers.messages.first().detail.isEmpty()); // the engine's own words, on request

    first.commit();
    QCOMPARE(second.scalar("select n from t where i = 1").toLongLong(), 11LL);
    QCOMPARE(second.scalar("select count(*) from t").toLongLong(), 1LL);

    // Any other failure keeps its own text.
    answers.clear();
    QVERIFY(!ui::runOrShowError([&] { second.execute("select nothing from nowhere"); }));
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY(answers.texts().first() != QString::fromLatin1(kConflictText));
}

void TstFbClient::engineTimeCountsNestedCallsOnce()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection c; c.open(p);
    const qint64 start = c.engineNanoseconds();
    // Time the program spends on its own adds nothing.
    QThread::msleep(20);
    QCOMPARE(c.engineNanoseconds(), start);
    // A scalar opens a cursor, fetches and closes it within one call: its
    // time counts once, so it is never more than the time around the call,
    // and nearly all of that time is the engine's counting.
    QElapsedTimer around;
    around.start();
    const qint64 rows = c.scalar("select count(*) from rdb$types a cross join rdb$types b").toLongLong();
    const qint64 wall = around.nsecsElapsed();
    const qint64 spent = c.engineNanoseconds() - start;
    QVERIFY(rows > 10000);
    QVERIFY2(spent <= wall, qPrintable(QString("engine %1 ns, call %2 ns").arg(spent).arg(wall)));
    QVERIFY2(spent >= wall / 2, qPrintable(QString("engine %1 ns, call %2 ns").arg(spent).arg(wall)));
    // Statements, fetches and transactions are all counted.
    const qint64 before = c.engineNanoseconds();
    c.startTransaction();
    c.execute("create table t (i integer)");
    c.commit();
    QVERIFY(c.engineNanoseconds() > before);
}

void TstFbClient::readTransaction()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection c; c.open(p);
    c.execute("create table t (i integer)");
    c.execute("insert into t values (1)");
    c.execute("insert into t values (2)");
    std::unique_ptr<Cursor> left;
    {
        const ReadTransaction read(c);
        QVERIFY(c.inTransaction());
        QCOMPARE(c.scalar("select count(*) from t").toLongLong(), 2LL);
        // Nothing is written while it is open, and the refusal leaves it open.
        QVERIFY_THROWS_EXCEPTION(FbError, c.execute("insert into t values (3)"));
        QVERIFY(c.inTransaction());
        left = c.openCursor("select i from t order by i");
    }
    // Ended with its scope; a cursor still open in it keeps its rows.
    QVERIFY(!c.inTransaction());
    QVariantList row;
    QVERIFY(left->fetch(row));
    QCOMPARE(row.value(0).toLongLong(), 1LL);
    QVERIFY(left->fetch(row));
    QCOMPARE(row.value(0).toLongLong(), 2LL);
    QVERIFY(!left->fetch(row));
    QCOMPARE(c.scalar("select count(*) from t").toLongLong(), 2LL);

    // Inside an explicit transaction it joins that one and ends nothing.
    c.startTransaction();
    c.execute("insert into t values (4)");
    {
        const ReadTransaction read(c);
        QCOMPARE(c.scalar("select count(*) from t").toLongLong(), 3LL);
    }
    QVERIFY(c.inTransaction());
    c.execute("insert into t values (5)");
    c.rollback();
    QCOMPARE(c.scalar("select count(*) from t").toLongLong(), 2LL);
}

void TstFbClient::deadConnectionClosesQuietly()
{
    QTemporaryDir dir;
    Connection::Params p; p.database = dir.filePath("T.FDB");
    Connection::createDatabase(p);
    Connection c; c.open(p);
    auto cur = c.openCursor("select * from rdb$relations");
    c.startTransaction();
    // What the engine does on a termination signal: every attachment dies.
    fb_shutdown(0, fb_shutrsn_signal);
    QVERIFY_THROWS_EXCEPTION(FbError, c.scalar("select 1 from rdb$database"));
    c.close();
    QVERIFY(!c.isOpen());
    QVariantList row;
    QVERIFY_THROWS_EXCEPTION(FbError, cur->fetch(row));
}

QTEST_MAIN(TstFbClient)
#include "tst_fbclient.moc"
