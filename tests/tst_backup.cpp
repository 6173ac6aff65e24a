#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "shell/backform.h"
#include "backup/backupservice.h"
#include "core/machinesettings.h"
#include "shell/progressform.h"
#include "storedb/fbclient.h"
#include "teststore.h"

using namespace shell;

namespace {

using Snapshot = QMap<QString, QByteArray>;

// Every file under a folder (sub-folders included), by relative path.
Snapshot snapshot(const QString &folder)
{
    Snapshot s;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            s.insert(QDir(folder).relativeFilePath(p), f.readAll());
    }
    return s;
}

// The same files, the database compared past its header page (attaching a
// database, as the check of a restored one does, renumbers the header's
// attachment counter and nothing else).
void compareStores(Snapshot actual, Snapshot expected)
{
    QCOMPARE(actual.keys(), expected.keys());
    const QByteArray a = actual.take("DATA.FDB");
    const QByteArray e = expected.take("DATA.FDB");
    QVERIFY(a.size() > 8192);
    const int pageSize = quint8(e.at(16)) | quint8(e.at(17)) << 8;
    QCOMPARE(pageSize, 8192);
    QCOMPARE(a.size(), e.size());
    QVERIFY2(a.mid(pageSize) == e.mid(pageSize), "database pages differ");
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    QRandomGenerator gen(seed);
    for (auto &c : b)
        c = char(gen.bounded(256));
    return b;
}

// A store's data folder with a live connection, as the main form holds it.
struct Store {
    TestStore db;
    storedb::Connection conn;
    bool live = true; // reconnect really attaches
    int disconnects = 0;
    int reconnects = 0;
    QList<ShellMessage> messages;
    BackupService service;

    Store()
        : service(db.folder())
    {
        conn.open(db.params());
        service.disconnectDatabase = [this] { ++disconnects; conn.close(); };
        service.reconnectDatabase = [this] { ++reconnects; if (live) conn.open(db.params()); };
        service.message = [this](const ShellMessage &m) { messages << m; };
        writeFile(folder() + "notes.txt", "store notes");
        writeFile(folder() + "storemempics/cust1.bmp", noise(40000, 1));
        writeFile(folder() + "storerentpics/film 7.jpg", noise(70000, 2));
        writeFile(folder() + "storerentpics/cover.bmp", QByteArray(50000, 'c'));
    }
    QString folder() const { return db.folder(); }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : messages)
            t << m.text.section(QStringLiteral("\n\n"), 0, 0);
        return t;
    }
};

class RecordingProgress : public BackupProgress {
public:
    QStringList captions;
    int steps = 0;
    int finishes = 0;
    void start(const QString &caption, BackupFile *) override { captions << caption; }
    void step() override { ++steps; }
    void finish() override { ++finishes; }
};

QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// An archive as the Windows program wrote it: full lower-case paths with a
// drive letter and backslashes, pieces stored raw.
QByteArray windowsArchive(const QList<QPair<QByteArray, QByteArray>> &files)
{
    qint64 total = 0;
    for (const auto &f : files)
        total += f.second.size();
    QByteArray a = le32(0) + le32(qint32(total)) + le32(qint32(files.size()));
    for (const auto &f : files) {
        a += le32(qint32(f.first.size())) + f.first + le32(0x3A6773C5) + QByteArray("EC2\0", 4);
        for (qsizetype pos = 0; pos < f.second.size(); pos += 16384) {
            const QByteArray piece = f.second.mid(pos, 16384);
            a += le32(-qint32(piece.size())) + piece;
        }
        a += le32(0);
    }
    return a + le32(0);
}

const QString kNotRestoredDamaged = "The backup file is damaged. Nothing was restored.";

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void backupThenRestoreGivesIdenticalFiles();
    void restoreIntoEmptyFolder();
    void windowsBackupRestores();
    void progressWindowIsModalWhileConnectionIsDown();
    void backupLeavesOutWorkingFilesAndDestination();
    void cancelledBackupLeavesNoFileAndKeepsDate();
    void failedBackupLeavesNoFileAndKeepsDate();
    void badArchivesLeaveStoreUntouched_data();
    void badArchivesLeaveStoreUntouched();
    void unopenableDatabaseLeavesStoreUntouched();
    void archiveWithoutDatabaseLeavesStoreUntouched();
    void cancelledRestoreLeavesStoreUntouched();
    void missingBackupFileDoesNothing();
    void failedRestoreWithoutDatabaseEndsProgram();
    void schedule();
    void promptRefusesMissingFolder_data();
    void promptRefusesMissingFolder();
    void promptFilledFromSettings();
};

