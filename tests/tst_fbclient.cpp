#include <QtTest>
#include <QTemporaryDir>
#include "storedb/fbclient.h"
#include "core/money.h"
using namespace storedb;
class TstFbClient : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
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
QTEST_GUILESS_MAIN(TstFbClient)
#include "tst_fbclient.moc"
