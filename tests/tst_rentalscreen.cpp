// The rental screen driven as the clerk drives it: Rent (F7) on a store
// context without the main window, the member panel and the unlimited
// plan's renewal, items scanned and priced through the days dialog, a sale,
// a product, removal, prices by hand, and the pole display on a
// pseudo-terminal; the reservation look-ups; and Rent from the main
// window's menu with the records' dialogs.
#include <QtTest>
#include <QPointer>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/amounttext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "counter/DiscForm.h"
#include "counter/FDays.h"
#include "counter/counter.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "counter/rentform.h"
#include "counter/reservationlookups.h"
#include "pty.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "testcontext.h"
#include "testprogram.h"

namespace {

using P = TestProgram;

// Member 1 "Ann Lee", no plan; items of category 1 (DAY1 1.50, DAY3 3.00,
// DAY30 0.40); a product; everything taxed by flag, the rates set per test.
void seedStore(storedb::Connection &c)
{
    c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, INITIAL, LASTNAME, ADDRESS, ACCBAL, PRERENTALS, RPLAN)"
              " VALUES (1, '100', 'Ann', 'B', 'Lee', '1 Main St', 0, 0, 0)");
    c.execute("INSERT INTO MEDIACATEGORY (CATID, NAME, DAY1, DAY2, DAY3, DAY30, WEEKEND, DEFAULTT, OFFER1, OFFER3)"
              " VALUES (1, 'New', 1.50, 2.00, 3.00, 0.40, 4.00, 3, 0, 0)");
    const char *items[][5] = {{"1", "A1", "Alpha", "0", "0"},   {"2", "A2", "Bravo", "0.5", "0"},
                              {"3", "a3", "Charlie", "0", "0"}, {"4", "S1", "Delta", "0", "1"},
                              {"5", "A5", "Echo", "0", "0"},    {"6", "A5", "Echo Two", "0", "0"}};
    for (const auto &i : items)
        c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA, DISCOUNTP,"
                  " TAX1, TAX2) VALUES (?, ?, ?, 1, 'Available', ?, 9.99, ?, ?, 1, 0)",
                  {QString(i[0]).toInt(), i[1], i[2], QString(i[4]).toInt(), QString(i[3]).toDouble(),
                   QString(i[4]).toInt() == 1 ? 10.0 : 0.0});
    c.execute("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, STOCKLEVEL, DISCOUNTA, DISCOUNTP, TAX1, TAX2)"
              " VALUES (1, 'POP', 'Popcorn', 2.50, 3, 1.00, 0, 1, 0)");
}

QString rowText(QTreeWidget *list, int row, int column) { return list->topLevelItem(row)->text(column); }

// A dialog step that scans references into the screen, one after another.
void scan(TFRent *screen, const QString &ref)
{
    screen->Edit6()->setText(ref);
    QTest::keyClick(screen->Edit6(), Qt::Key_Return);
}

