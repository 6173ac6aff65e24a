#include "backup/backupservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include "core/machinesettings.h"
#include "core/storelock.h"
#include "backup/restoreswap.h"
#include "storedb/storecheck.h"
#include "core/paths.h"
#include "core/texts.h"

namespace shell {

namespace {

QString withSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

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

// The path with every link resolved, also for a file that does not exist
// yet (its folder is resolved instead).
QString resolved(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.canonicalFilePath();
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : folder + QLatin1Char('/') + fi.fileName();
}

// Files of the data folder that belong to the running program, not to the
// store: never archived, and never replaced by a restore.
bool isProgramFile(const QString &name)
{
    return name == StoreLock::fileName() || name == RestoreSwap::journalName();
}

// Names in the data folder that a restored file may not take: the picture
// folders and the program's own files.
bool isLayoutName(const QString &name)
{
    static const QStringList names{kMemberPicturesName, kRentalPicturesName,
                                   StoreLock::fileName(), RestoreSwap::journalName()};
    return names.contains(name, Qt::CaseInsensitive)
        || name.startsWith(RestoreSwap::stagingPrefix(), Qt::CaseInsensitive);
}

// Owner only, or owner and group where the store's database was shared with
// its group.
QFileDevice::Permissions restoredPermissions(const QString &database)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions old = QFileInfo(database).permissions();
    if (QFileInfo::exists(database) && (old & QFileDevice::ReadGroup) && (old & QFileDevice::WriteGroup))
        p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    return p;
}

} // namespace

const QStringList &BackupService::innerArchiveNames()
{
    static const QStringList names{QStringLiteral("temp.tmp"), QStringLiteral("tempsmp.tmp"), QStringLiteral("tempsrp.tmp")};
    return names;
}

