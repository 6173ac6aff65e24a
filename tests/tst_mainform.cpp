#include <QtTest>
#include <QDialog>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <QStandardPaths>

#include "answerer.h"
#include "counter/counter.h"
#include "records/records.h"
#include "reports/Repmodule.h"
#include "reports/reports.h"
#include "shell/MainForm.h"
#include "shell/PassForm.h"
#include "core/fieldcipher.h"
#include "storedb/dataset.h"
#include "storedb/schema.h"
#include "storedb/upgrade.h"
#include <QSettings>
#include "core/passphrase.h"
#include "layoutcheck.h"
#include "secondprocess.h"
#include "program/program.h"
#include "testmain.h"
#include "testprogram.h"
#include "teststore.h"

namespace {

using P = TestProgram;

QString labelText(TMain *m, const char *name) { return m->findChild<QLabel *>(name)->text(); }

// The title the desktop shows for a window: Qt's platform windows put the
// application's display name, when one has been set, after the window's
// own title. Whether one was set shows in its not following the name.
QString desktopTitle(const QWidget *w)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + " probe");
    const QString display = QGuiApplication::applicationDisplayName();
    const bool displayNameSet = display != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    const QString title = w->windowTitle();
    if (displayNameSet && !title.endsWith(display))
        return title + QString::fromUtf8(" \u2014 ") + display;
    return title;
}

} // namespace

class TstMainForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshStoreReachesLoggedInWindow();
    void missingDatabaseEndsStartup_data();
    void missingDatabaseEndsStartup();
    void unreadablePassPhraseSaysWhatToDo_data();
    void unreadablePassPhraseSaysWhatToDo();
    void loginRefusals_data();
    void loginRefusals();
    void nullPasswordReadsAsEmpty();
    void oldFullWidthPasswordLogsIn();
    void sharedFieldsMatchStore();
    void cancelEndsProgram();
    void oneWorkerPrefillsId();
    void rightsTable();
    void summaryCounts();
    void aboutBoxFromMenu();
    void editMenuActsOnTheFocusedControl();
    void everyShownCommandWorks();
    void everyCommandRowFindsItsAction();
    void everyCommandOnAMenuWithItsOwnKey();
    void windowTitlesAreTheirCaptions();
    void databaseFromSettings();
    void unreadableTablesNameTheStore();
    void startUpgradesTheStore_data();
    void startUpgradesTheStore();
    void screenshot();

private:
    TMain *start() { return m_program->start(); }
    storedb::Connection *storeConnection();

    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
    storedb::Connection *m_conn = nullptr;
};

void TstMainForm::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

void TstMainForm::cleanup()
{
    delete m_conn;
    m_conn = nullptr;
    delete m_program;
    m_program = nullptr;
}

storedb::Connection *TstMainForm::storeConnection()
{
    if (!m_conn) {
        m_conn = new storedb::Connection;
        storedb::Connection::Params p;
        p.database = m_program->databasePath();
        m_conn->open(p);
    }
    return m_conn;
}

void TstMainForm::freshStoreReachesLoggedInWindow()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QVERIFY(m->isVisible());
    QCOMPARE(m->Store().WorkerID, QString("Admin"));
    QCOMPARE(m->Store().WorkerWID, 1);
    QVERIFY(m->Store().RightRent && m->Store().RightModUsers && m->Store().RightXtended);
    QCOMPARE(labelText(m, "Label10"), QString("Employee ID: Admin"));
    QCOMPARE(m->Store().StoreName, QString("My Video Store"));
    QCOMPARE(m->Store().Language, QString("english"));
    QVERIFY(m_answers->messages.isEmpty());
    QVERIFY(m->Store().Subscribers->Active() && m->Store().tblDelDetail->Active());
    QCOMPARE(m->Store().ClosDays->FieldByName("RENTPLAN1")->asFloat(), 20.0);
}

