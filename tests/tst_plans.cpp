// The plans of the counter's statements: each starts from the member's or
// the item's own rows by their index, so none reads the large tables
// (FILMLOG, TRANS, INVENTORY, SUBSCRIBERS) from their first row, whether
// the store's index statistics are still those of the empty store it
// started as or have been recounted since.
#include <QtTest>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "builders.h"
#include "counter/countersql.h"
#include "counter/returndata.h"
#include "records/catalogue.h"
#include "records/itemhistory.h"
#include "reports/Repmodule.h"
#include "reports/reportrows.h"
#include "reports/mailing.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"
#include "storedb/statistics.h"
#include "testcontext.h"

namespace {

// Two members with a few rentals each (some out), two discs of one title,
// a reservation, a sale and an account row: every table the statements read
// holds rows.
void seed(storedb::Connection &conn)
{
    rows::Category cat;
    cat.lateFee = Money::fromInt(1);
    rows::insert(conn, cat);
    for (qint32 m = 1; m <= 2; ++m) {
        rows::Member member;
        member.subsid = m;
        member.id = QString::number(100 + m);
        rows::insert(conn, member);
    }
    const QStringList titles = {"Alpha", "Alpha", "Bravo", "Charlie", "Delta", "Echo"};
    for (int i = 0; i < titles.size(); ++i) {
        rows::Item item;
        item.filmid = i + 1;
        item.ref = QStringLiteral("R%1").arg(i + 1);
        item.title = titles[i];
        rows::insert(conn, item);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int t = 1; t <= 6; ++t) {
        rows::Rental rental;
        rental.transid = t;
        rental.subsid = t % 2 + 1;
        rental.lines = {{t, now.addDays(t - 4), t <= 2, Money::fromInt(3)}};
        rows::insert(conn, rental);
    }
    conn.execute(QStringLiteral("insert into reservations (resid, custid, filmid, rentaldate) values (1, 1, 3, ?)"),
                 {QDate::currentDate()});
    rows::insert(conn, rows::Product{});
}

// Seeds the store and, when `recounted`, recounts its index statistics, so
// that each plan below is read once on a store that never recounted and once
// on one that did. False when the recount found no index to count.
bool seeded(storedb::Connection &conn, bool recounted)
{
    seed(conn);
    return !recounted || storedb::recountIndexStatistics(conn) > 0;
}

const QRegularExpression kNaturalOnLargeTable(QStringLiteral("\\b(FILMLOG|TRANS|INVENTORY|SUBSCRIBERS) NATURAL\\b"));

} // namespace

class TstPlans : public QObject {
    Q_OBJECT
private slots:
    void noLargeTableReadNatural_data();
    void noLargeTableReadNatural();
    void everyCounterStatementListed();
    void recordsAndMailingLookUpsByIndex_data();
    void recordsAndMailingLookUpsByIndex();
    void bulkReturnReadsFeesWithRows();
    void reservationLookUpsByIndex_data();
    void reservationLookUpsByIndex();
    void currentRentalsByIndex_data();
    void currentRentalsByIndex();
};

void TstPlans::noLargeTableReadNatural_data()
{
    QTest::addColumn<bool>("recounted");
    QTest::newRow("statistics of the empty store") << false;
    QTest::newRow("statistics recounted") << true;
}

void TstPlans::noLargeTableReadNatural()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    QVERIFY(counter::sql::all().size() >= 130);
    for (const counter::sql::Statement &s : counter::sql::all()) {
        // A text its caller completes is read as the caller completes it; a
        // named parameter (a data set's) is a mark like any other.
        storedb::Query parsed;
        parsed.setSQL(s.filled ? s.text->arg(QLatin1String(s.filled)) : *s.text);
        const QString sql = parsed.ParsedSQL();
        QVERIFY2(!sql.contains(QLatin1String("%1")), s.name);
        const QString plan = conn.plan(sql);
        // Every statement that reads a table has a plan to show.
        if (sql.contains(QLatin1String("from "), Qt::CaseInsensitive)
            || sql.startsWith(QLatin1String("update"), Qt::CaseInsensitive))
            QVERIFY2(plan.contains(QLatin1String("PLAN")), s.name);
        QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(QString::fromLatin1(s.name) + ": " + plan));
    }
}

