// Files the program replaces, with a write (or the flush to disk) failing
// at points spread over the writing, as on a disk that fills up or breaks:
// the old file stays byte for byte, no working file is left, and the
// failure is said with the system's reason. The writes of this process are
// failed by the write counter linked into this program (support/writekill).
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/backupservice.h"
#include "backup/storeupgrade.h"
#include "storedb/storecheck.h"
#include "core/machinesettings.h"
#include "core/workingfile.h"
#include "reports/engine/reportproject.h"
#include "reports/engine/reportrender.h"
#include "teststore.h"

extern "C" {
long vantorel_file_writes();
void vantorel_fail_writes_at(long n, int error);
void vantorel_fail_writes(long n, long count, int error);
void vantorel_fail_syncs(int error);
void vantorel_fail_first_syncs(int error);
}

namespace {

// Fails the process's writes from the Nth on while it lives.
struct FailingWrites {
    FailingWrites(long n, int error) { vantorel_fail_writes_at(n, error); }
    ~FailingWrites() { vantorel_fail_writes_at(0, 0); }
};
struct FailingSyncs {
    explicit FailingSyncs(int error) { vantorel_fail_syncs(error); }
    ~FailingSyncs() { vantorel_fail_syncs(0); }
};
// Fails the first flush of each file: the system reports a failed
// write-back once, so a descriptor opened afterwards flushes without error.
struct FailingFirstSyncs {
    explicit FailingFirstSyncs(int error) { vantorel_fail_first_syncs(error); }
    ~FailingFirstSyncs() { vantorel_fail_first_syncs(0); }
};

// The writes a piece of work makes when nothing fails, run once before so
// that what a first run alone writes (caches of fonts, the engine's own
// files) is not counted.
long countWrites(const std::function<void()> &work)
{
    work();
    vantorel_fail_writes_at(0, 0);
    work();
    return vantorel_file_writes();
}

// The first and second write, the last two, and points between them.
QList<long> spread(long total)
{
    QList<long> points;
    for (long n : {1L, 2L, total / 4, total / 2, 3 * total / 4, total - 1, total})
        if (n >= 1 && n <= total && !points.contains(n))
            points << n;
    return points;
}

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Runs a backup of the store in a child process and kills it at its Nth
// block, as the power going off would; true when it was killed there.
bool killedBackup(const QString &storeFolder, const QString &destination, int killAt)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        backup::BackupService service(storeFolder);
        service.message = [](const core::ShellMessage &) {};
        int done = 0;
        service.archive().setThreads(1);
        service.archive().onBlock = [&] {
            if (++done == killAt)
                ::kill(::getpid(), SIGKILL);
        };
        service.backupData(destination);
        ::_exit(3);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A store's data folder with pictures, its connection closed, as a backup
// finds it once the main form has let go of the database.
struct Store {
    TestStore db;
    QList<core::ShellMessage> messages;
    backup::BackupService service;

    Store() : service(db.folder())
    {
        service.message = [this](const core::ShellMessage &m) { messages << m; };
        writeFile(folder() + "notes.txt", "store notes");
        writeFile(folder() + "storemempics/cust1.bmp", noise(40000, 1));
        writeFile(folder() + "storerentpics/film 7.jpg", noise(70000, 2));
    }
    QString folder() const { return db.folder(); }
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
};

// The blocks a whole backup of the store writes (those of its inner
// archives and of the backup file itself); 0 when it failed.
int backupBlocks(Store &s, const QString &destination)
{
    int blocks = 0;
    s.service.archive().onBlock = [&] { ++blocks; };
    const bool written = s.service.backupData(destination);
    s.service.archive().onBlock = {};
    return written ? blocks : 0;
}

reports::Document sampleDocument(int pages)
{
    reports::Document doc;
    doc.title = "Sample";
    doc.fonts.push_back(reports::FontStyle{});
    for (int p = 0; p < pages; ++p) {
        reports::Page page;
        page.size = QSizeF(8.5, 11);
        for (int line = 0; line < 40; ++line) {
            reports::Primitive t;
            t.box = QRectF(0.5, 0.5 + line * 0.25, 7, 0.25);
            t.text = QString("Page %1 line %2: the rental of a film").arg(p + 1).arg(line + 1);
            page.items.push_back(t);
        }
        doc.pages.push_back(page);
    }
    return doc;
}

} // namespace

