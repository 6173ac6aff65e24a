// Reservations: the reserved period over the store's calendar, the
// reservation dialog's look-ups and checks in their order, the New
// Reservation command, and the reservation list with its range, New loop
// and Delete, on a real store.
#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/datetext.h"
#include "builders.h"
#include "layoutcheck.h"
#include "counter/NResForm.h"
#include "counter/RListForm.h"
#include "counter/counter.h"
#include "counter/countersql.h"
#include "counter/rentform.h"
#include "counter/rentaldata.h"
#include "counter/reservations.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "testcontext.h"

using namespace counter;

namespace {

// Mon 3 Jun 2024 ... Sun 9 Jun 2024.
const QDate kMon(2024, 6, 3);

StoreCalendar calendar(std::initializer_list<int> closedWeekdays, const char *start = "Fri", const char *end = "Sun")
{
    StoreCalendar c;
    for (int w : closedWeekdays)
        c.closed[size_t(w - 1)] = true;
    c.weekendStart = QString::fromLatin1(start);
    c.weekendEnd = QString::fromLatin1(end);
    return c;
}

// Members 1 (number 100, Ann) and 2 (number 200, Bob); items 1 "A1"
// Alpha, 2 "A1" Alpha Extra (the same disc), 3 "B2" Bravo. The store is
// open every day, weekends from Friday to Sunday.
void seed(StoreContext &store)
{
    storedb::Connection &conn = *store.DataConn;
    rows::insert(conn, rows::Member{});
    rows::Member bob;
    bob.subsid = 2;
    bob.id = QStringLiteral("200");
    bob.firstName = QStringLiteral("Bob");
    rows::insert(conn, bob);
    rows::insert(conn, rows::Category{});
    const struct {
        int filmid;
        const char *ref;
        const char *title;
    } items[] = {{1, "A1", "Alpha"}, {2, "A1", "Alpha Extra"}, {3, "B2", "Bravo"}};
    for (const auto &i : items) {
        rows::Item item;
        item.filmid = i.filmid;
        item.ref = QString::fromLatin1(i.ref);
        item.title = QString::fromLatin1(i.title);
        rows::insert(conn, item);
    }
    conn.execute("update closdays set sun = 0, mon = 0, tue = 0, wed = 0, thur = 0, fri = 0, sat = 0,"
                 " \"START\" = 'Fri', endd = 'Sun'");
    store.ClosDays->Refresh();
}

// Fills the dialog as the clerk does: the member number and the item
// reference, each with Enter, the date and the period, then OK.
ScriptedAnswerer::DialogStep fill(const QString &member, const QString &ref, const QDate &date, int daysIndex = 0)
{
    return [=](QDialog *d) {
        auto *form = qobject_cast<TNResForm *>(d);
        if (!member.isNull()) {
            form->Edit1()->setText(member);
            form->Edit1Enter();
        }
        form->Edit2()->setText(ref);
        form->Edit2Enter();
        form->DateTimePicker1()->setDate(date);
        form->ComboBox1()->setCurrentIndex(daysIndex);
        form->Button3Click();
        return form->result();
    };
}

QString reservations(storedb::Connection &conn)
{
    return conn.scalar("select list(custid || ':' || filmid || ':' || rentaldate || ':' || duedate, ',')"
                       " from (select * from reservations order by resid)")
        .toString();
}

} // namespace

class TstReservations : public QObject {
    Q_OBJECT
private slots:
    void dueDay_data();
    void dueDay();
    void newReservationStored();
    void retypedNumberCountsAsTyped_data();
    void retypedNumberCountsAsTyped();
    void checksInOrder_data();
    void checksInOrder();
    void weekendSnapsBack();
    void listRange();
    void listNewLoopAndDelete();
    void formsLaidOutCleanly();
    void rangeReadByItsIndex();
    void rentalScreenReserveItem();
};

void TstReservations::dueDay_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("required");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("due");
    // 1 day from Monday: Tuesday is closed, so one more day: Wednesday.
    QTest::newRow("Tuesday closed") << QList<int>{3} << "Sun" << kMon << 0 << QDate(2024, 6, 5);
    // Tuesday closed steps to Wednesday, which is not tested again.
    QTest::newRow("Tuesday and Wednesday closed") << QList<int>{3, 4} << "Sun" << kMon << 0 << QDate(2024, 6, 5);
    // 3 days from Monday, nothing closed: Thursday.
    QTest::newRow("3 days") << QList<int>{} << "Sun" << kMon << 2 << QDate(2024, 6, 6);
    // Weekend ending Sunday: Friday runs to Sunday 9 Jun; a Sunday is that
    // single day.
    QTest::newRow("weekend from Friday") << QList<int>{} << "Sun" << QDate(2024, 6, 7) << 7 << QDate(2024, 6, 9);
    QTest::newRow("weekend on Sunday") << QList<int>{} << "Sun" << QDate(2024, 6, 9) << 7 << QDate(2024, 6, 9);
    QTest::newRow("weekend ending Saturday") << QList<int>{} << "Sat" << QDate(2024, 6, 7) << 7 << QDate(2024, 6, 8);
}