void TstMainForm::missingDatabaseEndsStartup_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason"); // part of Firebird's own text
    QTest::addColumn<QString>("advice"); // how the program's own words go on
    const QString access = "Check that this account may read and write the file and its folder";
    QTest::newRow("missing") << "missing" << "No such file or directory" << "The file is not there.";
    QTest::newRow("read-only") << "read-only" << "no permission for read-write access" << access;
    QTest::newRow("locked by another program") << "locked" << "\"lock\" operation" << access;
    // %1: the other program's process number.
    QTest::newRow("open in another program")
        << "held" << "\"lock\" operation"
        << "It is open in another program (isql-fb (process %1)). Close that program, then start this one again.";
}

void TstMainForm::missingDatabaseEndsStartup()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    const QString db = m_program->databasePath();
    int lockFd = -1;
    std::unique_ptr<SecondProcess> other;
    if (damage == "missing")
        QFile::remove(db);
    else if (damage == "read-only")
        QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup);
    else if (damage == "held") {
        // isql-fb with its engine in the default mode, which holds the file
        // for its process alone.
        if (QStandardPaths::findExecutable("isql-fb").isEmpty())
            QSKIP("isql-fb is not installed");
        other = std::make_unique<SecondProcess>(db, false);
        QVERIFY(other->started());
        const QString answer = other->run("select count(*) from RDB$DATABASE;");
        QVERIFY2(!answer.contains("Statement failed"), qPrintable(answer));
        advice = advice.arg(other->processId());
    } else {
        // As another engine holding the file does.
        lockFd = ::open(QFile::encodeName(db).constData(), O_RDWR);
        QVERIFY(lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0);
    }
    TMain *m = start();
    if (lockFd >= 0)
        ::close(lockFd);
    QTRY_VERIFY(!m->isVisible());
    // The program's words name the store and what to do; the engine's text
    // goes under them.
    QCOMPARE(m_answers->texts().size(), 1);
    const QString said = m_answers->texts()[0];
    QVERIFY2(said.startsWith("Error Connecting to database\n\nThe store's database \"" + db + "\" cannot be opened. "
                             + advice),
             qPrintable(said));
    QVERIFY2(m_answers->messages[0].detail.contains(reason), qPrintable(m_answers->messages[0].detail));
    QCOMPARE(m->ExitStatus(), 1);
    QVERIFY(!m->Store().DataConn->isOpen());
    QVERIFY(m_answers->dialogs.isEmpty()); // no log-in asked
    QCOMPARE(QFile::exists(db), damage != "missing");
}

void TstMainForm::unreadablePassPhraseSaysWhatToDo_data()
{
    QTest::addColumn<bool>("storeThere");
    QTest::addColumn<QString>("next"); // what the message goes on to say
    QTest::newRow("no store on this account")
        << false
        << "There is no store on this account yet (%1). A store is made by scripts/run, or by the set-up program "
           "build/vantorel-setup, which creates the store and its pass phrase file; then start the program again.";
    QTest::newRow("a store without its pass phrase file")
        << true << "Copy the pass phrase file from the machine the store came from (see README).";
}

void TstMainForm::unreadablePassPhraseSaysWhatToDo()
{
    QFETCH(bool, storeThere);
    QFETCH(QString, next);
    if (!storeThere)
        QVERIFY(QFile::remove(m_program->databasePath()));
    const QByteArray keyFile = qgetenv("VANTOREL_KEY_FILE");
    qputenv("VANTOREL_KEY_FILE", QFile::encodeName(QDir::homePath() + "/.config/Tamrivest/none.key"));
    QString error;
    const bool read = loadPassPhrase(defaultPassPhrasePath(), &error).has_value();
    const QString text = program::passPhraseUnreadableText(error);
    const QString key = defaultPassPhrasePath();
    if (keyFile.isNull())
        qunsetenv("VANTOREL_KEY_FILE");
    else
        qputenv("VANTOREL_KEY_FILE", keyFile);
    QVERIFY(!read);
    QCOMPARE(text, QString("The store's pass phrase file %1 cannot be read (%2).\n\n").arg(key, error)
                       + next.arg(m_program->databasePath()));
}