void TstBackup::backupThenRestoreGivesIdenticalFiles()
{
    Store s;
    QTemporaryDir out;
    RecordingProgress progress;
    s.service.progress = &progress;
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    QVERIFY(before.contains("DATA.FDB"));
    const QString bck = out.filePath("store.bck");
    QVERIFY(s.service.backupData(bck));
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(s.disconnects, 1);
    QCOMPARE(s.reconnects, 1);
    QCOMPARE(progress.captions, QStringList{"Backing up"});
    QCOMPARE(progress.steps, 4);
    QCOMPARE(snapshot(s.folder()), before); // working files gone again

    // The outer archive holds the three inner ones, in order.
    {
        QTemporaryDir look;
        BackupFile bf;
        QVERIFY(bf.restore(bck, look.path()));
        QStringList names;
        for (const QString &p : bf.restoredFiles())
            names << QFileInfo(p).fileName();
        QCOMPARE(names, (QStringList{"temp.tmp", "tempsmp.tmp", "tempsrp.tmp"}));
    }

    // Change the store, then put the backup back.
    s.conn.open(s.db.params());
    s.conn.execute("update SETUP set STR = 'changed' where SID = 1");
    writeFile(s.folder() + "notes.txt", "later notes");
    QFile::remove(s.folder() + "storemempics/cust1.bmp");
    QVERIFY(QFile::rename(s.folder() + "storerentpics/cover.bmp", s.folder() + "storerentpics/COVER.BMP"));
    writeFile(s.folder() + "storerentpics/new.jpg", "added after the backup");

    progress = RecordingProgress();
    QCOMPARE(s.service.restoreData(bck), BackupService::RestoreOutcome::Restored);
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(progress.captions, QStringList{"Restoring"});
    QCOMPARE(progress.steps, 4);
    QCOMPARE(s.reconnects, 2);
    QVERIFY(!s.conn.isOpen());

    Snapshot after = snapshot(s.folder());
    QCOMPARE(after.take("storerentpics/new.jpg"), QByteArray("added after the backup"));
    // Names match without regard to case: the file under its other spelling
    // was replaced, not doubled.
    QCOMPARE(after.take("storerentpics/COVER.BMP"), QByteArray(50000, 'c'));
    Snapshot expected = before;
    expected.remove("storerentpics/cover.bmp");
    compareStores(after, expected);
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files), (QStringList{"DATA.FDB", "notes.txt"}));
    s.conn.open(s.db.params());
    QCOMPARE(s.conn.scalar("select STR from SETUP where SID = 1").toString() == "changed", false);
}

void TstBackup::restoreIntoEmptyFolder()
{
    Store s;
    QTemporaryDir out;
    const QString bck = out.filePath("store.bck");
    QVERIFY(s.service.backupData(bck));
    s.conn.close();
    const Snapshot original = snapshot(s.folder());

    QTemporaryDir other;
    BackupService fresh(other.path());
    QList<ShellMessage> msgs;
    fresh.message = [&](const ShellMessage &m) { msgs << m; };
    int reconnects = 0;
    fresh.reconnectDatabase = [&] { ++reconnects; };
    QCOMPARE(fresh.restoreData(bck), BackupService::RestoreOutcome::Restored);
    QCOMPARE(msgs.size(), 0);
    QCOMPARE(reconnects, 1);
    // Stored names are lower case; the database still gets the name the
    // program opens.
    compareStores(snapshot(other.path()), original);
    storedb::Connection c;
    storedb::Connection::Params p;
    p.database = other.filePath("DATA.FDB");
    c.open(p);
    QVERIFY(c.scalar("select count(*) from WORKERS").toLongLong() >= 1);
}