void TstReservations::dueDay()
{
    QFETCH(QList<int>, closed);
    QFETCH(QString, end);
    QFETCH(QDate, required);
    QFETCH(int, index);
    QFETCH(QDate, due);
    StoreCalendar c = calendar({}, "Fri", "Sun");
    for (int w : closed)
        c.closed[size_t(w - 1)] = true;
    c.weekendEnd = end;
    QCOMPARE(reservationDueDay(c, required, index), due);
}

void TstReservations::newReservationStored()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    // Member 100 reserves B2 for 2 days from Monday 3 Jun: due Wed 5 Jun.
    ctx.answers.onDialog(fill("100", "b2 ", kMon, 1));
    SpeedButton4Click(ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), QStringList{"Reservation complete!"});
    QCOMPARE(reservations(conn), QStringLiteral("1:3:2024-06-03:2024-06-05"));
    QVERIFY(conn.scalar("select resid from reservations").toInt() > 0);

    // Cancel leaves no row behind.
    ctx.answers.clear();
    SpeedButton4Click(ctx.store, nullptr);
    QCOMPARE(ctx.answers.dialogs.size(), 1);
    QCOMPARE(conn.scalar("select count(*) from reservations").toInt(), 1);
}

void TstReservations::retypedNumberCountsAsTyped_data()
{
    // Member 100 (Ann, subsid 1) and item B2 (filmid 3) looked up with
    // Enter; then one number is typed over and OK pressed, with or without
    // Enter before it.
    QTest::addColumn<bool>("memberBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("stored");
    const QString noMember = "The Customer # you have entered does not exist!";
    const QString noItem = "The item # you have entered does not exist!";
    // Bob (200, subsid 2) typed without Enter: OK looks him up; B2 for
    // 2 days from Monday 3 Jun, due Wed 5 Jun.
    QTest::newRow("member typed, OK") << true << "200" << false << QStringList{"Reservation complete!"}
                                      << "2:3:2024-06-03:2024-06-05";
    QTest::newRow("item typed, OK") << false << "A1" << false << QStringList{"Reservation complete!"}
                                    << "1:1:2024-06-03:2024-06-05";
    // A number refused at Enter is refused again at OK: never Ann or B2.
    QTest::newRow("member refused") << true << "999" << true << QStringList{noMember, noMember} << "";
    QTest::newRow("member refused, no Enter") << true << "999" << false << QStringList{noMember} << "";
    QTest::newRow("item refused") << false << "ZZ9" << true << QStringList{noItem, noItem} << "";
}

void TstReservations::retypedNumberCountsAsTyped()
{
    QFETCH(bool, memberBox);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QStringList, said);
    QFETCH(QString, stored);
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    ctx.answers.onDialog([&](QDialog *d) {
        auto *form = qobject_cast<TNResForm *>(d);
        form->Edit1()->setText("100");
        form->Edit1Enter();
        form->Edit2()->setText("B2");
        form->Edit2Enter();
        form->DateTimePicker1()->setDate(kMon);
        form->ComboBox1()->setCurrentIndex(1);
        QLineEdit *box = memberBox ? form->Edit1() : form->Edit2();
        box->selectAll();
        QTest::keyClicks(box, typed);
        if (enter)
            QTest::keyClick(box, Qt::Key_Return);
        form->Button3Click();
        return form->result();
    });
    SpeedButton4Click(ctx.store, nullptr);
    QCOMPARE(ctx.answers.texts(), said);
    QCOMPARE(reservations(conn), stored);
}