// The days dialog: pick a list entry and press OK.
ScriptedAnswerer::DialogStep pickDays(int index)
{
    return [index](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(index);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

// The days dialog's extended view with a typed count.
ScriptedAnswerer::DialogStep typeDays(const QString &days)
{
    return [days](QDialog *d) {
        auto *f = static_cast<TFDays *>(d);
        if (!f->Extended)
            pressButton(d, "Button2");
        f->Edit1()->setText(days);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

// The member selection: the customer number typed and confirmed.
ScriptedAnswerer::DialogStep chooseMember(const QString &number)
{
    return [number](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText(number);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

QString poleLines(const QString &l1, const QString &l2) { return PadRight(l1, 20) + PadRight(l2, 20) + "\r"; }

} // namespace

class TstRentalScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rentToFiveLines();
    void periodRefusedAndCapped();
    void rentRefusals_data();
    void rentRefusals();
    void planRenewal_data();
    void planRenewal();
    void planRenewalRollsBackWhole();
    void openingShowsMemberCountsReservationsFamily();
    void reservationLookups();
    void recordsDialogsFromScreen();
    void discountTakenAtF8_data();
    void discountTakenAtF8();
    void sameDiscOnceWhateverTheCase();
    void negativeLinePriceRefused();
    void wrappingAmountsRefused();
    void scanBoxAndColumnsReadable();
    void paymentCommentOutsideCodePage();
    void holdCommentOutsideCodePage();

private:
    // A store context on the fixture (and `extra`), member 1 chosen by the
    // member selection.
    StoreContext *startWith(const std::function<void(storedb::Connection &)> &extra = {});
    // The whole program on the fixture, for the main window's menu.
    TMain *startProgramWith(const std::function<void(storedb::Connection &)> &extra = {});
    void rent() { counter::SpeedButton5Click(*m_store, nullptr); }
    storedb::Connection &conn() { return *m_store->DataConn; }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }

    std::unique_ptr<ScriptedAnswerer> m_ownAnswers;
    TestContext *m_context = nullptr;
    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
    StoreContext *m_store = nullptr;
    TMain *m_main = nullptr;
};

void TstRentalScreen::init() {}

void TstRentalScreen::cleanup()
{
    delete m_context;
    m_context = nullptr;
    delete m_program;
    m_program = nullptr;
    m_ownAnswers.reset();
    m_answers = nullptr;
    m_store = nullptr;
    m_main = nullptr;
}

StoreContext *TstRentalScreen::startWith(const std::function<void(storedb::Connection &)> &extra)
{
    m_ownAnswers = std::make_unique<ScriptedAnswerer>();
    m_answers = m_ownAnswers.get();
    m_context = new TestContext;
    seedStore(*m_context->DataConn);
    if (extra)
        extra(*m_context->DataConn);
    for (storedb::Table *t : m_context->SharedTables())
        if (t->Active())
            t->Refresh();
    m_context->Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
    m_store = m_context;
    return m_store;
}

TMain *TstRentalScreen::startProgramWith(const std::function<void(storedb::Connection &)> &extra)
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
    {
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = m_program->databasePath();
        c.open(p);
        seedStore(c);
        if (extra)
            extra(c);
    }
    m_answers->onDialog(P::logIn("Admin", ""));
    m_main = m_program->start();
    m_store = &m_main->Store();
    m_answers->clear();
    return m_main;
}

void TstRentalScreen::rentToFiveLines()
{
    Pty pty;
    if (pty.master < 0)
        QSKIP("no pseudo-terminals on this machine");
    startWith([](storedb::Connection &c) {
        c.execute("UPDATE PDATA SET POLCONNECTED = 1, POLDISPTYPE = 2");
    });
    m_store->Devices.portName = [&](const QString &) { return pty.slave; };
    m_store->TaxRate1 = 10;
    // Two of the product, in sale mode.
    m_store->Records.chooseProduct = [](StoreContext &, QWidget *) {
        return std::optional<shell::ProductChoice>(shell::ProductChoice{"pop", 2});
    };
    TFRent *seen = nullptr;
    QPointer<TFRent> open;
    QStringList rows;
    QString subtotal, tax, total, scanBox = "?", firstDue;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        seen = screen;
        open = screen;
        scan(screen, "  A1 ");                 // blanks around it are dropped
        scan(screen, "A2");
        scan(screen, "A3");                    // stored as "a3": found lower-cased
        scan(screen, "S1");                    // for sale: no days dialog
        scan(screen, "S1");                    // the same sale again is refused
        pressButton(d, "Button7");             // two of the product
        scan(screen, "");                      // nothing scanned: not in the store
        QTreeWidget *list = screen->ListView1();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            rows << rowText(list, r, 0) + "|" + rowText(list, r, 1) + "|" + rowText(list, r, 2) + "|"
                    + rowText(list, r, 4) + "|" + rowText(list, r, 5);
        subtotal = d->findChild<QLineEdit *>("Edit4")->text();
        tax = d->findChild<QLineEdit *>("Edit5")->text();
        total = d->findChild<QLabel *>("Label34")->text();
        scanBox = screen->Edit6()->text();
        firstDue = rowText(list, 0, 3);
        pressButton(d, "Button14");            // EXIT
        return ui::mrOk;
    });
    m_answers->onDialog(pickDays(2)); // A1: 3 days
    m_answers->onDialog(pickDays(2)); // A2: the dialog keeps 3 days
    m_answers->onDialog(pickDays(0)); // A3: 1 day
    rent();
    QVERIFY(seen);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->texts(), QStringList({"Item has already been selected?", "Item not in database?"}));
    // A1: DAY3 3.00, tax 10 % 0.30. A2: 3.00 less DISCOUNTA 0.50 = 2.50, tax
    // 0.25. a3: DAY1 1.50, tax 0.15. S1 sold: 9.99 x (100 - 10) / 100 =
    // 8.991, tax 0.8991. Popcorn: 2.50 x 2 = 5.00 less 1.00 once = 4.00,
    // tax 0.40. Sub total 19.991, taxes 1.9991, total 21.9901.
    QCOMPARE(rows, QStringList({"A1|Alpha|3|3.00|0.30", "A2|Bravo|3|2.50|0.25", "A3|Charlie|1|1.50|0.15",
                                "S1|Delta||8.99|0.90", "pop|Popcorn  X2||4.00|0.40"}));
    QCOMPARE(scanBox, QString());
    // No closed days: three days on, at the default return time.
    QCOMPARE(firstDue, QLocale().toString(QDate::currentDate().addDays(3), QLocale::ShortFormat) + " 11:00 PM");
    QCOMPARE(subtotal, QString("19.99"));
    QCOMPARE(tax, QString("2.00"));
    QCOMPARE(total, QString("21.99"));
    // Each change shows the sub total over the last line's text; after the
    // screen the idle text comes back.
    const QString shown = QString::fromLatin1(pty.readAll());
    QVERIFY2(shown.contains(poleLines("SubTotal:      19.99", "Popcorn")), qPrintable(shown));
    QVERIFY(shown.contains(poleLines("SubTotal:       3.00", "Alpha           3.00")));
    QVERIFY(shown.endsWith(poleLines("Welcome to", "our video store")));
    // The screen is gone with its command.
    QVERIFY(!open);
}