class TstFailedWrites : public QObject {
    Q_OBJECT

private slots:
    void workingFileKeepsTheOldFile();
    void backupKeepsTheEarlierBackup();
    void backupWithoutAnEarlierOneSaysNoneWasWritten();
    void settingsKeepTheOldFile();
    void reportFilesKeepTheOldFile_data();
    void reportFilesKeepTheOldFile();
    void restoreOnAFullDiskBlamesTheDisk();
    void upgradeOfACopyTheDiskRefusedIsNotPutInPlace();
    void killedBackupLeavesNothingTheStartKeeps();
    void nextBackupRemovesAKilledOnesWorkingFile();
};

void TstFailedWrites::workingFileKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.txt");
    const QByteArray old = "the old file, whole";
    writeFile(path, old);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QByteArray piece(5000, 'n');
    auto write = [&] {
        core::WorkingFile f(path);
        if (!f.open())
            return f.reason();
        for (int i = 0; i < 6; ++i)
            if (f.write(piece) != piece.size())
                return f.reason();
        return f.commit() ? QString() : f.reason();
    };
    const long total = countWrites([&] { QCOMPARE(write(), QString()); });
    QCOMPARE(total, 6L); // one write per piece: unbuffered
    QCOMPARE(readAll(path), piece.repeated(6));
    // The new file takes the mode bits of the one it replaced.
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser
                                           | QFile::WriteUser);

    for (const long n : spread(total)) {
        writeFile(path, old);
        {
            const FailingWrites failing(n, ENOSPC);
            QCOMPARE(write(), reason(ENOSPC));
        }
        QCOMPARE(readAll(path), old);
        QCOMPARE(entries(dir.path()), QStringList{"file.txt"});
    }
    // Every write went out, the flush to disk did not.
    {
        const FailingSyncs failing(EIO);
        QCOMPARE(write(), reason(EIO));
    }
    QCOMPARE(readAll(path), old);
    QCOMPARE(entries(dir.path()), QStringList{"file.txt"});
}

void TstFailedWrites::backupKeepsTheEarlierBackup()
{
    Store s;
    QTemporaryDir out;
    const QString dest = out.filePath("store.bck");
    QVERIFY(s.service.backupData(dest));
    const QByteArray earlier = readAll(dest);
    writeFile(s.folder() + "notes.txt", "store notes, changed since");
    const Snapshot store = snapshot(s.folder());

    const long total = countWrites([&] { QVERIFY(s.service.backupData(out.filePath("counted.bck"))); });
    QVERIFY2(total >= 4, qPrintable(QString::number(total))); // an inner archive and the backup file at least
    QFile::remove(out.filePath("counted.bck"));
    const QString told = QString("The backup did not complete: its files could not be written (%1). The earlier "
                                 "backup file \"%2\" is kept as it was.");
    for (const long n : spread(total)) {
        s.messages.clear();
        bool written = true;
        {
            const FailingWrites failing(n, ENOSPC);
            written = s.service.backupData(dest);
        }
        QVERIFY2(!written, qPrintable(QString::number(n)));
        QVERIFY2(readAll(dest) == earlier, qPrintable(QString("write %1 of %2").arg(n).arg(total)));
        QCOMPARE(s.lastText(), told.arg(reason(ENOSPC), dest));
        QCOMPARE(s.messages.last().icon, core::ShellMessage::Icon::Warning);
        QCOMPARE(entries(out.path()), QStringList{"store.bck"});
        QCOMPARE(snapshot(s.folder()), store); // no working file left in the store either
        QCOMPARE(entries(s.folder()), (QStringList{"DATA.FDB", "notes.txt", "storemempics", "storerentpics"}));
    }
    // Written whole, the flush to disk failing.
    s.messages.clear();
    {
        const FailingSyncs failing(EIO);
        QVERIFY(!s.service.backupData(dest));
    }
    QCOMPARE(readAll(dest), earlier);
    QCOMPARE(s.lastText(), told.arg(reason(EIO), dest));
    QCOMPARE(entries(out.path()), QStringList{"store.bck"});

    // With room again the new backup replaces the earlier one.
    QVERIFY(s.service.backupData(dest));
    QVERIFY(readAll(dest) != earlier);
}

void TstFailedWrites::backupWithoutAnEarlierOneSaysNoneWasWritten()
{
    Store s;
    QTemporaryDir out;
    const QString dest = out.filePath("store.bck");
    {
        const FailingWrites failing(1, EIO);
        QVERIFY(!s.service.backupData(dest));
    }
    QCOMPARE(s.lastText(), QString("The backup did not complete: its files could not be written (%1). No backup file "
                                   "was written.").arg(reason(EIO)));
    QCOMPARE(entries(out.path()), QStringList());
}