void TstMainForm::loginRefusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "Kim" << "secret1" << "The password you have entered is invalid!";
    QTest::newRow("other case") << "Kim" << "Secret" << "The password you have entered is invalid!";
    QTest::newRow("trailing blank") << "Kim" << "secret " << "The password you have entered is invalid!";
    QTest::newRow("id in other case") << "kim" << "secret" << "The ID does not exist";
    QTest::newRow("apostrophe") << "Kim' OR '1'='1" << "secret" << "The ID does not exist";
}

void TstMainForm::loginRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(QString, message);
    storeConnection()->execute("INSERT INTO WORKERS (WID, ID, FIRSTNAME, LASTNAME, REPORTS, RENT, ITEMS, PRODUCTS,"
                               " RENTALS, ACCOUNTS, PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS, XTENDED, NNPASSWORD)"
                               " VALUES (2, 'Kim', 'Kim', 'Lee', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?)",
                               {EncryptText(QString("secret"))});
    m_conn->close();
    m_answers->onDialog(P::logIn(id, password));
    m_answers->onDialog(P::logIn("Kim", "secret"));
    TMain *m = start();
    QCOMPARE(m_answers->texts(), QStringList{message});
    QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    QCOMPARE(m->Store().WorkerWID, 2);
    QVERIFY(m->Store().RightRent);
    QVERIFY(!m->Store().RightModUsers);
    QCOMPARE(m->Store().WorkerName, QString("Kim Lee"));
}

// A worker row of an older store without a password: it is the empty
// password, as any other typed one is refused.
void TstMainForm::nullPasswordReadsAsEmpty()
{
    storeConnection()->execute("UPDATE WORKERS SET NNPASSWORD = NULL WHERE WID = 1");
    m_conn->close();
    m_answers->onDialog(P::logIn("Admin", "x"));
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QCOMPARE(m_answers->texts(), QStringList{"The password you have entered is invalid!"});
    QVERIFY(m->isVisible());
    QCOMPARE(m->Store().WorkerID, QString("Admin"));
}

void TstMainForm::oldFullWidthPasswordLogsIn()
{
    // A store of schema version 1 whose administrator used all 30 characters of
    // the plain password column; enciphered it takes 40.
    const QString password = QString::fromUtf8("Älteres Paßwort mit 30 Zeichen");
    QCOMPARE(password.size(), 30);
    QFile::remove(m_program->databasePath());
    storedb::Connection::Params p;
    p.database = m_program->databasePath();
    storedb::Connection::createDatabase(p);
    {
        storedb::Connection c;
        c.open(p);
        storedb::createBaseStore(c, {password});
    }
    m_answers->onDialog(P::logIn("Admin", password));
    TMain *m = start();
    QVERIFY(m->isVisible());
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(m->Store().WorkerWID, 1);
    QCOMPARE(DecryptText(storeConnection()->scalar("SELECT NNPASSWORD FROM WORKERS WHERE WID = 1").toString()),
             password);
}

// Edit > Copy, Cut and Paste do on the focused control what its keys do,
// and are offered only where the control can do them: the report date
// pickers copy and take a pasted date; the report tree offers none.
void TstMainForm::editMenuActsOnTheFocusedControl()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    m->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m));
    auto *copy = m->findChild<QAction *>("Copy1");
    auto *cut = m->findChild<QAction *>("Cut1");
    auto *paste = m->findChild<QAction *>("Paste1");
    auto *from = m->findChild<QDateEdit *>("Date1");
    auto *to = m->findChild<QDateEdit *>("Date2");
    auto *menu = m->findChild<QMenu *>("Edit1");
    auto offered = [&] {
        emit menu->aboutToShow();
        return QString("%1%2%3").arg(copy->isEnabled() ? "C" : "-", cut->isEnabled() ? "X" : "-",
                                     paste->isEnabled() ? "V" : "-");
    };
    m->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1); // Reports
    QGuiApplication::clipboard()->clear();

    from->setDate(QDate(2026, 12, 28));
    from->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), from);
    from->findChild<QLineEdit *>()->deselect();
    QCOMPARE(offered(), QString("---")); // nothing selected, nothing to paste
    from->selectAll();
    QCOMPARE(offered(), QString("CX-"));
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), from->text());

    to->setDate(QDate(2026, 1, 2));
    to->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), to);
    to->selectAll();
    QCOMPARE(offered(), QString("CXV"));
    paste->trigger();
    QCOMPARE(to->date(), QDate(2026, 12, 28));

    auto *tree = m->findChild<QTreeWidget *>("TreeView1");
    tree->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QCOMPARE(offered(), QString("---"));
    paste->trigger(); // also through its key: nothing happens, nothing is said
    QCOMPARE(to->date(), QDate(2026, 12, 28));
    QVERIFY(m_answers->messages.isEmpty());
}