void TstRentalScreen::periodRefusedAndCapped()
{
    startWith();
    m_store->RightXtended = true;
    QStringList rows;
    QString subtotal;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        scan(screen, "A1");
        scan(screen, "A5"); // a disc of two titles
        // Removing the first line leaves the second and its sum.
        screen->ListView1()->setCurrentItem(screen->ListView1()->topLevelItem(0));
        QTest::keyClick(screen->ListView1(), Qt::Key_Delete);
        for (int r = 0; r < screen->ListView1()->topLevelItemCount(); ++r)
            rows << rowText(screen->ListView1(), r, 1) + "|" + rowText(screen->ListView1(), r, 2) + "|"
                    + rowText(screen->ListView1(), r, 4);
        subtotal = d->findChild<QLineEdit *>("Edit4")->text();
        return ui::mrCancel;
    });
    m_answers->onDialog(typeDays("0"));   // refused, and the dialog comes again
    m_answers->onDialog(typeDays("500")); // capped at 365
    m_answers->onDialog(typeDays("45"));
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->texts(), QStringList({"A rental period is at least 1 day!"}));
    // 45 days at DAY30 0.40 a day: 18.00 (the 365-day line, 146.00, is gone).
    QCOMPARE(rows, QStringList({"Echo>>>>>|45|18.00"}));
    QCOMPARE(subtotal, QString("18.00"));
}

void TstRentalScreen::rentRefusals_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("message");
    QTest::newRow("no rent right") << false << 1 << "You do not have rights to rental screen!";
    QTest::newRow("member not found") << true << 999 << "Error";
}

void TstRentalScreen::rentRefusals()
{
    QFETCH(bool, right);
    QFETCH(int, member);
    QFETCH(QString, message);
    startWith();
    m_store->RightRent = right;
    // A member gone between the selection and the screen.
    m_store->Records.selectMember = [member](StoreContext &, QWidget *) { return member; };
    m_store->Subscribers->Locate("SubsID", 1);
    // As the menu runs it: the command's right first.
    const shell::CommandList commands = counter::commands();
    const auto rentRow = std::find_if(commands.cbegin(), commands.cend(),
                                      [](const shell::Command &c) { return c.menuItem == "Rent1"; });
    QVERIFY(rentRow != commands.cend());
    QCOMPARE(rentRow->toolButton, QString("SpeedButton5"));
    shell::runCommand(*rentRow, *m_store, nullptr);
    QCOMPARE(m_answers->texts(), QStringList{message});
    QCOMPARE(m_answers->dialogs, QStringList());
    QCOMPARE(m_store->Subscribers->FieldByName("SUBSID")->asInteger(), 1);
}

void TstRentalScreen::planRenewal_data()
{
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QDate>("renewed"); // null when refused
    QTest::addColumn<QString>("message");
    const QDate today = QDate::currentDate();
    // RENTPLAN1 20.00, tax 1 at 10 %: 20.00 + 2.00 = 22.00 due.
    QTest::newRow("15 December") << QDate(today.year() - 1, 12, 15) << 30.0 << QDate(today.year(), 1, 15)
                                 << "Unlimited plan renewed!";
    QTest::newRow("0.01 short") << QDate(today.year() - 1, 12, 15) << 21.99 << QDate()
                                << "You do not have enough credit to renew your monthly unlimited plan";
    QTest::newRow("31 January, leap year") << QDate(2024, 1, 31) << 22.0 << QDate(2024, 2, 29)
                                           << "Unlimited plan renewed!";
    QTest::newRow("31 January") << QDate(2023, 1, 31) << 22.0 << QDate(2023, 2, 28) << "Unlimited plan renewed!";
    QTest::newRow("today is due") << today << 22.0 << today.addMonths(1) << "Unlimited plan renewed!";
    QTest::newRow("no fee date") << QDate() << 22.0 << today.addMonths(1) << "Unlimited plan renewed!";
}