void TstFailedWrites::settingsKeepTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tamrivt.ini");
    // A file with a group of its own besides the machine's values, which
    // a save keeps.
    const QByteArray old = "[General]\nPrintTimes=2\nbdest=/media/stick/store.bck\n\n[database]\nuser=CLERK\n";
    MachineSettings settings;
    settings.PrintTimes = 3;
    settings.BackupDest = "/media/other/store.bck";
    writeFile(path, old);
    const long total = countWrites([&] { QVERIFY(settings.save(path)); });
    QVERIFY(total >= 2);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("database/user").toString(), QString("CLERK"));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("PrintTimes").toString(), QString("3"));

    for (const long n : spread(total)) {
        writeFile(path, old);
        QString why;
        {
            const FailingWrites failing(n, ENOSPC);
            QVERIFY2(!settings.save(path, &why), qPrintable(QString::number(n)));
        }
        QVERIFY(!why.isEmpty());
        // The last write is that of the file's own bytes: its reason is said.
        if (n == total)
            QCOMPARE(why, reason(ENOSPC));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entries(dir.path()), QStringList{"tamrivt.ini"});
    }
    // The flush to disk failing, every time it is tried or only the first
    // time for each file (the error is then seen by the flush of the bytes
    // written, and by no later one).
    for (const bool firstOnly : {false, true}) {
        writeFile(path, old);
        QString why;
        bool saved = true;
        if (firstOnly) {
            const FailingFirstSyncs failing(ENOSPC);
            saved = settings.save(path, &why);
        } else {
            const FailingSyncs failing(EIO);
            saved = settings.save(path, &why);
        }
        QVERIFY2(!saved, firstOnly ? "first flush only" : "every flush");
        QCOMPARE(why, reason(firstOnly ? ENOSPC : EIO));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entries(dir.path()), QStringList{"tamrivt.ini"});
    }
}

void TstFailedWrites::reportFilesKeepTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PDF") << "pdf";
    QTest::newRow("HTML") << "html";
    QTest::newRow("RTF") << "rtf";
}

void TstFailedWrites::reportFilesKeepTheOldFile()
{
    QFETCH(QString, kind);
    const reports::Document doc = sampleDocument(300);
    QTemporaryDir dir;
    const QString path = dir.filePath("report." + kind);
    auto write = [&] {
        try {
            if (kind == "pdf")
                reports::writePdf(doc, path);
            else if (kind == "html")
                reports::writeHtml(doc, path);
            else
                reports::writeRtf(doc, path);
        } catch (const reports::ReportError &e) {
            return e.message();
        }
        return QString();
    };
    const QByteArray old = "the report written yesterday";
    writeFile(path, old);
    const long total = countWrites([&] { QCOMPARE(write(), QString()); });
    QVERIFY(readAll(path).size() > 4096);
    QVERIFY2(total >= 3, qPrintable(QString::number(total)));
    for (const long n : spread(total)) {
        writeFile(path, old);
        QString said;
        {
            const FailingWrites failing(n, ENOSPC);
            said = write();
        }
        QVERIFY2(said == QString("Cannot write %1: %2").arg(path, reason(ENOSPC)), qPrintable(QString("write %1 of %2: %3").arg(n).arg(total).arg(said)));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entries(dir.path()), QStringList{"report." + kind});
    }
    QString said;
    {
        const FailingSyncs failing(EIO);
        said = write();
    }
    QCOMPARE(said, QString("Cannot write %1: %2").arg(path, reason(EIO)));
    QCOMPARE(readAll(path), old);
    QCOMPARE(entries(dir.path()), QStringList{"report." + kind});
}