void TstMainForm::sharedFieldsMatchStore()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    // Every stored field stands for the column of the same name, in the
    // table's order and with its text width (TRANS.INVOICE has none).
    storedb::Table *tables[] = {m->Store().Transaction, m->Store().Subscribers, m->Store().Inventory, m->Store().FilmLog, m->Store().Workers,
                                m->Store().MediaCategory, m->Store().Products, m->Store().Accounts, m->Store().Sales, m->Store().Reservations, m->Store().Setup,
                                m->Store().ClosDays, m->Store().Offers, m->Store().PData, m->Store().htable, m->Store().hdetail, m->Store().tblDelTrans,
                                m->Store().tblDelDetail};
    for (storedb::Table *t : tables) {
        QStringList fields;
        for (storedb::Field *f : t->Fields())
            if (f->fieldKind() == storedb::FieldKind::Data)
                fields << QString("%1:%2").arg(f->fieldName()).arg(f->size());
        QStringList columns;
        auto cur = storeConnection()->openCursor(
            "SELECT TRIM(R.RDB$FIELD_NAME) || ':' || IIF(F.RDB$FIELD_TYPE = 37, F.RDB$CHARACTER_LENGTH, 0)"
            " FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
            " WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME <> 'INVOICE' ORDER BY R.RDB$FIELD_POSITION",
            {t->TableName()});
        QVariantList row;
        while (cur->fetch(row))
            columns << row[0].toString();
        QCOMPARE(fields, columns);
    }
    // Required flags and display formats as the screens rely on them.
    QCOMPARE(m->Store().Workers->FieldByName("NNPASSWORD")->size(), 44);
    QVERIFY(m->Store().ClosDays->FieldByName("RETSUN")->required());
    QVERIFY(m->Store().Offers->FieldByName("OFFER6SAT")->required());
    QVERIFY(!m->Store().tblDelDetail->FieldByName("DDID")->required());
    QVERIFY(!m->Store().Subscribers->FieldByName("SUBSID")->required());
    QCOMPARE(m->Store().MediaCategory->FieldByName("DAY30")->displayFormat(), QString("###,##0.00"));
    QCOMPARE(m->Store().Inventory->FieldByName("RRent")->displayFormat(), QString("###,##0.00"));
    QCOMPARE(m->Store().Inventory->FieldByName("RENTPRICE")->displayFormat(), QString("###,##.00"));
    QCOMPARE(m->Store().ClosDays->FieldByName("RENTPLAN1")->displayFormat(), QString("#,##0.00"));
    QCOMPARE(m->Store().FilmLog->FieldByName("TOTAL")->displayFormat(), QString());
}

void TstMainForm::cancelEndsProgram()
{
    m_answers->onDialog(P::cancelLogIn());
    TMain *m = start();
    QTRY_VERIFY(!m->isVisible());
    QCOMPARE(m->Store().WorkerWID, 1);
    QVERIFY(!m->Store().RightRent);
    // The settings are still saved at close; no backup is offered.
    QVERIFY(QFile::exists(m->Store().SettingsPath));
    QCOMPARE(m_answers->dialogs.size(), 1);
    QCOMPARE(m->ExitStatus(), 0); // a cancelled log-in is no error
}