void TstRentalScreen::planRenewal()
{
    QFETCH(QDate, expiry);
    QFETCH(double, balance);
    QFETCH(QDate, renewed);
    QFETCH(QString, message);
    startWith([&](storedb::Connection &c) {
        c.execute("UPDATE SUBSCRIBERS SET RPLAN = 1, \"EXPIRY DATE\" = ?, ACCBAL = ? WHERE SUBSID = 1",
                  {expiry.isValid() ? QVariant(expiry) : QVariant(), balance});
    });
    m_store->TaxRate1 = 10;
    bool plan = false;
    m_answers->onDialog([&](QDialog *d) {
        plan = static_cast<TFRent *>(d)->UnlimitedPlan;
        return ui::mrCancel;
    });
    rent();
    QVERIFY(m_answers->texts().contains(message));
    QCOMPARE(plan, renewed.isValid());
    const QVariant fee = value("select \"EXPIRY DATE\" from subscribers where subsid = 1");
    if (!renewed.isValid()) {
        QCOMPARE(value("select count(*) from trans").toInt(), 0);
        QCOMPARE(value("select count(*) from accounts").toInt(), 0);
        QCOMPARE(fee.toDate(), expiry);
        return;
    }
    QCOMPARE(fee.toDate(), renewed);
    QCOMPARE(value("select accbal from subscribers where subsid = 1").toDouble(), balance - 22.0);
    auto cur = conn().openCursor("select transid, transtype, subtotal, tax1, tax2, total, debit, credit, wid, famid,"
                                 " tdate from trans");
    QVariantList t;
    QVERIFY(cur->fetch(t));
    QCOMPARE(t.mid(1, 7), QVariantList({20, 20.0, 2.0, 0.0, 22.0, 22.0, 0.0}));
    QCOMPARE(t[8].toInt(), m_store->WorkerWID);
    QCOMPARE(t[9].toInt(), -1);
    QCOMPARE(t[10].toDate(), QDate::currentDate());
    QVERIFY(!cur->fetch(t));
    auto acc = conn().openCursor("select item, type, amount, tax1, tax2, transid, notes from accounts");
    QVariantList a;
    QVERIFY(acc->fetch(a));
    QCOMPARE(a.mid(0, 6), QVariantList({"DEBIT", 2, 20.0, 2.0, 0.0, t[0]}));
    QCOMPARE(a[6].toString(), "Unlimited plan payment for " + QLocale().toString(renewed, QLocale::ShortFormat));
}

void TstRentalScreen::planRenewalRollsBackWhole()
{
    const QDate expiry(2025, 12, 15);
    startWith([&](storedb::Connection &c) {
        c.execute("UPDATE SUBSCRIBERS SET RPLAN = 1, \"EXPIRY DATE\" = ?, ACCBAL = 50 WHERE SUBSID = 1", {expiry});
        // The account row, written after the member and the transaction, fails.
        c.execute("CREATE EXCEPTION NO_ACCOUNTS 'no accounts'");
        c.execute("CREATE TRIGGER ACCOUNTS_FAIL FOR ACCOUNTS BEFORE INSERT AS BEGIN EXCEPTION NO_ACCOUNTS; END");
    });
    bool plan = true;
    m_answers->onDialog([&](QDialog *d) {
        plan = static_cast<TFRent *>(d)->UnlimitedPlan;
        return ui::mrCancel;
    });
    rent();
    QVERIFY(m_answers->texts().contains("Error renewing plan!"));
    QVERIFY(!m_answers->texts().contains("Unlimited plan renewed!"));
    QVERIFY(!plan);
    QCOMPARE(value("select \"EXPIRY DATE\" from subscribers where subsid = 1").toDate(), expiry);
    QCOMPARE(value("select accbal from subscribers where subsid = 1").toDouble(), 50.0);
    QCOMPARE(value("select count(*) from trans").toInt(), 0);
}

namespace {

// Records, with each message, whether the store's connection was inside a
// transaction while it was shown.
class TransactionWatch : public ScriptedAnswerer {
public:
    explicit TransactionWatch(storedb::Connection &conn) : m_conn(conn) {}
    int answerMessage(const ui::MessageRecord &message) override
    {
        if (m_conn.inTransaction())
            ++openAtMessage;
        return ScriptedAnswerer::answerMessage(message);
    }
    int openAtMessage = 0;

private:
    storedb::Connection &m_conn;
};

} // namespace

