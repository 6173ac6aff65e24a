#include "backup/backupservice.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/storelock.h"
#include "backup/restoreswap.h"
#include "backup/storeupgrade.h"
#include "storedb/storecheck.h"
#include "core/paths.h"
#include "core/texts.h"
#include "core/workingfile.h"

namespace backup {

namespace {

// The name of an existing entry matching name without regard to case: the
// exact spelling when there is one, else the first other spelling.
QString findNoCase(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

QString canonical(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// True when both paths name one file on disk (the same file under another
// name, as a hard link gives it).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa{}, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Temporary files that a backup or a journal being written leaves in the
// data folder when the process is killed ("temp.tmp.XXXXXX",
// "restore.journal.XXXXXX"): working files, never part of the store.
bool isWorkingLeftover(const QString &name)
{
    static const QRegularExpression innerLeftover(QRegularExpression::anchoredPattern(
                                                      QStringLiteral("(temp|tempsmp|tempsrp)\\.tmp\\.[A-Za-z0-9]{6}")),
                                                  QRegularExpression::CaseInsensitiveOption);
    return RestoreSwap::isJournalLeftover(name) || innerLeftover.match(name).hasMatch();
}

// Files of the data folder that belong to the running program, not to the
// store: never archived, and never replaced by a restore.
bool isProgramFile(const QString &name)
{
    return name == core::StoreLock::fileName() || name == RestoreSwap::journalName()
        || name.startsWith(RestoreSwap::setAsideBaseName()) || isWorkingLeftover(name);
}

// Said when the restored files could not take the store's place and the
// store's own files are where they were.
QString notPutInPlace()
{
    return QStringLiteral("The restored files could not be put in place. The store was left as it was.");
}

// Names in the data folder that a restored file may not take: the picture
// folders and the program's own files.
bool isLayoutName(const QString &name)
{
    static const QStringList names{kMemberPicturesName, kRentalPicturesName,
                                   core::StoreLock::fileName(), RestoreSwap::journalName()};
    return names.contains(name, Qt::CaseInsensitive)
        || name.startsWith(RestoreSwap::stagingPrefix(), Qt::CaseInsensitive);
}

// The bits a new file of this process gets taken away (the umask), read
// without changing it.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

// The inner archives of a restore, each unpacked on a thread of its own
// from the bytes the outer archive hands over.
class InnerRestores {
public:
    struct One {
        QString folder;
        std::shared_ptr<ArchivePipe> pipe;
        std::unique_ptr<BackupFile> archive;
        std::thread thread;
        std::atomic<bool> done = false;
        bool ok = false;
        ArchiveDamage readDamage = ArchiveDamage::None; // the archive's frame was cut or damaged
        QStringList synced; // files flushed to disk, in order
    };

    ~InnerRestores() { finish(); }

    std::shared_ptr<RecordSink> start(const QString &folder, int threads)
    {
        auto one = std::make_unique<One>();
        one->folder = folder;
        one->pipe = std::make_shared<ArchivePipe>(qint64(16) << 20, threads);
        one->archive = std::make_unique<BackupFile>();
        one->archive->setThreads(threads);
        one->archive->syncFiles = true;
        One *raw = one.get();
        // Its blocks are counted here and told on the window's thread,
        // which looks at the count every 20 ms.
        one->archive->onBlock = [this] { ++m_blocks; };
        one->archive->onSync = [raw](const QString &path) { raw->synced << path; };
        one->thread = std::thread([this, raw] {
            try {
                raw->ok = raw->archive->restore(*raw->pipe, raw->folder);
            } catch (const ArchiveReadError &e) {
                raw->readDamage = e.damage();
            }
            raw->pipe->stopReading();
            {
                const std::lock_guard lock(m_mutex);
                raw->done = true;
            }
            m_changed.notify_all();
        });
        m_all.push_back(std::move(one));
        return m_all.back()->pipe;
    }

    // Cuts what was not handed over whole and waits for every thread. While
    // they run, block runs each block they finished (the progress window's
    // turn, as for any block) and a true cancelled() stops them all.
    void finish(const std::function<void()> &block = {}, const std::function<bool()> &cancelled = {})
    {
        for (auto &one : m_all)
            one->pipe->abort();
        int told = 0;
        for (;;) {
            bool running = false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, std::chrono::milliseconds(20));
                for (auto &one : m_all)
                    running = running || !one->done;
            }
            for (const int reported = m_blocks; told < reported; ++told)
                if (block)
                    block();
            if (cancelled && cancelled())
                for (auto &one : m_all)
                    one->archive->stop();
            if (!running)
                break;
        }
        for (auto &one : m_all)
            if (one->thread.joinable())
                one->thread.join();
    }

    qsizetype size() const { return qsizetype(m_all.size()); }
    One &at(qsizetype i) { return *m_all[size_t(i)]; }

private:
    std::vector<std::unique_ptr<One>> m_all;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<int> m_blocks = 0;
};

} // namespace

const QStringList &BackupService::innerArchiveNames()
{
    static const QStringList names{QStringLiteral("temp.tmp"), QStringLiteral("tempsmp.tmp"), QStringLiteral("tempsrp.tmp")};
    return names;
}

BackupService::BackupService(const QString &dataFolder)
    : message(&core::postShellMessage)
    , translate([](const QString &s) { return s; })
    , m_dataFolder(folderWithSlash(dataFolder))
{
    verifyDatabase = [this](const QString &path) {
        storedb::Connection::Params p = connectionParams;
        p.database = path;
        storedb::checkStoreDatabase(p);
    };
    // The archive's own word for what went wrong ("Cannot write to archive")
    // is not shown: the backup and the restore each tell it once, in their
    // own message naming the file and the reason.
    m_archive.onSync = [this](const QString &path) {
        if (onSync)
            onSync(path);
    };
    m_archive.onNeedDisk = [this](int volume) {
        show(translate(QStringLiteral("Please insert disk")) + QLatin1Char(' ') + QString::number(volume)
                 + translate(QStringLiteral(" and press Ok to continue")),
             QStringLiteral("tamrivest"), core::ShellMessage::Icon::None);
    };
}

QList<BackupService::Inner> BackupService::inners() const
{
    return {
        {innerArchiveNames().at(0), m_dataFolder},
        {innerArchiveNames().at(1), m_dataFolder + kMemberPicturesName + QLatin1Char('/')},
        {innerArchiveNames().at(2), m_dataFolder + kRentalPicturesName + QLatin1Char('/')},
    };
}

void BackupService::show(const QString &text, const QString &caption, core::ShellMessage::Icon icon)
{
    if (!message)
        return;
    core::ShellMessage m;
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    message(m);
}

void BackupService::warn(const QString &text)
{
    show(translate(text), kMessageCaption, core::ShellMessage::Icon::Warning);
}

QStringList BackupService::listFolderFiles(const QString &folder)
{
    QStringList out;
    const QString f = folderWithSlash(folder);
    const QDir dir(f);
    if (!dir.exists())
        return out;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        out << f + name;
    return out;
}

QStringList BackupService::filesToArchive(const Inner &inner, const QString &destination) const
{
    // The backup's own working files and the backup file itself, when it is
    // written into a folder being archived, are not part of the store.
    const QString dest = canonical(destination);
    QStringList files;
    for (const QString &f : listFolderFiles(inner.folder)) {
        const QFileInfo fi(f);
        if (inner.folder == m_dataFolder
            && (innerArchiveNames().contains(fi.fileName(), Qt::CaseInsensitive) || isProgramFile(fi.fileName())))
            continue;
        if (canonical(f) == dest)
            continue;
        files << f;
    }
    return files;
}

QString BackupService::resolveDestination(const QString &path)
{
    // A link is followed even when what it names does not exist yet, since
    // the writer follows it too; a chain of links is followed to its end.
    QString p = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(p);
        if (fi.isSymLink()) {
            p = QFileInfo(fi.symLinkTarget()).absoluteFilePath();
            continue;
        }
        if (fi.exists())
            return fi.canonicalFilePath();
        // A new file: its folder with every link resolved. The last part is
        // no link (it does not exist), also under the resolved folder.
        const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? fi.absoluteFilePath() : folder + QLatin1Char('/') + fi.fileName();
    }
    return QString(); // a loop of links: nothing can be written there
}