BackupService::BackupService(const QString &dataFolder)
    : message(&postShellMessage)
    , translate([](const QString &s) { return s; })
    , m_dataFolder(withSlash(dataFolder))
{
    verifyDatabase = [this](const QString &path) {
        storedb::Connection::Params p = connectionParams;
        p.database = path;
        storedb::checkStoreDatabase(p);
    };
    m_archive.onError = [this](int, const QString &text) { show(text, QString(), ShellMessage::Icon::None); };
    m_archive.onNeedDisk = [this](int volume) {
        show(translate(QStringLiteral("Please insert disk")) + QLatin1Char(' ') + QString::number(volume)
                 + translate(QStringLiteral(" and press Ok to continue")),
             QStringLiteral("tamrivest"), ShellMessage::Icon::None);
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

void BackupService::show(const QString &text, const QString &caption, ShellMessage::Icon icon)
{
    if (!message)
        return;
    ShellMessage m;
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    message(m);
}

void BackupService::warn(const QString &text)
{
    show(translate(text), kMessageCaption, ShellMessage::Icon::Warning);
}

QStringList BackupService::listFolderFiles(const QString &folder)
{
    QStringList out;
    const QString f = withSlash(folder);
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

bool BackupService::destinationInStore(const QString &dataFolder, const QString &path)
{
    const QString target = resolved(QDir::fromNativeSeparators(path));
    QString folder = QFileInfo(dataFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(dataFolder).absoluteFilePath();
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return target == folder || target.startsWith(folder + QLatin1Char('/'));
}

bool BackupService::databaseInDataFolder() const
{
    const QString db = QDir::fromNativeSeparators(connectionParams.database.trimmed());
    if (db.isEmpty())
        return true;
    // "host:path" names a server's database; a local path is compared with
    // the store's file whatever its spelling.
    const QFileInfo fi(db);
    if (!fi.isAbsolute())
        return false;
    const QString dataFolder = QFileInfo(m_dataFolder).canonicalFilePath();
    return !dataFolder.isEmpty() && QFileInfo(fi.absolutePath()).canonicalFilePath() == dataFolder
        && fi.fileName().compare(kDatabaseFileName, Qt::CaseInsensitive) == 0;
}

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
    if (disconnectDatabase)
        disconnectDatabase();
    if (progress)
        progress->start(translate(QStringLiteral("Backing up")), &m_archive);

    bool ok = true;
    QStringList innerPaths;
    for (const Inner &inner : inners()) {
        const QString innerPath = m_dataFolder + inner.name;
        innerPaths << innerPath;
        ok = m_archive.backup(filesToArchive(inner, path), innerPath);
        if (progress)
            progress->step();
        if (!ok)
            break;
    }
    if (ok) {
        ok = m_archive.backup(innerPaths, path);
        if (progress)
            progress->step();
    }
    const bool cancelled = m_archive.stopped();
    if (progress)
        progress->finish();
    for (const QString &p : innerPaths)
        QFile::remove(p);

    if (reconnectDatabase)
        reconnectDatabase();
    if (!ok)
        warn(cancelled ? QStringLiteral("The backup was cancelled. No backup file was written.")
                       : QStringLiteral("The backup did not complete. No backup file was written."));
    return ok;
}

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

    bool restored = false;
    QString failure;
    QString detail;
    // A restore cut short leaves its journal or its staging folder behind:
    // the store is put back in order before anything else is unpacked.
    RestoreSwap swap(m_dataFolder);
    if (swap.recover(&detail) == RestoreSwap::Recovery::Failed)
        failure = QStringLiteral("An earlier restore was cut short and the store could not be put back in order. "
                                 "Nothing was restored.");
    if (failure.isEmpty()) {
        // Everything is unpacked beside the store first, on the same disk so
        // that the files can then be moved into place.
        QTemporaryDir staging(m_dataFolder + RestoreSwap::stagingPrefix() + QStringLiteral("XXXXXX"));
        // A file that the archive could not write out: the disk is full or
        // refuses, which says nothing about the backup file.
        auto archiveFailure = [this, &detail]() -> QString {
            if (m_archive.stopped())
                return QStringLiteral("The restore was cancelled. Nothing was restored.");
            if (!m_archive.targetWriteError().isEmpty()) {
                detail = m_archive.targetWriteError();
                return QStringLiteral("The restored files could not be written to the disk. Nothing was restored; "
                                      "the backup file may well be sound.");
            }
            return QStringLiteral("The backup file is damaged. Nothing was restored.");
        };
        try {
            const QString outer = staging.filePath(QStringLiteral("archive"));
            if (!staging.isValid()) {
                failure = QStringLiteral("The restored files could not be put in place. The store was left as it was.");
                detail = staging.errorString();
            } else if (!m_archive.restore(path, outer)) {
                failure = archiveFailure();
            }
            if (progress)
                progress->step();

            const QString outerFolder = withSlash(outer);
            QString dataArchive;
            if (failure.isEmpty()) {
                dataArchive = findNoCase(outerFolder, innerArchiveNames().at(0));
                if (dataArchive.isEmpty())
                    failure = QStringLiteral("The chosen file is not a backup file. Nothing was restored.");
            }
            const QStringList targets{QStringLiteral("data"), kMemberPicturesName, kRentalPicturesName};
            for (int i = 0; i < 3; ++i) {
                if (failure.isEmpty()) {
                    const QString name = findNoCase(outerFolder, innerArchiveNames().at(i));
                    const QString into = staging.filePath(targets.at(i));
                    QDir().mkpath(into);
                    if (!name.isEmpty() && !m_archive.restore(outerFolder + name, into))
                        failure = archiveFailure();
                }
                if (progress)
                    progress->step();
            }

            if (failure.isEmpty()) {
                const QString stagedData = withSlash(staging.filePath(QStringLiteral("data")));
                const QString db = findNoCase(stagedData, kDatabaseFileName);
                if (db.isEmpty()) {
                    failure = QStringLiteral("The backup file holds no database. Nothing was restored.");
                } else {
                    try {
                        verifyDatabase(stagedData + db);
                    } catch (const storedb::StoreCheckError &e) {
                        detail = e.detail();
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
                        failure = QStringLiteral("The database in the backup file cannot be opened. Nothing was restored.");
                        detail = e.message();
                    } catch (const std::exception &e) {
                        failure = QStringLiteral("The database in the backup file cannot be opened. Nothing was restored.");
                        detail = QString::fromLocal8Bit(e.what());
                    }
                }
            }
            if (failure.isEmpty()) {
                QString refusal;
                if (replaceStoreFiles(withSlash(staging.path()), detail, refusal)) {
                    restored = true;
                    staging.setAutoRemove(false); // the swap has removed it
                } else if (!refusal.isEmpty()) {
                    failure = refusal;
                } else {
                    // Files that could not be moved back stay with the journal
                    // until the next start puts them back.
                    staging.setAutoRemove(!RestoreSwap(m_dataFolder).pending());
                    failure = QStringLiteral("The restored files could not be put in place. The store was left as it was.");
                }
            }
        } catch (const ArchiveReadError &e) {
            show(e.text(), QString(), ShellMessage::Icon::None);
            failure = QStringLiteral("The backup file is damaged. Nothing was restored.");
        }
    }
    if (progress)
        progress->finish();
    if (!failure.isEmpty()) {
        QString text = translate(failure);
        if (!detail.isEmpty())
            text += QStringLiteral("\n\n") + detail;
        show(text, kMessageCaption, ShellMessage::Icon::Warning);
    }

    if (findNoCase(m_dataFolder, kDatabaseFileName).isEmpty()) {
        show(translate(QStringLiteral("Missing Database")), kMessageCaption, ShellMessage::Icon::Warning);
        return RestoreOutcome::MissingDatabase;
    }
    if (reconnectDatabase)
        reconnectDatabase();
    return restored ? RestoreOutcome::Restored : RestoreOutcome::NotRestored;
}

bool BackupService::replaceStoreFiles(const QString &staging, QString &why, QString &refusal)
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
            if (intoDataFolder && innerArchiveNames().contains(name, Qt::CaseInsensitive))
                continue;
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

    const QFileDevice::Permissions mode = restoredPermissions(m_dataFolder + findNoCase(m_dataFolder, kDatabaseFileName));
    for (int i = 0; i < moves.size(); ++i) {
        RestoreSwap::Move &m = moves[i];
        m.replaces = QFileInfo::exists(m_dataFolder + m.to) || QFileInfo(m_dataFolder + m.to).isSymLink();
        m.saved = stagingName + QStringLiteral("/replaced/") + QString::number(i);
        QFile::setPermissions(m_dataFolder + m.from, mode);
    }
    RestoreSwap swap(m_dataFolder);
    swap.onStep = onSwapStep;
    return swap.run(moves, stagingName, why);
}

bool backupPromptDue(const MachineSettings &settings, double today)
{
    return settings.DoBackup && settings.NextDate <= today;
}

int backupIntervalDays(int frequency)
{
    switch (frequency) {
    case 1: return 1;
    case 2: return 7;
    case 3: return 30;
    default: return 0;
    }
}

bool applyBackupPrompt(MachineSettings &settings, const BackupPromptResult &answer,
                       BackupService &service, double today)
{
    bool written = false;
    if (answer.accepted) {
        settings.BackupDest = answer.path;
        settings.BackupFreq = quint8(answer.frequency);
        written = service.backupData(answer.path);
        if (written)
            settings.NextDate = today + backupIntervalDays(answer.frequency);
    }
    settings.DoBackup = !answer.doNotShowAgain;
    return written;
}

} // namespace shell
