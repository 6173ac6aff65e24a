/*
 * Builds the data folder a benchmark works on, lists the files a backup covers, and drives the
 * backup service in both directions. Each backup or restore makes its own service on the folder
 * and hooks a message collector to it, so the texts the service reports become the text of the
 * thrown exception.
 */
#include "backupsteps.h"
#include "benchutil.h"
#include "largestore.h"

#include <stdexcept>

#include <QDir>

#include "backup/backupservice.h"

namespace bench {

namespace {

// Collects what the service would show, to report a failure.
struct Messages {
    QStringList texts;
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as the service may call it.
    core::MessageSink sink()
    {
        return [this](const core::ShellMessage &m) { texts << m.text; };
    }
};

} // namespace

QStringList prepareBenchDataFolder(const QStringList &arguments, const QString &dataFolder, QTextStream &out)
{
    copyLargeStore(LargeStoreSizes::fromArguments(arguments), dataFolder);
    addPictures(dataFolder, arguments.contains(QStringLiteral("--small")) ? 200 : 2000);
    const QStringList files = dataFolderFiles(dataFolder);
    out << "data folder: " << files.size() << " files, " << megabytes(totalSize(files)) << Qt::endl;
    return files;
}

QStringList dataFolderFiles(const QString &dataFolder)
{
    const QDir data(dataFolder);
    return backup::BackupService::listFolderFiles(data.absolutePath())
        + backup::BackupService::listFolderFiles(data.absoluteFilePath(QStringLiteral("storemempics")))
        + backup::BackupService::listFolderFiles(data.absoluteFilePath(QStringLiteral("storerentpics")));
}

void backupDataFolder(const QString &dataFolder, const QString &backupPath)
{
    backup::BackupService service(dataFolder);
    Messages messages;
    service.message = messages.sink();
    if (!service.backupData(backupPath))
        throw std::runtime_error(messages.texts.join(QLatin1Char('\n')).toStdString());
}

void restoreDataFolder(const QString &backupPath, const QString &dataFolder, double *checkSeconds)
{
    backup::BackupService service(dataFolder);
    Messages messages;
    service.message = messages.sink();
    if (checkSeconds) {
        *checkSeconds = 0;
        // The check is copied out before its slot is replaced, since the wrapper must call it and
        // not itself. Times add up: checks of 0.2 s and 0.3 s give 0.5, and a restore that ends
        // before checking leaves 0.
        auto check = service.verifyDatabase;
        service.verifyDatabase = [check, checkSeconds](const QString &path) {
            *checkSeconds += timeIt([&] { check(path); });
        };
    }
    if (service.restoreData(backupPath) != backup::BackupService::RestoreOutcome::Restored)
        throw std::runtime_error(messages.texts.join(QLatin1Char('\n')).toStdString());
}

} // namespace bench
