#include "backup/storeupgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/restoreswap.h"
#include "backup/storehold.h"
#include "core/paths.h"
#include "storedb/storecheck.h"
#include "storedb/upgrade.h"

namespace backup {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Copies the store's file byte for byte; the copy takes the mode bits and
// group of the store's file. Empty when done, else the system's reason. The
// copy's descriptor is handed to `kept`, open: it was opened before any
// byte of the copy was written, so one flush through it, once the engine
// has upgraded the copy too, reports every write to the copy that failed
// (a descriptor opened later would not see a failure already reported).
// Without `kept` the copy is closed unflushed.
QString copyStoreFile(const QString &from, const QString &to, int *kept = nullptr)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return systemReason(errno);
    struct stat source{};
    ::fstat(in, &source);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return systemReason(error);
    }
    int error = 0;
    // In pieces, the file system copying where it can; a file system that
    // cannot is copied through a buffer.
    constexpr size_t kPiece = 16 * 1024 * 1024;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (inKernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1024 * 1024);
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    n = -1;
                    break;
                }
                done += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
    }
    if (!error) {
        (void)!::fchown(out, uid_t(-1), source.st_gid);
        if (::fchmod(out, source.st_mode & 07777) != 0)
            error = errno;
    }
    ::close(in);
    if (!error && kept) {
        // The disk starts writing the copy now, while the engine upgrades
        // it; the flush through `kept` waits for it and reports its errors.
        (void)::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        *kept = out;
        return QString();
    }
    if (::close(out) != 0 && !error)
        error = errno;
    return error ? systemReason(error) : QString();
}

// Why the upgraded copy could not be put in the store's place, and what
// state the store is in.
QString swapFailureText(const RestoreSwap &swap, const QString &db)
{
    const QString folder = QFileInfo(db).absolutePath();
    switch (swap.failure()) {
    case RestoreSwap::Failure::JournalNotWritten:
        return QStringLiteral("The upgraded copy of the store's database could not be put in place of \"%1\": the "
                              "journal that guards the swap, \"%2\", could not be written (%3). The store is "
                              "unchanged. Free room on the disk of \"%4\" and make sure this account may write "
                              "there, then start the program again.")
            .arg(db, swap.failedFile(), swap.failedReason(), folder);
    case RestoreSwap::Failure::InUse:
        return QStringLiteral("The store's database \"%1\" is open in another program (%2), so the upgraded copy "
                              "could not be put in its place. The store is unchanged. Close that program, then start "
                              "this one again.")
            .arg(db, inUseText(swap.inUseBy()));
    case RestoreSwap::Failure::None:
    case RestoreSwap::Failure::NotMoved:
        break;
    }
    if (swap.undone())
        return QStringLiteral("The upgraded copy of the store's database could not be put in place of \"%1\": \"%2\" "
                              "cannot be moved (%3). The store is unchanged. Make sure this account may write to "
                              "\"%4\", then start the program again.")
            .arg(db, swap.failedFile(), swap.failedReason(), folder);
    return QStringLiteral("The upgraded copy of the store's database could not be put in place of \"%1\": \"%2\" "
                          "cannot be moved (%3), and \"%4\" could not be moved back (%5). The store is not as it "
                          "was: the journal \"%6\" names every file moved, and the next start puts them back. Make "
                          "sure this account may write to \"%7\", then start the program again.")
        .arg(db, swap.failedFile(), swap.failedReason(), swap.undoFile(), swap.undoReason(),
             folder + QLatin1Char('/') + RestoreSwap::journalName(), folder);
}

storedb::Connection::Params paramsFor(const storedb::Connection::Params &storeParams, const QString &database)
{
    storedb::Connection::Params params = storeParams;
    params.database = database;
    return params;
}

StoreUpgradeError copyRefused(const QString &store, const QString &detail)
{
    return StoreUpgradeError(QStringLiteral("The upgraded copy of the store's database \"%1\" does not pass the "
                                            "engine's check (a write to it may have failed for want of room), so "
                                            "it was not put in place. The store is unchanged. Make sure the disk "
                                            "has room, then start the program again; if this happens again, keep "
                                            "this message for whoever looks after the program.").arg(store),
                             detail);
}

