#include "backup/backupservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include "core/machinesettings.h"

namespace shell {

namespace {

const QString kDatabaseName = QStringLiteral("DATA.FDB");
const QString kCaption = QStringLiteral("Tamrivest");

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
        storedb::Connection conn;
        // Attaching is the test: it fails for a file that is no database or
        // one in an on-disk form this server does not read.
        conn.open(p);
        conn.close();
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
        {innerArchiveNames().at(1), m_dataFolder + QStringLiteral("storemempics/")},
        {innerArchiveNames().at(2), m_dataFolder + QStringLiteral("storerentpics/")},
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
    show(translate(text), kCaption, ShellMessage::Icon::Warning);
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
        if (inner.folder == m_dataFolder && innerArchiveNames().contains(fi.fileName(), Qt::CaseInsensitive))
            continue;
        if (canonical(f) == dest)
            continue;
        files << f;
    }
    return files;
}

bool BackupService::backupData(const QString &path)
{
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

    if (disconnectDatabase)
        disconnectDatabase();
    if (progress)
        progress->start(translate(QStringLiteral("Restoring")), &m_archive);

    // A restore cut off by a crash leaves its staging folder behind; it
    // holds nothing the store needs.
    const QStringList stale = QDir(m_dataFolder).entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &d : stale)
        QDir(m_dataFolder + d).removeRecursively();

    bool restored = false;
    {
        // Everything is unpacked beside the store first, on the same disk so
        // that the files can then be moved into place.
        QTemporaryDir staging(m_dataFolder + QStringLiteral(".restore-XXXXXX"));
        QString failure;
        QString detail;
        try {
            const QString outer = staging.filePath(QStringLiteral("archive"));
            if (!staging.isValid()) {
                failure = QStringLiteral("The restored files could not be put in place. The store was left as it was.");
                detail = staging.errorString();
            } else if (!m_archive.restore(path, outer)) {
                failure = m_archive.stopped() ? QStringLiteral("The restore was cancelled. Nothing was restored.")
                                              : QStringLiteral("The backup file is damaged. Nothing was restored.");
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
            const QStringList targets{QStringLiteral("data"), QStringLiteral("storemempics"), QStringLiteral("storerentpics")};
            for (int i = 0; i < 3; ++i) {
                if (failure.isEmpty()) {
                    const QString name = findNoCase(outerFolder, innerArchiveNames().at(i));
                    const QString into = staging.filePath(targets.at(i));
                    QDir().mkpath(into);
                    if (!name.isEmpty() && !m_archive.restore(outerFolder + name, into))
                        failure = m_archive.stopped() ? QStringLiteral("The restore was cancelled. Nothing was restored.")
                                                      : QStringLiteral("The backup file is damaged. Nothing was restored.");
                }
                if (progress)
                    progress->step();
            }

            if (failure.isEmpty()) {
                const QString stagedData = withSlash(staging.filePath(QStringLiteral("data")));
                const QString db = findNoCase(stagedData, kDatabaseName);
                if (db.isEmpty()) {
                    failure = QStringLiteral("The backup file holds no database. Nothing was restored.");
                } else {
                    try {
                        verifyDatabase(stagedData + db);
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
                if (replaceStoreFiles(withSlash(staging.path()), detail))
                    restored = true;
                else
                    failure = QStringLiteral("The restored files could not be put in place. The store was left as it was.");
            }
        } catch (const ArchiveReadError &e) {
            show(e.text(), QString(), ShellMessage::Icon::None);
            failure = QStringLiteral("The backup file is damaged. Nothing was restored.");
        }
        if (progress)
            progress->finish();
        if (!failure.isEmpty()) {
            QString text = translate(failure);
            if (!detail.isEmpty())
                text += QStringLiteral("\n\n") + detail;
            show(text, kCaption, ShellMessage::Icon::Warning);
        }
    }

    if (findNoCase(m_dataFolder, kDatabaseName).isEmpty()) {
        show(translate(QStringLiteral("Missing Database")), kCaption, ShellMessage::Icon::Warning);
        return RestoreOutcome::MissingDatabase;
    }
    if (reconnectDatabase)
        reconnectDatabase();
    return restored ? RestoreOutcome::Restored : RestoreOutcome::NotRestored;
}

bool BackupService::replaceStoreFiles(const QString &staging, QString &why)
{
    struct Move {
        QString from;  // staged file
        QString to;    // its place in the store
        QString saved; // where the file it replaces was put aside
    };
    // Files the outer archive held besides its inner archives land in the
    // data folder too; the data folder's own files take precedence.
    QList<Move> moves;
    QHash<QString, int> byTarget;
    auto plan = [&](const QString &fromFolder, const QString &toFolder) {
        for (const QString &name : QDir(fromFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (fromFolder.endsWith(QLatin1String("/archive/")) && innerArchiveNames().contains(name, Qt::CaseInsensitive))
                continue;
            QString target = findNoCase(toFolder, name);
            if (target.isEmpty())
                target = name.compare(kDatabaseName, Qt::CaseInsensitive) == 0 && toFolder == m_dataFolder ? kDatabaseName : name;
            const QString to = toFolder + target;
            const QString key = to.toLower();
            const Move m{fromFolder + name, to, QString()};
            if (byTarget.contains(key))
                moves[byTarget.value(key)] = m;
            else {
                byTarget.insert(key, int(moves.size()));
                moves.append(m);
            }
        }
    };
    plan(staging + QStringLiteral("archive/"), m_dataFolder);
    plan(staging + QStringLiteral("data/"), m_dataFolder);
    for (const QString &pics : {QStringLiteral("storemempics"), QStringLiteral("storerentpics")}) {
        if (!QDir().mkpath(m_dataFolder + pics)) {
            why = m_dataFolder + pics;
            return false;
        }
        plan(staging + pics + QLatin1Char('/'), m_dataFolder + pics + QLatin1Char('/'));
    }

    const QString aside = staging + QStringLiteral("replaced/");
    QDir().mkpath(aside);
    int done = 0;
    bool ok = true;
    for (; done < moves.size(); ++done) {
        Move &m = moves[done];
        if (QFileInfo::exists(m.to)) {
            m.saved = aside + QString::number(done);
            if (!QFile::rename(m.to, m.saved)) {
                why = m.to;
                m.saved.clear();
                ok = false;
                break;
            }
        }
        if (!QFile::rename(m.from, m.to)) {
            why = m.to;
            ok = false;
            ++done; // this one has its original put aside: undo it too
            break;
        }
    }
    if (ok)
        return true;
    // Put back every file as it was.
    for (int i = done - 1; i >= 0; --i) {
        const Move &m = moves[i];
        if (QFileInfo::exists(m.to) && !QFileInfo::exists(m.from))
            QFile::rename(m.to, m.from);
        if (!m.saved.isEmpty())
            QFile::rename(m.saved, m.to);
    }
    return false;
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