void TstFailedWrites::restoreOnAFullDiskBlamesTheDisk()
{
    Store s;
    QTemporaryDir out;
    const QString backupFile = out.filePath("store.bck");
    QVERIFY(s.service.backupData(backupFile));
    // The writes up to the end of the restored database's check: the
    // unpacking beside the store and the engine's upgrade of what it
    // unpacked. The swap's own journal is another matter.
    long checked = 0;
    const auto check = s.service.verifyDatabase;
    s.service.verifyDatabase = [&](const QString &path) {
        check(path);
        checked = vantorel_file_writes();
    };
    countWrites([&] { QCOMPARE(s.service.restoreData(backupFile), backup::BackupService::RestoreOutcome::Restored); });
    QVERIFY2(checked > 20, qPrintable(QString::number(checked)));
    const Snapshot store = snapshot(s.folder());
    // The check's last writes are the engine's, made as the check lets the
    // database go: their failure counts as any other.
    for (const long n : spread(checked)) {
        s.messages.clear();
        backup::BackupService::RestoreOutcome outcome;
        {
            const FailingWrites failing(n, ENOSPC);
            outcome = s.service.restoreData(backupFile);
        }
        QVERIFY2(outcome == backup::BackupService::RestoreOutcome::NotRestored, qPrintable(QString("write %1 of %2").arg(n).arg(checked)));
        QCOMPARE(s.messages.size(), 1);
        QCOMPARE(s.lastText(), QString("The disk is full. Nothing was restored; the store is as it was.\n\n%1")
                                   .arg(reason(ENOSPC)));
        QCOMPARE(snapshot(s.folder()), store);
        QCOMPARE(entries(s.folder()), (QStringList{"DATA.FDB", "notes.txt", "storemempics", "storerentpics"}));
    }
    // Another failure of the disk than want of room is not the backup's
    // fault either.
    s.messages.clear();
    {
        const FailingWrites failing(checked / 2, EIO);
        QCOMPARE(s.service.restoreData(backupFile), backup::BackupService::RestoreOutcome::NotRestored);
    }
    QCOMPARE(s.lastText(), QString("The restored files could not be written to the disk. Nothing was restored; the "
                                   "backup file may well be sound.\n\n%1").arg(reason(EIO)));
    QCOMPARE(snapshot(s.folder()), store);
}

void TstFailedWrites::upgradeOfACopyTheDiskRefusedIsNotPutInPlace()
{
    // A store that needs an upgrade: the look-up indexes of the open lines
    // are missing, as in the release before.
    TestStore made;
    {
        storedb::Connection c;
        c.open(made.params());
        auto cur = c.openCursor("SELECT I.RDB$INDEX_NAME FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = 'FILMLOG'"
                                " AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S"
                                " WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) = 2");
        QStringList indexes;
        QVariantList row;
        while (cur->fetch(row))
            indexes << row[0].toString().trimmed();
        cur.reset();
        QVERIFY(!indexes.isEmpty());
        for (const QString &index : indexes)
            c.execute("DROP INDEX " + index);
        c.close();
    }
    const QByteArray older = readAll(made.databasePath());
    // Runs the start's upgrade on a store holding that database; empty when
    // it was upgraded, else what the start says.
    long closedAt = 0; // writes made when the store was let go for the copy
    auto upgrade = [&](TestStore &store) {
        storedb::Connection conn;
        conn.open(store.params());
        backup::StoreUpgrade up(store.folder(), store.params());
        up.disconnect = [&] {
            conn.close();
            closedAt = vantorel_file_writes();
        };
        up.reconnect = [&] { conn.open(store.params()); };
        try {
            return up.run(conn) == backup::StoreUpgrade::Result::Upgraded ? QString() : QString("not upgraded");
        } catch (const backup::StoreUpgradeError &e) {
            return e.text();
        }
    };
    const auto indexCount = [](TestStore &store) {
        storedb::Connection c;
        c.open(store.params());
        return c.scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt();
    };
    int olderIndexes = 0;
    long total = 0;
    {
        TestStore first;
        writeFile(first.databasePath(), older);
        olderIndexes = indexCount(first);
        QCOMPARE(upgrade(first), QString());
        QVERIFY(indexCount(first) > olderIndexes);
        TestStore store;
        writeFile(store.databasePath(), older);
        vantorel_fail_writes_at(0, 0);
        QCOMPARE(upgrade(store), QString());
        total = vantorel_file_writes();
    }
    QVERIFY2(total - closedAt > 10, qPrintable(QString("%1 %2").arg(closedAt).arg(total)));
    // A few writes refused at points over the copy and its upgrade, most
    // near the end, where the engine writes out the pages of the copy.
    QList<long> points;
    for (const long n : spread(total - closedAt))
        points << closedAt + n;
    for (long back = 2; back <= 24; back += 2)
        if (!points.contains(total - back) && total - back > closedAt)
            points << total - back;
    int refused = 0;
    for (const long n : points) {
        TestStore store;
        writeFile(store.databasePath(), older);
        QString said;
        {
            vantorel_fail_writes(n, 2, ENOSPC);
            said = upgrade(store);
            vantorel_fail_writes_at(0, 0);
        }
        QVERIFY2(QDir(store.folder()).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                 qPrintable(QString::number(n)));
        if (said.isEmpty()) {
            // Put in place: then whole, as the engine's full check finds it.
            QCOMPARE(storedb::validateDatabase(store.params()).text(), QString());
        } else {
            // Left as it was: every row, and still without the indexes the
            // upgrade adds.
            ++refused;
            QVERIFY2(storeRows(readAll(store.databasePath())) == storeRows(older),
                     qPrintable(QString("write %1: %2").arg(n).arg(said)));
            QCOMPARE(indexCount(store), olderIndexes);
        }
    }
    QVERIFY(refused > 0);
}