void TstBackup::windowsBackupRestores()
{
    // The database of another store, as the Windows program would have
    // archived it from its documents folder.
    TestStore source;
    QFile dbFile(source.databasePath());
    QVERIFY(dbFile.open(QIODevice::ReadOnly));
    const QByteArray db = dbFile.readAll();
    const QByteArray dir = "c:\\documents and settings\\all users\\documents\\tamrivest\\vantorel\\";
    const QByteArray photo = noise(20000, 5);
    const QByteArray outer = windowsArchive({
        {dir + "temp.tmp", windowsArchive({{dir + "data.fdb", db}, {dir + "readme.txt", "windows notes"}})},
        {dir + "tempsmp.tmp", windowsArchive({{dir + "storemempics\\cust12.bmp", photo}})},
        {dir + "tempsrp.tmp", windowsArchive({})},
    });
    QTemporaryDir out;
    writeFile(out.filePath("win.bck"), outer);

    Store s;
    s.conn.close();
    s.live = false;
    writeFile(s.folder() + ".restore-AbC123/archive/temp.tmp", "left by a crashed restore");
    QCOMPARE(s.service.restoreData(out.filePath("win.bck")), BackupService::RestoreOutcome::Restored);
    QVERIFY(!QFileInfo::exists(s.folder() + ".restore-AbC123"));
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files), (QStringList{"DATA.FDB", "notes.txt", "readme.txt"}));
    const Snapshot after = snapshot(s.folder());
    QCOMPARE(after.value("DATA.FDB").mid(8192), db.mid(8192));
    QCOMPARE(after.value("readme.txt"), QByteArray("windows notes"));
    QCOMPARE(after.value("storemempics/cust12.bmp"), photo);
    QCOMPARE(after.value("storemempics/cust1.bmp"), noise(40000, 1)); // kept
    QCOMPARE(QFileInfo(s.folder() + "readme.txt").lastModified(), QDateTime(QDate(2009, 3, 7), QTime(14, 30, 10)));
}

void TstBackup::progressWindowIsModalWhileConnectionIsDown()
{
    Store s;
    QWidget mainWindow;
    mainWindow.show();
    TProgressForm form(&mainWindow);
    s.service.progress = &form;
    int blocks = 0;
    bool modalThroughout = true;
    s.service.archive().onBlock = [&] {
        ++blocks;
        modalThroughout = modalThroughout && !s.conn.isOpen() && form.isVisible()
            && QApplication::activeModalWidget() == &form && form.BackupFile == &s.service.archive();
    };
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    QVERIFY(blocks > 4);
    QVERIFY(modalThroughout);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.position(), 4);
}

void TstBackup::backupLeavesOutWorkingFilesAndDestination()
{
    Store s;
    writeFile(s.folder() + "temp.tmp", "stale working file");
    writeFile(s.folder() + "TEMPSRP.TMP", "stale working file");
    writeFile(s.folder() + "mine.bck", "earlier backup at the same place");
    QVERIFY(s.service.backupData(s.folder() + "mine.bck"));

    QTemporaryDir look;
    BackupFile bf;
    QVERIFY(bf.restore(s.folder() + "mine.bck", look.filePath("outer")));
    QVERIFY(bf.restore(look.filePath("outer/temp.tmp"), look.filePath("data")));
    QStringList names = QDir(look.filePath("data")).entryList(QDir::Files);
    QCOMPARE(names, (QStringList{"data.fdb", "notes.txt"}));
    QVERIFY(!QFile::exists(s.folder() + "temp.tmp"));
}

