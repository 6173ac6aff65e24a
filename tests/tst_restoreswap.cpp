// A restore killed at every step of putting its files in place: the next
// run of the install command (as the next start of the program) leaves the
// store wholly as it was or wholly restored, never a mix, and never makes a
// new empty store beside the interrupted one.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "backup/backupservice.h"
#include "backup/restoreswap.h"
#include "storedb/fbclient.h"
#include "core/passphrase.h"
#include "teststore.h"

using namespace backup;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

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
    int run(const QString &program, const QStringList &args, QString *output = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

QTEST_MAIN(TstRestoreSwap)
#include "tst_restoreswap.moc"
