// A restore killed at every step of putting its files in place: the next
// run of the install command (as the next start of the program) leaves the
// store wholly as it was or wholly restored, never a mix, and never makes a
// new empty store beside the interrupted one.
#include <QtTest>

#include <QDir>
#include <QApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "backup/backupservice.h"
#include "backup/restoreswap.h"
#include "storedb/fbclient.h"
#include "core/passphrase.h"
#include "secondprocess.h"
#include "shell/MainForm.h"
#include "testprogram.h"
#include "teststore.h"

using namespace backup;

namespace {

void setStoreName(const QString &database, const QString &name)
{
    storedb::Connection c;
    storedb::Connection::Params p;
    p.database = database;
    c.open(p);
    c.execute("update SETUP set STR = ? where SID = 1", {name});
}

// A store's data folder as it would lie under a user's home, with the pass
// phrase file the install command asks for.
struct Home {
    QTemporaryDir dir;
    QString data() const { return dir.path() + "/Documents/Tamrivest/Vantorel/"; }
    QString keyFile() const { return dir.path() + "/vantorel.key"; }
    Home(const Snapshot &files)
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            writeFile(data() + it.key(), it.value());
        QVERIFY(savePassPhrase(keyFile(), "TestPassPhrase0123456789abcdefgh"));
    }
    // Runs a program with this home; returns its exit status.
    int run(const QString &program, const QStringList &args, QString *output = nullptr,
            const QProcessEnvironment &extra = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
        env.insert("VANTOREL_KEY_FILE", keyFile());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    bool stagingLeft() const
    {
        return !QDir(data()).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }
};

// The files of a store with its database reduced to its rows.
QStringList describe(Snapshot files)
{
    QStringList out = storeRows(files.take("DATA.FDB"));
    for (auto it = files.begin(); it != files.end(); ++it)
        out << it.key() + " = " + QString::fromLatin1(it.value().toHex());
    return out;
}

} // namespace

class TstRestoreSwap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAtEveryStepOfTheSwap();
    void unreadableJournalKeepsTheOriginals();
    void journalLeftoverIsRemovedAtStart();
    void storeHeldOnlyByAStagingFolderIsKept();
    void stagingLinkIsLeftAlone();
    void journalLeadingOutsideIsSetAside_data();
    void journalLeadingOutsideIsSetAside();
    void recoverySaysWhatWasCutShort_data();
    void recoverySaysWhatWasCutShort();
    void startSaysWhatBecameOfAnUnreadableJournal();
    void startSaysAFinishedSwapWasFinished_data();
    void startSaysAFinishedSwapWasFinished();
    void restoreDoesNotSwapAStoreOpenElsewhere();
    void restoreWhoseUndoFailedSaysSo();

private:
    QTemporaryDir m_work;
    QString m_backup;
    Snapshot m_live;
    QStringList m_liveState, m_restoredState;
};

void TstRestoreSwap::initTestCase()
{
    // The backup: its own store name, notes and photo, and a film picture
    // the live store lacks.
    TestStore backupStore;
    setStoreName(backupStore.databasePath(), "from the backup");
    writeFile(backupStore.folder() + "notes.txt", "backup notes");
    writeFile(backupStore.folder() + "storemempics/cust1.bmp", "backup photo");
    writeFile(backupStore.folder() + "storerentpics/film.jpg", "backup film");
    m_backup = m_work.filePath("store.bck");
    QVERIFY(backup::BackupService(backupStore.folder()).backupData(m_backup));

    // The live store, changed since: every file differs, one is its own.
    TestStore live;
    setStoreName(live.databasePath(), "live");
    writeFile(live.folder() + "notes.txt", "live notes");
    writeFile(live.folder() + "storemempics/cust1.bmp", "live photo");
    writeFile(live.folder() + "storerentpics/live.jpg", "live only");
    m_live = snapshot(live.folder());
    m_liveState = describe(m_live);

    Snapshot restored = m_live;
    restored["DATA.FDB"] = snapshot(backupStore.folder()).value("DATA.FDB");
    restored["notes.txt"] = "backup notes";
    restored["storemempics/cust1.bmp"] = "backup photo";
    restored["storerentpics/film.jpg"] = "backup film";
    m_restoredState = describe(restored);
    QVERIFY(m_restoredState != m_liveState);
}