void TstReservations::checksInOrder_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message");
    const QString mine = "insert into reservations (resid, custid, filmid, rentaldate, duedate)"
                         " values (90, 1, 2, '2024-06-04', '2024-06-05')";
    // A closed Monday is refused before anything else, even with no member.
    QTest::newRow("closed day") << "update closdays set mon = 1" << QString() << "B2" << kMon
                                << "Store is closed on this date! Check program options.";
    QTest::newRow("no member") << "" << QString() << "B2" << kMon << "One or more fields not set";
    // The member holds Alpha Extra, on the same disc, from Tuesday 4 Jun;
    // 3 days from Monday reach Thursday, so that required date is inside.
    QTest::newRow("same member, other title of the disc")
        << mine << "100" << "A1" << kMon << "This customer has reserved this item for " + shortDateText(QDate(2024, 6, 4)) + ".";
    QTest::newRow("another member") << mine << "200" << "A1" << kMon << "This item has been reserved for this period!";
    // Bob asks for B2 for 3 days from Mon 3 Jun: Mon 3 to Thu 6, both days
    // counted. Ann's reservation of B2 takes it when the two share a day,
    // as the look-up counts both ends of a period: one that ends on Mon 3 or
    // begins on Thu 6 shares that day and blocks; one that ends on Sun 2 or
    // begins on Fri 7 does not.
    const QString anns = "insert into reservations (resid, custid, filmid, rentaldate, duedate)"
                         " values (91, 1, 3, '%1', '%2')";
    const QString taken = "This item has been reserved for this period!";
    const struct {
        const char *name, *from, *to;
        bool blocks;
    } others[] = {
        {"begun before, ending inside", "2024-06-02", "2024-06-04", true},
        {"wholly inside", "2024-06-04", "2024-06-05", true},
        {"wholly around", "2024-06-01", "2024-06-08", true},
        {"ending on the first day", "2024-05-31", "2024-06-03", true},
        {"beginning on the last day", "2024-06-06", "2024-06-07", true},
        {"ending the day before", "2024-05-31", "2024-06-02", false},
        {"beginning the day after", "2024-06-07", "2024-06-08", false},
    };
    for (const auto &o : others)
        QTest::newRow(o.name) << anns.arg(o.from, o.to) << "200" << "B2" << kMon << (o.blocks ? taken : QString());
    QTest::newRow("item out") << "update inventory set avail = 'Due: x', due = '2024-06-04' where filmid = 3"
                              << "100" << "B2" << kMon << "Item has been rented for this period!";
    // Due back on the required day: free.
    QTest::newRow("due that day") << "update inventory set avail = 'Due: x', due = '2024-06-03' where filmid = 3"
                                  << "100" << "B2" << kMon << "";
}

void TstReservations::checksInOrder()
{
    QFETCH(QString, before);
    QFETCH(QString, member);
    QFETCH(QString, ref);
    QFETCH(QDate, date);
    QFETCH(QString, message);
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    if (!before.isEmpty())
        conn.execute(before);
    ctx.store.ClosDays->Refresh();
    const int rowsBefore = conn.scalar("select count(*) from reservations").toInt();
    // 3 days from the required date.
    ctx.answers.onDialog(fill(member, ref, date, 2));
    SpeedButton4Click(ctx.store, nullptr);
    if (message.isEmpty()) {
        QCOMPARE(ctx.answers.texts(), QStringList{"Reservation complete!"});
        QCOMPARE(conn.scalar("select count(*) from reservations").toInt(), rowsBefore + 1);
    } else {
        QCOMPARE(ctx.answers.texts(), QStringList{message});
        QCOMPARE(conn.scalar("select count(*) from reservations").toInt(), rowsBefore);
    }
}

// Choosing "Weekend" for a Wednesday snaps back to "1 day"; a date change
// to a Saturday selects it, to a Wednesday "1 day" again.
void TstReservations::weekendSnapsBack()
{
    TestContext store;
    seed(store);
    TNResForm form(store);
    form.SetRequiredDate(QDate(2024, 6, 5));
    QCOMPARE(form.ComboBox1()->currentIndex(), 0);
    form.ComboBox1()->setCurrentIndex(kWeekendIndex);
    QMetaObject::invokeMethod(form.ComboBox1(), "activated", Q_ARG(int, kWeekendIndex));
    QCOMPARE(form.ComboBox1()->currentIndex(), 0);
    form.ComboBox1()->setCurrentIndex(2);
    form.DateTimePicker1()->setDate(QDate(2024, 6, 8));
    QCOMPARE(form.ComboBox1()->currentIndex(), kWeekendIndex);
    form.DateTimePicker1()->setDate(QDate(2024, 6, 5));
    QCOMPARE(form.ComboBox1()->currentIndex(), 0);
}