void TstMainForm::oneWorkerPrefillsId()
{
    QString shownId;
    m_answers->onDialog([&](QDialog *d) {
        shownId = d->findChild<QLineEdit *>("Firstname")->text();
        d->findChild<QLineEdit *>("Pass1")->setText("");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    start();
    QCOMPARE(shownId, QString("Admin"));
}

void TstMainForm::rightsTable()
{
    storeConnection()->execute("INSERT INTO WORKERS (WID, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS,"
                               " PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS, XTENDED, NNPASSWORD)"
                               " VALUES (2, 'Kim', 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, '')");
    m_conn->close();
    m_answers->onDialog(P::logIn("Kim", ""));
    TMain *m = start();
    QVERIFY(!m->Store().Allowed(GuardedAction::Rent));
    QVERIFY(!m->Store().Allowed(GuardedAction::ReturnItem));
    QVERIFY(!m->Store().Allowed(GuardedAction::BulkReturn));
    QVERIFY(!m->Store().Allowed(GuardedAction::Renew));
    QVERIFY(!m->Store().Allowed(GuardedAction::Sell));
    QVERIFY(!m->Store().Allowed(GuardedAction::EditRentalItems)); // ITEMS does not stand in for RENTALS
    QVERIFY(m->Store().Allowed(GuardedAction::Workers));
    QCOMPARE(m_answers->texts(),
             QStringList({"You do not have rights to rental screen!", "You do not have rights to rental screen!",
                          "You do not have rights to rental screen!", "You do not have rights to rental screen!",
                          "You do not have rights to rental screen and sales!",
                          "You do not have rights to edit rental items!"}));
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Information);
    m->Store().PasswordChecking = false;
    QVERIFY(m->Store().Allowed(GuardedAction::Rent));
}

void TstMainForm::summaryCounts()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QCOMPARE(labelText(m, "Label5"), QString("Number of Movie Items: 0"));
    QCOMPARE(labelText(m, "Label6"), QString("Number of unique Titles: 0"));
    QCOMPARE(labelText(m, "Label7"), QString("Number of Available Items: 0"));
    QCOMPARE(labelText(m, "Label8"), QString("Number of Customers: 0"));
    QCOMPARE(labelText(m, "Label9"), QString("Number of Titles Rented Today: 0"));
    QCOMPARE(labelText(m, "Label13"), QString("Today's Revenue:  0.00"));

    // One disc with three titles, and another item; one sale today.
    storedb::Connection *c = m->Store().DataConn;
    c->execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, AVAIL) VALUES (1, 'D1', 'Alpha', 'Available')");
    c->execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, AVAIL) VALUES (2, 'D1', 'Beta', 'Available')");
    c->execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, AVAIL) VALUES (3, 'D1', 'Gamma', 'Available')");
    c->execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, AVAIL) VALUES (4, 'D2', 'Alpha', 'Due: tomorrow')");
    c->execute("INSERT INTO INVENTORY (FILMID, REF, AVAIL) VALUES (5, 'D3', 'Available')");
    c->execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (1, '00000001')");
    c->execute("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TOTAL) VALUES (1, 1, CURRENT_DATE, 1234.5)");
    c->execute("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TOTAL) VALUES (2, 1, CURRENT_DATE - 1, 99)");
    c->execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED) VALUES (1, 4, 0)");
    m->RefreshSummary();
    QVERIFY(m->WaitForSummary());
    QCOMPARE(labelText(m, "Label5"), QString("Number of Movie Items: 3"));
    QCOMPARE(labelText(m, "Label6"), QString("Number of unique Titles: 4")); // a missing title counts once
    QCOMPARE(labelText(m, "Label7"), QString("Number of Available Items: 2"));
    QCOMPARE(labelText(m, "Label8"), QString("Number of Customers: 1"));
    QCOMPARE(labelText(m, "Label9"), QString("Number of Titles Rented Today: 1"));
    QCOMPARE(labelText(m, "Label13"), QString("Today's Revenue:  1,234.50"));
}