void TstFailedWrites::killedBackupLeavesNothingTheStartKeeps()
{
    Store s;
    QTemporaryDir out;
    const int total = backupBlocks(s, out.filePath("whole.bck"));
    QVERIFY(total > 10);
    // What earlier releases left in the data folder, and what an attack
    // would plant there: links out of the data folder.
    QTemporaryDir outside;
    writeFile(outside.filePath("keep/precious.txt"), "not the store's");
    writeFile(s.folder() + "temp.tmp", "an inner archive of an earlier release");
    writeFile(s.folder() + "tempsmp.tmp.Ab12Cd", "part of one");
    QVERIFY(QFile::link(outside.filePath("keep"), s.folder() + ".backup-link"));
    writeFile(s.folder() + ".backup-Qq11Ww/tempsrp.tmp", "a working file");
    QVERIFY(QFile::link(outside.filePath("keep/precious.txt"), s.folder() + ".backup-Qq11Ww/pointer"));
    const Snapshot store = snapshot(s.folder());

    for (const int killAt : {2, total / 2, total - 1}) {
        QVERIFY(killedBackup(s.folder(), out.filePath("killed.bck"), killAt));
        QVERIFY(!QDir(s.folder()).entryList({".backup-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
        backup::BackupService::removeWorkingLeftovers(s.folder());
        QCOMPARE(entries(s.folder()), (QStringList{"DATA.FDB", "notes.txt", "storemempics", "storerentpics"}));
        QCOMPARE(snapshot(s.folder()), (Snapshot{{"DATA.FDB", store.value("DATA.FDB")},
                                                 {"notes.txt", "store notes"},
                                                 {"storemempics/cust1.bmp", store.value("storemempics/cust1.bmp")},
                                                 {"storerentpics/film 7.jpg", store.value("storerentpics/film 7.jpg")}}));
        QCOMPARE(readAll(outside.filePath("keep/precious.txt")), QByteArray("not the store's"));
        QVERIFY(!QFileInfo::exists(out.filePath("killed.bck")));
        // Planted again for the next round.
        QVERIFY(QFile::link(outside.filePath("keep"), s.folder() + ".backup-link"));
    }
}

void TstFailedWrites::nextBackupRemovesAKilledOnesWorkingFile()
{
    // A backup killed while it writes the backup file leaves that file's
    // working file ("store.bck.XXXXXX") beside it; the next backup of that
    // name removes it. Other names, and a link or a folder of that form, are
    // left alone.
    Store s;
    QTemporaryDir out;
    const int blocks = backupBlocks(s, out.filePath("whole.bck"));
    QVERIFY(blocks > 10);
    QVERIFY(QFile::remove(out.filePath("whole.bck")));
    // The last blocks are those of the backup file itself, after the inner
    // archives.
    QVERIFY(killedBackup(s.folder(), out.filePath("store.bck"), blocks - 1));
    const QStringList left = entries(out.path());
    QCOMPARE(left.size(), 1);
    QVERIFY2(QRegularExpression("^store\\.bck\\.[A-Za-z0-9]{6}$").match(left.first()).hasMatch(),
             qPrintable(left.first()));

    QTemporaryDir outside;
    writeFile(outside.filePath("precious.txt"), "not the backup's");
    QVERIFY(QFile::link(outside.filePath("precious.txt"), out.filePath("store.bck.Ln12ab")));
    QVERIFY(QDir().mkpath(out.filePath("store.bck.Dir123")));
    writeFile(out.filePath("other.bck.Ab12Cd"), "another backup's");
    writeFile(out.filePath("store.bck.Ab12Cd7"), "not of the working form");
    writeFile(out.filePath("store.bck.Ab-2Cd"), "nor this");
    writeFile(out.filePath("store.bck.Qw12Er"), "a second one left");

    QVERIFY(s.service.backupData(out.filePath("store.bck")));
    QCOMPARE(entries(out.path()), (QStringList{"other.bck.Ab12Cd", "store.bck", "store.bck.Ab-2Cd", "store.bck.Ab12Cd7",
                                               "store.bck.Dir123", "store.bck.Ln12ab"}));
    QCOMPARE(readAll(outside.filePath("precious.txt")), QByteArray("not the backup's"));
    QVERIFY(QFileInfo(out.filePath("store.bck.Ln12ab")).isSymLink());
}

QTEST_MAIN(TstFailedWrites)
#include "tst_failedwrites.moc"