bool BackupService::destinationInStore(const QString &dataFolder, const QString &path)
{
    const QString target = resolveDestination(path);
    if (target.isEmpty())
        return false; // the writer fails on it and says so
    QString folder = QFileInfo(dataFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(dataFolder).absoluteFilePath();
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (target == folder || target.startsWith(folder + QLatin1Char('/')))
        return true;
    // The store's database or a picture under another name (a hard link).
    if (QFileInfo(target).isFile()) {
        const QString base = folder + QLatin1Char('/');
        for (const QString &sub : {QString(), QString(kMemberPicturesName), QString(kRentalPicturesName)})
            for (const QString &f : listFolderFiles(base + sub))
                if (sameFile(f, target))
                    return true;
    }
    return false;
}

bool BackupService::databaseInDataFolder() const { return isDataFolderDatabase(connectionParams, m_dataFolder); }

bool BackupService::refuseForeignDatabase()
{
    if (databaseInDataFolder())
        return false;
    warn(QStringLiteral("This store's database is not the DATA.FDB of the data folder. Back it up and restore it "
                        "with the database server's own tools (gbak)."));
    return true;
}

bool BackupService::backupData(const QString &path)
{
    if (refuseForeignDatabase())
        return false;
    if (destinationInStore(m_dataFolder, path)) {
        warn(QStringLiteral("A backup file cannot be written into the store's data folder or its picture folders. "
                            "Choose another folder."));
        return false;
    }
    // Written where every link of the path leads, the place just checked.
    QString destination = resolveDestination(path);
    if (destination.isEmpty())
        destination = path;
    // A backup of that name is replaced only by a whole new one.
    const bool earlierBackup = QFileInfo(destination).isFile();
    if (disconnectDatabase)
        disconnectDatabase();
    // Working files of a run that was killed are tidied away, not archived.
    for (const QString &f : listFolderFiles(m_dataFolder))
        if (isWorkingLeftover(QFileInfo(f).fileName()))
            QFile::remove(f);
    removeWorkingLeftovers(m_dataFolder);
    // So are the backup file's own working files that a backup of that name
    // left beside it when it was killed.
    core::removeStaleWorkingFiles(destination);
    if (progress)
        progress->start(translate(QStringLiteral("Backing up")), &m_archive);

    // The inner archives are written into a working folder of the data
    // folder, which the next start removes should this run be killed.
    QTemporaryDir work(m_dataFolder + workingFolderPrefix() + QStringLiteral("XXXXXX"));
    bool ok = work.isValid();
    QString reason = ok ? QString() : work.errorString();
    QStringList innerPaths;
    for (const Inner &inner : inners()) {
        if (!ok)
            break;
        const QString innerPath = work.filePath(inner.name);
        innerPaths << innerPath;
        ok = m_archive.backup(filesToArchive(inner, destination), innerPath);
        if (progress)
            progress->step();
    }
    if (ok) {
        ok = m_archive.backup(innerPaths, destination);
        if (progress)
            progress->step();
    }
    // Done only when the whole archive is there to be restored.
    if (ok) {
        const QFileInfo written(destination);
        ok = written.isFile() && written.size() == m_archive.lastArchiveSize();
    }
    if (!ok && reason.isEmpty())
        reason = m_archive.targetWriteError();
    const bool cancelled = m_archive.stopped();
    if (progress)
        progress->finish();
    work.remove();

    if (reconnectDatabase)
        reconnectDatabase();
    if (!ok)
        warn(backupFailure(cancelled, reason, earlierBackup ? destination : QString()));
    return ok;
}

QString BackupService::backupFailure(bool cancelled, const QString &reason, const QString &earlierBackup) const
{
    if (cancelled)
        return QStringLiteral("The backup was cancelled. No backup file was written.");
    const QString archiveError = m_archive.lastErrorText();
    QString text = !reason.isEmpty()
        ? QStringLiteral("The backup did not complete: its files could not be written (%1).").arg(reason)
        : archiveError.isEmpty() ? QStringLiteral("The backup did not complete.")
                                 : QStringLiteral("The backup did not complete (%1).").arg(archiveError);
    if (earlierBackup.isEmpty())
        return text + QStringLiteral(" No backup file was written.");
    return text + QStringLiteral(" The earlier backup file \"%1\" is kept as it was.")
                      .arg(QDir::toNativeSeparators(earlierBackup));
}

QString BackupService::workingFolderPrefix() { return QStringLiteral(".backup-"); }

void BackupService::removeWorkingLeftovers(const QString &dataFolder)
{
    const QByteArray folder = QFile::encodeName(folderWithSlash(dataFolder));
    // Everything is reached from the data folder's own descriptor, never
    // through a link: a link is removed as the entry it is, and what it
    // leads to is left alone.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    const auto isInnerArchive = [](const QString &name) {
        for (const QString &inner : innerArchiveNames())
            if (name.compare(inner, Qt::CaseInsensitive) == 0
                || (name.startsWith(inner + QLatin1Char('.'), Qt::CaseInsensitive)
                    && name.size() == inner.size() + 7))
                return true;
        return false;
    };
    for (const QString &name : QDir(QFile::decodeName(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                              | QDir::NoDotAndDotDot)) {
        const QByteArray entry = QFile::encodeName(name);
        struct stat st{};
        if (::fstatat(dir, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (name.startsWith(workingFolderPrefix())) {
            if (S_ISDIR(st.st_mode))
                removeFlatFolder(dir, entry);
            else
                ::unlinkat(dir, entry.constData(), 0);
        } else if (isInnerArchive(name) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            // Written here by earlier releases, never part of the store.
            ::unlinkat(dir, entry.constData(), 0);
        }
    }
    ::close(dir);
}

void BackupService::removeFlatFolder(int parent, const QByteArray &name)
{
    // A working folder holds files only: anything else in it is left, and
    // the folder with it.
    const int dir = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    if (DIR *list = ::fdopendir(dir)) {
        std::vector<QByteArray> names;
        while (const dirent *e = ::readdir(list))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        for (const QByteArray &n : names) {
            struct stat st{};
            if (::fstatat(dir, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
                ::unlinkat(dir, n.constData(), 0);
        }
        ::closedir(list); // closes dir
    } else {
        ::close(dir);
    }
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

// One restore of a backup file, step by step: the store put in order after
// an earlier restore cut short, the backup unpacked beside the store, its
// database checked, and the files swapped in. The first step that fails
// gives the text the clerk reads (and its detail); the later ones are
// skipped.
class BackupService::RestoreRun {
public:
    RestoreRun(BackupService &service, const QString &path) : m_service(service), m_path(path) {}
    // True when the store now holds the backup's files.
    bool run();

    QString failure;
    QString detail;

private:
    bool recoverEarlierSwap();
    void unpackAndSwap();
    void unpack(QTemporaryDir &staging, InnerRestores &inner, QList<int> &last);
    void findInnerFailure(InnerRestores &inner, const QList<int> &last);
    void takeInnerFolders(QTemporaryDir &staging, InnerRestores &inner, const QList<int> &last);
    void checkDatabase(QTemporaryDir &staging);
    void verify(const QString &database);
    bool swapIn(QTemporaryDir &staging);
    // Why a step failed, in the clerk's words.
    QString damaged(ArchiveDamage damage) const;
    QString archiveFailure(const BackupFile &archive);
    QString innerFailure(InnerRestores::One &one);
    QString diskFailure(int error, const QString &reason = QString());

    BackupService &m_service;
    const QString m_path;
};

BackupService::RestoreOutcome BackupService::restoreData(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return RestoreOutcome::NotRestored; // gone since it was chosen
    if (refuseForeignDatabase())
        return RestoreOutcome::NotRestored;

    if (disconnectDatabase)
        disconnectDatabase();
    if (progress)
        progress->start(translate(QStringLiteral("Restoring")), &m_archive);
    RestoreRun run(*this, path);
    const bool restored = run.run();
    if (progress)
        progress->finish();
    if (!run.failure.isEmpty()) {
        QString text = translate(run.failure);
        if (!run.detail.isEmpty())
            text += QStringLiteral("\n\n") + run.detail;
        show(text, kMessageCaption, core::ShellMessage::Icon::Warning);
    }

    if (findNoCase(m_dataFolder, kDatabaseFileName).isEmpty()) {
        show(translate(QStringLiteral("Missing Database")), kMessageCaption, core::ShellMessage::Icon::Warning);
        return RestoreOutcome::MissingDatabase;
    }
    if (reconnectDatabase)
        reconnectDatabase();
    return restored ? RestoreOutcome::Restored : RestoreOutcome::NotRestored;
}

bool BackupService::RestoreRun::run()
{
    if (!recoverEarlierSwap())
        return false;
    unpackAndSwap();
    return failure.isEmpty();
}

// A restore cut short leaves its journal or its staging folder behind: the
// store is put back in order before anything else is unpacked.
bool BackupService::RestoreRun::recoverEarlierSwap()
{
    RestoreSwap swap(m_service.m_dataFolder);
    if (swap.recover(&detail) != RestoreSwap::Recovery::Failed)
        return true;
    failure = QStringLiteral("An earlier restore was cut short and the store could not be put back in order. "
                             "Nothing was restored.");
    return false;
}

void BackupService::RestoreRun::unpackAndSwap()
{
    // Everything is unpacked beside the store first, on the same disk so
    // that the files can then be moved into place.
    QTemporaryDir staging(m_service.m_dataFolder + RestoreSwap::stagingPrefix() + QStringLiteral("XXXXXX"));
    try {
        InnerRestores inner;
        QList<int> last{-1, -1, -1};
        unpack(staging, inner, last);
        findInnerFailure(inner, last);
        takeInnerFolders(staging, inner, last);
        if (failure.isEmpty())
            checkDatabase(staging);
        if (failure.isEmpty() && swapIn(staging))
            staging.setAutoRemove(false); // the swap has removed it
    } catch (const ArchiveReadError &e) {
        failure = damaged(e.damage());
    }
}

namespace {
const QStringList &restoreTargets()
{
    static const QStringList targets{QStringLiteral("data"), kMemberPicturesName, kRentalPicturesName};
    return targets;
}
} // namespace

void BackupService::RestoreRun::unpack(QTemporaryDir &staging, InnerRestores &inner, QList<int> &last)
{
    BackupFile &archive = m_service.m_archive;
    const QString outer = staging.filePath(QStringLiteral("archive"));
    // The inner archives are unpacked as the outer one hands their bytes
    // over, each on a thread of its own, never written out whole first.
    // Each record of one gets a folder of its own; the last record of a
    // name is the one restored, as when a later file of a name replaced an
    // earlier one.
    archive.streamRecord = [&](const QString &fileName) -> std::shared_ptr<RecordSink> {
        const int which = int(innerArchiveNames().indexOf(fileName.toLower()));
        if (which < 0)
            return nullptr;
        last[which] = int(inner.size());
        const QString into = staging.filePath(restoreTargets().at(which) + QStringLiteral(".%1").arg(inner.size()));
        return inner.start(into, archive.threads());
    };
    bool outerRead = false;
    if (!staging.isValid()) {
        failure = notPutInPlace();
        detail = staging.errorString();
    } else {
        try {
            outerRead = archive.restore(m_path, outer);
        } catch (...) {
            archive.streamRecord = nullptr;
            inner.finish();
            throw;
        }
    }
    archive.streamRecord = nullptr;
    // Every file restored is on the disk once its thread is done.
    inner.finish(archive.onBlock, [&archive] { return archive.stopRequested(); });
    if (staging.isValid() && archive.stopRequested()) {
        failure = archiveFailure(archive); // cancelled while the last files were written
    } else if (staging.isValid() && !outerRead) {
        // The outer archive stops where an inner one's reader gave up: the
        // reason is that reader's.
        if (!archive.stopped() && archive.targetWriteErrno() == EPIPE)
            for (qsizetype k = 0; k < inner.size() && failure.isEmpty(); ++k)
                if (!inner.at(k).ok)
                    failure = innerFailure(inner.at(k));
        if (failure.isEmpty())
            failure = archiveFailure(archive);
    }
    if (m_service.progress)
        m_service.progress->step();
}

void BackupService::RestoreRun::findInnerFailure(InnerRestores &inner, const QList<int> &last)
{
    if (failure.isEmpty() && last[0] < 0)
        failure = QStringLiteral("The chosen file is not a backup file. Nothing was restored.");
    for (int i = 0; i < 3; ++i) {
        if (failure.isEmpty() && last[i] >= 0 && !inner.at(last[i]).ok)
            failure = innerFailure(inner.at(last[i]));
        if (m_service.progress)
            m_service.progress->step();
    }
}

void BackupService::RestoreRun::takeInnerFolders(QTemporaryDir &staging, InnerRestores &inner, const QList<int> &last)
{
    // These files go into the store: each was flushed to disk before the
    // swap deletes the files they replace.
    for (int i = 0; i < 3 && failure.isEmpty(); ++i) {
        const QString into = staging.filePath(restoreTargets().at(i));
        if (last[i] < 0) {
            QDir().mkpath(into);
            continue;
        }
        const InnerRestores::One &one = inner.at(last[i]);
        if (!QDir().rename(one.folder, into)) {
            failure = notPutInPlace();
            detail = into;
            break;
        }
        if (m_service.onSync)
            for (const QString &file : one.synced)
                m_service.onSync(into + QLatin1Char('/') + QFileInfo(file).fileName());
    }
    for (int k = 0; k < int(inner.size()); ++k)
        if (QFileInfo::exists(inner.at(k).folder))
            QDir(inner.at(k).folder).removeRecursively();
}

void BackupService::RestoreRun::checkDatabase(QTemporaryDir &staging)
{
    const QString stagedData = folderWithSlash(staging.filePath(QStringLiteral("data")));
    const QString db = findNoCase(stagedData, kDatabaseFileName);
    if (db.isEmpty()) {
        failure = QStringLiteral("The backup file holds no database. Nothing was restored.");
    } else if (m_service.passPhraseDiffers(stagedData + db)) {
        failure = QStringLiteral(
            "The backup file was made with another pass-phrase file: the workers' passwords and card "
            "numbers in it cannot be read here, and nobody could log in. Copy the pass-phrase file of the "
            "machine the backup comes from here first (see \"Moving a store to another machine\" in the "
            "README), then restore again. Nothing was restored.");
    } else {
        verify(stagedData + db);
    }
}

void BackupService::RestoreRun::verify(const QString &database)
{
    try {
        m_service.verifyDatabase(database);
    } catch (const storedb::StoreCheckError &e) {
        detail = e.detail();
        // The engine could not write the restored database beside the
        // store: the disk's fault, which says nothing about the backup.
        if (e.systemError() != 0) {
            failure = diskFailure(e.systemError());
            return;
        }
        switch (e.kind()) {
        case storedb::StoreCheckError::CannotOpen:
            failure = QStringLiteral("The database in the backup file cannot be opened. Nothing was restored.");
            break;
        case storedb::StoreCheckError::NotAStore:
            failure = QStringLiteral("The database in the backup file is not a store database. Nothing was restored.");
            break;
        case storedb::StoreCheckError::Damaged:
            failure = QStringLiteral("The database in the backup file is damaged. Nothing was restored.");
            break;
        case storedb::StoreCheckError::CannotUpgrade:
            failure = QStringLiteral("The database in the backup file cannot be brought up to date. Nothing was restored.");
            break;
        }
    } catch (const storedb::FbError &e) {
        if (e.systemError() != 0) {
            failure = diskFailure(e.systemError());
            return;
        }
        failure = QStringLiteral("The database in the backup file cannot be opened. Nothing was restored.");
        detail = e.message();
    } catch (const std::exception &e) {
        failure = QStringLiteral("The database in the backup file cannot be opened. Nothing was restored.");
        detail = QString::fromLocal8Bit(e.what());
    }
}

bool BackupService::RestoreRun::swapIn(QTemporaryDir &staging)
{
    QString refusal;
    int diskError = 0;
    if (m_service.replaceStoreFiles(folderWithSlash(staging.path()), detail, refusal, diskError))
        return true;
    if (!refusal.isEmpty()) {
        failure = refusal;
    } else if (diskError != 0) {
        failure = diskFailure(diskError);
    } else {
        // Files that could not be moved back stay with the journal until
        // the next start puts them back.
        const bool pending = RestoreSwap(m_service.m_dataFolder).pending();
        staging.setAutoRemove(!pending);
        failure = pending ? QStringLiteral("The restored files could not be put in place, and some of the store's "
                                           "files could not be moved back: the store is not as it was. Close the "
                                           "program and start it again; its start puts the store's files back "
                                           "from the journal \"%1\".")
                                .arg(QDir::toNativeSeparators(m_service.m_dataFolder + RestoreSwap::journalName()))
                          : notPutInPlace();
    }
    return false;
}

// The backup file itself is at fault: named, with what is wrong.
QString BackupService::RestoreRun::damaged(ArchiveDamage damage) const
{
    if (damage == ArchiveDamage::None)
        damage = ArchiveDamage::Unreadable; // it did not even open
    return QStringLiteral("The backup file \"%1\" is damaged: %2. Nothing was restored.")
        .arg(QDir::toNativeSeparators(m_path), archiveDamageText(damage));
}

// A file that the archive could not write out: the disk is full or refuses,
// which says nothing about the backup file.
QString BackupService::RestoreRun::archiveFailure(const BackupFile &archive)
{
    if (m_service.m_archive.stopped() || m_service.m_archive.stopRequested())
        return QStringLiteral("The restore was cancelled. Nothing was restored.");
    if (!archive.targetWriteError().isEmpty())
        return diskFailure(archive.targetWriteErrno(), archive.targetWriteError());
    return damaged(archive.lastDamage());
}

QString BackupService::RestoreRun::diskFailure(int error, const QString &reason)
{
    detail = reason.isEmpty() ? core::systemReason(error) : reason;
    if (error == ENOSPC)
        return QStringLiteral("The disk is full. Nothing was restored; the store is as it was.");
    return QStringLiteral("The restored files could not be written to the disk. Nothing was restored; "
                          "the backup file may well be sound.");
}

// What an inner archive's restore found wrong: a fault of the backup file,
// which holds it, or of the disk.
QString BackupService::RestoreRun::innerFailure(InnerRestores::One &one)
{
    // Blocks of the backup file that could not be read or inflated on their
    // way to the inner archive's reader.
    if (const int code = one.pipe->blockError(); code != bfeNone)
        return damaged(code == bfeCompressionError ? ArchiveDamage::BadBlock : ArchiveDamage::Unreadable);
    if (one.readDamage != ArchiveDamage::None)
        return damaged(one.readDamage);
    return archiveFailure(*one.archive);
}

bool BackupService::passPhraseDiffers(const QString &databasePath) const
{
    // Read before the database is checked: the check's upgrade writes a
    // check value under the pass phrase in force.
    storedb::Connection::Params p = connectionParams;
    p.database = databasePath;
    try {
        return storedb::matchPassPhrase(p) == storedb::PassPhraseMatch::Other;
    } catch (const std::logic_error &) {
        return false; // no pass phrase in force: nothing to compare with
    }
}

bool BackupService::replaceStoreFiles(const QString &staging, QString &why, QString &refusal, int &diskError)
{
    // Paths are kept relative to the data folder for the swap's journal.
    const QString stagingName = QDir(m_dataFolder).relativeFilePath(staging);
    auto relative = [this](const QString &p) { return QDir(m_dataFolder).relativeFilePath(p); };
    // Files the outer archive held besides its inner archives land in the
    // data folder too; the data folder's own files take precedence.
    QList<RestoreSwap::Move> moves;
    QHash<QString, int> byTarget;
    auto plan = [&](const QString &fromFolder, const QString &toFolder) {
        const bool intoDataFolder = toFolder == m_dataFolder;
        for (const QString &name : QDir(fromFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (intoDataFolder && (innerArchiveNames().contains(name, Qt::CaseInsensitive) || isWorkingLeftover(name)))
                continue; // a working file that an earlier backup took along
            QString target = findNoCase(toFolder, name);
            if (target.isEmpty())
                target = name.compare(kDatabaseFileName, Qt::CaseInsensitive) == 0 && intoDataFolder ? kDatabaseFileName : name;
            const QString to = toFolder + target;
            // Only files are restored: nothing may take the place of a
            // folder, nor of the store's own layout.
            if ((intoDataFolder && isLayoutName(name)) || QFileInfo(to).isDir()) {
                refusal = QStringLiteral("The backup file holds a file named \"%1\" where the store keeps a folder or a "
                                         "file of its own. Nothing was restored.").arg(name);
                return false;
            }
            const QString key = to.toLower();
            const RestoreSwap::Move m{relative(fromFolder + name), relative(to), QString(), false};
            if (byTarget.contains(key))
                moves[byTarget.value(key)] = m;
            else {
                byTarget.insert(key, int(moves.size()));
                moves.append(m);
            }
        }
        return true;
    };
    if (!plan(staging + QStringLiteral("archive/"), m_dataFolder) || !plan(staging + QStringLiteral("data/"), m_dataFolder))
        return false;
    for (const QString &pics : {kMemberPicturesName, kRentalPicturesName}) {
        if (!QDir().mkpath(m_dataFolder + pics)) {
            why = m_dataFolder + pics;
            return false;
        }
        if (!plan(staging + pics + QLatin1Char('/'), m_dataFolder + pics + QLatin1Char('/')))
            return false;
    }

    // A restored file takes the mode bits and group of the file it replaces;
    // a new file in the data folder those of the store's database (only its
    // owner's while there is none), a new picture the mode the program gives
    // any new file. A group the process may not give is left as it is.
    struct stat database{};
    const bool haveDatabase =
        ::stat(QFile::encodeName(m_dataFolder + findNoCase(m_dataFolder, kDatabaseFileName)).constData(), &database) == 0
        && S_ISREG(database.st_mode);
    const mode_t newPicture = 0666 & ~currentUmask();
    for (int i = 0; i < moves.size(); ++i) {
        RestoreSwap::Move &m = moves[i];
        m.replaces = QFileInfo::exists(m_dataFolder + m.to) || QFileInfo(m_dataFolder + m.to).isSymLink();
        m.saved = stagingName + QStringLiteral("/replaced/") + QString::number(i);
        const QByteArray from = QFile::encodeName(m_dataFolder + m.from);
        const bool picture = m.to.contains(QLatin1Char('/'));
        struct stat old{};
        mode_t mode = 0600;
        gid_t group = gid_t(-1);
        if (::stat(QFile::encodeName(m_dataFolder + m.to).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
            mode = old.st_mode & 07777;
            group = old.st_gid;
        } else if (picture) {
            mode = newPicture;
        } else if (haveDatabase) {
            mode = database.st_mode & 0777;
            group = database.st_gid;
        }
        if (group != gid_t(-1))
            (void)::chown(from.constData(), uid_t(-1), group);
        ::chmod(from.constData(), mode);
        // Files the outer archive held beside the inner ones were not
        // flushed when they were unpacked.
        if (m.from.startsWith(stagingName + QStringLiteral("/archive/")) && syncFile(m_dataFolder + m.from) && onSync)
            onSync(m_dataFolder + m.from);
    }
    RestoreSwap swap(m_dataFolder);
    swap.onStep = onSwapStep;
    swap.onSync = onSync;
    const bool done = swap.run(moves, stagingName, why);
    diskError = swap.failure() == RestoreSwap::Failure::JournalNotWritten ? swap.failedError() : 0;
    return done;
}

} // namespace backup