// The engine can lose a page write it was refused (the disk full or failing)
// without a word to the statements that changed the page, so the upgraded
// copy is validated as a whole, as it lies on disk, before it may take the
// store's place. Only errors count: a writer killed mid-way leaves pages
// the validation warns of for good, and the store works on with them. Nor
// does damage the store carried before the upgrade keep the copy out: when
// the copy has errors, a second copy of the store as it is is counted the
// same way, and only errors the upgrade added refuse it. Returns what to
// tell the clerk of such damage of the store's own; empty when none.
StoreUpgrade::Notice checkUpgradedCopy(const storedb::Connection::Params &storeParams, const QString &copy, const QString &store)
{
    storedb::ValidationCounts upgraded;
    try {
        upgraded = storedb::remainingDamage(paramsFor(storeParams, copy));
    } catch (const storedb::FbError &e) {
        throw copyRefused(store, e.message());
    }
    if (!upgraded.hasErrors())
        return {};

    const QString asItIs = QFileInfo(copy).absolutePath() + QStringLiteral("/as-it-is.fdb");
    const QString copyWhy = copyStoreFile(store, asItIs);
    storedb::ValidationCounts own;
    QString ownWhy = copyWhy;
    if (copyWhy.isEmpty()) {
        try {
            own = storedb::remainingDamage(paramsFor(storeParams, asItIs));
        } catch (const storedb::FbError &e) {
            ownWhy = e.message();
        }
    }
    QFile::remove(asItIs);
    if (!ownWhy.isEmpty() || upgraded.moreErrorsThan(own))
        throw copyRefused(store, upgraded.text());
    return {QStringLiteral("The store's database \"%1\" was upgraded for this release, and the engine's check finds "
                          "damage in it that it already had before the upgrade (counted below). The program works "
                          "on with it, but the damaged rows may be missing or refused. Mend it while the program is "
                          "closed: make a backup of the database with the database server's tools (gbak -b) and "
                          "restore that backup in its place (gbak -c), or restore the last good backup made with "
                          "File > Backup.")
                .arg(store),
            upgraded.text()};
}

} // namespace

bool isDataFolderDatabase(const storedb::Connection::Params &params, const QString &dataFolder)
{
    const QString db = QDir::fromNativeSeparators(params.database.trimmed());
    if (db.isEmpty())
        return true;
    // "host:path" names a server's database; a local path is compared with
    // the store's file whatever the spelling of its folder.
    const QFileInfo fi(db);
    if (!fi.isAbsolute())
        return false;
    const QString folder = QFileInfo(dataFolder).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(fi.absolutePath()).canonicalFilePath() == folder
        && fi.fileName() == kDatabaseFileName; // "data.fdb" is another file here
}

StoreUpgradeError::StoreUpgradeError(const QString &text, const QString &detail)
    : std::runtime_error(text.toStdString()), m_text(text), m_detail(detail)
{
}

StoreUpgrade::StoreUpgrade(const QString &dataFolder, const storedb::Connection::Params &params)
    : m_dataFolder(folderWithSlash(dataFolder)), m_params(params)
{
}

QString StoreUpgrade::copyName() { return QStringLiteral("upgraded.fdb"); }

QString StoreUpgrade::databasePath() const
{
    return isDataFolderDatabase(m_params, m_dataFolder) ? m_dataFolder + kDatabaseFileName : m_params.database.trimmed();
}

void StoreUpgrade::upgrade(storedb::Connection &conn)
{
    storedb::SchemaUpgrade schema(conn, m_dataFolder);
    schema.beforeStatement = beforeStatement;
    schema.run();
    if (withPrepaid)
        storedb::ensurePrepaidTable(conn);
}

StoreUpgrade::Result StoreUpgrade::run(storedb::Connection &conn)
{
    bool wanted = false;
    storedb::SchemaUpgrade probe(conn, m_dataFolder);
    try {
        wanted = probe.needed() || (withPrepaid && !storedb::prepaidTableComplete(conn));
    } catch (const storedb::FbError &e) {
        throw StoreUpgradeError(QStringLiteral("The store's database \"%1\" cannot be read to see whether it needs "
                                               "an upgrade. Start the program again; if this happens again, restore "
                                               "the last backup.").arg(databasePath()),
                                e.message());
    }
    if (!wanted) {
        probe.makePictureFolders();
        return Result::UpToDate;
    }
    if (!isDataFolderDatabase(m_params, m_dataFolder))
        return upgradeInPlace(conn);
    disconnect();
    try {
        upgradeOnCopy();
    } catch (const StoreUpgradeError &e) {
        // The store is opened again; should that fail too, both are said.
        try {
            reconnect();
        } catch (const storedb::FbError &r) {
            throw StoreUpgradeError(e.text() + QStringLiteral("\n\nThe store's database could not be opened again "
                                                              "afterwards either. Start the program again."),
                                    e.detail().isEmpty() ? r.message() : e.detail() + QStringLiteral("\n\n") + r.message());
        }
        throw;
    } catch (...) {
        reconnect();
        throw;
    }
    reconnect();
    return Result::Upgraded;
}