void TstMainForm::aboutBoxFromMenu()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QString version;
    m_answers->onDialog([&](QDialog *d) {
        version = d->findChild<QLabel *>("Label7")->text();
        pressButton(d, "OKButton");
        return ui::mrCancel;
    });
    m->findChild<QAction *>("About1")->trigger();
    QCOMPARE(version, QString("Version 1.0"));
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstMainForm::everyShownCommandWorks()
{
    // Every command the menus and the tool bar show is enabled for a worker
    // with every right; only hidden ones may stay disabled, and Copy, Cut and
    // Paste, which follow the focused control.
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QStringList disabled;
    int shown = 0;
    const QStringList followFocus = {"Copy1", "Cut1", "Paste1"};
    for (QAction *a : m->findChildren<QAction *>()) {
        if (a->menu() || a->isSeparator() || a->text().isEmpty() || a->associatedObjects().isEmpty()
            || followFocus.contains(a->objectName()))
            continue;
        shown += a->isVisible();
        if (a->isVisible() && !a->isEnabled())
            disabled << a->objectName();
    }
    for (QToolButton *b : m->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisible() && !b->isEnabled())
            disabled << b->objectName();
    if (auto *bar = m->findChild<QToolBar *>("ToolBar1"))
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            if (!b->isHidden() && !b->isEnabled())
                disabled << b->objectName();
    QCOMPARE(disabled, QStringList());
    QVERIFY2(shown > 40, qPrintable(QString::number(shown)));
}

// Every row of every folder's command list names a menu item or tool
// button the main window has, and each name it gives is there. A row that
// names one the window lacks stops the start-up, naming the row, and wires
// nothing of its list.
void TstMainForm::everyCommandRowFindsItsAction()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    TDataMod mod(m->Store());
    QStringList missing;
    int rows = 0;
    for (const shell::CommandList &list : {records::commands(), counter::commands(), reports::commands(mod)})
        for (const shell::Command &c : list) {
            ++rows;
            if (c.menuItem.isEmpty() && c.toolButton.isEmpty())
                missing << "a row without a name";
            if (!c.menuItem.isEmpty() && !m->findChild<QAction *>(c.menuItem))
                missing << c.menuItem;
            if (!c.toolButton.isEmpty() && !m->findChild<QToolButton *>(c.toolButton))
                missing << c.toolButton;
        }
    QCOMPARE(missing, QStringList());
    QVERIFY2(rows > 30, qPrintable(QString::number(rows)));

    // A row whose action and button are not in the window; the row before
    // it names one that is, which is left as it was (here disabled).
    auto *about = m->findChild<QAction *>("About1");
    about->setEnabled(false);
    const shell::CommandList bad = {{"About1", "", std::nullopt, [](StoreContext &, QWidget *) {}},
                                    {"Rewind1", "RewindButton", std::nullopt, [](StoreContext &, QWidget *) {}}};
    QString error;
    try {
        m->InstallCommands(bad);
    } catch (const std::logic_error &e) {
        error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QString("The command of menu item \"Rewind1\" and tool button \"RewindButton\" finds no such item "
                            "or button in the main window."));
    QVERIFY(!about->isEnabled());
    about->setEnabled(true);
}