void TstRestoreSwap::killedAtEveryStepOfTheSwap()
{
    QStringList outcomes;
    int step = 1;
    for (;; ++step) {
        QVERIFY2(step < 40, "the swap never finished");
        Home home(m_live);
        const int child = home.run(RESTORE_CHILD, {home.data(), m_backup, QString::number(step)});
        if (child == 0)
            break; // no step left to stop at: the restore went through
        QCOMPARE(child, 3);
        QString output;
        QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
        QVERIFY2(!output.contains("created a new store"), qPrintable(output));
        const QStringList state = describe(snapshot(home.data()));
        QVERIFY2(state == m_liveState || state == m_restoredState, qPrintable(QString("step %1").arg(step)));
        outcomes << (state == m_liveState ? "old" : "restored");
        QVERIFY(!QFile::exists(home.data() + backup::RestoreSwap::journalName()));
        QVERIFY(!home.stagingLeft());
    }
    // The journal, then three files (database, notes, photo) each put aside
    // and replaced, and a fourth (the film picture) only moved in:
    // 1 + 3 * 2 + 1 = 8 steps after which the restore is undone; marking it
    // done, removing the journal and starting to delete the files put aside
    // (cut short by the stop) are the three after which it stands. Step 12
    // is past the end.
    QCOMPARE(step, 12);
    QStringList expected;
    for (int i = 1; i < step; ++i)
        expected << (i <= 8 ? "old" : "restored");
    QCOMPARE(outcomes, expected);
}

void TstRestoreSwap::unreadableJournalKeepsTheOriginals()
{
    // Stopped with the database put aside and not yet replaced, then the
    // journal damaged: nothing may guess, delete or create.
    Home home(m_live);
    QCOMPARE(home.run(RESTORE_CHILD, {home.data(), m_backup, "2"}), 3);
    QVERIFY(!QFile::exists(home.data() + "DATA.FDB"));
    writeFile(home.data() + backup::RestoreSwap::journalName(), "damaged");
    Snapshot before = snapshot(home.data());

    // The journal is set aside under a name of its own and said to be; the
    // folder that holds the database stays, and nothing else moves.
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 1);
    QVERIFY2(output.contains("no new store was made"), qPrintable(output));
    QVERIFY2(output.contains("The journal \"" + home.data() + "restore.journal\" of a restore or upgrade that was "
                             "cut short is damaged (it is not a journal this program wrote); it was set aside as \""
                             + home.data() + "restore.journal.set-aside\" and nothing it names was moved."),
             qPrintable(output));
    QVERIFY2(output.contains("The store's database DATA.FDB is missing from"), qPrintable(output));
    before.insert("restore.journal.set-aside", before.take("restore.journal"));
    QCOMPARE(snapshot(home.data()), before);
    // Run again, it still keeps the folder and makes no store.
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 1);
    QVERIFY2(output.contains("no new store was made"), qPrintable(output));
    QCOMPARE(snapshot(home.data()), before);

    // Nor does the next restore clear the staging folder that holds the
    // store's database.
    backup::BackupService service(home.data());
    QStringList texts;
    service.message = [&](const core::ShellMessage &m) { texts << m.text.section("\n\n", 0, 0); };
    QCOMPARE(service.restoreData(m_backup), backup::BackupService::RestoreOutcome::MissingDatabase);
    QCOMPARE(texts.first(), QString("An earlier restore was cut short and the store could not be put back in order. "
                                    "Nothing was restored."));
    QCOMPARE(snapshot(home.data()), before);
}

void TstRestoreSwap::journalLeftoverIsRemovedAtStart()
{
    // Killed while the journal was written under its temporary name.
    Home home(m_live);
    writeFile(home.data() + backup::RestoreSwap::journalName() + ".Ab12Cd", "{\"state\": \"swap");
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
    QVERIFY(!QFile::exists(home.data() + backup::RestoreSwap::journalName() + ".Ab12Cd"));
    QCOMPARE(describe(snapshot(home.data())), m_liveState);
}

void TstRestoreSwap::storeHeldOnlyByAStagingFolderIsKept()
{
    // The store's database lies only in a working folder (an upgrade killed
    // after it put the file aside, its journal lost): the set-up neither
    // deletes that folder nor makes a new store over it, and says why.
    Snapshot files = m_live;
    files.insert(".restore-Ab12Cd/replaced/DATA.FDB", files.take("DATA.FDB"));
    files.insert(".restore-Ab12Cd/upgraded.fdb", "half an upgraded copy");
    Home home(files);
    const Snapshot before = snapshot(home.data());
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 1);
    QVERIFY2(output.contains(QString("The store's database DATA.FDB is missing from \"%1\", and the working folders "
                                     "\".restore-Ab12Cd\" of a restore or upgrade that was cut short were kept, as "
                                     "they may hold it. Nothing was deleted and no new store was made.")
                                 .arg(home.data())),
             qPrintable(output));
    QCOMPARE(snapshot(home.data()), before);
}