void TstReservations::listRange()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    const QDate today = QDate::currentDate();
    // Required yesterday (due today), today, and in ten days.
    insertReservation(conn, {1, 3, today.addDays(-1), today});
    insertReservation(conn, {2, 1, today, today.addDays(1)});
    insertReservation(conn, {1, 1, today.addDays(10), today.addDays(11)});
    TRListForm list(ctx.store);
    list.show();
    // Today only: the one required yesterday and due today is not listed.
    QCOMPARE(list.DBGrid1()->model()->rowCount(), 1);
    QCOMPARE(list.DBGrid1()->model()->index(0, 2).data().toString(), QStringLiteral("A1"));
    QCOMPARE(list.DBGrid1()->model()->index(0, 4).data().toString(), QStringLiteral("200"));
    QCOMPARE(list.DBGrid1()->model()->index(0, 5).data().toString(), QStringLiteral("Bob"));
    // Widened to a month: today's and the one in ten days.
    list.Date2()->setDate(today.addMonths(1));
    QCOMPARE(list.DBGrid1()->model()->rowCount(), 2);
    // From after To: the message, and the rows shown stay.
    list.Date1()->setDate(today.addMonths(2));
    QCOMPARE(ctx.answers.texts(), QStringList{"The date range is incorrect!"});
    QCOMPARE(list.DBGrid1()->model()->rowCount(), 2);
    list.close();
}

void TstReservations::listNewLoopAndDelete()
{
    AnsweredContext ctx;
    seed(ctx.store);
    storedb::Connection &conn = *ctx.store.DataConn;
    const QDate today = QDate::currentDate();
    TRListForm list(ctx.store);
    list.show();
    // Two passes for member 100: the second dialog already shows the
    // member, who is kept; then No ends the loop.
    ctx.answers.onDialog(fill("100", "A1", today));
    ctx.answers.onDialog([](QDialog *d) {
        auto *form = qobject_cast<TNResForm *>(d);
        if (form->Edit1()->text() != QLatin1String("100") || form->CustID != 1)
            return int(ui::mrCancel);
        return fill(QString(), "B2", QDate::currentDate())(d);
    });
    ctx.answers.replyToMessages({ui::mrYes, ui::mrNo});
    list.Button1Click();
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);
    QCOMPARE(ctx.answers.texts(), (QStringList{"Do you want to reserve another movie for this customer?",
                                               "Do you want to reserve another movie for this customer?"}));
    QCOMPARE(conn.scalar("select list(custid || ':' || filmid, ',') from (select * from reservations order by resid)")
                 .toString(),
             QStringLiteral("1:1,1:3"));
    QCOMPARE(list.DBGrid1()->model()->rowCount(), 2);

    // Cancelling the first dialog adds nothing and asks nothing.
    ctx.answers.clear();
    list.Button1Click();
    QVERIFY(ctx.answers.texts().isEmpty());
    QCOMPARE(conn.scalar("select count(*) from reservations").toInt(), 2);

    // Delete: No keeps the row, Yes deletes the current one.
    list.DBGrid1()->selectRow(0);
    const qint32 first = list.Rows().front().resid;
    ctx.answers.replyToMessages({ui::mrNo});
    list.Button3Click();
    QCOMPARE(conn.scalar("select count(*) from reservations").toInt(), 2);
    ctx.answers.replyToMessages({ui::mrYes});
    list.Button3Click();
    QCOMPARE(conn.scalar("select count(*) from reservations where resid = ?", {first}).toInt(), 0);
    QCOMPARE(list.DBGrid1()->model()->rowCount(), 1);

    // On an empty list Delete asks nothing.
    conn.execute("delete from reservations");
    list.Date2()->setDate(today.addDays(1));
    ctx.answers.clear();
    list.Button3Click();
    QVERIFY(ctx.answers.texts().isEmpty());
    list.close();
}

void TstReservations::formsLaidOutCleanly()
{
    TestContext store;
    seed(store);
    TNResForm form(store);
    form.show();
    QCOMPARE(layoutProblems(&form), QStringList());
    TRListForm list(store);
    list.show();
    QCOMPARE(layoutProblems(&list), QStringList());
}

// The list's range is applied by the database through the required-date
// index, never by reading every reservation.
void TstReservations::rangeReadByItsIndex()
{
    TestContext store;
    seed(store);
    const QString plan = store.DataConn->plan(counter::sql::ReservationsInRange);
    QVERIFY2(plan.contains(QLatin1String("IDX_RESERVATIONS_RENTALDATE")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("RESERVATIONS NATURAL")), qPrintable(plan));
}

// RESERVE ITEM (F7) on the rental screen opens the reservation list.
void TstReservations::rentalScreenReserveItem()
{
    AnsweredContext ctx;
    seed(ctx.store);
    TFRent screen(ctx.store, 1);
    auto *reserve = screen.findChild<QPushButton *>("BitBtn8");
    QVERIFY(reserve->isEnabled());
    QCOMPARE(reserve->shortcut(), QKeySequence(Qt::Key_F7));
    reserve->click();
    QCOMPARE(ctx.answers.dialogs, QStringList{"TRListForm"});
}

QTEST_MAIN(TstReservations)
#include "tst_reservations.moc"
