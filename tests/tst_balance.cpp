// A member's balance kept to 1/10000: fees and their voids that cancel out
// leave exactly 0, so that no report or mailing takes in a member who owes
// nothing and is owed nothing; an older store's balances are brought to
// 1/10000 by the upgrade.
#include <QtTest>

#include "builders.h"
#include "counter/returndata.h"
#include "counter/void.h"
#include "reports/Repmodule.h"
#include "reports/mailing.h"
#include "reports/reportrows.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"
#include "testcontext.h"

namespace {

const QDate kToday = QDate::currentDate();

// The IDs of the members a report run lists, in its order.
QStringList reportIds(storedb::Connection &conn, TDataMod &mod, const char *report)
{
    const TDataMod::ReportRun run = mod.PrepareRun(*reports::reportRow(QString::fromLatin1(report)), {});
    QStringList ids;
    QVariantList row;
    for (auto cur = conn.openCursor(run.sql); cur->fetch(row);)
        ids << row.at(0).toString();
    return ids;
}

QStringList mailingIds(storedb::Connection &conn)
{
    QStringList ids;
    for (const reports::MailRecipient &r : reports::membersWithBalance(conn))
        ids << r.id;
    return ids;
}

// The stored balance as the engine holds it, not rounded on the way.
double storedBalance(storedb::Connection &conn, qint32 subsid)
{
    return conn.scalar(QStringLiteral("select accbal from subscribers where subsid = ?"), {subsid}).toDouble();
}

} // namespace

class TstBalance : public QObject {
    Q_OBJECT
private slots:
    void lateFeesAndVoidsLeaveZero();
    void upgradeKeepsBalancesToTheUnit();
};

// Member 1 ("100") has items A1 and A2 out and is owed nothing; member 2
// ("200") has 1.00 to her credit. A1 comes back with a late fee of 8.4188
// and A2 with one of 3.3675, no taxes, each its own transaction:
//   0 - 8.4188 = -8.4188, -8.4188 - 3.3675 = -11.7863.
// Voiding the first gives back 8.4188 (-11.7863 + 8.4188 = -3.3675) and the
// second 3.3675 (-3.3675 + 3.3675 = 0). Added in floating point the last
// step leaves 4.44e-16, which "credit on account" (accbal > 0) and the
// mailing to members with a balance (accbal <> 0) would take in.
void TstBalance::lateFeesAndVoidsLeaveZero()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    rows::insert(conn, rows::Category{});
    rows::insert(conn, rows::Member{});
    rows::Member credit;
    credit.subsid = 2;
    credit.id = QStringLiteral("200");
    credit.balance = Money::fromInt(1);
    rows::insert(conn, credit);
    for (int i = 1; i <= 2; ++i) {
        rows::Item item;
        item.filmid = i;
        item.ref = QStringLiteral("A%1").arg(i);
        item.tax1 = 0;
        rows::insert(conn, item);
        rows::Rental rental;
        rental.transid = i;
        rental.lines = {{i, QDateTime(kToday.addDays(-3), QTime(18, 0)), false, Money::fromInt(3)}};
        rows::insert(conn, rental);
    }
    conn.execute(QStringLiteral("set generator gen_trans_id to 10"));

    counter::ReturnSettings settings;
    settings.wid = 1;
    QList<qint32> fees;
    const QList<QPair<QString, Money>> returns = {{QStringLiteral("A1"), Money::fromDouble(8.4188)},
                                                  {QStringLiteral("A2"), Money::fromDouble(3.3675)}};
    for (const auto &[ref, fee] : returns) {
        counter::ScanRefusal refusal;
        const std::optional<counter::ScannedItem> item = counter::findScannedItem(conn, ref, refusal);
        QVERIFY2(item, qPrintable(ref));
        fees << counter::returnScannedItem(conn, ref, *item, counter::LateFee{fee, Money(), Money()}, settings, kToday);
    }
    QCOMPARE(storedBalance(conn, 1), -11.7863);

    QVERIFY(counter::voidTransaction(conn, fees[0], 1, kToday, false));
    QCOMPARE(storedBalance(conn, 1), -3.3675);
    QVERIFY(counter::voidTransaction(conn, fees[1], 1, kToday, false));
    QVERIFY2(storedBalance(conn, 1) == 0.0, qPrintable(QString::number(storedBalance(conn, 1), 'g', 17)));

    TDataMod mod(store);
    QCOMPARE(reportIds(conn, mod, "Customer's with Credit on Account"), QStringList{"200"});
    QCOMPARE(mailingIds(conn), QStringList{"200"});
}

// Balances an earlier release left a hair off their 1/10000 are brought to
// it by the upgrade; one already there, and an empty one, stay as they are.
// A store upgraded so, as a new one is, needs no upgrade: the balance
// column's description marks it, so the start does not read every member.
void TstBalance::upgradeKeepsBalancesToTheUnit()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    struct Balance {
        std::optional<double> stored;
        std::optional<double> upgraded;
    };
    const QList<Balance> balances = {
        {4.440892098500626e-16, 0.0},   // two fees and their voids
        {-3.3675000000000006, -3.3675}, // -11.7863 + 8.4188
        {2.5, 2.5},
        {std::nullopt, std::nullopt},   // empty stays empty
    };
    for (int i = 0; i < balances.size(); ++i) {
        rows::Member m;
        m.subsid = i + 1;
        m.id = QString::number(100 + i);
        rows::insert(conn, m);
    }
    QVERIFY(!storedb::SchemaUpgrade(conn).needed());
    // The store as the release before left it: without the balance column's
    // mark.
    conn.execute(QStringLiteral("comment on column subscribers.accbal is null"));
    const auto value = [](const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); };
    for (int i = 0; i < balances.size(); ++i)
        conn.execute(QStringLiteral("update subscribers set accbal = ? where subsid = ?"),
                     {value(balances[i].stored), i + 1});
    QVERIFY(storedBalance(conn, 1) > 0);
    QVERIFY(storedb::SchemaUpgrade(conn).needed());

    storedb::SchemaUpgrade(conn).run();
    for (int i = 0; i < balances.size(); ++i) {
        const QVariant stored = conn.scalar(QStringLiteral("select accbal from subscribers where subsid = ?"), {i + 1});
        QCOMPARE(stored.isValid(), balances[i].upgraded.has_value());
        if (stored.isValid())
            QVERIFY2(stored.toDouble() == *balances[i].upgraded, qPrintable(QString::number(stored.toDouble(), 'g', 17)));
    }
    QVERIFY(!storedb::SchemaUpgrade(conn).needed());
    TDataMod mod(store);
    QCOMPARE(reportIds(conn, mod, "Customer's with Credit on Account"), QStringList{"102"});
    QCOMPARE(mailingIds(conn), (QStringList{"101", "102"}));
}

QTEST_MAIN(TstBalance)
#include "tst_balance.moc"