void TstBackup::cancelledBackupLeavesNoFileAndKeepsDate()
{
    Store s;
    QWidget mainWindow;
    TProgressForm form(&mainWindow);
    s.service.progress = &form;
    int blocks = 0;
    s.service.archive().onBlock = [&] {
        if (++blocks == 3)
            form.findChild<QPushButton *>("Cancel")->click();
    };
    QTemporaryDir out;
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    MachineSettings settings;
    settings.NextDate = 100;
    BackupPromptResult answer{true, out.filePath("b.bck"), 2, false};
    QVERIFY(!applyBackupPrompt(settings, answer, s.service, 200));
    QCOMPARE(settings.NextDate, 100.0);
    QCOMPARE(settings.BackupDest, out.filePath("b.bck"));
    QCOMPARE(settings.BackupFreq, 2);
    QVERIFY(!QFile::exists(out.filePath("b.bck")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(snapshot(s.folder()), before);
    QCOMPARE(s.texts(), QStringList{"The backup was cancelled. No backup file was written."});
    QCOMPARE(s.messages[0].icon, ShellMessage::Icon::Warning);
    QCOMPARE(blocks, 3);
    QCOMPARE(s.reconnects, 1);
}

void TstBackup::failedBackupLeavesNoFileAndKeepsDate()
{
    Store s;
    QTemporaryDir out;
    MachineSettings settings;
    settings.NextDate = 100;
    const QString dest = out.filePath("no such folder/b.bck");
    BackupPromptResult answer{true, dest, 1, true};
    QVERIFY(!applyBackupPrompt(settings, answer, s.service, 200));
    QCOMPARE(settings.NextDate, 100.0);
    QCOMPARE(settings.DoBackup, false);
    QCOMPARE(s.texts(), (QStringList{"Cannot write to archive", "The backup did not complete. No backup file was written."}));
    QCOMPARE(s.messages[0].caption, QString());
    QVERIFY(!QFile::exists(dest));
    QVERIFY(!QFile::exists(s.folder() + "temp.tmp"));
    QVERIFY(s.conn.isOpen());

    // And a good one moves the date by the chosen interval.
    answer.path = out.filePath("b.bck");
    QVERIFY(applyBackupPrompt(settings, answer, s.service, 200));
    QCOMPARE(settings.NextDate, 201.0);
}

void TstBackup::badArchivesLeaveStoreUntouched_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("truncated") << "truncate" << QStringList{"Cannot read file", kNotRestoredDamaged};
    QTest::newRow("flipped bytes") << "flip" << QStringList{"Compression error", kNotRestoredDamaged};
    QTest::newRow("foreign file") << "foreign" << QStringList{"Cannot read archive", kNotRestoredDamaged};
    QTest::newRow("archive of other files") << "other" << QStringList{"The chosen file is not a backup file. Nothing was restored."};
}

void TstBackup::badArchivesLeaveStoreUntouched()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, texts);
    Store s;
    QTemporaryDir out;
    const QString bck = out.filePath("b.bck");
    if (damage == "foreign") {
        writeFile(bck, "This is a letter, not a backup file.\n");
    } else if (damage == "other") {
        writeFile(out.filePath("x.txt"), "something");
        BackupFile bf;
        QVERIFY(bf.backup({out.filePath("x.txt")}, bck));
    } else {
        QVERIFY(s.service.backupData(bck));
        QFile f(bck);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        if (damage == "truncate") {
            all.truncate(all.size() * 2 / 3);
        } else {
            // Damage the middle of the database's compressed blocks.
            for (qsizetype i = all.size() / 8; i < all.size() / 8 + 64; ++i)
                all[i] = char(all[i] ^ 0x5A);
        }
        f.resize(0);
        f.seek(0);
        f.write(all);
    }
    // The store changes after the backup; a failed restore must keep that.
    s.conn.execute("update SETUP set STR = 'kept' where SID = 1");
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    s.messages.clear();

    QCOMPARE(s.service.restoreData(bck), BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), texts);
    QCOMPARE(snapshot(s.folder()), before);
    QCOMPARE(s.reconnects, damage == "other" || damage == "foreign" ? 1 : 2);
    s.conn.open(s.db.params());
    QCOMPARE(s.conn.scalar("select STR from SETUP where SID = 1").toString(), QString("kept"));
}

void TstBackup::unopenableDatabaseLeavesStoreUntouched()
{
    // A store whose database this server cannot open (as one written by an
    // older server generation).
    QTemporaryDir old;
    writeFile(old.filePath("DATA.FDB"), noise(16384, 9));
    writeFile(old.filePath("notes.txt"), "old notes");
    BackupService oldService(old.path());
    QTemporaryDir out;
    QVERIFY(oldService.backupData(out.filePath("old.bck")));

    Store s;
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    QCOMPARE(s.service.restoreData(out.filePath("old.bck")), BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{"The database in the backup file cannot be opened. Nothing was restored."});
    QVERIFY(s.messages[0].text.contains("\n\n")); // the server's own reason follows
    QCOMPARE(s.messages[0].caption, QString("Tamrivest"));
    QCOMPARE(s.reconnects, 1);
    QCOMPARE(snapshot(s.folder()), before);
}

void TstBackup::archiveWithoutDatabaseLeavesStoreUntouched()
{
    QTemporaryDir nodb;
    writeFile(nodb.filePath("notes.txt"), "no database here");
    BackupService other(nodb.path());
    QTemporaryDir out;
    QVERIFY(other.backupData(out.filePath("nodb.bck")));

    Store s;
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    QCOMPARE(s.service.restoreData(out.filePath("nodb.bck")), BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{"The backup file holds no database. Nothing was restored."});
    QCOMPARE(snapshot(s.folder()), before);
}