void TstRentalScreen::openingShowsMemberCountsReservationsFamily()
{
    const QDate today = QDate::currentDate();
    const QDateTime now = QDateTime::currentDateTime();
    startWith([&](storedb::Connection &c) {
        c.execute("UPDATE SUBSCRIBERS SET TEL = '555-0101', EMAIL = 'ann@example.org', JOINDATE = ?,"
                  " \"EXPIRY DATE\" = ?, DAT1 = 'first', DAT2 = 'second', ACCBAL = 12.5 WHERE SUBSID = 1",
                  {QDate(2020, 3, 4), QDate(2030, 5, 6)});
        c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME) VALUES (2, '200', 'Bo', 'Ray')");
        const char *trans = "INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TRANSTYPE, SUBTOTAL, TOTAL)"
                            " VALUES (?, ?, ?, 1, 3, 3)";
        const char *line = "INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED, SUBTOTAL, TOTAL, DUEDATE)"
                           " VALUES (?, ?, ?, 3, 3, ?)";
        c.execute(trans, {1, 1, today.addDays(-3)});
        c.execute(line, {1, 1, 0, now.addDays(-1)}); // out and due since yesterday
        c.execute(line, {1, 2, 0, now.addDays(2)});  // out, due in two days
        c.execute(trans, {2, 1, today.addDays(-10)});
        c.execute(line, {2, 3, 1, now.addDays(-7)}); // returned
        c.execute(trans, {3, 2, today.addDays(-3)});
        c.execute(line, {3, 5, 0, now.addDays(-1)}); // member 2's
        const char *reserve = "INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE) VALUES (?, ?, ?, ?)";
        c.execute(reserve, {11, 1, 2, today}); // Bravo, taken second
        c.execute(reserve, {10, 1, 1, today}); // Alpha, taken first
        c.execute(reserve, {12, 1, 3, today.addDays(1)});
        c.execute(reserve, {13, 2, 5, today});
        c.execute("INSERT INTO FAMILY (SUBSID, NAME) VALUES (1, 'Sam')");
        c.execute("INSERT INTO FAMILY (SUBSID, NAME) VALUES (1, 'Kim')");
        c.execute("INSERT INTO FAMILY (SUBSID, NAME) VALUES (2, 'Zed')");
    });
    auto watch = std::make_unique<TransactionWatch>(conn());
    m_answers = watch.get();
    m_ownAnswers = std::move(watch);
    QMap<QString, QString> shown;
    QStringList family;
    bool openWhileShown = true;
    m_answers->onDialog([&](QDialog *d) {
        for (const char *name : {"Label35", "Label36", "Label15", "Label17", "Label18", "Label20", "DBText1",
                                 "DBText2", "DBText3", "DBText4", "DBText5", "DBText6", "DBText7"})
            shown[name] = d->findChild<QLabel *>(name)->text();
        auto *box = d->findChild<QComboBox *>("ComboBox1");
        for (int i = 0; i < box->count(); ++i)
            family << box->itemText(i) + "=" + box->itemData(i).toString();
        openWhileShown = conn().inTransaction();
        return ui::mrCancel;
    });
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    // Out: Alpha and Bravo of member 1 (Charlie is back, Echo is member
    // 2's); due: Alpha alone. Today's reservations in the order taken.
    QCOMPARE(m_answers->texts(), QStringList({"Current rentals: 2  Rentals Due: 1",
                                              "The customer has 'Alpha' and 'Bravo' reserved for today!"}));
    QCOMPARE(static_cast<TransactionWatch *>(m_answers)->openAtMessage, 0);
    QVERIFY(!openWhileShown);
    const auto shortDate = [](const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); };
    const QMap<QString, QString> expected{
        {"Label35", "Ann B Lee"}, {"Label36", "1 Main St"}, {"Label15", "2"}, {"Label17", "1"},
        {"Label18", "12.50"},     {"Label20", "0"},         {"DBText1", "100"}, {"DBText2", "555-0101"},
        {"DBText3", shortDate(QDate(2020, 3, 4))},          {"DBText4", "ann@example.org"},
        {"DBText5", shortDate(QDate(2030, 5, 6))},          {"DBText6", "first"}, {"DBText7", "second"}};
    QCOMPARE(shown, expected);
    // SELF first, then member 1's family with their numbers.
    const QString sam = value("SELECT FAMID FROM FAMILY WHERE NAME = 'Sam'").toString();
    const QString kim = value("SELECT FAMID FROM FAMILY WHERE NAME = 'Kim'").toString();
    QCOMPARE(family.value(0), QString("-- SELF --=0"));
    QCOMPARE(QSet<QString>(family.begin() + 1, family.end()), QSet<QString>({"Sam=" + sam, "Kim=" + kim}));
}

void TstRentalScreen::reservationLookups()
{
    const QDate today = QDate::currentDate();
    startWith([&](storedb::Connection &c) {
        c.execute("UPDATE INVENTORY SET AVAIL = 'Due: x', DUE = ? WHERE FILMID = 1", {today.addDays(2)});
        // Member 1 reserved "Echo Two" (the disc A5 holds "Echo" too) for
        // tomorrow; member 2 reserved Alpha for yesterday and in four days.
        c.execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE) VALUES (7, 1, 6, ?)", {today.addDays(1)});
        c.execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE) VALUES (8, 2, 1, ?)", {today.addDays(-1)});
        c.execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE) VALUES (9, 2, 1, ?)", {today.addDays(4)});
    });
    const double d0 = toDayCount(today);
    // Due in two days: free from that day on, not the day before.
    QVERIFY(counter::IsItemAvailable(conn(), 1, d0 + 2.5));
    QVERIFY(!counter::IsItemAvailable(conn(), 1, d0 + 1));
    QVERIFY(counter::IsItemAvailable(conn(), 2, d0 - 100)); // "Available" is free any day

    int id = 5;
    double to = d0 + 3.9;
    QVERIFY(counter::FindCustomerReservation(conn(), id, 1, d0, to)); // another title of the same disc
    QCOMPARE(id, 7);
    QCOMPARE(to, d0 + 1);
    id = 1;
    to = d0 + 3;
    QVERIFY(!counter::FindReservation(conn(), id, d0, to)); // yesterday's began before the range
    QCOMPARE(id, 1);
    QCOMPARE(to, d0 + 3);
    QVERIFY(!counter::FindCustomerReservation(conn(), id, 1, d0, to));
    to = d0 + 4;
    QVERIFY(counter::FindReservation(conn(), id, d0, to));
    QCOMPARE(id, 9);
}

