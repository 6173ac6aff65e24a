#include "backupsteps.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

#include "shell/backuparchive.h"

namespace bench {

namespace {

struct Inner {
    const char *archive;
    const char *folder; // under the data folder; empty for the data folder itself
};
const Inner kInner[3] = {{"temp.tmp", ""}, {"tempsmp.tmp", "storemempics"}, {"tempsrp.tmp", "storerentpics"}};

QString sub(const QString &dataFolder, const char *name)
{
    return QDir(dataFolder).filePath(QString::fromLatin1(name));
}

void check(bool ok, shell::BackupFile &archive, const QString &what)
{
    if (!ok || archive.lastError() != shell::bfeNone)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(what, archive.lastErrorText()).toStdString());
}

} // namespace

QStringList folderFiles(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &n : names)
        out << dir.filePath(n);
    return out;
}

QStringList dataFolderFiles(const QString &dataFolder)
{
    QStringList out;
    for (const Inner &in : kInner)
        out += folderFiles(*in.folder ? sub(dataFolder, in.folder) : dataFolder);
    return out;
}

void backupDataFolder(const QString &dataFolder, const QString &backupPath)
{
    QStringList inner;
    for (const Inner &in : kInner) {
        const QString archivePath = sub(dataFolder, in.archive);
        QStringList files = folderFiles(*in.folder ? sub(dataFolder, in.folder) : dataFolder);
        // The working archives are not part of the store.
        for (const Inner &other : kInner)
            files.removeAll(sub(dataFolder, other.archive));
        shell::BackupFile archive;
        check(archive.backup(files, archivePath), archive, archivePath);
        inner << archivePath;
    }
    shell::BackupFile outer;
    const bool ok = outer.backup(inner, backupPath);
    for (const QString &f : inner)
        QFile::remove(f);
    check(ok, outer, backupPath);
}

void restoreDataFolder(const QString &backupPath, const QString &dataFolder)
{
    {
        shell::BackupFile outer;
        check(outer.restore(backupPath, dataFolder), outer, backupPath);
    }
    for (const Inner &in : kInner) {
        const QString archivePath = sub(dataFolder, in.archive);
        if (!QFile::exists(archivePath))
            continue;
        shell::BackupFile archive;
        check(archive.restore(archivePath, *in.folder ? sub(dataFolder, in.folder) : dataFolder), archive,
              archivePath);
    }
    for (const Inner &in : kInner)
        QFile::remove(sub(dataFolder, in.archive));
}

} // namespace bench