// The counter's sources hold no statement of their own: each is one of the
// list above, so that none escapes the plan test. A text that opens as a
// statement does outside the file of statements is named with its line.
void TstPlans::everyCounterStatementListed()
{
    const QRegularExpression statement(
        QStringLiteral("\"\\s*(select\\s|insert\\s+into\\s|update\\s+[\\w\"]+\\s+set\\s|delete\\s+from\\s)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    int files = 0;
    QDirIterator it(QStringLiteral(COUNTER_SOURCES), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String("countersql.cpp"))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (statement.match(lines[i]).hasMatch())
                found << QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(i + 1);
    }
    QVERIFY(files > 40);
    QCOMPARE(found, QStringList());
}

void TstPlans::recordsAndMailingLookUpsByIndex_data() { noLargeTableReadNatural_data(); }

// Look-ups outside the counter that read one member's or one disc's rental
// lines (a mailing's overdue part for each member, an item's history, the
// check before an item is deleted) start from that member's or disc's rows
// too: on a grown store at statistics 0 each read every rental line first,
// seconds a look-up. They still find what inner joins found.
void TstPlans::recordsAndMailingLookUpsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    const QList<QPair<const char *, QString>> statements = {
        {"overdue items", reports::kOverdueItemsSql},
        {"item history", QString(TFItemHistory::kHistorySql).replace(QLatin1String(":ref"), QLatin1String("?"))},
        {"rented out of a reference", records::kRentedOutOfRefSql},
    };
    for (const auto &s : statements) {
        const QString plan = conn.plan(s.second);
        QVERIFY2(plan.contains(QLatin1String("PLAN")), s.first);
        QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(QString::fromLatin1(s.first) + ": " + plan));
    }

    // Rows written above: rentals 1 to 6 of one disc each (disc n for rental
    // n; titles Alpha, Alpha, Bravo, Charlie, Delta, Echo), member 2 for the
    // odd ones and member 1 for the even, due n - 4 days from now, rentals 1
    // and 2 returned. Member 2 has 1 (returned), 3 (out, due a day ago) and
    // 5 (out, due in a day): with a cutoff of a day ago only rental 3, Bravo,
    // is overdue.
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-1);
    QVariantList row;
    QStringList titles;
    for (auto cur = conn.openCursor(reports::kOverdueItemsSql, {2, cutoff}); cur->fetch(row);)
        titles << row.at(0).toString();
    QCOMPARE(titles, QStringList{QStringLiteral("Bravo")});

    // R3 (filmid 3) is out; R1 only returned; an unknown reference has none.
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r3")}).toInt(), 1);
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r1")}).toInt(), 0);
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r9")}).toInt(), 0);

    // R1's history: transaction 1 of member 2 ("102"); a line whose
    // transaction is gone is left out, as before.
    const QString history = QString(TFItemHistory::kHistorySql).replace(QLatin1String(":ref"), QLatin1String("?"));
    QStringList ids;
    for (auto cur = conn.openCursor(history, {QStringLiteral("R1")}); cur->fetch(row);)
        ids << row.at(1).toString();
    QCOMPARE(ids, QStringList{QStringLiteral("102")});
    conn.execute(QStringLiteral("delete from trans where transid = 1"));
    QVERIFY(!conn.openCursor(history, {QStringLiteral("R1")})->fetch(row));

    // An overdue line whose item is gone is left out, as before.
    conn.execute(QStringLiteral("delete from inventory where filmid = 3"));
    QVERIFY(!conn.openCursor(reports::kOverdueItemsSql, {2, cutoff})->fetch(row));
}

// The bulk return's list carries each row's late fee per day, read with the
// rows; a missing category leaves it empty.
void TstPlans::bulkReturnReadsFeesWithRows()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    // Member 1 has transactions 2, 4, 6 (filmids 2, 4, 6); 2 is returned.
    conn.execute(QStringLiteral("update inventory set catid = 9 where filmid = 6"));
    const quint64 before = conn.statementCount();
    const std::vector<counter::OpenRental> open = counter::readOpenRentals(conn, 1);
    QCOMPARE(conn.statementCount() - before, quint64(1));
    QCOMPARE(open.size(), size_t(2));
    QCOMPARE(open[0].ref, QStringLiteral("R4"));
    QVERIFY(open[0].feePerDay.has_value());
    QCOMPARE(*open[0].feePerDay, Money::fromInt(1));
    QCOMPARE(open[1].ref, QStringLiteral("R6"));
    QVERIFY(!open[1].feePerDay.has_value());
}

void TstPlans::reservationLookUpsByIndex_data() { noLargeTableReadNatural_data(); }

// Whether a period is free is asked of the item's own reservations, found
// by their item, never by reading every reservation.
void TstPlans::reservationLookUpsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    for (const QString *sql : {&counter::sql::ReservationOfRef, &counter::sql::ReservationOfMemberRef}) {
        const QString plan = conn.plan(*sql);
        QVERIFY2(plan.contains(QLatin1String("IDX_RESERVATIONS_FILMID")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("RESERVATIONS NATURAL")), qPrintable(plan));
    }
}

void TstPlans::currentRentalsByIndex_data() { noLargeTableReadNatural_data(); }

// The report of the lines still out finds them by the index of open lines,
// not by reading every rental line of the store, and lists those of the
// seed: rentals 3 to 6 (discs R3 to R6), oldest transaction first.
void TstPlans::currentRentalsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    TDataMod mod(store);
    const TDataMod::ReportRun run = mod.PrepareRun(*reports::reportRow(QStringLiteral("Current Rentals")), {});
    storedb::Query parsed;
    parsed.setSQL(run.sql);
    const QString plan = conn.plan(parsed.ParsedSQL());
    QVERIFY2(plan.contains(QLatin1String("IDX_FILMLOG_OUT")), qPrintable(plan));
    QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(plan));
    QStringList refs;
    QVariantList row;
    for (auto cur = conn.openCursor(parsed.ParsedSQL()); cur->fetch(row);)
        refs << row.at(8).toString();
    QCOMPARE(refs, QStringList({"R3", "R4", "R5", "R6"}));
}

QTEST_MAIN(TstPlans)
#include "tst_plans.moc"
