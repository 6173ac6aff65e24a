/*
 * Drives the Options dialog of a running program and checks what its buttons leave behind in the
 * database, in the settings file and in the live members of the store. A test starts the program
 * with a login, queues a step for the next dialog on the scripted answerer, and then triggers the
 * menu action; the step works the controls by object name while the dialog is open. The order
 * matters: a step has to be queued before the action that opens its dialog. Afterwards the test
 * compares SQL results, data set fields and store members, because an edit can sit in one of these
 * without having reached the others.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QFileDialog>
#include <QTabWidget>
#include <QLabel>
#include <QImage>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "answerer.h"
#include "shell/MainForm.h"
#include "core/fieldcipher.h"
#include "storedb/schema.h"
#include "pty.h"
#include "layoutcheck.h"
#include "testmain.h"
#include "testprogram.h"
#include "teststore.h"

namespace {

const auto logIn = TestProgram::logIn;

// Matches both the object name and the class, so a check box asked for as the default QLineEdit
// counts as missing. Callers use the result directly; the warning tells which name was wrong.
template <typename T = QLineEdit>
T *control(QDialog *d, const char *name)
{
    T *c = d->findChild<T *>(name);
    if (!c)
        qWarning("no control %s", name);
    return c;
}


} // namespace

// QtTest runs the private slots, and a slot ending in _data supplies the rows for the test of the
// same name. The class is declared in a .cpp file, so its moc output has to be included at the
// end.
class TstOptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void taxRatesInSetup_data();
    void taxRatesInSetup();
    void invalidTaxRate_data();
    void invalidTaxRate();
    void weekendStartKeepsEnd();
    void cancelAfterRefusedOkChangesNothing();
    void okPostsRowsAndMembers();
    void settingsFileNotWritten();
    void refusedPostKeepsBothRowsPending();
    void numberBoxesCheckTheirColumn_data();
    void numberBoxesCheckTheirColumn();
    void textsOutsideCodePage_data();
    void textsOutsideCodePage();
    void everyBoxNamedByItsLabel();
    void poleTest();
    void drawerUnchecked();
    void rightRequired();
    void drawerTestThroughPrinter();
    void logoChosenAndCleared();
    void missingPrinterGivesFirst();
    void screenshots();

private:
    TMain *start(const QString &id = "Admin");
    // Opens Options, runs the step on the dialog and finishes it with OK
    // (or leaves it to the step).
    void options(std::function<void(QDialog *)> step, bool pressOk = true);
    // Queries over the program's own connection. Fields of the open data sets are checked
    // separately, since they may hold edits that have not been posted.
    QVariant value(const QString &sql) { return m_main->Store().DataConn->scalar(sql); }

    // The only object owned here. m_answers points into it and m_main comes from its start(), so
    // neither may be used after it is deleted.
    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
    TMain *m_main = nullptr;
};

// QtTest calls this before each test and again for each data row, so no row sees what an earlier
// one stored in the program.
void TstOptions::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

// Also runs after a failed check, which leaves the test function early; tests therefore need no
// clean-up of the program themselves.
void TstOptions::cleanup()
{
    delete m_program;
    m_program = nullptr;
    m_main = nullptr;
}

TMain *TstOptions::start(const QString &id)
{
    // Must be queued before the program starts, because the login dialog appears during start().
    m_answers->onDialog(logIn(id, ""));
    m_main = m_program->start();
    // Forgets the login, so that later checks on messages and dialogs count only what the test
    // itself caused. rightRequired() relies on this when it expects no dialog at all.
    m_answers->clear();
    return m_main;
}

void TstOptions::options(std::function<void(QDialog *)> step, bool pressOk)
{
    // The step and the flag are captured by value, while the steps themselves capture the test's
    // locals by reference. That works because trigger() below returns only after the dialog has
    // been answered.
    m_answers->onDialog([step, pressOk](QDialog *d) {
        step(d);
        if (pressOk)
            pressButton(d, "Button1");
        // Does not undo an OK: tests that press Button1 find their changes stored although
        // mrCancel is returned here. screenshots() presses neither button and leaves the closing
        // to this value.
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Options1")->trigger();
}

// A rate is stored as two whole numbers, its whole part and its fraction times 10000 cut off: rows
// 1 and 5 for the first rate, rows 2 and 6 for the second.
void TstOptions::taxRatesInSetup_data()
{
    QTest::addColumn<QString>("tax1");
    QTest::addColumn<QString>("tax2");
    QTest::addColumn<QList<int>>("intt"); // rows 1, 5, 2, 6
    // 999 and not 1000: the double nearest 7.1 lies just below it, so (7.1 - 7) x 10000 is
    // 999.99... and loses its fraction. 7.25 is exact in binary and gives 2500.
    QTest::newRow("7.1 and 8") << "7.1" << "8" << QList<int>{7, 999, 8, 0};
    QTest::newRow("7.25") << "7.25" << "0" << QList<int>{7, 2500, 0, 0};
    // 100 is still inside the range, and blanks around a number are accepted: " 0.5 " gives 0 and
    // 5000.
    QTest::newRow("100 allowed") << "100" << " 0.5 " << QList<int>{100, 0, 0, 5000};
}

void TstOptions::taxRatesInSetup()
{
    QFETCH(QString, tax1);
    QFETCH(QString, tax2);
    QFETCH(QList<int>, intt);
    start();
    options([&](QDialog *d) {
        control(d, "Tax")->setText(tax1);
        control(d, "Tax2")->setText(tax2);
    });
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(value("SELECT INTT FROM SETUP WHERE SID = 1").toInt(), intt[0]);
    QCOMPARE(value("SELECT INTT FROM SETUP WHERE SID = 5").toInt(), intt[1]);
    QCOMPARE(value("SELECT INTT FROM SETUP WHERE SID = 2").toInt(), intt[2]);
    QCOMPARE(value("SELECT INTT FROM SETUP WHERE SID = 6").toInt(), intt[3]);
    // The member holds the rate as typed, 7.1, and not the 7 + 999 / 10000 = 7.0999 that the two
    // rows would give back.
    QCOMPARE(m_main->Store().TaxRate1, tax1.toDouble());
    // The rates are machine settings, saved at once.
    MachineSettings saved;
    saved.load(m_main->Store().SettingsPath);
    QCOMPARE(saved.TaxRate1, tax1.toDouble());
    QCOMPARE(saved.TaxRate2, tax2.trimmed().toDouble());
}

void TstOptions::invalidTaxRate_data()
{
    QTest::addColumn<QString>("tax1");
    QTest::addColumn<QString>("tax2");
    QTest::addColumn<QString>("refused"); // the box named
    // The nearest case above the limit; 100 itself passes in taxRatesInSetup().
    QTest::newRow("above 100") << "100.01" << "0" << "Tax 1(%)";
    QTest::newRow("negative") << "-1" << "0" << "Tax 1(%)";
    QTest::newRow("no number") << "abc" << "0" << "Tax 1(%)";
    // An empty box is refused and does not count as 0.
    QTest::newRow("empty second") << "5" << "" << "Tax 2 (%)";
    QTest::newRow("both, the first named") << "101" << "-2" << "Tax 1(%)";
}

void TstOptions::invalidTaxRate()
{
    QFETCH(QString, tax1);
    QFETCH(QString, tax2);
    QFETCH(QString, refused);
    start();
    // The step only records what it sees, and the checks follow once the dialog is closed. A
    // failing QVERIFY inside the lambda would return from the lambda alone, skipping the Cancel
    // press and letting the test go on.
    bool stillOpen = false;
    bool boxShown = false;
    options([&](QDialog *d) {
        control(d, "Tax")->setText(tax1);
        control(d, "Tax2")->setText(tax2);
        pressButton(d, "Button1");
        stillOpen = d->isVisible();
        // The two labels differ in their spacing, "Tax 1(%)" against "Tax 2 (%)". A data row must
        // spell them exactly, or the wrong box is looked up here.
        QWidget *box = control(d, refused == "Tax 1(%)" ? "Tax" : "Tax2");
        // The page in front must be the one holding the refused box, so that the clerk sees what
        // the message names.
        boxShown = d->findChild<QTabWidget *>()->currentWidget()->isAncestorOf(box);
        pressButton(d, "Button2");
    }, false);
    QVERIFY(stillOpen);
    QVERIFY(boxShown);
    QCOMPARE(m_answers->texts(),
             QStringList{"Invalid tax rate! \"" + refused + "\" must be a number from 0 to 100."});
    QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    QCOMPARE(m_answers->messages[0].buttons, ui::Buttons::Ok);
    // 0 is the rate before the dialog opened, so neither the member nor its row took anything from
    // the refused OK.
    QCOMPARE(m_main->Store().TaxRate1, 0.0);
    QCOMPARE(value("SELECT INTT FROM SETUP WHERE SID = 1").toInt(), 0);
}

// Changing only the first day must leave the last one alone. The boxes show full day names while
// the columns keep three letters, such as "Sat" for Saturday.
void TstOptions::weekendStartKeepsEnd()
{
    start();
    QString startShown, endShown;
    options([&](QDialog *d) {
        startShown = control<QComboBox>(d, "ComboBox1")->currentText();
        endShown = control<QComboBox>(d, "ComboBox3")->currentText();
        control<QComboBox>(d, "ComboBox1")->setCurrentIndex(1); // Saturday
    });
    QCOMPARE(startShown, QString("Friday"));
    QCOMPARE(endShown, QString("Monday"));
    QCOMPARE(value("SELECT \"START\" FROM CLOSDAYS").toString(), QString("Sat"));
    QCOMPARE(value("SELECT ENDD FROM CLOSDAYS").toString(), QString("Mon"));
}

void TstOptions::cancelAfterRefusedOkChangesNothing()
{
    start();
    // Read first, so that the step can flip whatever the setting is; a fixed value might equal the
    // current one and prove nothing.
    const bool backup = m_main->Store().DoBackup;
    options([&](QDialog *d) {
        control<QCheckBox>(d, "CheckBox2")->setChecked(!backup);
        control<QComboBox>(d, "ComboBox4")->setCurrentIndex(1);
        control(d, "DBEditPOLPORTNUM")->setText("4");
        // click() emits clicked() as a user's press does, which setChecked() would not.
        control<QCheckBox>(d, "DBCheckBoxMON")->click();
        control<QComboBox>(d, "ComboBox3")->setCurrentIndex(0);
        control(d, "Edit1")->setText("Other Store");
        // The one invalid entry. All the others are valid changes to rows, data sets and members,
        // and would survive the Cancel if OK applied them before checking the rates.
        control(d, "Tax")->setText("abc");
        pressButton(d, "Button1");
        pressButton(d, "Button2");
    }, false);
    QCOMPARE(m_answers->texts(), QStringList{"Invalid tax rate! \"Tax 1(%)\" must be a number from 0 to 100."});
    QCOMPARE(m_main->Store().DoBackup, backup);
    QCOMPARE(m_main->Store().Language, QString("english"));
    QCOMPARE(m_main->Store().StoreName, QString("My Video Store"));
    // Browse means that no edit is pending: Cancel has dropped the changes and not merely left
    // them unposted. The field below therefore reads 1 again, not the 4 typed.
    QCOMPARE(m_main->Store().PData->State(), storedb::DataSetState::Browse);
    QCOMPARE(m_main->Store().ClosDays->State(), storedb::DataSetState::Browse);
    QCOMPARE(m_main->Store().PData->FieldByName("POLPORTNUM")->asInteger(), 1);
    QCOMPARE(value("SELECT POLPORTNUM FROM PDATA").toInt(), 1);
    QCOMPARE(value("SELECT MON FROM CLOSDAYS").toInt(), 0);
    QCOMPARE(value("SELECT ENDD FROM CLOSDAYS").toString(), QString("Mon"));
}

void TstOptions::okPostsRowsAndMembers()
{
    start();
    // Touches each kind of target in one OK: columns of CLOSDAYS and PDATA, rows of SETUP, and
    // plain members of the store.
    options([&](QDialog *d) {
        control<QDateTimeEdit>(d, "DBDateTimePickerRETMON")->setTime(QTime(18, 30));
        control<QCheckBox>(d, "DBCheckBoxSUN")->click();
        control(d, "DBEditRENTPLAN1")->setText("25.5");
        control(d, "DBEditTNAME")->setText("Corner Video");
        control(d, "DBEditPOLPORTNUM")->setText("3");
        control(d, "Edit1")->setText("Corner Video Ltd");
        control(d, "Edit10")->setText("See you soon");
        control<QSpinBox>(d, "UpDown2")->setValue(3);
        control<QCheckBox>(d, "CheckBox2")->setChecked(false);
    });
    // Prints the texts of unexpected messages when it fails, which a plain QVERIFY would not.
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
    QCOMPARE(m_main->Store().ClosDays->State(), storedb::DataSetState::Browse);
    QCOMPARE(m_main->Store().PData->State(), storedb::DataSetState::Browse);
    QCOMPARE(value("SELECT RETMON FROM CLOSDAYS").toTime(), QTime(18, 30));
    QCOMPARE(m_main->Store().ClosDays->FieldByName("RETMON")->asTime(), QTime(18, 30));
    QCOMPARE(value("SELECT SUN FROM CLOSDAYS").toInt(), 1);
    QCOMPARE(value("SELECT RENTPLAN1 FROM CLOSDAYS").toDouble(), 25.5);
    QCOMPARE(value("SELECT TNAME FROM PDATA").toString(), QString("Corner Video"));
    QCOMPARE(value("SELECT POLPORTNUM FROM PDATA").toInt(), 3);
    QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 1").toString(), QString("Corner Video Ltd"));
    QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 10").toString(), QString("See you soon"));
    QCOMPARE(m_main->Store().StoreName, QString("Corner Video Ltd"));
    QCOMPARE(m_main->Store().PrintTimes, 3);
    QVERIFY(!m_main->Store().DoBackup);

    // Shown again, the return time reads back.
    QTime shown;
    options([&](QDialog *d) { shown = control<QDateTimeEdit>(d, "DBDateTimePickerRETMON")->time(); });
    QCOMPARE(shown, QTime(18, 30));
}

// The settings file cannot be written (a folder stands in its place): OK
// says so, naming the file and the system's reason, rather than letting the
// tax rate change go unsaved without a word.
void TstOptions::settingsFileNotWritten()
{
    start();
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    // A folder with the file's name makes opening it for writing fail with EISDIR, even for a root
    // user, whom a read-only permission would not stop.
    QVERIFY(QDir().mkpath(path));
    const QString kept = std::exchange(m_main->Store().SettingsPath, path);
    options([&](QDialog *d) { control(d, "Tax")->setText("8.5"); });
    // Put back before the checks, since a failing one returns at once. The temporary folder goes
    // away at the end of this test, while the program lives on until cleanup().
    m_main->Store().SettingsPath = kept;
    QCOMPARE(m_answers->texts(),
             QStringList{QString("The settings could not be written to %1 (%2). They hold only until the program "
                                 "ends.")
                             .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(EISDIR)))});
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Error);
    // The new rate is in force in memory although it could not be saved, just as the message says.
    QCOMPARE(m_main->Store().TaxRate1, 8.5);
}

void TstOptions::refusedPostKeepsBothRowsPending()
{
    start();
    bool stillOpen = false;
    QString planShown;
    options([&](QDialog *d) {
        control(d, "DBEditRENTPLAN1")->setText("30");
        // A value no box shows, past its INTEGER column: the engine refuses
        // the post of PDATA after CLOSDAYS was posted.
        m_main->Store().PData->FieldByName("POLDISPTYPE")->setAsInteger(qint64(1) << 31);
        pressButton(d, "Button1");
        stillOpen = d->isVisible();
        // Read between the failed OK and the Cancel, the only time when the typed 30 must still be
        // in the field. CLOSDAYS went first, so its post has to be taken back and its edit kept.
        planShown = m_main->Store().ClosDays->FieldByName("RENTPLAN1")->asString();
        pressButton(d, "Button2");
    }, false);
    QVERIFY(stillOpen);
    QCOMPARE(m_answers->texts().size(), 1);
    QVERIFY2(m_answers->texts()[0].contains("numeric value is out of range"), qPrintable(m_answers->texts()[0]));
    QCOMPARE(planShown, QString("30")); // still pending while the dialog is open
    // Cancel then leaves both rows as stored.
    QCOMPARE(value("SELECT RENTPLAN1 FROM CLOSDAYS").toDouble(), 20.0);
    QCOMPARE(m_main->Store().ClosDays->FieldByName("RENTPLAN1")->asFloat(), 20.0);
    QCOMPARE(m_main->Store().ClosDays->State(), storedb::DataSetState::Browse);
    QCOMPARE(value("SELECT POLDATA FROM PDATA").toInt(), 8);
}

// The serial settings are INTEGER columns: a whole number from -2^31 =
// -2147483648 to 2^31 - 1 = 2147483647. A number past them, or an empty box
// whose column must have a value (a number or a text), is refused naming the box by its label
// (on its own page), and nothing is written; the ends of the range pass.
void TstOptions::numberBoxesCheckTheirColumn_data()
{
    const QString range = "\"%1\" takes a whole number from -2147483648 to 2147483647.";
    const QString empty = "\"%1\" must have a value.";
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty when the number is stored
    QTest::newRow("pole port 2^31") << "DBEditPOLPORTNUM" << "2147483648" << range.arg("Port Number");
    QTest::newRow("pole baud 2^31") << "DBEditPOLBAUD" << "2147483648" << range.arg("Baud Rate");
    QTest::newRow("pole data bits -2^31 - 1") << "DBEditPOLDATA" << "-2147483649" << range.arg("Data Bits");
    // Too large even for 64 bits, so converting it fails outright instead of giving a number to
    // compare with the limits.
    QTest::newRow("pole stop bits past any number") << "DBEditPOLSTOP" << "99999999999999999999"
                                                    << range.arg("Stop Bits");
    QTest::newRow("drawer port 2^31") << "DBEditDRWPORTNUM" << " 2147483648 " << range.arg("Port Number");
    QTest::newRow("drawer baud 2^31") << "DBEditDRWBAUD" << "2147483648" << range.arg("Baud Rate");
    // Text that is no number gets the same message as a number out of range.
    QTest::newRow("drawer data bits no number") << "DBEditDRWDATA" << "8x" << range.arg("Data Bits");
    QTest::newRow("pole data bits empty") << "DBEditPOLDATA" << "" << empty.arg("Data Bits");
    // A box with only blanks counts as empty.
    QTest::newRow("drawer port empty") << "DBEditDRWPORTNUM" << "  " << empty.arg("Port Number");
    QTest::newRow("drawer baud empty") << "DBEditDRWBAUD" << "" << empty.arg("Baud Rate");
    QTest::newRow("pole parity empty (text)") << "DBEditPOLPARITY" << "" << empty.arg("Parity");
    QTest::newRow("pole baud 2^31 - 1") << "DBEditPOLBAUD" << "2147483647" << "";
    QTest::newRow("drawer stop bits -2^31") << "DBEditDRWSTOP" << "-2147483648" << "";
}

void TstOptions::numberBoxesCheckTheirColumn()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    start();
    // The column is the box's name without its prefix: "DBEditPOLBAUD" gives POLBAUD. A box whose
    // name does not follow this pattern cannot be used in the data rows.
    const QString column = box.mid(QString("DBEdit").size());
    const QVariant stored = value("SELECT " + column + " FROM PDATA");
    bool stillOpen = false;
    bool boxShown = false;
    options([&](QDialog *d) {
        control(d, "Edit1")->setText("Other Store"); // a change that must not be applied alone
        QLineEdit *edit = control(d, qPrintable(box));
        edit->setText(typed);
        pressButton(d, "Button1");
        stillOpen = d->isVisible();
        // Pole and drawer boxes share labels such as "Port Number", so the message alone does not
        // tell them apart; the page in front and the focus do. QWidget::focusWidget() answers for
        // the dialog even when its window is not active.
        boxShown = d->findChild<QTabWidget *>()->currentWidget()->isAncestorOf(edit) && d->focusWidget() == edit;
        // An accepted number has already closed the dialog through OK, so Cancel is pressed only
        // after a refusal.
        if (stillOpen)
            pressButton(d, "Button2");
    }, false);
    if (message.isEmpty()) {
        QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
        QCOMPARE(value("SELECT " + column + " FROM PDATA").toLongLong(), typed.toLongLong());
        return;
    }
    QVERIFY(stillOpen);
    QVERIFY(boxShown);
    QCOMPARE(m_answers->texts(), QStringList{message});
    QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    QCOMPARE(value("SELECT " + column + " FROM PDATA"), stored);
    QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 1").toString(), QString("My Video Store"));
    QCOMPARE(m_main->Store().PData->State(), storedb::DataSetState::Browse);
}

void TstOptions::textsOutsideCodePage_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label"); // the box named; empty when the text fits
    QTest::newRow("Cyrillic store name") << "Edit1" << QString::fromUtf8("Видеотека") << "Store Name";
    QTest::newRow("sign in the footer") << "Edit10" << QString::fromUtf8("Thanks \u263A") << "Footer Text";
    // This box has the same label as Edit1, so the message text is equal for both, and the check
    // on the page in front shows which one was meant.
    QTest::newRow("Greek e-mail sender (PDATA)") << "DBEditTNAME" << QString::fromUtf8("Βίντεο") << "Store Name";
    QTest::newRow("pole line (PDATA)") << "DBEditPOLDEFAULT2" << QString::fromUtf8("Добро") << "Line 2 (if Applicable)";
    // The euro sign is in the Windows code page 1252 but not in Latin-1, so this row fails if the
    // check is made against Latin-1.
    QTest::newRow("Western letters fit") << "Edit1" << QString::fromUtf8("Café Ñandú €") << QString();
}

void TstOptions::textsOutsideCodePage()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, label);
    const bool refused = !label.isEmpty();
    start();
    const QString storedSender = value("SELECT TNAME FROM PDATA").toString();
    bool stillOpen = false;
    bool boxShown = false;
    options([&](QDialog *d) {
        control(d, "Edit1")->setText("Other Store"); // a change that must not be applied alone
        control<QCheckBox>(d, "DBCheckBoxMON")->click();
        // In the rows for Edit1 this replaces the "Other Store" set above; in the others both
        // changes stand, and neither may be stored.
        control(d, qPrintable(box))->setText(text);
        pressButton(d, "Button1");
        stillOpen = d->isVisible();
        auto *tabs = d->findChild<QTabWidget *>();
        boxShown = tabs->currentWidget()->isAncestorOf(control(d, qPrintable(box)));
        if (stillOpen)
            pressButton(d, "Button2");
    }, false);
    if (!refused) {
        QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
        // Reads the row behind Edit1 whatever the box was, so a new data row with a text that fits
        // has to use Edit1.
        QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 1").toString(), text);
        return;
    }
    QVERIFY(stillOpen);
    QVERIFY(boxShown);
    QCOMPARE(m_answers->texts(), QStringList{"The field " + label + " may only hold letters of the Windows code page."});
    QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    // Nothing was applied: no settings file, no row, no member.
    QVERIFY(!QFile::exists(m_main->Store().SettingsPath));
    QCOMPARE(m_main->Store().StoreName, QString("My Video Store"));
    QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 1").toString(), QString("My Video Store"));
    QCOMPARE(value("SELECT MON FROM CLOSDAYS").toInt(), 0);
    QCOMPARE(value("SELECT TNAME FROM PDATA").toString(), storedSender);
}

// Every box the clerk types into can be named by its label in a message.
void TstOptions::everyBoxNamedByItsLabel()
{
    start();
    // Starts with an entry, so that the test fails if the step never runs; an empty list would
    // pass unnoticed.
    QStringList unnamed{"not looked at"};
    options([&](QDialog *d) {
        unnamed = unnamedBoxes(d);
        pressButton(d, "Button2");
    }, false);
    QCOMPARE(unnamed, QStringList());
}

void TstOptions::poleTest()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    start();
    // Whatever port the settings name, the pole's bytes go to the pseudo-terminal, whose other end
    // the test reads.
    m_main->Store().Devices.portName = [&](const QString &) { return pty.slave; };
    options([&](QDialog *d) {
        pressButton(d, "Button5"); // not connected yet
        // The test button goes by the box as shown, not by the stored row: this click is never
        // posted, yet the second press sends.
        control<QCheckBox>(d, "DBCheckBoxPOLCONNECTED")->click();
        control(d, "Edit16")->setText("Hello");
        pressButton(d, "Button5");
        pressButton(d, "Button2");
    }, false);
    QCOMPARE(m_answers->texts(), QStringList{"Pole connected check box is unchecked"});
    const QByteArray burst("\r\r\r");
    // 54 bytes in all: three carriage returns, one more, 40 blanks, a carriage return, three
    // again, then the text with its own. The first press of Button5 must have sent nothing.
    QCOMPARE(pty.readAll(), burst + "\r" + QByteArray(40, ' ') + "\r" + burst + "Hello\r");
    // Cancel: the connected flag was never stored.
    QCOMPARE(value("SELECT POLCONNECTED FROM PDATA").toInt(), 0);
}

void TstOptions::drawerUnchecked()
{
    start();
    options([&](QDialog *d) {
        pressButton(d, "Button4");
        // The receipt test runs through the reports data module.
        QVERIFY(d->findChild<QPushButton *>("Button3")->isEnabled());
        pressButton(d, "Button2");
    }, false);
    QCOMPARE(m_answers->texts(), QStringList{"Drawer connected check box is unchecked"});
}

void TstOptions::rightRequired()
{
    {
        // The program is not running yet, so the worker is added over a separate connection,
        // closed again before the login needs the row.
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = m_program->databasePath();
        c.open(p);
        // Kim has all the rights listed except PROGOPTIONS, which is 0, so a refusal can come only
        // from that one.
        c.execute("INSERT INTO WORKERS (WID, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS, PROGOPTIONS,"
                  " MODUSERS, VOIDTRANS, MEMBERS, XTENDED, NNPASSWORD) VALUES (2, 'Kim', 1, 1, 1, 1, 1, 1, 0, 1, 1,"
                  " 1, 1, ?)",
                  {EncryptText(QString())});
        c.close();
    }
    start("Kim");
    // Triggered directly and not through options(), because no dialog may open and a queued step
    // would have nothing to answer.
    m_main->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(m_answers->texts(), QStringList{"You do not have rights to access options!"});
    QVERIFY(m_answers->dialogs.isEmpty());
}

void TstOptions::drawerTestThroughPrinter()
{
    start();
    QStringList printers;
    QByteArray sent;
    // Stands in for the printer. The names are collected, so a second job would show up as a
    // second entry, while the bytes are those of the last job.
    m_main->Store().Devices.rawPrint = [&](const QString &printer, const QByteArray &bytes) {
        printers << printer;
        sent = bytes;
    };
    m_main->Store().ReceiptPrinter = "Till";
    options([&](QDialog *d) {
        control<QCheckBox>(d, "DBCheckBoxDRWCONNECTED")->click();
        control<QAbstractButton>(d, "DrwPar")->click();
        pressButton(d, "Button4");
        pressButton(d, "Button2");
    }, false);
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(printers, QStringList{"Till"});
    // The length is given because the third byte is zero; without it QByteArray would stop there
    // and hold only two bytes.
    QCOMPARE(sent, QByteArray("\x1b\x70\x00\x19\xfa", 5));
    QCOMPARE(value("SELECT DRWCONNECTED FROM PDATA").toInt(), 0);
}

void TstOptions::logoChosenAndCleared()
{
    start();
    const QString bmp = m_program->home() + "/logo.bmp";
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(bmp, "BMP"));
    bool shown = false;
    QString chosenTitle;
    // The steps are queued in the order in which the dialogs open: Options first, then the file
    // dialog that Button6 opens while the first step is still running. Both must be in place
    // before the trigger, so options() does not fit here.
    m_answers->onDialog([&](QDialog *d) {
        pressButton(d, "Button6");
        // The press above returns only after the file dialog has been answered, so the picture
        // must be there by now.
        shown = !control<QLabel>(d, "Image1")->pixmap().isNull();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([&](QDialog *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        chosenTitle = files->windowTitle();
        files->selectFile(bmp);
        // accept() is not public in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(chosenTitle, QString("Select Logo"));
    m_answers->clear();
    QCOMPARE(m_main->Store().LogoPath, bmp);
    // A second opening shows the stored path; Clear forgets it.
    QString pathShown;
    options([&](QDialog *d) {
        pathShown = control(d, "Edit12")->text();
        pressButton(d, "Button7");
    });
    QCOMPARE(pathShown, bmp);
    QVERIFY(m_main->Store().LogoPath.isEmpty());
    QVERIFY(shown);
}

void TstOptions::missingPrinterGivesFirst()
{
    start();
    m_main->Store().ReceiptPrinter = "No Such Printer";
    QString first;
    options([&](QDialog *d) {
        auto *box = control<QComboBox>(d, "ComboBox2");
        // Empty on a machine without printers, so the test holds there too: an unknown printer
        // then gives way to no printer.
        first = box->count() ? box->itemText(0) : QString();
    });
    QCOMPARE(m_main->Store().ReceiptPrinter, first);
    QCOMPARE(value("SELECT STR FROM SETUP WHERE SID = 9").toString(), first);
}

void TstOptions::screenshots()
{
    start();
    // The pictures go to the folder named by the environment variable, or to the system's
    // temporary folder when it is not set.
    const QString dir = qEnvironmentVariable("VANTOREL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    options([&](QDialog *d) {
        auto *tabs = d->findChild<QTabWidget *>("PageControl1");
        QCOMPARE(tabs->count(), 10);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Lets the page just brought to the front be laid out and painted before its controls
            // are measured and the picture is taken.
            QCoreApplication::processEvents();
            // Every control of the page is on the page and clear of the others.
            QCOMPARE(layoutProblems(d), QStringList());
            QVERIFY(d->grab().save(dir + QString("/options-%1.png").arg(i + 1)));
        }
    }, false);
}

VANTOREL_TEST_MAIN(TstOptions)
#include "tst_options.moc"