void TstRentalScreen::sameDiscOnceWhateverTheCase()
{
    // References are matched without regard to case: "a1" and then "A1"
    // (and " a1 ") are the one disc Alpha, put on the screen once.
    startWith();
    int lines = -1;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        scan(screen, "a1");
        scan(screen, "A1");
        scan(screen, " a1 ");
        lines = screen->ListView1()->topLevelItemCount();
        pressButton(d, "Button14");
        return ui::mrOk;
    });
    m_answers->onDialog(pickDays(0));
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(lines, 1);
    QCOMPARE(m_answers->texts(), QStringList({"Item has already been selected?", "Item has already been selected?"}));
}

void TstRentalScreen::negativeLinePriceRefused()
{
    // The line price dialog keeps a price below zero from the line: it says
    // so and stays open; 0 and a plain price are taken, and so is a price of
    // a thousand or more as the dialog itself shows it, with its grouping.
    // Above the one limit of typed amounts (100,000,000.00) it is refused
    // too, naming the box; the limit itself is taken.
    const QString negative = "The price cannot be negative.";
    const QString tooLarge = "The amount in \"Price\" is too large: no amount above 100,000,000.00 is accepted.";
    const struct {
        const char *typed;
        bool accepted;
        QString refusal;
    } cases[] = {{"-100", false, negative},
                 {"-0.01", false, negative},
                 {"0", true, {}},
                 {"4.25", true, {}},
                 {"1,250.00", true, {}},
                 {"100,000,000.00", true, {}},
                 {"100000000.01", false, tooLarge},
                 {"900000000000000", false, tooLarge},
                 {"-900000000000000", false, tooLarge}};
    for (const auto &c : cases) {
        ScriptedAnswerer answers;
        TDiscForm form;
        form.Edit3()->setText(c.typed);
        form.show();
        pressButton(&form, "Button1");
        QCOMPARE(form.result() == ui::mrOk, c.accepted);
        QCOMPARE(answers.texts(), c.accepted ? QStringList() : QStringList{c.refusal});
    }
}

void TstRentalScreen::wrappingAmountsRefused()
{
    // Two lines of 900,000,000,000,000.00 once summed to 1.8 x 10^15, which
    // 64-bit units of 1/10000 cannot hold: the totals wrapped round to
    // -44,674,407,370,955.16 and the payment stored that. A line that
    // takes the screen's total beyond what a payment takes
    // (100,000,000.00) is refused at the line: a store whose category
    // price is that high (DAY1 900,000,000,000,000.00, no tax) gets no
    // line, the totals stay 0.00 and nothing is stored.
    startWith([](storedb::Connection &c) {
        c.execute("UPDATE MEDIACATEGORY SET DAY1 = 900000000000000 WHERE CATID = 1");
        c.execute("UPDATE INVENTORY SET TAX1 = 0");
    });
    int lines = -1;
    QString subtotal, total;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        screen->show();
        scan(screen, "A1");
        lines = screen->ListView1()->topLevelItemCount();
        subtotal = d->findChild<QLineEdit *>("Edit4")->text();
        total = d->findChild<QLabel *>("Label34")->text();
        pressButton(d, "Button14");
        return ui::mrOk;
    });
    m_answers->onDialog(pickDays(0));
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->texts(),
             QStringList({"The line is refused: the total of the transaction cannot go above 100,000,000.00."}));
    QCOMPARE(lines, 0);
    QCOMPARE(subtotal, QString("0.00"));
    QCOMPARE(total, QString("0.00"));
    QCOMPARE(value("select count(*) from trans").toInt(), 0);
    QCOMPARE(value("select count(*) from accounts").toInt(), 0);
    QCOMPARE(storedb::moneyValue(value("select accbal from subscribers where subsid = 1")), Money());
}