StoreUpgrade::Result StoreUpgrade::upgradeInPlace(storedb::Connection &conn)
{
    const QString db = databasePath();
    if (!confirmInPlace || !confirmInPlace(QStringLiteral(
            "The store's database \"%1\" must be upgraded for this release of the program. It is not the data "
            "folder's own file, so the program cannot work on a copy of it: it is changed where it is.\n\n"
            "Make a backup of it first with the database server's tools (gbak -b).\n\n"
            "Upgrade the store now?").arg(db)))
        return Result::Declined;
    try {
        upgrade(conn);
    } catch (const std::exception &e) {
        const auto *fb = dynamic_cast<const storedb::FbError *>(&e);
        throw StoreUpgradeError(
            QStringLiteral("The upgrade of the store's database \"%1\" failed and may have left it part upgraded. "
                           "Bring it back with the database server's tools: restore the backup made before the "
                           "upgrade (gbak -c), or make a backup of it now (gbak -b) and restore that (gbak -c); "
                           "then start the program again.").arg(db),
            fb ? fb->message() : QString::fromLocal8Bit(e.what()));
    }
    return Result::Upgraded;
}

void StoreUpgrade::upgradeOnCopy()
{
    const QString db = databasePath();
    QTemporaryDir staging(m_dataFolder + RestoreSwap::stagingPrefix() + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        throw StoreUpgradeError(QStringLiteral("The store's database \"%1\" must be upgraded for this release, and "
                                               "no working folder can be made beside it in \"%2\". The store is "
                                               "unchanged. Make sure this account may write to that folder, then "
                                               "start the program again.").arg(db, m_dataFolder),
                                staging.errorString());
    // No other program may open the store from before its copy is made
    // until the upgraded copy is in its place: what it wrote meanwhile would
    // be lost with the old file.
    RestoreSwap swap(m_dataFolder);
    swap.purpose = RestoreSwap::Purpose::Upgrade;
    QString why;
    if (!swap.holdDatabase(kDatabaseFileName, why))
        throw StoreUpgradeError(swap.failure() == RestoreSwap::Failure::InUse
                                    ? QStringLiteral("The store's database \"%1\" must be upgraded for this release, "
                                                     "and another program has it open (%2). The store is unchanged. "
                                                     "Close that program, then start this one again.")
                                          .arg(db, inUseText(swap.inUseBy()))
                                    : QStringLiteral("The store's database \"%1\" must be upgraded for this release, "
                                                     "and it cannot be taken for that (%2). The store is unchanged. "
                                                     "Make sure it is the store's own file, not a link, and that this "
                                                     "account may read it, then start the program again.")
                                          .arg(db, swap.failedReason()),
                                QString());
    const QString copy = QDir(staging.path()).filePath(copyName());
    int copyFile = -1;
    const QString copyWhy = copyStoreFile(db, copy, &copyFile);
    struct Closed {
        int &fd;
        ~Closed()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closed{copyFile};
    if (!copyWhy.isEmpty())
        throw StoreUpgradeError(QStringLiteral("The store's database \"%1\" must be upgraded for this release, and "
                                               "it cannot be copied beside itself for that (%2). The store is "
                                               "unchanged. Free as much room in \"%3\" as the database takes, then "
                                               "start the program again.").arg(db, copyWhy, m_dataFolder),
                                QString());
    {
        storedb::Connection conn;
        try {
            conn.open(paramsFor(m_params, copy));
            upgrade(conn);
            conn.closeAfterWrites();
        } catch (const std::exception &e) {
            conn.close();
            const auto *fb = dynamic_cast<const storedb::FbError *>(&e);
            throw StoreUpgradeError(QStringLiteral("The store's database \"%1\" could not be upgraded for this "
                                                   "release. The store is unchanged. Start the program again; if "
                                                   "this happens again, restore the last backup with the earlier "
                                                   "release and keep this message for whoever looks after the "
                                                   "program.").arg(db),
                                    fb ? fb->message() : QString::fromLocal8Bit(e.what()));
        }
    }
    const Notice notice = checkUpgradedCopy(m_params, copy, db);
    const int flushed = ::fsync(copyFile) == 0 ? 0 : errno;
    const int closedError = ::close(std::exchange(copyFile, -1)) == 0 ? 0 : errno;
    if (flushed || closedError)
        throw StoreUpgradeError(QStringLiteral("The upgraded copy of the store's database \"%1\" could not be "
                                               "written to disk (%2). The store is unchanged. Free room on the "
                                               "disk, then start the program again.")
                                    .arg(db, systemReason(flushed ? flushed : closedError)),
                                QString());
    const QString stagingName = QDir(m_dataFolder).relativeFilePath(staging.path());
    const RestoreSwap::Move move{stagingName + QLatin1Char('/') + copyName(), kDatabaseFileName,
                                 stagingName + QStringLiteral("/replaced/") + kDatabaseFileName, true};
    // Once the swap has run (done or undone) it owns the folder: it deletes
    // it when done, and a journal it could not remove still names it.
    staging.setAutoRemove(false);
    if (!swap.run({move}, stagingName, why)) {
        if (!swap.pending())
            QDir(staging.path()).removeRecursively();
        throw StoreUpgradeError(swapFailureText(swap, db), QString());
    }
    m_notice = notice;
}

} // namespace backup