void TstRestoreSwap::stagingLinkIsLeftAlone()
{
    // A staging name that is a link to a folder outside: the start's sweep
    // deletes nothing through it, and leaves the link itself.
    Home home(m_live);
    QTemporaryDir outside;
    writeFile(outside.filePath("keep.txt"), "outside");
    QVERIFY(QFile::link(outside.path(), home.data() + ".restore-Zz99Yy"));
    QVERIFY(QFile::link(outside.filePath("keep.txt"), home.data() + ".restore-file"));
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
    QCOMPARE(snapshot(outside.path()), (Snapshot{{"keep.txt", "outside"}}));
    QVERIFY(QFileInfo(home.data() + ".restore-Zz99Yy").isSymLink());
    QVERIFY(QFileInfo(home.data() + ".restore-file").isSymLink());
}

namespace {

QByteArray journalText(const QString &staging, const QString &from, const QString &to, const QString &saved,
                       const QString &state = "swapping", const QString &purpose = QString())
{
    QJsonObject move{{"from", from}, {"to", to}, {"saved", saved}, {"replaces", true}};
    QJsonObject j{{"state", state}, {"staging", staging}, {"moves", QJsonArray{move}}};
    if (!purpose.isEmpty())
        j.insert("purpose", purpose);
    return QJsonDocument(j).toJson();
}

// Starts the program and logs in as Admin. windowShown ends false once a
// message was shown with no main window visible behind it, true again when
// a later one had the window behind it.
TMain *startAsAdmin(TestProgram &program, bool &windowShown)
{
    program.answers.whileShown = [&windowShown](const ui::MessageRecord &) {
        windowShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TMain *>(w) && w->isVisible())
                windowShown = true;
    };
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    return program.start();
}

} // namespace

void TstRestoreSwap::journalLeadingOutsideIsSetAside_data()
{
    // The journal as found; "OUT" stands for a folder outside the data
    // folder, holding "outside.txt". What the message says is wrong.
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("fault");
    const QString s = ".restore-Ab12Cd";
    QTest::newRow("store moved out") << journalText(s, s + "/x", "DATA.FDB", "../OUTNAME/DATA.FDB")
                                     << "names \"../OUTNAME/DATA.FDB\", which is not a file of the data folder";
    QTest::newRow("outside file put in") << journalText(s, "OUT/outside.txt", "DATA.FDB", s + "/replaced/0")
                                         << "names \"OUT/outside.txt\", which is not a file of the data folder";
    QTest::newRow("outside file replaced") << journalText(s, s + "/x", "OUT/outside.txt", s + "/replaced/0")
                                           << "names \"OUT/outside.txt\", which is not a file of the data folder";
    QTest::newRow("staging above") << journalText("..", "../x", "DATA.FDB", "../y")
                                   << "names \"..\", which is not a file of the data folder";
    QTest::newRow("through a link") << journalText(s, s + "/x", "LINK/outside.txt", s + "/replaced/0")
                                    << "names \"LINK/outside.txt\", which is not a file of the data folder";
    QTest::newRow("garbage") << QByteArray("\x01\x02 not a journal")
                             << "is damaged (it is not a journal this program wrote)";
    QTest::newRow("empty") << QByteArray() << "is damaged (it is not a journal this program wrote)";
    QTest::newRow("a folder") << QByteArray("FOLDER") << "is a folder";
}