// An action on no menu and no tool bar is wired and passes every other
// test, yet the clerk cannot reach it: every command row's action, and
// every action of the window's layout, sits on a menu the menu bar opens or
// on a tool bar. Within one menu (the menu bar's titles too) no two items
// share an access key, so that Alt and a letter reach one item.
void TstMainForm::everyCommandOnAMenuWithItsOwnKey()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QSet<QAction *> reachable;
    QStringList sharedKeys;
    std::function<void(const QString &, const QList<QAction *> &)> walk = [&](const QString &menu,
                                                                             const QList<QAction *> &items) {
        QMap<QKeySequence, QString> keys;
        for (QAction *a : items) {
            reachable.insert(a);
            if (a->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (!key.isEmpty()) {
                if (keys.contains(key))
                    sharedKeys << menu + ": " + keys.value(key) + ", " + a->text();
                keys.insert(key, a->text());
            }
            if (a->menu())
                walk(a->text(), a->menu()->actions());
        }
    };
    walk("the menu bar", m->menuBar()->actions());
    for (QToolBar *bar : m->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            reachable.insert(a);

    QStringList unreachable;
    TDataMod mod(m->Store());
    int rows = 0;
    for (const shell::CommandList &list : {records::commands(), counter::commands(), reports::commands(mod)})
        for (const shell::Command &c : list) {
            if (c.menuItem.isEmpty())
                continue;
            ++rows;
            if (!reachable.contains(m->findChild<QAction *>(c.menuItem)))
                unreachable << c.menuItem;
        }
    QVERIFY2(rows > 30, qPrintable(QString::number(rows)));
    // The layout's actions are the window's own children, named.
    int actions = 0;
    for (QAction *a : m->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->objectName().isEmpty())
            continue;
        ++actions;
        if (!reachable.contains(a))
            unreachable << a->objectName();
    }
    QVERIFY2(actions > 50, qPrintable(QString::number(actions)));
    unreachable.removeDuplicates();
    QVERIFY2(unreachable.isEmpty(), qPrintable("on no menu: " + unreachable.join(", ")));
    QVERIFY2(sharedKeys.isEmpty(), qPrintable("one key: " + sharedKeys.join("; ")));
}

void TstMainForm::windowTitlesAreTheirCaptions()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QCOMPARE(desktopTitle(m), QString("Tamrivest Vantorel"));
    QString options;
    m_answers->onDialog([&](QDialog *d) {
        options = desktopTitle(d);
        return ui::mrCancel;
    });
    m->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(options, QString("Options"));
}

void TstMainForm::databaseFromSettings()
{
    // A store elsewhere, named in the settings file's database group.
    const QString other = m_program->home() + "/elsewhere/STORE.FDB";
    storedb::createStore(other);
    {
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = other;
        c.open(p);
        c.execute("UPDATE SETUP SET STR = 'The Other Store' WHERE SID = 1");
    }
    QDir().mkpath(m_program->home() + "/Documents/Tamrivest");
    QSettings ini(m_program->home() + "/Documents/Tamrivest/tamrivt.ini", QSettings::IniFormat);
    ini.setValue("database/database", other);
    ini.setValue("database/user", "SYSDBA");
    ini.sync();
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QCOMPARE(m->Store().DataConn->params().database, other);
    QCOMPARE(m->Store().StoreName, QString("The Other Store"));
}

void TstMainForm::unreadableTablesNameTheStore()
{
    // A store that opens but lacks a table the main window reads.
    storeConnection()->execute("DROP TABLE OFFERS");
    delete m_conn;
    m_conn = nullptr;
    TMain *m = start();
    QTRY_VERIFY(!m->isVisible());
    QCOMPARE(m_answers->texts().size(), 1);
    const QString said = m_answers->texts()[0];
    QVERIFY2(said.startsWith("Error accessing database. Program will quit now!\n\nThe store's database \""
                             + m_program->databasePath() + "\" opened, but its tables cannot be read"),
             qPrintable(said));
    QVERIFY2(m_answers->messages[0].detail.contains("OFFERS"), qPrintable(m_answers->messages[0].detail));
    QCOMPARE(m->ExitStatus(), 1);
}

void TstMainForm::startUpgradesTheStore_data()
{
    QTest::addColumn<bool>("elsewhere"); // the store named in the settings file, as one on a server is
    QTest::addColumn<bool>("stepFails"); // a view stands where the upgrade makes the table SETTLED
    QTest::addColumn<int>("answer");     // to the question asked before a store elsewhere is upgraded
    QTest::addColumn<QString>("said");   // how the message shown starts ("" none)
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("the data folder's store") << false << false << 0 << "" << true;
    QTest::newRow("the data folder's store, a step fails")
        << false << true << 0
        << "The store's database \"%1\" could not be upgraded for this release. The store is unchanged." << false;
    QTest::newRow("a store elsewhere, not to be upgraded") << true << false << int(ui::mrNo) << "" << false;
    QTest::newRow("a store elsewhere, upgraded") << true << false << int(ui::mrYes) << "" << true;
    QTest::newRow("a store elsewhere, a step fails")
        << true << true << int(ui::mrYes)
        << "The upgrade of the store's database \"%1\" failed and may have left it part upgraded." << false;
}

