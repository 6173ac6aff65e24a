/*
 * Drives the program's worker list and worker entry dialogs from end to end, then compares the
 * messages shown and the rows left in WORKERS. Each test queues its dialog steps, the list's
 * before the entry dialog's, and only then triggers the action: the dialogs run inside that call,
 * so results can be read as soon as openWorkers returns. Rows a test needs beforehand go in over a
 * separate connection, closed before start() logs in. Steps, recorded messages and the main window
 * are shared through members that last for one test.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>

#include "answerer.h"
#include "layoutcheck.h"
#include "shell/MainForm.h"
#include "shell/WorkerEntryForm.h"
#include "core/fieldcipher.h"
#include "storedb/schema.h"
#include "testmain.h"
#include "testprogram.h"
#include "teststore.h"

namespace {

// Shown once the entry dialog's own checks have passed, but before the row is posted:
// overLongIdRefusedCleanly gets this note first and the database's error after it. The note alone
// is therefore no proof that a row was written.
const QString kChangesNote = "Changes in worker privileges would be applied when the software is restarted!";

const auto logIn = TestProgram::logIn;

// Filled by position in the tests, as in {"Kim", "Kim", "Lee", "secret ", "secret "}, so
// reordering the fields would silently put texts into the wrong boxes.
struct Entry {
    QString id;
    QString first = "Kim";
    QString last = "Lee";
    QString pass1;
    QString pass2;
};

// Fills the entry dialog and presses Ok; a refused entry is then cancelled.
ScriptedAnswerer::DialogStep enter(const Entry &e)
{
    // The entry is captured by value because the step runs later, when the temporary passed to
    // enter() is gone.
    return [e](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText(e.id);
        d->findChild<QLineEdit *>("FirstName")->setText(e.first);
        d->findChild<QLineEdit *>("LastName")->setText(e.last);
        d->findChild<QLineEdit *>("Pass1")->setText(e.pass1);
        d->findChild<QLineEdit *>("Pass2")->setText(e.pass2);
        pressButton(d, "Button1");
        // Returned after an accepted entry too; insertWorkerAndLogIn still finds its row, so this
        // result does not undo what Ok has stored.
        return ui::mrCancel;
    };
}

// Selects the worker with this ID in the list.
void choose(QDialog *list, const QString &id)
{
    auto *grid = list->findChild<QTableView *>("DBGrid1");
    QAbstractItemModel *model = grid->model();
    // Column 0 has to show the ID, compared with case. When no row matches, the current row stays
    // as it was and nothing fails here, so a mistyped ID shows up only in the test's later checks.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == id)
            grid->setCurrentIndex(model->index(r, 0));
}

// The list step: runs the action on the list, then closes it.
ScriptedAnswerer::DialogStep onList(std::function<void(QDialog *)> action)
{
    return [action](QDialog *d) {
        action(d);
        // Button1 closes the list, while on the entry dialog the same name is Ok. Entry dialogs
        // opened by the action have ended by the time this line runs.
        pressButton(d, "Button1");
        return ui::mrOk;
    };
}

} // namespace

// QtTest calls the private slots as tests and runs init and cleanup around each of them, and
// around each row of a _data function. A Kim stored by one row is thus not there for the next.
class TstWorkers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void insertWorkerAndLogIn();
    void allBoxesSetItems_data();
    void allBoxesSetItems();
    void entryBoxesNamedByLabel();
    void entryChecksInOrder_data();
    void entryChecksInOrder();
    void duplicateIdOnEditAndOwnId();
    void editWithoutChangesKeepsPassword();
    void editKeepsChangesMadeElsewhere();
    void administratorIsProtected();
    void deleteAsksFirst();
    void overLongIdRefusedCleanly_data();
    void overLongIdRefusedCleanly();
    void rightRequired();

private:
    TMain *start(const QString &id = "Admin", const QString &password = "");
    void openWorkers() { m_main->findChild<QAction *>("Workers1")->trigger(); }
    // Reads over the program's own connection, so it can be used only after start() has set
    // m_main.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        return m_main->Store().DataConn->scalar(sql, params);
    }
    void addWorker(int wid, const QString &id, const QString &password, int modusers = 1);

    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
    TMain *m_main = nullptr;
};

void TstWorkers::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

void TstWorkers::cleanup()
{
    delete m_program;
    m_program = nullptr;
    // Only the program is deleted; the window pointer came from it and is merely cleared.
    m_main = nullptr;
}

TMain *TstWorkers::start(const QString &id, const QString &password)
{
    // Queued ahead of the start, because the log-in dialog comes up inside m_program->start().
    m_answers->onDialog(logIn(id, password));
    m_main = m_program->start();
    // Forgets what the log-in recorded, so messages[0], texts() and dialogs in a test begin with
    // what happens after it.
    m_answers->clear();
    return m_main;
}

// Call this before start(). It grants all rights except that MODUSERS follows the argument, which
// lets rightRequired take away just that one.
void TstWorkers::addWorker(int wid, const QString &id, const QString &password, int modusers)
{
    storedb::Connection c;
    storedb::Connection::Params p;
    p.database = m_program->databasePath();
    c.open(p);
    // The four question marks are filled in order: WID, ID, MODUSERS, password. The password is
    // enciphered here because the program deciphers the column when it reads it.
    c.execute("INSERT INTO WORKERS (WID, ID, FIRSTNAME, LASTNAME, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS,"
              " PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS, XTENDED, NNPASSWORD)"
              " VALUES (?, ?, 'Pat', 'Doe', 1, 1, 1, 1, 1, 1, 1, ?, 1, 1, 1, ?)",
              {wid, id, modusers, EncryptText(password)});
    // The WID above was given by hand, so the generator is moved past it: the next value drawn in
    // steps of one is 11. A wid above 10 could clash with a drawn one.
    c.execute("SET GENERATOR GEN_WORKERS_ID TO 10");
    c.close();
}

void TstWorkers::insertWorkerAndLogIn()
{
    start();
    m_answers->onDialog(onList([](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog(enter({"Kim", "Kim", "Lee", "secret ", "secret "}));
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{kChangesNote});
    // QCOMPARE leaves the test on a mismatch, so the comparison above guarantees that messages[0]
    // exists.
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Warning);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    // WID drawn from the generator; the password stored trimmed.
    QCOMPARE(value("SELECT WID FROM WORKERS WHERE ID = 'Kim'").toInt(), 2);
    QCOMPARE(DecryptText(value("SELECT NNPASSWORD FROM WORKERS WHERE ID = 'Kim'").toString()), QString("secret"));
    QCOMPARE(m_main->Store().Workers->State(), storedb::DataSetState::Browse);

    // The new worker logs in with the password without the blank.
    m_answers->clear();
    m_answers->onDialog(logIn("Kim", "secret"));
    m_answers->replyToMessages({ui::mrOk}); // "Logging off!"
    // Called by name and run at once in this thread: the reply confirms logging off, then the
    // queued step logs Kim in. Were the method renamed, this would still compile and the checks
    // below would fail.
    QMetaObject::invokeMethod(m_main, "BitBtn6Click");
    QCOMPARE(m_main->Store().WorkerID, QString("Kim"));
    QCOMPARE(m_main->Store().WorkerWID, 2);
    QCOMPARE(m_main->Store().WorkerName, QString("Kim Lee"));
}

void TstWorkers::allBoxesSetItems_data()
{
    QTest::addColumn<bool>("rent");
    QTest::newRow("all ticked") << true;
    QTest::newRow("rent unticked") << false;
}

void TstWorkers::allBoxesSetItems()
{
    QFETCH(bool, rent);
    start();
    m_answers->onDialog(onList([](QDialog *d) { pressButton(d, "Insert"); }));
    // enter() does not touch the check boxes, so this step is written out. The last name and both
    // passwords stay as the dialog opened them.
    m_answers->onDialog([rent](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Kim");
        d->findChild<QLineEdit *>("FirstName")->setText("Kim");
        d->findChild<QCheckBox *>("CheckBox4")->setChecked(rent);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    openWorkers();
    const QString r = rent ? "1" : "0";
    // In SQL, joining with NULL gives NULL, so a single right left unset would empty the whole
    // text and fail the comparison.
    const QString row = value("SELECT REPORTS || PROGOPTIONS || MODUSERS || RENT || ACCOUNTS || RENTALS || MEMBERS"
                              " || PRODUCTS || VOIDTRANS || XTENDED || ITEMS FROM WORKERS WHERE ID = 'Kim'")
                            .toString();
    // CheckBox4 governs two columns, RENT in fourth place and ITEMS in last. Unticked, the
    // expected text is 11101111110; ticked, it is eleven ones.
    QCOMPARE(row, "111" + r + "11111" + "1" + r);
    // An empty password is stored as the enciphered empty text.
    QCOMPARE(DecryptText(value("SELECT NNPASSWORD FROM WORKERS WHERE ID = 'Kim'").toString()), QString());
}

void TstWorkers::entryBoxesNamedByLabel()
{
    start();
    // Built directly on the open store and never run, so no dialog step is queued for it.
    TWorkerEntryForm entry(m_main->Store());
    QCOMPARE(unnamedBoxes(&entry), QStringList());
}

// Most rows break several rules at once, and the expected message shows which check comes first:
// blank ID, blank first name, letters outside the code page, ID taken, passwords that differ.
void TstWorkers::entryChecksInOrder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<QString>("message");
    QTest::newRow("no id, no name, taken") << "" << "" << "a" << "b" << "The ID field cannot be blank!";
    QTest::newRow("no name before taken") << "Admin" << "" << "a" << "b" << "The first name field cannot be blank!";
    QTest::newRow("taken before passwords") << "Admin" << "Kim" << "a" << "b" << "The ID you have chosen already exists!";
    QTest::newRow("passwords differ") << "Kim" << "Kim" << "a" << "b" << "The passwords you have typed do not match";
    const QString codePage = "The field %1 may only hold letters of the Windows code page.";
    QTest::newRow("id outside the code page") << "Kił" << "Kim" << "a" << "a" << codePage.arg("ID");
    QTest::newRow("first name outside the code page") << "Kim" << "жW" << "a" << "a" << codePage.arg("First Name");
    QTest::newRow("password outside the code page") << "Kim" << "Kim" << "zł" << "zł" << codePage.arg("Password");
    // The two passwords also differ here, so this row fixes that the code page is checked before
    // the match.
    QTest::newRow("repeated password outside the code page") << "Kim" << "Kim" << "z" << "zł"
                                                             << codePage.arg("Repeat Password");
    QTest::newRow("code page before the ID taken") << "Admin" << "жW" << "a" << "a" << codePage.arg("First Name");
    // IDs are compared with case, so admin can stand beside Admin. The row also pins that an empty
    // first password with "x" in the second box is accepted.
    QTest::newRow("id in other case is free") << "admin" << "Kim" << "" << "x" << kChangesNote;
    // A single space counts as an ID: the blank check looks at the text untrimmed.
    QTest::newRow("blank id is not empty") << " " << "Kim" << "a" << "a" << kChangesNote;
}

void TstWorkers::entryChecksInOrder()
{
    QFETCH(QString, id);
    QFETCH(QString, first);
    QFETCH(QString, pass1);
    QFETCH(QString, pass2);
    QFETCH(QString, message);
    start();
    m_answers->onDialog(onList([](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog(enter({id, first, "Lee", pass1, pass2}));
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{message});
    QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    // The store starts with the administrator alone, so an accepted entry leaves 1 + 1 = 2 workers
    // and a refused one leaves 1.
    const int added = message == kChangesNote ? 1 : 0;
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS").toInt(), 1 + added);
    if (!added)
        QCOMPARE(m_answers->messages[0].icon, ui::Icon::Information);
}

void TstWorkers::duplicateIdOnEditAndOwnId()
{
    addWorker(2, "Kim", "pw");
    start();
    // Kim cannot take Admin's ID, but keeps her own.
    m_answers->onDialog(onList([](QDialog *d) {
        // Kim is chosen once for two edits; the second press of Button2 relies on the refused
        // entry leaving her row current.
        choose(d, "Kim");
        pressButton(d, "Button2");
        pressButton(d, "Button2");
    }));
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Admin");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("LastName")->setText("Park");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList({"The ID you have chosen already exists!", kChangesNote}));
    QCOMPARE(value("SELECT LASTNAME FROM WORKERS WHERE WID = 2").toString(), QString("Park"));
    QCOMPARE(value("SELECT ID FROM WORKERS WHERE WID = 2").toString(), QString("Kim"));
}

void TstWorkers::editWithoutChangesKeepsPassword()
{
    addWorker(2, "Kim", "pw 1");
    start();
    const QString before = value("SELECT NNPASSWORD FROM WORKERS WHERE WID = 2").toString();
    QString shown;
    m_answers->onDialog(onList([](QDialog *d) {
        choose(d, "Kim");
        pressButton(d, "Button2");
    }));
    m_answers->onDialog([&shown](QDialog *d) {
        shown = d->findChild<QLineEdit *>("Pass2")->text();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    openWorkers();
    QCOMPARE(shown, QString("pw 1"));
    // Compares the enciphered text itself, so the column must be left exactly as it was, not
    // merely decipher to the same password.
    QCOMPARE(value("SELECT NNPASSWORD FROM WORKERS WHERE WID = 2").toString(), before);
    QCOMPARE(value("SELECT ITEMS FROM WORKERS WHERE WID = 2").toInt(), 1);
}

// While the list is open here, another counter gives Kim a new password
// and takes her void right, then (with her entry dialog open here) takes her
// reports right too. Editing only her last name here keeps all of that; the
// dialog shows the password as it is stored when it opens. Then she is
// deleted there while the list here shows her.
void TstWorkers::editKeepsChangesMadeElsewhere()
{
    addWorker(2, "Kim", "pw 1");
    start();
    auto otherCounter = [this](const QString &sql, const QVariantList &params = {}) {
        m_main->Store().DataConn->execute(sql, params);
    };
    // Both rights start at 1, so a 0 found at the end can only come from the other counter's
    // updates.
    otherCounter("UPDATE WORKERS SET VOIDTRANS = 1, REPORTS = 1 WHERE WID = 2");
    const QString newPassword = EncryptText(QStringLiteral("pw 2"));
    QString shown;
    m_answers->onDialog(onList([&](QDialog *d) {
        choose(d, "Kim");
        // Placed between choosing and opening: the list was loaded with "pw 1", so seeing "pw 2"
        // proves that the dialog reads the row afresh.
        otherCounter("UPDATE WORKERS SET NNPASSWORD = ?, VOIDTRANS = 0 WHERE WID = 2", {newPassword});
        pressButton(d, "Button2");
    }));
    m_answers->onDialog([&](QDialog *d) {
        shown = d->findChild<QLineEdit *>("Pass2")->text();
        // The dialog has already read REPORTS as 1. If Ok wrote every field back instead of the
        // changed ones, it would restore the right and the last check on REPORTS would fail.
        otherCounter("UPDATE WORKERS SET REPORTS = 0 WHERE WID = 2");
        d->findChild<QLineEdit *>("LastName")->setText("Park");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    openWorkers();
    QCOMPARE(shown, QString("pw 2"));
    QCOMPARE(value("SELECT LASTNAME FROM WORKERS WHERE WID = 2").toString(), QString("Park"));
    QCOMPARE(value("SELECT NNPASSWORD FROM WORKERS WHERE WID = 2").toString(), newPassword);
    QCOMPARE(value("SELECT VOIDTRANS FROM WORKERS WHERE WID = 2").toInt(), 0);
    QCOMPARE(value("SELECT REPORTS FROM WORKERS WHERE WID = 2").toInt(), 0);


    // Deleted at another counter while the list shows her: said, and no
    // other worker's dialog opens in her place.
    m_answers->clear();
    m_answers->onDialog(onList([&](QDialog *d) {
        choose(d, "Kim");
        otherCounter("DELETE FROM WORKERS WHERE WID = 2");
        pressButton(d, "Button2");
    }));
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{"This worker has been deleted at another counter."});
    // The one dialog recorded is the list itself.
    QCOMPARE(m_answers->dialogs.size(), 1);
}

void TstWorkers::administratorIsProtected()
{
    start();
    // Starts as true so that the test fails if the entry dialog never opens and the step below
    // never runs.
    bool manageUsersEnabled = true;
    m_answers->onDialog(onList([](QDialog *d) {
        choose(d, "Admin");
        pressButton(d, "Delete");
        pressButton(d, "Button2");
    }));
    m_answers->onDialog([&manageUsersEnabled](QDialog *d) {
        manageUsersEnabled = d->findChild<QCheckBox *>("CheckBox3")->isEnabled();
        return ui::mrCancel;
    });
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{"You cannot delete the administrator!"});
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Warning);
    QVERIFY(!manageUsersEnabled);
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS WHERE WID = 1").toInt(), 1);
}

void TstWorkers::deleteAsksFirst()
{
    addWorker(2, "Kim", "");
    start();
    // Used up in order: the first Delete is cancelled, the second confirmed. Two identical
    // questions therefore show that Kim was still there to be deleted after the first.
    m_answers->replyToMessages({ui::mrCancel, ui::mrOk});
    m_answers->onDialog(onList([](QDialog *d) {
        choose(d, "Kim");
        pressButton(d, "Delete");
        choose(d, "Kim");
        pressButton(d, "Delete");
    }));
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList({"Deleting Selected record!", "Deleting Selected record!"}));
    QCOMPARE(m_answers->messages[0].buttons, ui::Buttons::OkCancel);
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS WHERE WID = 2").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS").toInt(), 1);
}

void TstWorkers::overLongIdRefusedCleanly_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("dialogMessages"); // the entry dialog's own messages before the refusal
    // The entry dialog's look-up of an ID longer than the column finds no
    // worker (no ID stored can equal it); the post refuses it.
    QTest::newRow("ID, refused by the post") << "ID" << "Kimberley-Lee" << "Kim" << 1;
    QTest::newRow("first name, refused by the post") << "FIRSTNAME" << "Kim" << "Kimberley-Lee" << 1;
}

void TstWorkers::overLongIdRefusedCleanly()
{
    QFETCH(QString, column);
    QFETCH(QString, id);
    QFETCH(QString, first);
    QFETCH(int, dialogMessages);
    // An older store whose column is narrower than the box.
    {
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = m_program->databasePath();
        c.open(p);
        // Dropped and added again because Firebird refuses to shorten a VARCHAR in place. The name
        // is joined into the text since a column cannot be passed as a parameter.
        c.execute("ALTER TABLE WORKERS DROP " + column);
        c.execute("ALTER TABLE WORKERS ADD " + column + " VARCHAR(8)");
        // The new column is NULL in the existing row. Without this the ID case would have no Admin
        // to log in as.
        c.execute("UPDATE WORKERS SET " + column + " = 'Admin'");
        c.close();
    }
    start();
    QCOMPARE(m_main->Store().WorkerID, QString("Admin"));
    m_answers->onDialog(onList([](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog(enter({id, first, "Lee", "", ""}));
    openWorkers();
    // One note from the dialog plus the database's refusal makes two messages.
    QCOMPARE(m_answers->texts().size(), dialogMessages + 1);
    if (dialogMessages)
        QCOMPARE(m_answers->texts()[0], kChangesNote);
    QCOMPARE(m_answers->messages.last().icon, ui::Icon::Error);
    QVERIFY(m_answers->texts().last().contains("truncation", Qt::CaseInsensitive));
    // A refused post must also end the insert; otherwise the table would stay in that state and
    // the second entry below could not start cleanly.
    QCOMPARE(m_main->Store().Workers->State(), storedb::DataSetState::Browse);
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS").toInt(), 1);
    // The table still works for the next worker.
    m_answers->clear();
    m_answers->onDialog(onList([](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog(enter({"Kim", "Kim", "Lee", "", ""}));
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{kChangesNote});
    QCOMPARE(value("SELECT COUNT(*) FROM WORKERS").toInt(), 2);
}

void TstWorkers::rightRequired()
{
    // The last argument sets MODUSERS to 0 while the other rights stay 1, so the refusal can only
    // be due to that right.
    addWorker(2, "Kim", "", 0);
    start("Kim", "");
    openWorkers();
    QCOMPARE(m_answers->texts(), QStringList{"You do not have rights to access workers!"});
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Information);
    // start() has cleared the log-in dialog from the record, so an empty list means that the
    // worker list never opened.
    QVERIFY(m_answers->dialogs.isEmpty());
}

VANTOREL_TEST_MAIN(TstWorkers)
#include "tst_workers.moc"