void TstRestoreSwap::journalLeadingOutsideIsSetAside()
{
    // Nothing a journal names outside the data folder is moved or deleted:
    // the journal is set aside under a name of its own and named, and the
    // store opens as it stands.
    QFETCH(QByteArray, journal);
    QFETCH(QString, fault);
    Home home(m_live);
    QTemporaryDir outside;
    writeFile(outside.filePath("outside.txt"), "outside");
    QVERIFY(QFile::link(outside.path(), home.data() + "LINK"));
    const QString outName = QDir(home.data()).relativeFilePath(outside.path());
    journal.replace("../OUTNAME", outName.toUtf8()).replace("OUT/", (outside.path() + "/").toUtf8());
    fault.replace("../OUTNAME", outName).replace("OUT/", outside.path() + "/");
    if (journal == "FOLDER")
        QVERIFY(QDir().mkpath(home.data() + "restore.journal/inside"));
    else
        writeFile(home.data() + "restore.journal", journal);
    Snapshot before = snapshot(home.data());
    const QByteArray kept = before.take("restore.journal");
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
    QVERIFY2(output.contains(QString("The journal \"%1restore.journal\" of a restore or upgrade that was cut short %2; "
                                     "it was set aside as \"%1restore.journal.set-aside\" and nothing it names was "
                                     "moved. The store is opened as it stands")
                                 .arg(home.data(), fault)),
             qPrintable(output));
    Snapshot after = snapshot(home.data());
    if (journal == "FOLDER")
        QVERIFY(QFileInfo(home.data() + "restore.journal.set-aside/inside").isDir());
    else
        QCOMPARE(after.take("restore.journal.set-aside"), kept);
    QCOMPARE(after, before);
    QCOMPARE(describe(after), m_liveState);
    QCOMPARE(snapshot(outside.path()), (Snapshot{{"outside.txt", "outside"}}));
}

void TstRestoreSwap::recoverySaysWhatWasCutShort_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("said");
    QTest::newRow("upgrade undone") << "upgrade" << "swapping"
                                    << "An upgrade of the store to a new release was cut short. The store is as it "
                                       "was before that upgrade, which the program's start makes again.";
    QTest::newRow("upgrade finished") << "upgrade" << "swapped"
                                      << "An upgrade of the store to a new release was cut short after every file "
                                         "was in place; it was finished.";
    QTest::newRow("restore undone") << "" << "swapping"
                                    << "A restore was cut short. The store is as it was before that restore.";
    QTest::newRow("restore finished") << "" << "swapped"
                                      << "A restore was cut short after every file was in place; it was finished.";
}

void TstRestoreSwap::recoverySaysWhatWasCutShort()
{
    // An upgrade's swap cut short with the store's database put aside: the
    // journal says it was an upgrade, and the recovery says so.
    QFETCH(QString, purpose);
    QFETCH(QString, state);
    QFETCH(QString, said);
    Snapshot files = m_live;
    const QByteArray store = files.take("DATA.FDB");
    const QString s = ".restore-Ab12Cd";
    if (state == "swapping") {
        files.insert(s + "/replaced/DATA.FDB", store);
        files.insert(s + "/upgraded.fdb", "the copy");
    } else {
        files.insert("DATA.FDB", store);
        files.insert(s + "/replaced/DATA.FDB", "the store before");
    }
    files.insert("restore.journal", journalText(s, s + "/upgraded.fdb", "DATA.FDB", s + "/replaced/DATA.FDB", state,
                                                purpose));
    Home home(files);
    QString output;
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
    QVERIFY2(output.contains("   " + said + "\n"), qPrintable(output));
    QCOMPARE(describe(snapshot(home.data())), m_liveState);
}

void TstRestoreSwap::startSaysWhatBecameOfAnUnreadableJournal()
{
    // The program's start finds a journal it cannot read: it says what the
    // file is and that it was set aside, with no unfilled main window behind
    // the message, and goes on to open the store; the next start says
    // nothing more.
    TestProgram program;
    const QString data = QFileInfo(program.databasePath()).path() + "/";
    writeFile(data + "restore.journal", "\x01 garbage");
    bool windowShown = true;
    TMain *main = startAsAdmin(program, windowShown);
    QCOMPARE(program.answers.texts().size(), 1);
    QVERIFY2(program.answers.texts().first().startsWith(
                 QString("The journal \"%1restore.journal\" of a restore or upgrade that was cut short is damaged (it "
                         "is not a journal this program wrote); it was set aside as \"%1restore.journal.set-aside\" "
                         "and nothing it names was moved. The store is opened as it stands")
                     .arg(data)),
             qPrintable(program.answers.texts().first()));
    QVERIFY(!windowShown);
    QCOMPARE(main->ExitStatus(), 0);
    QVERIFY(main->isVisible());
    QVERIFY(main->Store().DataConn->isOpen());
    QVERIFY(QFile::exists(data + "restore.journal.set-aside"));
    QVERIFY(!QFile::exists(data + "restore.journal"));
}

