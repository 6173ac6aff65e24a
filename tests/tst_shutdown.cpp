#include <QtTest>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "answerer.h"
#include "shell/MainForm.h"
#include "backup/backupservice.h"
#include "core/helpers.h"
#include "storedb/schema.h"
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

private:
    TMain *start();
    QString home() const { return m_program->home(); }
    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
};

void TstShutdown::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

void TstShutdown::cleanup()
{
    delete m_program;
    m_program = nullptr;
}

TMain *TstShutdown::start()
{
    m_answers->onDialog(TestProgram::logIn("Admin", ""));
    return m_program->start();
}

void TstShutdown::promptBacksUpAndMovesDate_data()
{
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
    m->NextDate = todayDayCount() - 3;
    const QString file = home() + "/store.bck";
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText(file);
        d->findChild<QRadioButton *>(QString("RadioGroup1Item%1").arg(frequency))->setChecked(true);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m->close();
    QVERIFY(QFileInfo(file).size() > 16);
    QCOMPARE(m->BackupDest, file);
    QCOMPARE(int(m->BackupFreq), frequency);
    QCOMPARE(m->NextDate, todayDayCount() + days);
    QVERIFY(m->DoBackup);
    MachineSettings saved;
    saved.load(m->SettingsPath);
    QCOMPARE(saved.NextDate, todayDayCount() + days);
    QCOMPARE(saved.BackupDest, file);
}

void TstShutdown::cancelKeepsDateAndDoNotShowSticks()
{
    TMain *m = start();
    const double due = todayDayCount() - 3;
    m->NextDate = due;
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m->close();
    QCOMPARE(m_answers->dialogs.size(), 2); // log-in, then the prompt
    QCOMPARE(m->NextDate, due);
    QVERIFY(!m->DoBackup);
    MachineSettings saved;
    saved.load(m->SettingsPath);
    QVERIFY(!saved.DoBackup);
}

void TstShutdown::notDueNoPrompt()
{
    TMain *m = start();
    m->BackupFreq = 2;
    m->NextDate = todayDayCount() + 1;
    m->close();
    QCOMPARE(m_answers->dialogs.size(), 1); // only the log-in
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstShutdown::nextDateFromSchedule_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QDate>("next");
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
    f.write("not really a database");
    f.close();
    MachineSettings s;
    shell::BackupService service(data.path());
    service.disconnectDatabase = [] {};
    service.reconnectDatabase = [] {};
    shell::BackupPromptResult answer;
    answer.accepted = true;
    answer.frequency = frequency;
    answer.path = home() + "/x.bck";
    QVERIFY(shell::applyBackupPrompt(s, answer, service, toDayCount(QDate(2026, 1, 30))));
    QCOMPARE(dateOfDayCount(s.NextDate), next);
}

void TstShutdown::menuBackupThenRestore()
{
    TMain *m = start();
    const QString file = home() + "/menu.bck";
    m->ChooseBackupFile = [&](const QString &) { return file; };
    m->ChooseRestoreFile = [&](const QString &) { return file; };
    m->DataConn->execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (1, 'before')");
    QVERIFY(m->findChild<QAction *>("Backup1")->isEnabled());
    m->findChild<QAction *>("Backup1")->trigger();
    QVERIFY(QFileInfo(file).size() > 16);
    QVERIFY(m->Subscribers->Active());

    m->DataConn->execute("INSERT INTO SUBSCRIBERS (SUBSID, ID) VALUES (2, 'after')");
    // The restored store has its own workers: the log-in is asked again.
    m_answers->onDialog(TestProgram::logIn("Admin", ""));
    m->findChild<QAction *>("Restore1")->trigger();
    QVERIFY(m->DataConn->isOpen());
    QVERIFY(m->Subscribers->Active() && m->tblDelDetail->Active());
    QCOMPARE(m->DataConn->scalar("SELECT LIST(ID) FROM SUBSCRIBERS").toString(), QString("before"));
    QCOMPARE(m->findChild<QLabel *>("Label8")->text(), QString("Number of Customers: 1"));
}

QTEST_MAIN(TstShutdown)
#include "tst_shutdown.moc"
