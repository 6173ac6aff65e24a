/*
 * Drives the main window through closing, backup, restore and termination signals, with scripted
 * answers standing in for the user. A new TestProgram is built before each test; start() queues
 * the log-in answer and brings up the window, and tests that expect another dialog queue its
 * answer before the action that raises it. Results are read from the live store and from settings
 * loaded afresh from disk. Two tests work without that window: one applies a prompt result
 * directly to a backup service, the other signals a separate process.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <csignal>

#include <sys/types.h>

#include "answerer.h"
#include "shell/MainForm.h"
#include "backup/backupprompt.h"
#include "backup/backupservice.h"
#include "core/fieldcipher.h"
#include "core/helpers.h"
#include "core/passphrase.h"
#include "storedb/schema.h"
#include "testmain.h"
#include "testprogram.h"
#include "teststore.h"

// The backup offered when the main window closes.
class TstShutdown : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void promptBacksUpAndMovesDate_data();
    void promptBacksUpAndMovesDate();
    void cancelKeepsDateAndDoNotShowSticks();
    void notDueNoPrompt();
    void nextDateFromSchedule_data();
    void nextDateFromSchedule();
    void menuBackupThenRestore();
    void commandErrorIsShownAndProgramGoesOn();
    void terminationSignalClosesWithoutPrompt_data();
    void terminationSignalClosesWithoutPrompt();
    void terminationSignalEndsTheProgram_data();
    void terminationSignalEndsTheProgram();

private:
    TMain *start();
    QString home() const { return m_program->home(); }
    TestProgram *m_program = nullptr;
    // Points into m_program, so it is usable only between init() and cleanup().
    ScriptedAnswerer *m_answers = nullptr;
};

void TstShutdown::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

void TstShutdown::cleanup()
{
    // Qt Test calls cleanup() even when a check has failed, so the next test still begins with a
    // new program.
    delete m_program;
    m_program = nullptr;
}

TMain *TstShutdown::start()
{
    // Queued first because the log-in dialog comes up while the program starts.
    m_answers->onDialog(TestProgram::logIn("Admin", ""));
    return m_program->start();
}

void TstShutdown::promptBacksUpAndMovesDate_data()
{
    // Each row gives the chosen schedule and how many days after today the next backup must fall.
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("days");
    QTest::newRow("Everytime") << 0 << 0;
    QTest::newRow("Daily") << 1 << 1;
    QTest::newRow("Weekly") << 2 << 7;
    QTest::newRow("Monthly") << 3 << 30;
}

void TstShutdown::promptBacksUpAndMovesDate()
{
    QFETCH(int, frequency);
    QFETCH(int, days);
    TMain *m = start();
    // Three days overdue. The new date counts from today, not from the missed date: weekly must
    // give today + 7, not today + 4.
    m->Store().NextDate = todayDayCount() - 3;
    const QString file = home() + "/store.bck";
    // Runs inside close(), while the locals it captures by reference still exist. The button
    // pressed decides the outcome: the cancelling test below returns the same mrCancel but presses
    // Button2.
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText(file);
        d->findChild<QRadioButton *>(QString("RadioGroup1Item%1").arg(frequency))->setChecked(true);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m->close();
    QVERIFY(QFileInfo(file).size() > 16);
    QCOMPARE(m->Store().BackupDest, file);
    QCOMPARE(int(m->Store().BackupFreq), frequency);
    QCOMPARE(m->Store().NextDate, todayDayCount() + days);
    QVERIFY(m->Store().DoBackup);
    // A second settings object read from the file shows that the new values reached the disk, not
    // just memory.
    MachineSettings saved;
    saved.load(m->Store().SettingsPath);
    QCOMPARE(saved.NextDate, todayDayCount() + days);
    QCOMPARE(saved.BackupDest, file);
}

void TstShutdown::cancelKeepsDateAndDoNotShowSticks()
{
    TMain *m = start();
    const double due = todayDayCount() - 3;
    m->Store().NextDate = due;
    m_answers->onDialog([](QDialog *d) {
        // The tick must count even though the prompt is then cancelled: DoBackup turns false in
        // memory and in the file, while the due date stays as it was.
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m->close();
    QCOMPARE(m_answers->dialogs.size(), 2); // log-in, then the prompt
    QCOMPARE(m->Store().NextDate, due);
    QVERIFY(!m->Store().DoBackup);
    MachineSettings saved;
    saved.load(m->Store().SettingsPath);
    QVERIFY(!saved.DoBackup);
}

void TstShutdown::notDueNoPrompt()
{
    TMain *m = start();
    m->Store().BackupFreq = 2;
    // Due tomorrow, so closing today must raise no prompt; a dialog without a queued answer would
    // also break the second check below.
    m->Store().NextDate = todayDayCount() + 1;
    m->close();
    QCOMPARE(m_answers->dialogs.size(), 1); // only the log-in
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstShutdown::nextDateFromSchedule_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QDate>("next");
    // All rows start from 30 January 2026. Seven days on is 6 February; thirty days on passes the
    // 28 days of February and lands on 1 March, so monthly is not the same day of the next month.
    QTest::newRow("Weekly from 30 January") << 2 << QDate(2026, 2, 6);
    QTest::newRow("Monthly is 30 days") << 3 << QDate(2026, 3, 1);
    QTest::newRow("Everytime") << 0 << QDate(2026, 1, 30);
}

void TstShutdown::nextDateFromSchedule()
{
    QFETCH(int, frequency);
    QFETCH(QDate, next);
    QTemporaryDir data;
    QFile f(data.filePath("DATA.FDB"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only the date arithmetic is under test, so any bytes will do as the file to back up.
    f.write("not really a database");
    f.close();
    MachineSettings s;
    backup::BackupService service(data.path());
    // No database is open here, so both hooks have nothing to do.
    service.disconnectDatabase = [] {};
    service.reconnectDatabase = [] {};
    backup::BackupPromptResult answer;
    answer.accepted = true;
    answer.frequency = frequency;
    answer.path = home() + "/x.bck";
    // The current day is passed in, which keeps the expected dates independent of the real clock.
    QVERIFY(backup::applyBackupPrompt(s, answer, service, toDayCount(QDate(2026, 1, 30))));
    QCOMPARE(dateOfDayCount(s.NextDate), next);
}

void TstShutdown::menuBackupThenRestore()
{
    TMain *m = start();
    const QString file = home() + "/menu.bck";
    m->ChooseBackupFile = [&](const QString &) { return file; };
    m->ChooseRestoreFile = [&](const QString &) { return file; };
    m->Store().DataConn->execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (1, 'before')");
    // Four transactions of two members: the index on SUBSID has two distinct
    // values, so once recounted its selectivity is 1/2; nothing has
    // recounted it since the rows went in.
    for (int t = 1; t <= 4; ++t)
        m->Store().DataConn->execute("INSERT INTO TRANS (TRANSID, SUBSID, TDATE) VALUES (?, ?, CURRENT_DATE)", {t, 1 + t % 2});
    auto selectivity = [m] {
        return m->Store().DataConn->scalar("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_TRANS_SUBSID'")
            .toDouble();
    };
    // Still 0 although the rows are in, so the 0.5 at the end can only come from a recount.
    QCOMPARE(selectivity(), 0.0);
    QVERIFY(m->findChild<QAction *>("Backup1")->isEnabled());
    m->findChild<QAction *>("Backup1")->trigger();
    QVERIFY(QFileInfo(file).size() > 16);
    QVERIFY(m->Store().Subscribers->Active());

    // Added after the backup was taken: if it is gone after the restore, the data really came from
    // the file.
    m->Store().DataConn->execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (2, 'after')");
    // The restored store has its own workers: the log-in is asked again.
    m_answers->onDialog(TestProgram::logIn("Admin", ""));
    m->findChild<QAction *>("Restore1")->trigger();
    QVERIFY(m->Store().DataConn->isOpen());
    QVERIFY(m->Store().Subscribers->Active() && m->Store().tblDelDetail->Active());
    QCOMPARE(m->Store().DataConn->scalar("SELECT LIST(ID) FROM SUBSCRIBERS").toString(), QString("before"));
    // The label is read only after this wait, so that it shows the restored store's count.
    QVERIFY(m->WaitForSummary());
    QCOMPARE(m->findChild<QLabel *>("Label8")->text(), QString("Number of Customers: 1"));
    // The restored store's statistics were recounted.
    m->WaitForStatistics();
    QCOMPARE(selectivity(), 0.5);
}

void TstShutdown::commandErrorIsShownAndProgramGoesOn()
{
    TMain *m = start();
    const QString db = m_program->databasePath();
    const QString file = home() + "/store.bck";
    // The store file goes away while the backup runs: the reconnect after it fails.
    m->ChooseBackupFile = [&](const QString &) {
        QFile::rename(db, db + ".away");
        return file;
    };
    QAction *backup = m->findChild<QAction *>("Backup1");
    // Through the event loop, as a click on the menu comes.
    QMetaObject::invokeMethod(backup, &QAction::trigger, Qt::QueuedConnection);
    // Polling runs the event loop, which is what delivers the queued trigger.
    QTRY_COMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Error);
    QVERIFY2(m_answers->messages[0].text.contains("No such file"), qPrintable(m_answers->messages[0].text));
    QVERIFY(m->isVisible());

    // The program goes on: with the file back, the same command works.
    QVERIFY(QFile::rename(db + ".away", db));
    // Replaces the chooser that moved the store away, so that this run leaves it in place.
    m->ChooseBackupFile = [&](const QString &) { return file; };
    QMetaObject::invokeMethod(backup, &QAction::trigger, Qt::QueuedConnection);
    QTRY_VERIFY(m->Store().DataConn->isOpen() && m->Store().Subscribers->Active());
    // Still the one message from the failed run: the second backup raised no error.
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(QFileInfo(file).size() > 16);
}

void TstShutdown::terminationSignalClosesWithoutPrompt_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstShutdown::terminationSignalClosesWithoutPrompt()
{
    QFETCH(int, signal);
    TMain *m = start();
    // With the date past and DoBackup on, an ordinary close would prompt, so a missing prompt is
    // due to the signal.
    m->Store().NextDate = todayDayCount() - 3; // a backup is due
    m->Store().DoBackup = true;
    // The file must not exist yet, or finding it afterwards would not prove that this close saved
    // the settings.
    QVERIFY(!QFile::exists(m->Store().SettingsPath));
    ::raise(signal);
    // The window closes from the event loop some time after the signal, hence the polling.
    QTRY_VERIFY(!m->isVisible());
    QCOMPARE(m_answers->dialogs.size(), 1); // the log-in only: no backup prompt
    QVERIFY(QFile::exists(m->Store().SettingsPath));
    // The engine did not take the signal for itself: the store still answers.
    QCOMPARE(m->Store().DataConn->scalar("SELECT COUNT(*) FROM WORKERS").toInt(), 1);
}

void TstShutdown::terminationSignalEndsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstShutdown::terminationSignalEndsTheProgram()
{
    QFETCH(int, signal);
    // The program itself on a store of its own, waiting at its log-in.
    QTemporaryDir dir;
    const QString data = dir.path() + "/Documents/Tamrivest/Vantorel/";
    const QString key = dir.path() + "/vantorel.key";
    const auto phrase = loadOrCreatePassPhrase(key);
    QVERIFY(phrase);
    // The store has to be created under the phrase in the key file, since the child process is
    // pointed at that file through VANTOREL_KEY_FILE. The test phrase is put back straight
    // afterwards for this process.
    setCipherPassPhrase(*phrase);
    storedb::createStore(data + "DATA.FDB");
    useTestPassPhrase();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
    env.insert("VANTOREL_KEY_FILE", key);
    // Lets the child run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(VANTOREL_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    // Once it has the store open, the engine's own handlers are in place.
    const QString fds = QString("/proc/%1/fd").arg(program.processId());
    auto attached = [&] {
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System))
            if (QFile::symLinkTarget(fds + "/" + fd).endsWith("/DATA.FDB"))
                return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(attached, 60000));
    // Time to reach the log-in after the schema check, on a busy machine too.
    QTest::qWait(3000);
    ::kill(pid_t(program.processId()), signal);
    const bool ended = program.waitForFinished(30000);
    // A child that ignored the signal is killed and reaped before the check fails, so that it does
    // not outlive the test.
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "the program went on after the signal");
    // A process killed by the signal's default action would be reported as CrashExit; NormalExit
    // with code 0 means that it handled the signal and left by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QFile::exists(dir.path() + "/Documents/Tamrivest/tamrivt.ini")); // settings saved
}

VANTOREL_TEST_MAIN(TstShutdown)
#include "tst_shutdown.moc"
