/*
 * Backs up and restores store folders with a real database engine, and checks the files on disk,
 * the messages shown and the callbacks made. A typical test builds a Store, writes a backup into a
 * second temporary folder, changes the data folder, restores, and compares snapshots taken before
 * and after. The service reports through callbacks that the tests fill with counters and lists, so
 * one run shows what happened and in which order. The connection is closed before the files are
 * compared byte by byte. The later tests start the whole program and press its menu actions
 * instead of calling the service.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "shell/backform.h"
#include "backup/backupprompt.h"
#include "backup/backupservice.h"
#include "backup/restoreswap.h"
#include "core/fieldcipher.h"
#include "core/machinesettings.h"
#include "shell/MainForm.h"
#include "shell/progressform.h"
#include "core/storelock.h"
#include "storedb/fbclient.h"
#include "storedb/schema.h"
#include "storedb/storecheck.h"
#include "storedb/upgrade.h"
#include "killedwriter.h"
#include "testprogram.h"
#include "teststore.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>

using namespace backup;

namespace {

// The same files; the database holds the same rows in as many pages (a
// restore checks the database it puts back, and the check's transactions
// change a few pages without changing any row).
void compareStores(Snapshot actual, Snapshot expected)
{
    // A failed check returns from this helper and not from the test that called it, so the test is
    // marked failed but runs on. The key lists come first: once they are equal, the lookups by
    // name below cannot miss.
    QCOMPARE(actual.keys(), expected.keys());
    const QByteArray a = actual.take("DATA.FDB");
    const QByteArray e = expected.take("DATA.FDB");
    QVERIFY(a.size() > 8192);
    // The page size is read from two bytes of the database's header, the low byte first: for 8192
    // (0x2000) they are 0x00 and 0x20, and 0x00 | 0x20 << 8 gives 8192. The casts to quint8 keep a
    // byte above 0x7F from turning negative where char is signed.
    const int pageSize = quint8(e.at(16)) | quint8(e.at(17)) << 8;
    QCOMPARE(pageSize, 8192);
    QCOMPARE(a.size(), e.size());
    const QStringList rows = storeRows(a);
    // Guards the comparison below: two empty lists would compare equal, so a reader that found no
    // rows would otherwise let the check pass.
    QVERIFY(rows.size() > 20);
    QCOMPARE(rows, storeRows(e));
    // The databases were taken out of both maps above, so what is left are files that must match
    // byte for byte. The message on failure is the file's name, not its contents.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
}

// A store's data folder with a live connection, as the main form holds it.
struct Store {
    // The order of the members matters. The service is built from the folder of db, so db has to
    // exist first; on destruction the order is reversed, and the connection goes before the
    // temporary folder that holds its database.
    TestStore db;
    storedb::Connection conn;
    // Tests set it to false when they compare the folder's bytes after a backup or restore: the
    // reconnect is still counted, but no connection opens the database and changes pages before
    // the snapshot is taken.
    bool live = true; // reconnect really attaches
    int disconnects = 0;
    int reconnects = 0;
    QList<core::ShellMessage> messages;
    backup::BackupService service;

    // Connects, hooks the callbacks up and then fills the folder with one file beside the database
    // and three pictures in the two picture folders. The callbacks capture this object's address,
    // so a Store has to stay where it was built and must not be copied or moved.
    Store()
        : service(db.folder())
    {
        conn.open(db.params());
        service.disconnectDatabase = [this] { ++disconnects; conn.close(); };
        service.reconnectDatabase = [this] { ++reconnects; if (live) conn.open(db.params()); };
        service.message = [this](const core::ShellMessage &m) { messages << m; };
        writeFile(folder() + "notes.txt", "store notes");
        // The noise does not compress, while the 50000 equal bytes of cover.bmp compress to very
        // little, so both kinds of data pass through the archive.
        writeFile(folder() + "storemempics/cust1.bmp", noise(40000, 1));
        writeFile(folder() + "storerentpics/film 7.jpg", noise(70000, 2));
        writeFile(folder() + "storerentpics/cover.bmp", QByteArray(50000, 'c'));
    }
    QString folder() const { return db.folder(); }
    // Keeps the part of each message before its first blank line. The reason given by the server
    // or the system follows that line and can vary, so tests compare the fixed wording here and
    // look at the full text separately where the reason matters.
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : messages)
            t << m.text.section(QStringLiteral("\n\n"), 0, 0);
        return t;
    }
};

// Notes what the service reports instead of showing a window. The service holds a pointer to the
// object, so a test that assigns a new value to it between two runs resets the counts without
// having to hook it up again.
class RecordingProgress : public backup::BackupProgress {
public:
    QStringList captions;
    int steps = 0;
    int finishes = 0;
    void start(const QString &caption, backup::BackupFile *) override { captions << caption; }
    void step() override { ++steps; }
    void finish() override { ++finishes; }
};

// Four bytes, the lowest first, whatever the byte order of the machine: 16384 (0x4000) gives 00 40
// 00 00, and -1 gives FF FF FF FF. The value is made unsigned before it is shifted, so that
// negative lengths come out as their plain bit pattern.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// An archive as earlier releases of this program wrote it: full lower-case paths with a
// drive letter and backslashes, pieces stored raw.
QByteArray earlierReleaseArchive(const QList<QPair<QByteArray, QByteArray>> &files)
{
    // The total in the header counts the files' contents, without names or record fields. The
    // header is three numbers, 12 bytes in all: zero, the total and the number of files. An
    // archive of no files is the header and the closing zero, 16 bytes.
    qint64 total = 0;
    for (const auto &f : files)
        total += f.second.size();
    QByteArray a = le32(0) + le32(qint32(total)) + le32(qint32(files.size()));
    for (const auto &f : files) {
        // One record: the length of the name, the name, a number and a four-byte mark, then the
        // pieces. The mark is given with its length because it contains a zero byte, at which a
        // plain C string would end.
        a += le32(qint32(f.first.size())) + f.first + le32(0x3A6773C5) + QByteArray("EC2\0", 4);
        // A raw piece is announced by its length as a negative number, and a zero ends the file. A
        // file of 20000 bytes becomes -16384 with its piece, -3616 with the rest, then 0; an empty
        // file has the closing zero alone.
        for (qsizetype pos = 0; pos < f.second.size(); pos += 16384) {
            const QByteArray piece = f.second.mid(pos, 16384);
            a += le32(-qint32(piece.size())) + piece;
        }
        a += le32(0);
    }
    return a + le32(0);
}

} // namespace

// Qt Test runs the slots in the order declared. A slot with a partner ending in _data runs once
// for each row that the partner adds. There is no shared set-up or clean-up slot: the tests build
// their own stores and folders, so one can be run by itself.
class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void backupThenRestoreGivesIdenticalFiles();
    void restoreIntoEmptyFolder();
    void restoredFilesReachTheDiskBeforeTheOldGo();
    void replacedFilesAreDeletedAfterTheRestoreStands();
    void earlierReleaseBackupRestores();
    void progressWindowIsModalWhileConnectionIsDown();
    void backupLeavesOutWorkingFilesAndDestination();
    void workingLeftoversAreRemovedAndNeverTravel();
    void cancelledBackupLeavesNoFileAndKeepsDate();
    void failedBackupLeavesNoFileAndKeepsDate();
    void badArchivesLeaveStoreUntouched_data();
    void badArchivesLeaveStoreUntouched();
    void cancelledRestoreLeavesStoreUntouched();
    void missingBackupFileDoesNothing();
    void failedRestoreWithoutDatabaseEndsProgram();
    void schedule();
    void promptRefusesMissingFolder_data();
    void promptRefusesMissingFolder();
    void promptFilledFromSettings();
    void backupRefusesDestinationsInTheStore_data();
    void backupRefusesDestinationsInTheStore();
    void backupFollowsLinksToTheEnd_data();
    void backupFollowsLinksToTheEnd();
    void promptRefusesStoreFilesAndAsksBeforeReplacing();
    void restoreRefusesDatabasesThatAreNoSoundStore_data();
    void restoreRefusesDatabasesThatAreNoSoundStore();
    void storeAKilledWriterLeftRestoresWithEveryRow();
    void restoreRefusesStoreOfAnotherPassPhrase_data();
    void restoreRefusesStoreOfAnotherPassPhrase();
    void restoreRefusesFilesInPlaceOfTheLayout_data();
    void restoreRefusesFilesInPlaceOfTheLayout();
    void fullDiskIsNotADamagedBackup();
    void fullDiskIsToldOnce();
    void storeOfAnotherDatabaseIsLeftToTheServerTools_data();
    void storeOfAnotherDatabaseIsLeftToTheServerTools();
    void filesAreForTheOwnerOnly_data();
    void filesAreForTheOwnerOnly();
    void secondCopyOfTheProgramStops();
    void restoreReadsTheRestoredStoreAndAsksForLogIn();
    void restoreNeedsTheRightToManageWorkers();
    void backupDialogsStartInDocumentsAndAddTheExtension();
};

// The full round trip: back up, change the store in several ways, restore, and compare with the
// state before the backup. The connection is closed and kept closed so that the first snapshot and
// the later ones show files at rest.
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
    // The service disconnects and reconnects once for a backup even though the test had closed the
    // connection beforehand; it works through the callbacks and does not ask whether a connection
    // was open.
    QCOMPARE(s.disconnects, 1);
    QCOMPARE(s.reconnects, 1);
    QCOMPARE(progress.captions, QStringList{"Backing up"});
    QCOMPARE(progress.steps, 4);
    QCOMPARE(snapshot(s.folder()), before); // working files gone again

    // The outer archive holds the three inner ones, in order.
    {
        QTemporaryDir look;
        backup::BackupFile bf;
        QVERIFY(bf.restore(bck, look.path()));
        QStringList names;
        for (const QString &p : bf.restoredFiles())
            names << QFileInfo(p).fileName();
        QCOMPARE(names, (QStringList{"temp.tmp", "tempsmp.tmp", "tempsrp.tmp"}));
    }

    // Change the store, then put the backup back.
    s.conn.open(s.db.params());
    // The changes cover different cases of a restore: a database and a text file that must be
    // replaced, a picture that must come back, a picture whose name now differs in case, and a new
    // picture that the backup does not know and that must survive.
    s.conn.execute("update SETUP set STR = 'changed' where SID = 1");
    writeFile(s.folder() + "notes.txt", "later notes");
    QFile::remove(s.folder() + "storemempics/cust1.bmp");
    QVERIFY(QFile::rename(s.folder() + "storerentpics/cover.bmp", s.folder() + "storerentpics/COVER.BMP"));
    writeFile(s.folder() + "storerentpics/new.jpg", "added after the backup");

    progress = RecordingProgress();
    QCOMPARE(s.service.restoreData(bck), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(progress.captions, QStringList{"Restoring"});
    QCOMPARE(progress.steps, 4);
    // One reconnect belongs to the backup and one to the restore. The connection was opened again
    // for the change above, so finding it closed here shows that the restore had it closed before
    // it worked on the database file.
    QCOMPARE(s.reconnects, 2);
    QVERIFY(!s.conn.isOpen());

    // The files put aside go on a thread of their own once the restore
    // stands; then nothing of the restore is left beside the store.
    backup::RestoreSwap::waitForRemovals();
    // The two names that differ from the first snapshot are taken out here, each checked on its
    // own, because compareStores demands the same set of names on both sides.
    Snapshot after = snapshot(s.folder());
    QCOMPARE(after.take("storerentpics/new.jpg"), QByteArray("added after the backup"));
    // Names match without regard to case: the file under its other spelling
    // was replaced, not doubled.
    QCOMPARE(after.take("storerentpics/COVER.BMP"), QByteArray(50000, 'c'));
    // The picture still exists, but under the spelling COVER.BMP, which was taken out of the other
    // map above; its old spelling therefore has to leave this one too.
    Snapshot expected = before;
    expected.remove("storerentpics/cover.bmp");
    compareStores(after, expected);
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files), (QStringList{"DATA.FDB", "notes.txt"}));
    s.conn.open(s.db.params());
    QCOMPARE(s.conn.scalar("select STR from SETUP where SID = 1").toString() == "changed", false);
}

// Restores into a folder that has no store at all, as on a new machine. The backup's reconnect has
// opened the database again, so the connection is closed before the snapshot that serves as the
// original.
void TstBackup::restoreIntoEmptyFolder()
{
    Store s;
    QTemporaryDir out;
    const QString bck = out.filePath("store.bck");
    QVERIFY(s.service.backupData(bck));
    s.conn.close();
    const Snapshot original = snapshot(s.folder());

    QTemporaryDir other;
    // This service gets no callback for disconnecting and is expected to do without one; the
    // reconnect must still be called once, since the folder holds a database after the restore.
    backup::BackupService fresh(other.path());
    QList<core::ShellMessage> msgs;
    fresh.message = [&](const core::ShellMessage &m) { msgs << m; };
    int reconnects = 0;
    fresh.reconnectDatabase = [&] { ++reconnects; };
    QCOMPARE(fresh.restoreData(bck), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(msgs.size(), 0);
    QCOMPARE(reconnects, 1);
    // Stored names are lower case; the database still gets the name the
    // program opens.
    compareStores(snapshot(other.path()), original);
    storedb::Connection c;
    storedb::Connection::Params p;
    p.database = other.filePath("DATA.FDB");
    c.open(p);
    // Opening the file and counting its workers shows that the engine accepts the restored
    // database under the name DATA.FDB, beyond the comparison of rows.
    QVERIFY(c.scalar("select count(*) from WORKERS").toLongLong() >= 1);
}

// Records flushes and swap steps in one list, so that positions in the list show their order. Both
// kinds of entry begin with five characters, "sync " or "step ", which is why mid(5) yields the
// path or the number alone.
void TstBackup::restoredFilesReachTheDiskBeforeTheOldGo()
{
    Store s;
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    s.conn.close();
    s.live = false;
    QStringList events;
    s.service.onSync = [&](const QString &path) { events << "sync " + path; };
    s.service.onSwapStep = [&](int step) { events << "step " + QString::number(step); };
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::Restored);

    // Every restored file is flushed before the swap starts.
    const qsizetype swapStart = events.indexOf("step 1");
    // Above zero rules out two failures at once: -1 would mean that the swap never reported its
    // first step, and 0 that nothing was flushed ahead of it.
    QVERIFY(swapStart > 0);
    QStringList flushed;
    // Every entry before the first swap step is expected to be a flush of a restored file.
    // Anything else that was reported there would add a name to the list and fail the comparison.
    for (qsizetype i = 0; i < swapStart; ++i)
        flushed << QFileInfo(events[i].mid(5)).fileName();
    flushed.sort();
    QCOMPARE(flushed, (QStringList{"cover.bmp", "cust1.bmp", "data.fdb", "film 7.jpg", "notes.txt"}));

    // Every folder a file lands in is flushed after the last move and
    // before the restore is marked done, which lets the old files go: the
    // swap's last three steps mark it done, remove the journal and start
    // deleting the files put aside.
    const int last = events.last().mid(5).toInt();
    // Counts back from the number of the last step, so the test does not depend on how many files
    // are moved. If the last step were 12, the last move would be step 9 and the mark step 10,
    // with the flushes of the folders between them.
    const qsizetype lastMove = events.indexOf("step " + QString::number(last - 3));
    const qsizetype markedDone = events.indexOf("step " + QString::number(last - 2));
    for (const QString &folder : {s.folder(), s.folder() + "storemempics/", s.folder() + "storerentpics/"}) {
        // indexOf finds the first flush of the folder, so a flush reported before the last move
        // fails the check, as does none at all (-1). The folders are compared as text and must be
        // reported with their closing slash.
        const qsizetype at = events.indexOf("sync " + folder);
        QVERIFY2(at > lastMove && at < markedDone, qPrintable(folder));
    }
}

// Looks at the store at the moment the restore reports back, then at what is left once the
// deletions have run. The swap deletes replaced files on another thread, so the test may not
// assume that they are gone when restoreData returns.
void TstBackup::replacedFilesAreDeletedAfterTheRestoreStands()
{
    Store s;
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    s.conn.close();
    s.live = false;
    writeFile(s.folder() + "notes.txt", "later notes");
    // Lists the working folders of a restore that still lie in the data folder. The Hidden flag is
    // needed for names that begin with a dot, such as .restore-AbC123.
    auto staging = [&] {
        return QDir(s.folder()).entryList({backup::RestoreSwap::stagingPrefix() + "*"},
                                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // When the restore says it is done, the journal is gone and the
    // restored files are in place, whether or not the files they replaced
    // are deleted yet.
    QStringList journalAtDone;
    // Takes the place of the Store's own callback and runs while restoreData is still at work. A
    // journal that still existed would put an extra entry before the text of notes.txt, so the
    // single entry expected below proves both that the journal is gone and that the restored file
    // is in place.
    s.service.reconnectDatabase = [&] {
        if (QFile::exists(s.folder() + backup::RestoreSwap::journalName()))
            journalAtDone << "journal";
        journalAtDone << QString::fromUtf8(snapshot(s.folder()).value("notes.txt"));
    };
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(journalAtDone, QStringList{"store notes"});

    // A recovery started at once (the next restore's, or the next start's)
    // waits for the deletion rather than racing it, and finds nothing to
    // undo.
    QCOMPARE(backup::RestoreSwap(s.folder()).recover(), backup::RestoreSwap::Recovery::Nothing);
    QCOMPARE(staging(), QStringList());

    // A second restore straight after the first works the same way.
    writeFile(s.folder() + "notes.txt", "later notes");
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(snapshot(s.folder()).value("notes.txt"), QByteArray("store notes"));
    backup::RestoreSwap::waitForRemovals();
    QCOMPARE(staging(), QStringList());
    QCOMPARE(s.texts(), QStringList());
}

// Builds by hand an archive in the older layout and restores it into a store that already has
// files. This checks that full paths with backslashes are cut down to the store's own folders and
// that raw pieces are read.
void TstBackup::earlierReleaseBackupRestores()
{
    // The database of another store, as earlier releases of this program would have
    // archived it from its documents folder.
    TestStore source;
    // No connection to this store is opened, so its file is at rest and can be read whole. The
    // bytes go into the archive and serve later as the source of the expected rows.
    QFile dbFile(source.databasePath());
    QVERIFY(dbFile.open(QIODevice::ReadOnly));
    const QByteArray db = dbFile.readAll();
    const QByteArray dir = "c:\\documents and settings\\all users\\documents\\tamrivest\\vantorel\\";
    const QByteArray photo = noise(20000, 5);
    // Three inner archives inside an outer one, as the current backup makes them too. The last
    // holds no files, so an archive of a header and a closing zero has to be accepted as an empty
    // picture folder.
    const QByteArray outer = earlierReleaseArchive({
        {dir + "temp.tmp", earlierReleaseArchive({{dir + "data.fdb", db}, {dir + "readme.txt", "store notes"}})},
        {dir + "tempsmp.tmp", earlierReleaseArchive({{dir + "storemempics\\cust12.bmp", photo}})},
        {dir + "tempsrp.tmp", earlierReleaseArchive({})},
    });
    QTemporaryDir out;
    writeFile(out.filePath("win.bck"), outer);

    Store s;
    s.conn.close();
    s.live = false;
    // Stands for a restore that was broken off earlier; the new restore must clear that working
    // folder away, although the leftover is not its own.
    writeFile(s.folder() + ".restore-AbC123/archive/temp.tmp", "left by a crashed restore");
    QCOMPARE(s.service.restoreData(out.filePath("win.bck")), backup::BackupService::RestoreOutcome::Restored);
    QVERIFY(!QFileInfo::exists(s.folder() + ".restore-AbC123"));
    QCOMPARE(s.texts(), QStringList());
    // A restore replaces and adds but does not remove: notes.txt is not in this archive and stays,
    // readme.txt is new, and the database has the upper-case name although the archive spells it
    // in lower case.
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files), (QStringList{"DATA.FDB", "notes.txt", "readme.txt"}));
    const Snapshot after = snapshot(s.folder());
    QCOMPARE(storeRows(after.value("DATA.FDB")), storeRows(db));
    QCOMPARE(after.value("readme.txt"), QByteArray("store notes"));
    QCOMPARE(after.value("storemempics/cust12.bmp"), photo);
    QCOMPARE(after.value("storemempics/cust1.bmp"), noise(40000, 1)); // kept
    // The time comes out of the archive's record and not from the moment of the restore.
    QCOMPARE(QFileInfo(s.folder() + "readme.txt").lastModified(), QDateTime(QDate(2009, 3, 7), QTime(14, 30, 10)));
}

// Samples the state at every block the archive handles. The flag can only go from true to false,
// so a single block at which the connection was open or the window was not the active modal one
// fails the test at the end.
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
    // Without this a callback that never ran would leave the flag true and the test would prove
    // nothing.
    QVERIFY(blocks > 4);
    QVERIFY(modalThroughout);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.position(), 4);
}

// Places stale working files, in two spellings, and a held lock in the data folder, and then
// unpacks the backup to see what travelled. The destination also exists already and must be
// replaced by the new archive.
void TstBackup::backupLeavesOutWorkingFilesAndDestination()
{
    Store s;
    writeFile(s.folder() + "temp.tmp", "stale working file");
    writeFile(s.folder() + "TEMPSRP.TMP", "stale working file");
    // The running program's lock belongs to it, not to the store.
    core::StoreLock lock(s.folder());
    QVERIFY(lock.acquire());
    QVERIFY(QFile::exists(s.folder() + "vantorel.lock"));
    QTemporaryDir out;
    writeFile(out.filePath("mine.bck"), "earlier backup at the same place");
    QVERIFY(s.service.backupData(out.filePath("mine.bck")));

    QTemporaryDir look;
    backup::BackupFile bf;
    // Two steps are needed to see the data folder's files: the outer archive holds inner archives,
    // and temp.tmp is the inner one with the database and the files beside it. Neither the lock
    // nor a working file may appear in the list.
    QVERIFY(bf.restore(out.filePath("mine.bck"), look.filePath("outer")));
    QVERIFY(bf.restore(look.filePath("outer/temp.tmp"), look.filePath("data")));
    QStringList names = QDir(look.filePath("data")).entryList(QDir::Files);
    QCOMPARE(names, (QStringList{"data.fdb", "notes.txt"}));
    QVERIFY(!QFile::exists(s.folder() + "temp.tmp"));
}

void TstBackup::workingLeftoversAreRemovedAndNeverTravel()
{
    // What a kill leaves while the journal or an inner archive is written
    // under its temporary name.
    Store s;
    // The leftovers used in this test end in a dot and six letters or digits, as in
    // restore.journal.Ab12Cd. The file restore.journal.txt begins the same way but belongs to the
    // store, so it must be backed up and must outlive the recovery.
    writeFile(s.folder() + "restore.journal.Ab12Cd", "{\"state\": \"swa");
    writeFile(s.folder() + "temp.tmp.Zz9Yy8", "part of an inner archive");
    writeFile(s.folder() + "restore.journal.txt", "the store's own file, whatever its name");
    // A journal the start set aside belongs to this machine's recovery: a
    // restore elsewhere must not bring it along to hold that store's
    // working folders.
    writeFile(s.folder() + "restore.journal.set-aside", "{\"state\": \"swapping\", \"moves\": []}");
    writeFile(s.folder() + "restore.journal.set-aside-2", "garbage");
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    QTemporaryDir look;
    backup::BackupFile bf;
    QVERIFY(bf.restore(out.filePath("b.bck"), look.filePath("outer")));
    QVERIFY(bf.restore(look.filePath("outer/temp.tmp"), look.filePath("data")));
    QCOMPARE(QDir(look.filePath("data")).entryList(QDir::Files), (QStringList{"data.fdb", "notes.txt", "restore.journal.txt"}));
    QVERIFY(!QFileInfo::exists(s.folder() + "temp.tmp.Zz9Yy8")); // tidied away by the backup
    // remove() succeeds only when the file is there, so these two lines also show that the backup
    // left the set-aside journals in place. They go now because the list of files at the end of
    // the test does not include them.
    QVERIFY(QFile::remove(s.folder() + "restore.journal.set-aside"));
    QVERIFY(QFile::remove(s.folder() + "restore.journal.set-aside-2"));
    // Written again so that the recovery below has a leftover to remove, whatever the backup did
    // with the first one.
    writeFile(s.folder() + "restore.journal.Ab12Cd", "{\"state\": \"swa");

    // The start's recovery removes the journal's leftover.
    QCOMPARE(backup::RestoreSwap(s.folder()).recover(), backup::RestoreSwap::Recovery::Nothing);
    QVERIFY(!QFileInfo::exists(s.folder() + "restore.journal.Ab12Cd"));
    QVERIFY(QFileInfo::exists(s.folder() + "restore.journal.txt"));

    // An archive that took leftovers along does not bring them into a store.
    s.conn.close();
    s.live = false;
    const QByteArray db = snapshot(s.folder()).value("DATA.FDB");
    const QByteArray dir = "c:\\store\\";
    // Leftovers sit at both levels here: one beside the inner archive in the outer one, two beside
    // the database in the inner one. The restore must succeed and drop all three, since an older
    // archive may well contain them.
    const QByteArray outer = earlierReleaseArchive({
        {dir + "restore.journal.Qw3rTy", "a journal cut short elsewhere"},
        {dir + "temp.tmp", earlierReleaseArchive({{dir + "data.fdb", db}, {dir + "restore.journal.Xy12Zz", "{"},
                                                  {dir + "tempsmp.tmp.Aa1Bb2", "part"}})},
    });
    writeFile(out.filePath("old.bck"), outer);
    s.messages.clear();
    QCOMPARE(s.service.restoreData(out.filePath("old.bck")), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(s.texts(), QStringList());
    // Hidden files are listed as well, so that a working file whose name begins with a dot would
    // show up.
    QCOMPARE(QDir(s.folder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"DATA.FDB", "notes.txt", "restore.journal.txt"}));
}

// Presses the progress window's Cancel button from within the archive's work, at the third block.
// The count must still be 3 at the end, which shows that the archive stops at that block and does
// not run on.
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
    // The user's answer in the prompt: accepted, the path, the frequency and the box for not
    // showing the prompt again. The 200 passed below is today's date as a day number.
    backup::BackupPromptResult answer{true, out.filePath("b.bck"), 2, false};
    QVERIFY(!backup::applyBackupPrompt(settings, answer, s.service, 200));
    // The choices made in the prompt are kept although the backup did not happen, but the next
    // date is not moved. With frequency 2 a finished backup would have moved it by 7 days to 207,
    // and the store would go a week longer without one.
    QCOMPARE(settings.NextDate, 100.0);
    QCOMPARE(settings.BackupDest, out.filePath("b.bck"));
    QCOMPARE(settings.BackupFreq, 2);
    QVERIFY(!QFile::exists(out.filePath("b.bck")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(snapshot(s.folder()), before);
    QCOMPARE(s.texts(), QStringList{"The backup was cancelled. No backup file was written."});
    QCOMPARE(s.messages[0].icon, core::ShellMessage::Icon::Warning);
    QCOMPARE(blocks, 3);
    QCOMPARE(s.reconnects, 1);
}

// The destination's folder does not exist, so the archive cannot be written. The wish not to see
// the prompt again is honoured all the same, the working file is removed and the connection comes
// back.
void TstBackup::failedBackupLeavesNoFileAndKeepsDate()
{
    Store s;
    QTemporaryDir out;
    MachineSettings settings;
    settings.NextDate = 100;
    const QString dest = out.filePath("no such folder/b.bck");
    backup::BackupPromptResult answer{true, dest, 1, true};
    QVERIFY(!backup::applyBackupPrompt(settings, answer, s.service, 200));
    QCOMPARE(settings.NextDate, 100.0);
    QCOMPARE(settings.DoBackup, false);
    // One message: the one that names the reason, with no bare word of the
    // archive's before it.
    QCOMPARE(s.texts(), QStringList{"The backup did not complete: its files could not be written (No such file or "
                                    "directory). No backup file was written."});
    QCOMPARE(s.messages[0].caption, QString("Tamrivest"));
    QCOMPARE(s.messages[0].icon, core::ShellMessage::Icon::Warning);
    QVERIFY(!QFile::exists(dest));
    QVERIFY(!QFile::exists(s.folder() + "temp.tmp"));
    QVERIFY(s.conn.isOpen());

    // And a good one moves the date by the chosen interval.
    answer.path = out.filePath("b.bck");
    // Frequency 1 is one day, counted from today's date and not from the old one: 200 + 1 = 201,
    // where 100 + 1 would lie in the past.
    QVERIFY(backup::applyBackupPrompt(settings, answer, s.service, 200));
    QCOMPARE(settings.NextDate, 201.0);
}

void TstBackup::badArchivesLeaveStoreUntouched_data()
{
    // One message each, naming the file (%1) and what is wrong with it.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("texts");
    // The two-argument arg() below fills %1 and %2 in one pass and does not look at the inserted
    // text again. Passing "%1" as the first argument therefore leaves a %1 in the text, which the
    // test replaces by the path once it knows it.
    const QString damaged = "The backup file \"%1\" is damaged: %2. Nothing was restored.";
    QTest::newRow("truncated") << "truncate"
                               << QStringList{damaged.arg("%1", "it ends in the middle of a stored file, as a file cut short does")};
    QTest::newRow("flipped bytes") << "flip"
                                   << QStringList{damaged.arg("%1", "a block of a stored file in it cannot be unpacked")};
    QTest::newRow("garbled record") << "garble"
                                    << QStringList{damaged.arg("%1", "the description of a stored file in it is garbled")};
    QTest::newRow("foreign file") << "foreign"
                                  << QStringList{damaged.arg("%1", "its first bytes are not those of a backup file")};
    QTest::newRow("empty file") << "empty"
                                << QStringList{damaged.arg("%1", "its first bytes are not those of a backup file")};
    QTest::newRow("archive of other files") << "other" << QStringList{"The chosen file is not a backup file. Nothing was restored."};
    QTest::newRow("unopenable database") << "unopenable"
                                         << QStringList{"The database in the backup file cannot be opened. Nothing was restored."};
    QTest::newRow("no database") << "nodb" << QStringList{"The backup file holds no database. Nothing was restored."};
}

// Makes one bad backup file for each row, then changes the store and tries to restore. Whatever is
// wrong with the file, the store must keep the later change, the user must get one message, and
// the connection must come back.
void TstBackup::badArchivesLeaveStoreUntouched()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, texts);
    Store s;
    QTemporaryDir out;
    const QString bck = out.filePath("b.bck");
    if (damage == "foreign") {
        writeFile(bck, "This is a letter, not a backup file.\n");
    } else if (damage == "empty") {
        // An empty file is a case of its own, since there are no first bytes to read; it is
        // expected to be told in the same words as a foreign file.
        writeFile(bck, "");
    } else if (damage == "other") {
        // A well-formed archive that holds an ordinary file and none of the inner archives, so
        // reading it succeeds and the refusal has to come from looking at what it contains.
        writeFile(out.filePath("x.txt"), "something");
        backup::BackupFile bf;
        QVERIFY(bf.backup({out.filePath("x.txt")}, bck));
    } else if (damage == "unopenable" || damage == "nodb") {
        // The backup of another data folder: one whose database this server
        // cannot open (as one written by an older server generation), or
        // one without a database.
        QTemporaryDir other;
        if (damage == "unopenable")
            writeFile(other.filePath("DATA.FDB"), noise(16384, 9));
        writeFile(other.filePath("notes.txt"), "other notes");
        backup::BackupService otherService(other.path());
        QVERIFY(otherService.backupData(bck));
    } else {
        // The remaining rows damage a genuine backup of this store. Its bytes are read whole,
        // changed in memory and written back.
        QVERIFY(s.service.backupData(bck));
        QFile f(bck);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        // Cutting leaves two thirds of the file: 90000 bytes would become 60000. Flipping starts
        // at one eighth of the file and changes 64 bytes; an exclusive or with a value other than
        // zero alters each of them for certain.
        if (damage == "truncate") {
            all.truncate(all.size() * 2 / 3);
        } else if (damage == "garble") {
            // The first record's name length, after the 12 bytes of the
            // header: -1, which no archive writes.
            all.replace(12, 4, QByteArray(4, '\xFF'));
        } else {
            // Damage the middle of the database's compressed blocks.
            for (qsizetype i = all.size() / 8; i < all.size() / 8 + 64; ++i)
                all[i] = char(all[i] ^ 0x5A);
        }
        // Reading left the position at the old end of the file. Shrinking the file does not move
        // it back, so without the seek the bytes would be written after a gap of zeros.
        f.resize(0);
        f.seek(0);
        f.write(all);
    }
    // The store changes after the backup; a failed restore must keep that.
    s.conn.execute("update SETUP set STR = 'kept' where SID = 1");
    // Closed only after the change has been stored; from here on the files are at rest and the
    // snapshot is what the failed restore has to leave behind.
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    s.messages.clear();
    // Remembered because the rows differ: those that backed this store up have one reconnect
    // already, the others have none. The failed restore must add exactly one.
    const int reconnects = s.reconnects;

    QCOMPARE(s.service.restoreData(bck), backup::BackupService::RestoreOutcome::NotRestored);
    texts.replaceInStrings("%1", bck);
    QCOMPARE(s.texts(), texts);
    QCOMPARE(s.messages.last().caption, QString("Tamrivest"));
    if (damage == "unopenable")
        QVERIFY(s.messages.last().text.contains("\n\n")); // the server's own reason follows
    QCOMPARE(snapshot(s.folder()), before);
    QCOMPARE(s.reconnects, reconnects + 1);
    s.conn.open(s.db.params());
    QCOMPARE(s.conn.scalar("select STR from SETUP where SID = 1").toString(), QString("kept"));
}

// Cancels at the twentieth block, when unpacking is under way. If the restore had fewer blocks
// than that, it would finish and the expected outcome would fail, so the test cannot pass without
// a cancel.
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
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{"The restore was cancelled. Nothing was restored."});
    QCOMPARE(snapshot(s.folder()), before);
}

// A file that is not there is noticed before the connection is taken down, and nothing is said
// about it.
void TstBackup::missingBackupFileDoesNothing()
{
    Store s;
    QTemporaryDir out;
    QCOMPARE(s.service.restoreData(out.filePath("gone.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.disconnects, 0);
    QCOMPARE(s.texts(), QStringList());
}

// With neither a usable backup nor a database in the folder there is nothing to go back to. The
// outcome differs from an ordinary failure, and the reconnect is not called because there is no
// database to open.
void TstBackup::failedRestoreWithoutDatabaseEndsProgram()
{
    QTemporaryDir empty;
    backup::BackupService service(empty.path());
    QStringList texts;
    service.message = [&](const core::ShellMessage &m) { texts << m.text; };
    int reconnects = 0;
    service.reconnectDatabase = [&] { ++reconnects; };
    QTemporaryDir out;
    writeFile(out.filePath("b.bck"), "junk");
    QCOMPARE(service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::MissingDatabase);
    // The last text is compared because the message about the unusable backup file may come before
    // it.
    QCOMPARE(texts.last(), QString("Missing Database"));
    QCOMPARE(reconnects, 0);
}

// The frequencies 0 to 3 stand for 0, 1, 7 and 30 days. The prompt is due on the day itself, so
// with 50 as the next date it appears on day 50 and not on day 49, and it does not appear at all
// once it is switched off.
void TstBackup::schedule()
{
    QCOMPARE(backup::backupIntervalDays(0), 0);
    QCOMPARE(backup::backupIntervalDays(1), 1);
    QCOMPARE(backup::backupIntervalDays(2), 7);
    QCOMPARE(backup::backupIntervalDays(3), 30);
    MachineSettings s;
    s.DoBackup = true;
    s.NextDate = 50;
    QVERIFY(backup::backupPromptDue(s, 50));
    QVERIFY(!backup::backupPromptDue(s, 49));
    s.DoBackup = false;
    QVERIFY(!backup::backupPromptDue(s, 60));

    // "Do not show again" with Cancel: no backup, no more prompts.
    QTemporaryDir dir;
    backup::BackupService service(dir.path());
    s.DoBackup = true;
    QVERIFY(!backup::applyBackupPrompt(s, backup::BackupPromptResult{false, "x", 3, true}, service, 60));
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

// The form is shown without a loop of its own, so pressing the button runs the check at once and
// the test can look at the result. A refused path leaves the form open for another try, with the
// surrounding blanks already dropped from the name.
void TstBackup::promptRefusesMissingFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    typed.replace("@", dir.path());
    TBackForm form;
    QStringList texts;
    form.message = [&](const core::ShellMessage &m) { texts << m.caption + ": " + m.text; };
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
    // Takes the place of the file dialog and adds to the path it is given. The expected text
    // therefore shows both that the dialog would start from the current entry and that its answer
    // lands in the field.
    form.chooseFile = [](const QString &start) { return start + ".new"; };
    form.findChild<QPushButton *>("Button3")->click();
    QCOMPARE(form.fileName(), QString("/tmp/store.bck.new"));
    form.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    form.findChild<QPushButton *>("Button2")->click();
    // After Cancel the answer still carries the frequency and the check box, because the wish not
    // to be asked again counts without a backup too.
    const backup::BackupPromptResult r = form.answer();
    QCOMPARE(r.accepted, false);
    QCOMPARE(r.doNotShowAgain, true);
    QCOMPARE(r.frequency, 2);
}

void TstBackup::backupRefusesDestinationsInTheStore_data()
{
    QTest::addColumn<QString>("destination"); // @ is the data folder, ~ a folder outside it
    QTest::newRow("the database") << "@DATA.FDB";
    QTest::newRow("a picture") << "@storemempics/cust1.bmp";
    QTest::newRow("a working file") << "@temp.tmp";
    QTest::newRow("a new file in the data folder") << "@store.bck";
    QTest::newRow("a new file in a picture folder") << "@storerentpics/store.bck";
    QTest::newRow("through a link to the data folder") << "~link/DATA.FDB";
}

// Tries destinations inside the data folder, one of them reached through a link from outside. The
// text of that path does not begin with the store's folder, so the refusal has to follow the path
// to where it leads.
void TstBackup::backupRefusesDestinationsInTheStore()
{
    QFETCH(QString, destination);
    // Refused before anything is touched: the store's files need no database.
    QTemporaryDir store;
    const QString folder = store.path() + "/";
    writeFile(folder + "DATA.FDB", noise(20000, 3));
    writeFile(folder + "storemempics/cust1.bmp", noise(3000, 4));
    QDir().mkpath(folder + "storerentpics");
    QTemporaryDir outside;
    QVERIFY(QFile::link(store.path(), outside.filePath("link")));
    destination.replace("@", folder).replace("~", outside.path() + "/");
    backup::BackupService service(folder);
    QList<core::ShellMessage> messages;
    int disconnects = 0;
    service.message = [&](const core::ShellMessage &m) { messages << m; };
    service.disconnectDatabase = [&] { ++disconnects; };
    const Snapshot before = snapshot(folder);
    QVERIFY(!service.backupData(destination));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QString("A backup file cannot be written into the store's data folder or its picture "
                                       "folders. Choose another folder."));
    QCOMPARE(messages[0].icon, core::ShellMessage::Icon::Warning);
    // The refusal comes before the connection is taken down, so a wrong choice does not interrupt
    // the running program.
    QCOMPARE(disconnects, 0);
    QCOMPARE(snapshot(folder), before);
}

void TstBackup::backupFollowsLinksToTheEnd_data()
{
    // @ is the data folder, ~ a folder outside it. links: "name>target" made
    // in that order (a target may not exist); "name=target" a hard link.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("writtenAt"); // empty: refused
    QTest::newRow("dangling link to a new file in the data folder")
        << QStringList{"~a.bck>@new.bck"} << "~a.bck" << "";
    QTest::newRow("dangling link into a picture folder")
        << QStringList{"~a.bck>@storemempics/new.bck"} << "~a.bck" << "";
    QTest::newRow("dangling link to the backup's working file")
        << QStringList{"~a.bck>@temp.tmp"} << "~a.bck" << "";
    QTest::newRow("chain of links ending in the data folder")
        << QStringList{"~c.bck>@new.bck", "~b.bck>~c.bck", "~a.bck>~b.bck"} << "~a.bck" << "";
    QTest::newRow("relative dangling link into the data folder")
        << QStringList{"~a.bck>REL"} << "~a.bck" << "";
    // A hard link is another name for the same file and has no target to follow, so the path alone
    // gives no hint; writing there would still overwrite the database.
    QTest::newRow("hard link to the database") << QStringList{"~a.bck=@DATA.FDB"} << "~a.bck" << "";
    QTest::newRow("hard link to a picture") << QStringList{"~a.bck=@storemempics/cust1.bmp"} << "~a.bck" << "";
    QTest::newRow("dangling link to a new file outside")
        << QStringList{"~a.bck>~out/real.bck"} << "~a.bck" << "~out/real.bck";
    QTest::newRow("chain of links ending outside")
        << QStringList{"~b.bck>~out/real.bck", "~a.bck>~b.bck"} << "~a.bck" << "~out/real.bck";
    QTest::newRow("plain new file outside") << QStringList{} << "~out/plain.bck" << "~out/plain.bck";
}

// Makes the links of one row, backs up to the destination and checks where the bytes went. An
// empty expected place means refusal with the store unchanged; otherwise the archive must lie at
// the end of the chain and the links must still be links.
void TstBackup::backupFollowsLinksToTheEnd()
{
    QFETCH(QStringList, links);
    QFETCH(QString, destination);
    QFETCH(QString, writtenAt);
    QTemporaryDir store;
    const QString folder = store.path() + "/";
    writeFile(folder + "DATA.FDB", noise(20000, 3));
    writeFile(folder + "storemempics/cust1.bmp", noise(3000, 4));
    QDir().mkpath(folder + "storerentpics");
    QTemporaryDir outside;
    QDir().mkpath(outside.filePath("out"));
    // A relative link is resolved from the folder that holds the link, so the path is worked out
    // from the outside folder, where a.bck is made.
    const QString rel = QDir(outside.path()).relativeFilePath(folder + "new.bck");
    auto place = [&](QString p) {
        return p.replace("REL", rel).replace("@", folder).replace("~", outside.path() + "/");
    };
    for (const QString &l : links) {
        // Splits the row's text at the sign: "~b.bck>~c.bck" gives a link b.bck that points at
        // c.bck. Links are made in the order listed, and a symbolic link may be made before its
        // target exists, whereas a hard link needs an existing file.
        const bool hard = l.contains('=');
        const QString name = place(l.section(hard ? '=' : '>', 0, 0));
        const QString target = l.section(hard ? '=' : '>', 1);
        if (hard)
            QCOMPARE(::link(QFile::encodeName(place(target)).constData(), QFile::encodeName(name).constData()), 0);
        else // as typed, relative or not
            QCOMPARE(::symlink(QFile::encodeName(target.startsWith("REL") ? rel : place(target)).constData(),
                               QFile::encodeName(name).constData()), 0);
    }
    backup::BackupService service(folder);
    QList<core::ShellMessage> messages;
    service.message = [&](const core::ShellMessage &m) { messages << m; };
    const Snapshot before = snapshot(folder);
    const bool written = service.backupData(place(destination));
    if (writtenAt.isEmpty()) {
        QVERIFY(!written);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("A backup file cannot be written into the store's data folder or its picture "
                                           "folders. Choose another folder."));
        QCOMPARE(snapshot(folder), before);
        return;
    }
    QVERIFY(written);
    QCOMPARE(messages.size(), 0);
    QCOMPARE(snapshot(folder), before);
    // The archive is there, whole: it unpacks into the three inner archives.
    const QString at = place(writtenAt);
    // The archive must be an ordinary file at the end of the chain, not another link and not a
    // file that took the place of the first one.
    QVERIFY(QFileInfo(at).isFile() && !QFileInfo(at).isSymLink());
    backup::BackupFile bf;
    QTemporaryDir look;
    QVERIFY(bf.restore(at, look.path()));
    QCOMPARE(bf.restoredFiles().size(), 3);
    // The links are left as they were, still pointing at it.
    QCOMPARE(QFileInfo(place(destination)).canonicalFilePath(), QFileInfo(at).canonicalFilePath());
}

void TstBackup::promptRefusesStoreFilesAndAsksBeforeReplacing()
{
    Store s;
    QTemporaryDir out;
    writeFile(out.filePath("last.bck"), "the backup the schedule writes");
    writeFile(out.filePath("letter.txt"), "someone's letter");
    MachineSettings settings;
    settings.BackupDest = out.filePath("last.bck");
    TBackForm form;
    form.setFromSettings(settings);
    form.storeFolder = s.folder();
    QStringList texts, questions;
    bool yes = false;
    form.message = [&](const core::ShellMessage &m) { texts << m.text; };
    form.confirm = [&](const QString &q) { questions << q; return yes; };
    // One form serves several presses. The result of the previous press is cleared first and the
    // form is shown again, since an accepted press closes it; otherwise an old acceptance could be
    // taken for a new one.
    auto press = [&](const QString &path) {
        form.findChild<QLineEdit *>("Edit1")->setText(path);
        form.setResult(0);
        form.show();
        form.findChild<QPushButton *>("Button1")->click();
        return form.result() == QDialog::Accepted;
    };
    QVERIFY(!press(s.folder() + "DATA.FDB"));
    QCOMPARE(texts, QStringList{"A backup file cannot be written into the store's data folder or its picture folders. "
                                "Choose another folder."});
    QVERIFY(questions.isEmpty());
    // Another existing file is replaced only when the user says so.
    QVERIFY(!press(out.filePath("letter.txt")));
    QCOMPARE(questions, QStringList{"The file " + out.filePath("letter.txt") + " already exists. Do you want to replace it?"});
    // The callback reads this variable by reference, so the same question is now answered with
    // yes.
    yes = true;
    QVERIFY(press(out.filePath("letter.txt")));
    // The schedule's own file and a new one go ahead without a question.
    questions.clear();
    // This file exists as well, but it is the destination in the settings that filled the form, so
    // replacing it is what the schedule does each time and needs no question.
    QVERIFY(press(out.filePath("last.bck")));
    QVERIFY(press(out.filePath("new.bck")));
    QVERIFY(questions.isEmpty());
    QCOMPARE(texts.size(), 1);
}

void TstBackup::restoreRefusesDatabasesThatAreNoSoundStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty foreign database") << "foreign" << "The database in the backup file is not a store database. Nothing was restored.";
    QTest::newRow("damaged pages") << "damaged" << "The database in the backup file is damaged. Nothing was restored.";
}

// Backs up a folder whose DATA.FDB the engine can open but which must not become the store's
// database. The service that makes the backup has no callbacks and does not judge the database, so
// the restore is where it has to be refused.
void TstBackup::restoreRefusesDatabasesThatAreNoSoundStore()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QTemporaryDir other;
    storedb::Connection::Params p;
    p.database = other.filePath("DATA.FDB");
    if (kind == "foreign") {
        storedb::Connection::createDatabase(p);
        storedb::Connection c;
        c.open(p);
        c.execute("create table LETTERS (ID integer, BODY varchar(100))");
    } else {
        TestStore source;
        int members = 0;
        {
            // The inner block ends the connection before the file's bytes are read below, so that
            // the rows have reached the file.
            storedb::Connection c;
            c.open(source.params());
            // 300 members, with the last name made from the number (2 gives "Last 15838"), fill
            // enough data pages for three of them to be scrambled.
            c.execute("execute block as declare i integer = 1; begin while (i <= 300) do begin "
                      "insert into SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME) values (:i, :i, 'First ' || :i,"
                      " 'Last ' || (:i * 7919)); i = i + 1; end end");
            // The engine's number for the table, which limits the scrambling to pages of the
            // members and leaves the other tables readable.
            members = c.scalar("select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'SUBSCRIBERS'")
                          .toInt();
        }
        QFile f(source.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray db = f.readAll();
        // The members' records of the last few of their data pages
        // scrambled: the database still opens and its catalogue reads, but
        // those rows are damaged, as the engine's validation finds.
        QCOMPARE(scrambleDataPages(db, 3, members), 3);
        writeFile(p.database, db);
        // Makes sure that the damage is of the kind the validation reports as errors; otherwise a
        // refusal further down could have another cause.
        QVERIFY(storedb::validateDatabase(p).hasErrors());
    }
    QTemporaryDir out;
    QVERIFY(backup::BackupService(other.path()).backupData(out.filePath("b.bck")));

    Store s;
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{text});
    QVERIFY(s.messages[0].text.contains("\n\n")); // what was found follows
    QCOMPARE(snapshot(s.folder()), before);
}

void TstBackup::storeAKilledWriterLeftRestoresWithEveryRow()
{
    // A writer killed mid-way leaves pages the engine's validation warns
    // of for good; the store works on with them, and so must its backups.
    Store s;
    s.conn.close();
    s.live = false;
    // An empty answer means that the leftovers are in place; otherwise the text says why not and
    // becomes the message of the failure.
    const QString why = leaveKilledWriterLeftovers(s.db.databasePath());
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The store's own rows, and every row the killed writer had committed.
    auto writersRows = [&s] {
        // Opens and closes a connection of its own at each call, so that none is left open when
        // the file is read, backed up or replaced.
        storedb::Connection c;
        c.open(s.db.params());
        return c.scalar(QString("select count(*) from %1 where V starting with 'x'").arg(kKilledWriterTable)).toInt();
    };
    QCOMPARE(writersRows(), kKilledWriterRows);
    QFile file(s.db.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = storeRows(file.readAll());
    file.close();

    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("store.bck")));
    QCOMPARE(s.texts(), QStringList());
    // Changed after the backup, so that the restore has something to undo.
    s.conn.open(s.db.params());
    s.conn.execute("update SETUP set STR = 'changed' where SID = 1");
    s.conn.close();
    QCOMPARE(s.service.restoreData(out.filePath("store.bck")), backup::BackupService::RestoreOutcome::Restored);
    QCOMPARE(s.texts(), QStringList());
    // The file was closed before the restore and is opened again by its path, so this reads the
    // database now in place. A handle kept open would still show the one that was replaced.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(storeRows(file.readAll()), rows);
    QCOMPARE(writersRows(), kKilledWriterRows);
}

void TstBackup::restoreRefusesStoreOfAnotherPassPhrase_data()
{
    // The backup's store: its check value written under this machine's pass
    // phrase, another one, or missing (an earlier release); a worker's
    // password enciphered under this or the other pass phrase.
    QTest::addColumn<QString>("checkValue");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("restored");
    QTest::newRow("check value of this pass phrase") << "this" << "this" << true;
    QTest::newRow("check value of another pass phrase") << "other" << "other" << false;
    QTest::newRow("check value of another, passwords that happen to read") << "other" << "this" << false;
    QTest::newRow("earlier release, passwords of this pass phrase") << "none" << "this" << true;
    QTest::newRow("earlier release, passwords of another pass phrase") << "none" << "other" << false;
}

// Prepares a store whose passwords and check value are enciphered under chosen pass phrases, backs
// it up and restores it over a store of the test pass phrase. A refused restore must leave the
// database unchanged to the byte.
void TstBackup::restoreRefusesStoreOfAnotherPassPhrase()
{
    QFETCH(QString, checkValue);
    QFETCH(QString, password);
    QFETCH(bool, restored);
    const QByteArray otherPhrase = "OtherMachinePhrase0123456789abcd";
    TestStore other;
    {
        storedb::Connection c;
        c.open(other.params());
        c.execute("update SETUP set STR = 'from the other machine' where SID = 1");
        // The pass phrase holds for the whole process, so it is switched for one text and set back
        // before returning. Left on the other phrase, the restore would run as if on the other
        // machine and refuse the wrong rows.
        auto under = [&](const QByteArray &phrase, const QString &text) {
            setCipherPassPhrase(phrase);
            const QString stored = EncryptText(text);
            useTestPassPhrase();
            return stored;
        };
        // The first phrase has to be the one that useTestPassPhrase() sets, or the rows marked
        // "this" could not be read after the restore.
        const QByteArray phrase = password == "this" ? QByteArray("TestPassPhrase0123456789abcdefgh") : otherPhrase;
        // Several workers: a wrong pass phrase rarely deciphers them all to text.
        c.execute("update WORKERS set NNPASSWORD = ? where WID = 1", {under(phrase, "letmein")});
        for (int wid = 2; wid <= 4; ++wid)
            c.execute("insert into WORKERS (WID, ID, NNPASSWORD, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS,"
                      " PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS) values (?, ?, ?, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1)",
                      {wid, QString("clerk%1").arg(wid), under(phrase, QString("pass%1word").arg(wid))});
        // Without the table the store looks like one from an earlier release, and the restore has
        // to judge by the passwords. For "this" nothing is changed here: the store was made with a
        // check value under the test pass phrase.
        if (checkValue == "none")
            c.execute("drop table KEYCHECK");
        else if (checkValue == "other")
            c.execute("update KEYCHECK set CHECKTEXT = ?", {under(otherPhrase, storedb::kKeyCheckText)});
    }
    QTemporaryDir out;
    QVERIFY(backup::BackupService(other.folder()).backupData(out.filePath("other.bck")));

    Store s;
    s.conn.close();
    s.live = false;
    auto md5 = [&] {
        QFile f(s.folder() + "DATA.FDB");
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
    };
    const QByteArray before = md5();
    const Snapshot files = snapshot(s.folder());
    const auto outcome = s.service.restoreData(out.filePath("other.bck"));
    const QByteArray after = md5();
    const Snapshot filesAfter = snapshot(s.folder());
    // Opened only after the checksum and the snapshot were taken, because a connection may itself
    // change pages of the file.
    storedb::Connection c;
    c.open(s.db.params());
    const QString name = c.scalar("select STR from SETUP where SID = 1").toString();
    if (restored) {
        QCOMPARE(outcome, backup::BackupService::RestoreOutcome::Restored);
        QCOMPARE(s.texts(), QStringList());
        QCOMPARE(name, QString("from the other machine"));
        // From now on the store tells its pass phrase by its check value.
        QCOMPARE(DecryptText(c.scalar("select CHECKTEXT from KEYCHECK").toString()), QString(storedb::kKeyCheckText));
        return;
    }
    QCOMPARE(outcome, backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{"The backup file was made with another pass-phrase file: the workers' passwords "
                                    "and card numbers in it cannot be read here, and nobody could log in. Copy the "
                                    "pass-phrase file of the machine the backup comes from here first (see \"Moving a "
                                    "store to another machine\" in the README), then restore again. Nothing was "
                                    "restored."});
    QCOMPARE(s.messages[0].icon, core::ShellMessage::Icon::Warning);
    QCOMPARE(after, before);
    QCOMPARE(filesAfter, files);
    // The name a freshly made store has, which shows that the store is still this machine's and
    // not the one from the backup.
    QCOMPARE(name, QString("My Video Store"));
}

void TstBackup::restoreRefusesFilesInPlaceOfTheLayout_data()
{
    QTest::addColumn<bool>("inOuterArchive");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("member photo folder") << false << QByteArray("storemempics");
    QTest::newRow("item picture folder, other case, beside the inner archives") << true << QByteArray("STORERENTPICS");
    QTest::newRow("the program's lock") << false << QByteArray("vantorel.lock");
    QTest::newRow("the restore journal") << true << QByteArray("restore.journal");
}

// Puts a file into the archive under a name that the store uses for a folder or for its own
// bookkeeping. The rest of the archive is sound, so the name alone must stop the restore, at
// either level and in either case of letters.
void TstBackup::restoreRefusesFilesInPlaceOfTheLayout()
{
    QFETCH(bool, inOuterArchive);
    QFETCH(QByteArray, name);
    Store s;
    s.conn.close();
    s.live = false;
    const QByteArray db = snapshot(s.folder()).value("DATA.FDB");
    const QByteArray dir = "c:\\store\\";
    QList<QPair<QByteArray, QByteArray>> data{{dir + "data.fdb", db}};
    QList<QPair<QByteArray, QByteArray>> outer;
    if (inOuterArchive)
        outer.append({dir + name, "not a folder"});
    else
        data.append({dir + name, "not a folder"});
    outer.append({dir + "temp.tmp", earlierReleaseArchive(data)});
    QTemporaryDir out;
    writeFile(out.filePath("b.bck"), earlierReleaseArchive(outer));

    const Snapshot before = snapshot(s.folder());
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    // The message repeats the name as the archive spells it, so the row in capitals expects
    // capitals.
    QCOMPARE(s.texts(), QStringList{QString("The backup file holds a file named \"%1\" where the store keeps a folder or a "
                                            "file of its own. Nothing was restored.").arg(QString::fromLatin1(name))});
    QCOMPARE(snapshot(s.folder()), before);
    QVERIFY(QFileInfo(s.folder() + "storemempics").isDir());
    QVERIFY(QFileInfo(s.folder() + "storerentpics").isDir());
}

// Restores under a limit on file size. The 70000 bytes of one picture already exceed 65536, so a
// write must fail, and the message has to blame the disk and not the backup file.
void TstBackup::fullDiskIsNotADamagedBackup()
{
    Store s;
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    s.conn.close();
    s.live = false;
    const Snapshot before = snapshot(s.folder());
    // Files may grow to 64 KiB only, as on a disk that fills up.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write beyond the limit raises this signal, which by default ends the process. Ignored, the
    // write fails with an error instead, and the service can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so any user may raise the limit again
    // afterwards.
    small.rlim_cur = 65536;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = s.service.restoreData(out.filePath("b.bck"));
    // The limit and the handler are put back before the first check, because a failed check leaves
    // the function and the rest of the run would keep the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(outcome, backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts().last(), QString("The restored files could not be written to the disk. Nothing was restored; "
                                       "the backup file may well be sound."));
    QVERIFY(s.messages.last().text.contains("File too large"));
    QCOMPARE(snapshot(s.folder()), before);
    // The same file restores once the disk has room.
    s.messages.clear();
    QCOMPARE(s.service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::Restored);
}

void TstBackup::fullDiskIsToldOnce()
{
    if (::geteuid() != 0)
        QSKIP("a small filesystem of its own can be mounted by root only");
    Store s;
    QTemporaryDir out;
    QVERIFY(s.service.backupData(out.filePath("b.bck")));
    s.conn.close();
    s.live = false;
    // The store on a disk with 256 KiB to spare: less than the restore
    // unpacks beside it.
    const Snapshot files = snapshot(s.folder());
    qint64 total = 0;
    for (const QByteArray &f : files)
        total += f.size();
    QTemporaryDir mountPoint;
    // The size is given in KiB: for files of 4194304 bytes it is (4194304 + 262144) / 1024 =
    // 4352k. The space to spare thus stays the same if the fresh store grows.
    const QByteArray options = "size=" + QByteArray::number((total + 256 * 1024) / 1024) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        QSKIP(qPrintable(QString("cannot mount a small filesystem: ") + std::strerror(errno)));
    // Unmounts on every way out, also when a check fails. It is declared after the temporary
    // folder and so is destroyed first: the folder is free again when it gets removed. MNT_DETACH
    // lets the unmount go ahead even if a file there is still open.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    const QString folder = mountPoint.path() + "/";
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(folder + it.key(), it.value());

    backup::BackupService service(folder);
    QList<core::ShellMessage> messages;
    service.message = [&](const core::ShellMessage &m) { messages << m; };
    QCOMPARE(service.restoreData(out.filePath("b.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    // One message, compared with its reason included: a second, more general one after it would
    // make the count fail.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QString("The disk is full. Nothing was restored; the store is as it was.\n\n"
                                       "No space left on device"));
    QCOMPARE(messages[0].icon, core::ShellMessage::Icon::Warning);
    QCOMPARE(snapshot(folder), files); // nothing left behind either
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"DATA.FDB", "notes.txt", "storemempics", "storerentpics"}));
}

void TstBackup::storeOfAnotherDatabaseIsLeftToTheServerTools_data()
{
    QTest::addColumn<QString>("database");
    QTest::newRow("another file") << "~DATA.FDB";
    QTest::newRow("a lower-case name beside the store's") << "@data.fdb";
    QTest::newRow("a server's database") << "localhost:/var/lib/stores/data.fdb";
}

// Points the service at a database other than the folder's DATA.FDB. Both directions must be
// refused: a backup would save the wrong database, and a restore would replace a file that the
// store does not use.
void TstBackup::storeOfAnotherDatabaseIsLeftToTheServerTools()
{
    QFETCH(QString, database);
    Store s;
    QTemporaryDir elsewhere;
    database.replace("~", elsewhere.path() + "/");
    if (database.startsWith("@")) {
        database.replace("@", s.folder());
        makeFreshStore(database); // another store, under the other spelling
    }
    s.service.connectionParams.database = database;
    QTemporaryDir out;
    const QString expected = "This store's database is not the DATA.FDB of the data folder. Back it up and restore it "
                             "with the database server's own tools (gbak).";
    QVERIFY(!s.service.backupData(out.filePath("b.bck")));
    QCOMPARE(s.texts(), QStringList{expected});
    QVERIFY(!QFile::exists(out.filePath("b.bck")));

    // A good backup of the data folder is not put back either.
    backup::BackupService plain(s.folder());
    QVERIFY(plain.backupData(out.filePath("good.bck")));
    s.conn.close();
    const Snapshot before = snapshot(s.folder());
    s.messages.clear();
    QCOMPARE(s.service.restoreData(out.filePath("good.bck")), backup::BackupService::RestoreOutcome::NotRestored);
    QCOMPARE(s.texts(), QStringList{expected});
    // Covers the backup and the restore together: neither got as far as taking the connection
    // down.
    QCOMPARE(s.disconnects, 0);
    QCOMPARE(snapshot(s.folder()), before);
}

void TstBackup::filesAreForTheOwnerOnly_data()
{
    QTest::addColumn<int>("storeMode");
    QTest::addColumn<QString>("storeGroup"); // empty: the process's own
    QTest::newRow("store shared with its group") << 0660 << "";
    QTest::newRow("store readable by all") << 0644 << "";
    QTest::newRow("store of its owner") << 0600 << "";
    QTest::newRow("store readable by another group") << 0640 << "daemon";
    QTest::newRow("store shared with another group") << 0660 << "daemon";
}

void TstBackup::filesAreForTheOwnerOnly()
{
    QFETCH(int, storeMode);
    QFETCH(QString, storeGroup);
    // Gives the permission bits and the group; the mask 07777 drops the bits for the file's type.
    // A file that cannot be examined gives -1 for both, which no expected value equals.
    auto info = [](const QString &path) {
        struct stat st{};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::pair<int, gid_t>(-1, gid_t(-1));
        return std::pair<int, gid_t>(int(st.st_mode & 07777), st.st_gid);
    };
    gid_t group = ::getegid();
    if (!storeGroup.isEmpty()) {
        const struct group *g = ::getgrnam(qPrintable(storeGroup));
        if (!g)
            QSKIP("the system has no group daemon");
        if (::geteuid() != 0)
            QSKIP("only root may give a file a group it does not belong to");
        group = g->gr_gid;
    }
    Store s;
    QTemporaryDir out;
    const QString bck = out.filePath("b.bck");
    QList<int> workingModes;
    // The inner archives, in the backup's working folder of the data folder.
    s.service.archive().onBlock = [&] {
        for (const QString &work : QDir(s.folder()).entryList({".backup-*"}, QDir::Dirs | QDir::Hidden))
            for (const QString &name : backup::BackupService::innerArchiveNames())
                if (QFile::exists(s.folder() + work + "/" + name))
                    workingModes << info(s.folder() + work + "/" + name).first;
    };
    QVERIFY(s.service.backupData(bck));
    QCOMPARE(info(bck).first, 0600);
    // An empty list would equal the empty list built in the next line, so at least one archive
    // must have been seen.
    QVERIFY(!workingModes.isEmpty());
    QCOMPARE(workingModes, QList<int>(workingModes.size(), 0600));

    s.conn.close();
    s.live = false;
    auto chmod = [&](const QString &name, int mode) {
        QCOMPARE(::chmod(QFile::encodeName(s.folder() + name).constData(), mode_t(mode)), 0);
    };
    // A user of -1 leaves the owner as it is and changes the group alone.
    QCOMPARE(::chown(QFile::encodeName(s.folder() + "DATA.FDB").constData(), uid_t(-1), group), 0);
    chmod("DATA.FDB", storeMode);
    chmod("notes.txt", 0600);
    chmod("storemempics/cust1.bmp", 0644);
    chmod("storerentpics/film 7.jpg", 0640);
    // Removed so that the restore has to create it, with no earlier file whose mode it could take
    // over.
    QVERIFY(QFile::remove(s.folder() + "storerentpics/cover.bmp"));
    // Fixes the mask so that the result does not depend on who runs the test: 0666 without the
    // bits 022 is 0644. The old mask returns before the first check, which could leave the
    // function.
    const mode_t mask = ::umask(022);
    const auto outcome = s.service.restoreData(bck);
    ::umask(mask);
    QCOMPARE(outcome, backup::BackupService::RestoreOutcome::Restored);
    // The database keeps its group and its bits exactly; every other file
    // keeps its own mode, and a picture new to the store gets the mode of
    // any new file (0666 less the umask 022).
    QCOMPARE(info(s.folder() + "DATA.FDB"), std::make_pair(storeMode, group));
    QCOMPARE(info(s.folder() + "notes.txt").first, 0600);
    QCOMPARE(info(s.folder() + "storemempics/cust1.bmp").first, 0644);
    QCOMPARE(info(s.folder() + "storerentpics/film 7.jpg").first, 0640);
    QCOMPARE(info(s.folder() + "storerentpics/cover.bmp").first, 0644);
}

// The lock is taken by the test itself, in place of a first copy of the program. The second must
// say so, report exit status 1, and neither open the database nor show its window nor write its
// settings file.
void TstBackup::secondCopyOfTheProgramStops()
{
    TestProgram program;
    const QString data = QFileInfo(program.databasePath()).path();
    const QString settings = program.home() + "/Documents/Tamrivest/tamrivt.ini";
    // The first copy holds the store.
    core::StoreLock first(data);
    QVERIFY(first.acquire());
    TMain *main = program.start();
    QCOMPARE(program.answers.texts(), QStringList{"The store is in use by another copy of the program."});
    QCOMPARE(main->ExitStatus(), 1);
    QVERIFY(!main->Store().DataConn->isOpen());
    QVERIFY(!main->isVisible());
    QVERIFY(!QFile::exists(settings)); // nothing of the first copy's is written over
}

// Restores another store's backup through the menu of the running program. The program must then
// drop what it had read from the old store, show the name, worker and rights of the new one, and
// have its lock and connection as before.
void TstBackup::restoreReadsTheRestoredStoreAndAsksForLogIn()
{
    // A backup of a store with its own name and its own administrator.
    TestStore other;
    {
        storedb::Connection c;
        c.open(other.params());
        c.execute("update SETUP set STR = 'Restored store' where SID = 1");
        c.execute("update WORKERS set ID = 'Boss', FIRSTNAME = 'Rest' where WID = 1");
    }
    QTemporaryDir out;
    const QString bck = out.filePath("other.bck");
    QVERIFY(backup::BackupService(other.folder()).backupData(bck));

    TestProgram program;
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    TMain *main = program.start();
    QCOMPARE(main->Store().WorkerID, QString("Admin"));
    const QString data = QFileInfo(program.databasePath()).path();
    // The program holds its store for the whole run, and its own backup and
    // restore work under that lock.
    core::StoreLock second(data);
    QVERIFY(!second.acquire());
    program.answers.clear();
    // Queued before the restore is triggered, since the log-in appears while the action is still
    // running. The name exists only in the restored store, so the log-in can succeed only if the
    // new database is the one being read.
    program.answers.onDialog(TestProgram::logIn("Boss", ""));
    main->ChooseRestoreFile = [&](const QString &) { return bck; };
    main->findChild<QAction *>("Restore1")->trigger();
    QCOMPARE(program.answers.texts(), QStringList());
    QCOMPARE(program.answers.dialogs.size(), 1); // the log-in
    QCOMPARE(program.answers.unexpectedDialogs, 0);
    QCOMPARE(main->Store().StoreName, QString("Restored store"));
    QCOMPARE(main->Store().WorkerID, QString("Boss"));
    QCOMPARE(main->Store().WorkerName.section(' ', 0, 0), QString("Rest"));
    QVERIFY(main->Store().RightModUsers);
    QVERIFY(main->Store().DataConn->isOpen());
    QCOMPARE(main->Store().DataConn->scalar("select STR from SETUP where SID = 1").toString(), QString("Restored store"));
    QVERIFY(!second.acquire());
    // A backup straight after the restore shows that the service still works with the new database
    // and under the program's own lock.
    main->BackupData(out.filePath("again.bck"));
    QVERIFY(QFile::exists(out.filePath("again.bck")));
}

void TstBackup::restoreNeedsTheRightToManageWorkers()
{
    TestProgram program;
    {
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = program.databasePath();
        c.open(p);
        c.execute("update WORKERS set MODUSERS = 0 where WID = 1");
    }
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    TMain *main = program.start();
    program.answers.clear();
    int chosen = 0;
    main->ChooseRestoreFile = [&](const QString &) { ++chosen; return QString(); };
    main->findChild<QAction *>("Restore1")->trigger();
    QCOMPARE(program.answers.texts(), QStringList{"You do not have rights to restore data!"});
    QCOMPARE(program.answers.messages[0].caption, QString("Tamrivest"));
    QCOMPARE(program.answers.messages[0].icon, ui::Icon::Information);
    QCOMPARE(chosen, 0);
    // Backup stays open to every worker.
    main->ChooseBackupFile = [&](const QString &) { ++chosen; return QString(); };
    main->findChild<QAction *>("Backup1")->trigger();
    QCOMPARE(chosen, 1);
}

// Uses the real file dialogs, so that their starting folder, filter and handling of the extension
// are tested along with the menu actions.
void TstBackup::backupDialogsStartInDocumentsAndAddTheExtension()
{
    TestProgram program;
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    TMain *main = program.start();
    program.answers.clear();
    QVERIFY(main->Store().BackupDest.isEmpty()); // none chosen in Options yet
    const QString documents = program.home() + "/Documents";
    // Answers the next file dialog: notes where it starts and what it
    // lists, and takes the name typed, when one is.
    QString startedIn;
    QStringList filters;
    auto answerFileDialog = [&](const QString &typed) {
        // The typed name is copied into the answer because the answer runs later, when the
        // parameter of this function is gone. The other variables belong to the test and outlive
        // the dialog, so they are taken by reference.
        program.answers.onDialog([&, typed](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            if (!files)
                return int(ui::mrCancel);
            startedIn = files->directory().absolutePath();
            filters = files->nameFilters();
            if (!typed.isEmpty()) {
                files->selectFile(typed);
                // accept() is not public in QFileDialog, so it is called by its name. Both ways
                // out return an int, so that the function has one return type.
                QMetaObject::invokeMethod(files, "accept");
            }
            return int(ui::mrCancel);
        });
    };
    // File > Backup with the bare name "good": the file is "good.bck" in
    // the documents folder, where the save dialog starts.
    answerFileDialog("good");
    main->findChild<QAction *>("Backup1")->trigger();
    QCOMPARE(startedIn, documents);
    QCOMPARE(filters, QStringList{"back up file(*.bck)"});
    QVERIFY(QFileInfo(documents + "/good.bck").isFile());
    QVERIFY(!QFileInfo::exists(documents + "/good"));
    // Restore's dialog starts there too and lists "*.bck": it offers it.
    answerFileDialog(QString());
    main->findChild<QAction *>("Restore1")->trigger();
    QCOMPARE(startedIn, documents);
    QCOMPARE(filters, QStringList{"Backup File (*.bck)"});
    QCOMPARE(QDir(documents).entryList({"*.bck"}, QDir::Files), QStringList{"good.bck"});
    // A name typed with its extension keeps it as it is.
    answerFileDialog(documents + "/second.bck");
    main->findChild<QAction *>("Backup1")->trigger();
    // The pattern would also match a name with the extension added twice, such as second.bck.bck,
    // or the name without it.
    QCOMPARE(QDir(documents).entryList({"second*"}, QDir::Files), QStringList{"second.bck"});
    QCOMPARE(program.answers.unexpectedDialogs, 0);
    QCOMPARE(program.answers.texts(), QStringList());
}

// Builds a main function with a QApplication, which the windows need. The class is declared in
// this source file, so the code that moc makes for its slots has to be included after it.
QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