void TstRestoreSwap::startSaysAFinishedSwapWasFinished_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QString>("said");
    QTest::newRow("restore") << "" << "A restore was cut short after every file was in place; it was finished.";
    QTest::newRow("upgrade") << "upgrade"
                             << "An upgrade of the store to a new release was cut short after every file was in "
                                "place; it was finished.";
}

void TstRestoreSwap::startSaysAFinishedSwapWasFinished()
{
    // Killed at its very end: every file in place, the journal still there.
    // The program's start finishes it and says so, as the set-up does, with
    // no unfilled main window behind the message, and goes on.
    QFETCH(QString, purpose);
    QFETCH(QString, said);
    TestProgram program;
    const QString data = QFileInfo(program.databasePath()).path() + "/";
    const QString s = ".restore-Ab12Cd";
    writeFile(data + s + "/replaced/DATA.FDB", "the store before");
    writeFile(data + "restore.journal",
              journalText(s, s + "/restored.fdb", "DATA.FDB", s + "/replaced/DATA.FDB", "swapped", purpose));
    bool windowShown = true;
    TMain *main = startAsAdmin(program, windowShown);
    QCOMPARE(program.answers.texts(), QStringList{said});
    QVERIFY(!windowShown);
    QCOMPARE(main->ExitStatus(), 0);
    QVERIFY(main->isVisible());
    QVERIFY(main->Store().DataConn->isOpen());
    QVERIFY(!QFileInfo::exists(data + "restore.journal"));
    QTRY_VERIFY(!QFileInfo::exists(data + s));
}

void TstRestoreSwap::restoreDoesNotSwapAStoreOpenElsewhere()
{
    // Another process shares the store's file (the engine in classic mode):
    // the restore says the store is open there and which program has it,
    // and moves nothing; every row the other commits is kept.
    const QProcessEnvironment classic = SecondProcess::classicEnvironment();
    if (classic.isEmpty() || QStandardPaths::findExecutable("isql-fb").isEmpty())
        QSKIP("isql-fb or the engine's files are not installed");
    Home home(m_live);
    SecondProcess other(home.data() + "DATA.FDB", true);
    QVERIFY(other.started());
    QString said = other.run("update SETUP set STR = 'first' where SID = 1; commit;");
    QVERIFY2(!said.contains("Statement failed"), qPrintable(said));
    QString output;
    QCOMPARE(home.run(RESTORE_CHILD, {home.data(), m_backup}, &output), 1);
    QVERIFY2(output.contains(QString("The database \"%1DATA.FDB\" is open in another program (isql-fb (process %2)); "
                                     "nothing was moved. Close that program, then try again.")
                                 .arg(home.data())
                                 .arg(other.processId())),
             qPrintable(output));
    said = other.run("update SETUP set STR = 'second' where SID = 1; commit;");
    QVERIFY2(!said.contains("Statement failed"), qPrintable(said));
    other.finish();
    Snapshot files = snapshot(home.data());
    QCOMPARE(storeRows(files.value("DATA.FDB")).filter("second").size(), 1);
    QVERIFY(!QFile::exists(home.data() + "restore.journal"));
    QVERIFY(!home.stagingLeft());
}

void TstRestoreSwap::restoreWhoseUndoFailedSaysSo()
{
    // The restored database takes the store's place, the restored notes
    // cannot be moved in, and the store's own database cannot be moved back:
    // the restore must not say the store was left as it was, and the next
    // start puts it back from the journal.
    Home home(m_live);
    QProcessEnvironment faults;
    faults.insert("LD_PRELOAD", FILE_FAULT);
    faults.insert("VANTOREL_REFUSE_RENAME_FROM", "/data/notes.txt|/replaced/");
    QString output;
    QCOMPARE(home.run(RESTORE_CHILD, {home.data(), m_backup}, &output, faults), 1);
    QVERIFY2(!output.contains("The store was left as it was"), qPrintable(output));
    QVERIFY2(output.contains(QString("the store is not as it was. Close the program and start it again; its start puts "
                                     "the store's files back from the journal \"%1restore.journal\".")
                                 .arg(home.data())),
             qPrintable(output));
    QVERIFY(QFile::exists(home.data() + backup::RestoreSwap::journalName()));
    QCOMPARE(home.run(SETUP_TOOL, {}, &output), 0);
    QCOMPARE(describe(snapshot(home.data())), m_liveState);
    QVERIFY(!QFile::exists(home.data() + backup::RestoreSwap::journalName()));
    QVERIFY(!home.stagingLeft());
}

QTEST_MAIN(TstRestoreSwap)
#include "tst_restoreswap.moc"
