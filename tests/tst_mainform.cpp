#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "answerer.h"
#include "shell/MainForm.h"
#include "shell/PassForm.h"
#include "core/fieldcipher.h"
#include "storedb/schema.h"
#include <QSettings>
#include "layoutcheck.h"
#include "testprogram.h"
#include "teststore.h"

namespace {

using P = TestProgram;

QString labelText(TMain *m, const char *name) { return m->findChild<QLabel *>(name)->text(); }

} // namespace

class TstMainForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshStoreReachesLoggedInWindow();
    void missingDatabaseEndsStartup();
    void loginRefusals_data();
    void loginRefusals();
    void nullPasswordIsRefused();
    void cancelEndsProgram();
    void oneWorkerPrefillsId();
    void rightsTable();
    void summaryCounts();
    void aboutBoxFromMenu();
    void databaseFromSettings();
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
    QCOMPARE(m->WorkerID, QString("Admin"));
    QCOMPARE(m->WorkerWID, 1);
    QVERIFY(m->RightRent && m->RightModUsers && m->RightXtended);
    QCOMPARE(labelText(m, "Label10"), QString("Employee ID: Admin"));
    QCOMPARE(m->StoreName, QString("My Video Store"));
    QCOMPARE(m->Language, QString("english"));
    QVERIFY(m_answers->messages.isEmpty());
    QVERIFY(m->Subscribers->Active() && m->tblDelDetail->Active());
    QCOMPARE(m->ClosDays->FieldByName("RENTPLAN1")->asFloat(), 20.0);
}

void TstMainForm::missingDatabaseEndsStartup()
{
    QFile::remove(m_program->databasePath());
    TMain *m = start();
    QTRY_VERIFY(!m->isVisible());
    QCOMPARE(m_answers->texts(), QStringList{"Error Connecting to database"});
    QVERIFY(!m->DataConn->isOpen());
    QVERIFY(m_answers->dialogs.isEmpty()); // no log-in asked
    QVERIFY(!QFile::exists(m_program->databasePath()));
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
    QCOMPARE(m->WorkerWID, 2);
    QVERIFY(m->RightRent);
    QVERIFY(!m->RightModUsers);
    QCOMPARE(m->WorkerName, QString("Kim Lee"));
}

void TstMainForm::nullPasswordIsRefused()
{
    storeConnection()->execute("UPDATE WORKERS SET NNPASSWORD = NULL WHERE WID = 1");
    m_conn->close();
    m_answers->onDialog(P::logIn("Admin", ""));
    m_answers->onDialog(P::cancelLogIn());
    TMain *m = start();
    QCOMPARE(m_answers->texts(), QStringList{"The password you have entered is invalid!"});
    QTRY_VERIFY(!m->isVisible());
}

void TstMainForm::cancelEndsProgram()
{
    m_answers->onDialog(P::cancelLogIn());
    TMain *m = start();
    QTRY_VERIFY(!m->isVisible());
    QCOMPARE(m->WorkerWID, 1);
    QVERIFY(!m->RightRent);
    // The settings are still saved at close; no backup is offered.
    QVERIFY(QFile::exists(m->SettingsPath));
    QCOMPARE(m_answers->dialogs.size(), 1);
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
    QVERIFY(!m->Allowed(GuardedAction::Rent));
    QVERIFY(!m->Allowed(GuardedAction::ReturnItem));
    QVERIFY(!m->Allowed(GuardedAction::BulkReturn));
    QVERIFY(!m->Allowed(GuardedAction::Renew));
    QVERIFY(!m->Allowed(GuardedAction::Sell));
    QVERIFY(!m->Allowed(GuardedAction::EditRentalItems)); // ITEMS does not stand in for RENTALS
    QVERIFY(m->Allowed(GuardedAction::Workers));
    QCOMPARE(m_answers->texts(),
             QStringList({"You do not have rights to rental screen!", "You do not have rights to rental screen!",
                          "You do not have rights to rental screen!", "You do not have rights to rental screen!",
                          "You do not have rights to rental screen and sales!",
                          "You do not have rights to edit rental items!"}));
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Information);
    m->PasswordChecking = false;
    QVERIFY(m->Allowed(GuardedAction::Rent));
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
    storedb::Connection *c = m->DataConn;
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
    QCOMPARE(m->DataConn->params().database, other);
    QCOMPARE(m->StoreName, QString("The Other Store"));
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

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