void TstRentalScreen::scanBoxAndColumnsReadable()
{
    // At the screen's own size the scan box holds a 20-character reference
    // and every column of the lines list lies inside the list's view.
    startWith();
    m_store->TaxRate1 = 10;
    QStringList problems;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        scan(screen, "A1");
        QLineEdit *box = screen->Edit6();
        const QString reference = "WWWWWWWWWWMMMMMMMMMM";
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
        const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        if (text.width() < box->fontMetrics().horizontalAdvance(reference))
            problems << QString("scan box %1 px for %2 px").arg(text.width()).arg(
                            box->fontMetrics().horizontalAdvance(reference));
        QTreeWidget *list = screen->ListView1();
        QHeaderView *header = list->header();
        const int view = list->viewport()->width();
        const QTreeWidgetItem *row = list->topLevelItem(0);
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const int left = header->sectionViewportPosition(c);
            if (left < 0 || left + header->sectionSize(c) > view)
                problems << QString("column %1 at %2..%3 of %4").arg(c).arg(left).arg(left + header->sectionSize(c)).arg(view);
            const QString shown = row->text(c).isEmpty() ? list->headerItem()->text(c) : row->text(c);
            if (c != 1 && list->fontMetrics().horizontalAdvance(shown) > header->sectionSize(c))
                problems << QString("column %1 cuts \"%2\"").arg(c).arg(shown);
        }
        pressButton(d, "Button14");
        return ui::mrOk;
    });
    m_answers->onDialog(pickDays(2));
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TstRentalScreen::recordsDialogsFromScreen()
{
    // Member 1 has a comment and the regular plan; of the items only a3
    // (Charlie) is in. Rent from the main window's menu.
    startProgramWith([](storedb::Connection &c) {
        c.execute("UPDATE SUBSCRIBERS SET COMMENT = 'Pays late', \"CREDIT CARD\" = ? WHERE SUBSID = 1",
                  {EncryptText(QStringLiteral("4929001122334455"))});
        c.execute("UPDATE INVENTORY SET AVAIL = 'Due: x' WHERE FILMID <> 3");
    });
    QString comment;
    bool commentReadOnly = false;
    int planShown = -1;
    QString cardShown = "?";
    QStringList rows;
    m_answers->onDialog(chooseMember("100"));
    m_answers->onDialog([&](QDialog *d) { // the comment, as the screen opens
        auto *memo = d->findChild<QPlainTextEdit *>("DBMemo1");
        comment = memo->toPlainText();
        commentReadOnly = memo->isReadOnly();
        return ui::mrOk;
    });
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        pressButton(d, "Button8"); // the item search
        for (int r = 0; r < screen->ListView1()->topLevelItemCount(); ++r)
            rows << rowText(screen->ListView1(), r, 0);
        pressButton(d, "Button1"); // the member's record
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *d) {
        // Alpha comes first and is out: refused, and the search stays open.
        pressButton(d, "Button1");
        QTest::keyClicks(d->findChild<QLineEdit *>("Edit1"), "Charlie");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog(pickDays(0));
    m_answers->onDialog([&](QDialog *d) { // the editor: plan set from RPLAN, changed
        auto *plan = d->findChild<QComboBox *>("ComboBox1");
        planShown = plan->currentIndex();
        cardShown = d->findChild<QLineEdit *>("Edit1")->text();
        plan->setCurrentIndex(1);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QAction *rentMenu = m_main->findChild<QAction *>("Rent1");
    QVERIFY(rentMenu && rentMenu->isEnabled());
    rentMenu->trigger();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->dialogs,
             QStringList({"TFMSelect", "TCusComments", "TFRent", "TFItems", "TFDays", "TSubsForm"}));
    QCOMPARE(comment, QString("Pays late"));
    QVERIFY(commentReadOnly);
    QVERIFY(m_answers->texts().contains("Rental item is not available"));
    QCOMPARE(rows, QStringList{"a3"});
    QCOMPARE(planShown, 0);
    QCOMPARE(value("select rplan from subscribers where subsid = 1").toInt(), 1);
    // Any worker who rents opens this editor: the card stays enciphered,
    // its box empty, and OK leaves the stored card as it was.
    QCOMPARE(cardShown, QString());
    QCOMPARE(DecryptText(value("select \"CREDIT CARD\" from subscribers where subsid = 1").toString()),
             QString("4929001122334455"));
}

void TstRentalScreen::discountTakenAtF8_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("percentShown");
    QTest::addColumn<double>("asked");
    // A1 for 3 days: DAY3 3.00, tax 10 % 0.30; sums 3.00 + 0.30.
    // Amount 0.50: percent 0.50 / 3.00 x 100 = 16.666... shown "16.67";
    // f = float(0.8333) = 0.83329999446... -> 0.8333 as money.
    // SUBTOTAL 3.00 x 0.8333 = 2.4999; TAX1 0.30 x 0.8333 = 0.24999 ->
    // 0.2500; TOTAL 3.30 x 0.8333 = 2.74989 -> 2.7499 (asked: 2.75);
    // discount 3.00 x (1 - f) = 3.00 x 0.1667 = 0.5001, shown 0.50.
    QTest::newRow("amount typed") << "Edit3" << "0.50" << 2.4999 << 0.25 << 2.7499 << 0.50 << "16.67" << 2.75;
    // Percent 10: f = float(0.9) -> 0.9000. SUBTOTAL 2.70, TAX1 0.27,
    // TOTAL 2.97 (asked: 2.97); discount 3.00 x 0.1000 = 0.30.
    QTest::newRow("percent typed") << "Edit2" << "10" << 2.70 << 0.27 << 2.97 << 0.30 << "10" << 2.97;
    // An amount above the sub total makes no percent: the box goes back to
    // the accepted 0 % and its 0.00, and the payment takes no discount:
    // SUBTOTAL 3.00, TAX1 0.30, TOTAL 3.30.
    QTest::newRow("amount refused") << "Edit3" << "3.01" << 3.00 << 0.30 << 3.30 << 0.0 << "0" << 3.30;
}