void TstMainForm::startUpgradesTheStore()
{
    // A store of the release before the void records: the start upgrades
    // the data folder's own store without a word, and asks first of a store
    // it cannot copy, telling the clerk to back it up with the server's
    // tools. A failure is said in the program's words, naming the store,
    // the engine's text under it.
    QFETCH(bool, elsewhere);
    QFETCH(bool, stepFails);
    QFETCH(int, answer);
    QFETCH(QString, said);
    QFETCH(bool, upgraded);
    QString db = m_program->databasePath();
    if (elsewhere) {
        db = m_program->home() + "/elsewhere/STORE.FDB";
        storedb::createStore(db);
        QDir().mkpath(m_program->home() + "/Documents/Tamrivest");
        QSettings ini(m_program->home() + "/Documents/Tamrivest/tamrivt.ini", QSettings::IniFormat);
        ini.setValue("database/database", db);
        ini.sync();
    }
    storedb::Connection::Params params;
    params.database = db;
    {
        storedb::Connection c;
        c.open(params);
        c.execute("DROP TABLE SETTLED");
        c.execute("DROP GENERATOR GEN_SETTLED_ID");
        c.execute("ALTER TABLE SALES DROP OLDAVAIL");
        if (stepFails)
            c.execute("CREATE VIEW SETTLED AS SELECT 1 AS A FROM RDB$DATABASE");
    }
    if (answer)
        m_answers->replyToMessages({answer});
    if (upgraded)
        m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    QStringList texts = m_answers->texts();
    if (elsewhere) {
        QVERIFY(!texts.isEmpty());
        const QString question = texts.takeFirst();
        QVERIFY2(question.startsWith(QString("The store's database \"%1\" must be upgraded").arg(db)), qPrintable(question));
        QVERIFY2(question.contains("gbak -b"), qPrintable(question));
    }
    if (said.isEmpty()) {
        QCOMPARE(texts, QStringList());
    } else {
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(said.arg(db)), qPrintable(texts[0]));
        QVERIFY2(!elsewhere || texts[0].contains("gbak -c"), qPrintable(texts[0]));
        QVERIFY2(!m_answers->messages.last().detail.isEmpty(), "the engine's text goes under the message");
    }
    QCOMPARE(m->ExitStatus(), upgraded ? 0 : 1);
    QCOMPARE(m->isVisible(), upgraded);
    if (upgraded)
        QCOMPARE(m->Store().WorkerID, QString("Admin"));
    storedb::Connection c;
    c.open(params);
    const storedb::Catalog cat(c);
    QCOMPARE(cat.hasColumn("SALES", "OLDAVAIL"), upgraded);
    // Declined or failed on the copy: the store is as it was, the view too.
    if (!elsewhere || !stepFails)
        QCOMPARE(cat.hasGenerator("GEN_SETTLED_ID"), upgraded);
    QCOMPARE(QDir(QFileInfo(db).path()).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden), QStringList());
}

void TstMainForm::screenshot()
{
    m_answers->onDialog(P::logIn("Admin", ""));
    TMain *m = start();
    m->resize(1280, 800);
    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariable("VANTOREL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    const QString file = dir + "/mainwindow.png";
    // The window shows its controls whole and apart, and the summary counts.
    QCOMPARE(layoutProblems(m), QStringList());
    QVERIFY(m->findChild<QLabel *>("Label8")->text().startsWith("Number of Customers: 0"));
    QVERIFY(m->grab().save(file));
}

VANTOREL_TEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