void TstBackup::cancelledRestoreLeavesStoreUntouched()
{
    Store s;
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    writeFile(s.folder() + "notes.txt", "changed after the backup");
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());

    TProgressForm form;
    s.service.progress = &form;
    int blocks = 0;
    s.service.archive().onBlock = [&] {
        if (++blocks == 20)
            form.findChild<QPushButton *>("Cancel")->click();
    };
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{"The restore was cancelled. Nothing was restored."});
    QCOMPARE(snapshot(s.folder()), before);
}

void TstBackup::missingBackupFileDoesNothing()
{
    Store s;
    QTemporaryDir out;
    QCOMPARE(s.service.restoreData(out.filePath("gone.bck")), BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.disconnects, 0);
    QCOMPARE(s.texts(), QStringList());
}

void TstBackup::failedRestoreWithoutDatabaseEndsProgram()
{
    QTemporaryDir empty;
    BackupService service(empty.path());
    QStringList texts;
    service.message = [&](const ShellMessage &m) { texts << m.text; };
    int reconnects = 0;
    service.reconnectDatabase = [&] { ++reconnects; };
    QTemporaryDir out;
    writeFile(out.filePath("b.bck"), "junk");
    QCOMPARE(service.restoreData(out.filePath("b.bck")), BackupService::RestoreOutcome::MissingDatabase);
    QCOMPARE(texts.last(), QString("Missing Database"));
    QCOMPARE(reconnects, 0);
}

void TstBackup::schedule()
{
    QCOMPARE(backupIntervalDays(0), 0);
    QCOMPARE(backupIntervalDays(1), 1);
    QCOMPARE(backupIntervalDays(2), 7);
    QCOMPARE(backupIntervalDays(3), 30);
    MachineSettings s;
    s.DoBackup = true;
    s.NextDate = 50;
    QVERIFY(backupPromptDue(s, 50));
    QVERIFY(!backupPromptDue(s, 49));
    s.DoBackup = false;
    QVERIFY(!backupPromptDue(s, 60));

    // "Do not show again" with Cancel: no backup, no more prompts.
    QTemporaryDir dir;
    BackupService service(dir.path());
    s.DoBackup = true;
    QVERIFY(!applyBackupPrompt(s, BackupPromptResult{false, "x", 3, true}, service, 60));
    QCOMPARE(s.DoBackup, false);
    QCOMPARE(s.NextDate, 50.0);
}

void TstBackup::promptRefusesMissingFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("bare file name") << "backup.bck" << false;
    QTest::newRow("missing folder") << "@/nowhere/backup.bck" << false;
    QTest::newRow("existing folder, blanks around") << "  @/backup.bck  " << true;
}

void TstBackup::promptRefusesMissingFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    typed.replace("@", dir.path());
    TBackForm form;
    QStringList texts;
    form.message = [&](const ShellMessage &m) { texts << m.caption + ": " + m.text; };
    form.findChild<QLineEdit *>("Edit1")->setText(typed);
    form.show();
    form.findChild<QPushButton *>("Button1")->click();
    QCOMPARE(form.result() == QDialog::Accepted, accepted);
    QCOMPARE(form.isVisible(), !accepted);
    QCOMPARE(form.fileName(), typed.trimmed());
    QCOMPARE(texts, accepted ? QStringList() : QStringList{"Tamrivest: The specified location does not exist"});
}

void TstBackup::promptFilledFromSettings()
{
    MachineSettings s;
    s.BackupDest = "/tmp/store.bck";
    s.BackupFreq = 2;
    s.DoBackup = true;
    TBackForm form;
    form.setFromSettings(s);
    QCOMPARE(form.fileName(), QString("/tmp/store.bck"));
    QCOMPARE(form.frequency(), 2);
    QCOMPARE(form.doNotShowAgain(), false);
    form.chooseFile = [](const QString &start) { return start + ".new"; };
    form.findChild<QPushButton *>("Button3")->click();
    QCOMPARE(form.fileName(), QString("/tmp/store.bck.new"));
    form.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    form.findChild<QPushButton *>("Button2")->click();
    const BackupPromptResult r = form.answer();
    QCOMPARE(r.accepted, false);
    QCOMPARE(r.doNotShowAgain, true);
    QCOMPARE(r.frequency, 2);
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