void TstRentalScreen::discountTakenAtF8()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, subtotal);
    QFETCH(double, tax);
    QFETCH(double, total);
    QFETCH(double, discount);
    QFETCH(QString, percentShown);
    QFETCH(double, asked);
    startWith();
    m_store->TaxRate1 = 10;
    Money due = Money::fromInt(-1);
    bool focusInBox = false;
    QString percentBox, discountBox, totalShown;
    TFRent *rental = nullptr;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        rental = screen;
        scan(screen, "A1");
        auto *edit = d->findChild<QLineEdit *>(box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // F8 takes the payment without moving the focus out of the box.
        focusInBox = screen->focusWidget() == edit;
        screen->BitBtn1Click();
        return ui::mrCancel;
    });
    m_answers->onDialog(pickDays(2));
    m_answers->onDialog([&](QDialog *d) {
        auto *pay = static_cast<Tfpayinfo *>(d);
        due = pay->AmountDue;
        // What the screen shows while the dialog asks.
        percentBox = rental->Edit2()->text();
        discountBox = rental->Edit3()->text();
        for (QLabel *l : rental->findChildren<QLabel *>("Label34"))
            if (l->window() == rental)
                totalShown = l->text();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY(focusInBox);
    QCOMPARE(percentBox, percentShown);
    QCOMPARE(discountBox, Money::fromDouble(discount).format());
    QCOMPARE(due, Money::fromDouble(asked));
    QCOMPARE(totalShown, due.format());
    QCOMPARE(storedb::moneyValue(value("select subtotal from trans")), Money::fromDouble(subtotal));
    QCOMPARE(storedb::moneyValue(value("select tax1 from trans")), Money::fromDouble(tax));
    QCOMPARE(storedb::moneyValue(value("select total from trans")), Money::fromDouble(total));
    QCOMPARE(storedb::moneyValue(value("select discount from trans")), Money::fromDouble(discount));
}

QTEST_MAIN(TstRentalScreen)
void TstRentalScreen::paymentCommentOutsideCodePage()
{
    startWith();
    // A comment the store's code page cannot hold is refused at F8, naming
    // the field, before any payment is asked for; put right, it is paid and
    // stored as typed.
    QStringList atFirstF8;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        scan(screen, "A1");
        d->findChild<QAbstractButton *>("CheckBox2")->setChecked(false); // no receipt
        auto *memo = d->findChild<QPlainTextEdit *>("Memo1");
        memo->setPlainText(QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xF0\x9F\x98\x80"));
        screen->BitBtn1Click();
        atFirstF8 = m_answers->dialogs;
        memo->setPlainText(QString::fromUtf8("Caf\xC3\xA9 paid"));
        screen->BitBtn1Click();
        return ui::mrCancel;
    });
    m_answers->onDialog(pickDays(2));
    m_answers->onDialog([](QDialog *d) {
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->texts(), QStringList{"The field Comment may only hold letters of the Windows code page."});
    QVERIFY(!atFirstF8.contains("Tfpayinfo"));
    QCOMPARE(value("select count(*) from trans").toInt(), 1);
    QCOMPARE(value("select comment from trans").toString(), QString::fromUtf8("Caf\xC3\xA9 paid"));
}

// HOLD with a comment the store's code page cannot hold: refused, naming
// the field, with nothing held and the screen left open.
void TstRentalScreen::holdCommentOutsideCodePage()
{
    startWith();
    int result = -1;
    m_answers->onDialog([&](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        scan(screen, "A1");
        d->findChild<QPlainTextEdit *>("Memo1")->setPlainText(QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"));
        pressButton(d, "Button12");
        result = d->result();
        return ui::mrCancel;
    });
    m_answers->onDialog(pickDays(2));
    rent();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(m_answers->texts(), QStringList{"The field Comment may only hold letters of the Windows code page."});
    QCOMPARE(result, 0);
    QCOMPARE(value("select count(*) from htable").toInt(), 0);
    QCOMPARE(value("select count(*) from hdetail").toInt(), 0);
}

#include "tst_rentalscreen.moc"
