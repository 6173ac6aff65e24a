// The store's backup and restore as the main form runs them (the backup
// service over the archive component), and the list of files they take.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bench {

// Every file a backup of the data folder takes: the folder's own files and
// those of the two picture folders.
QStringList dataFolderFiles(const QString &dataFolder);

// Makes the data folder both benchmarks work on: the large store of the
// sizes the arguments choose, with pictures (fewer with --small); prints and
// returns its files.
QStringList prepareBenchDataFolder(const QStringList &arguments, const QString &dataFolder, QTextStream &out);

// Writes the backup file of the data folder. Throws when the backup says it
// failed.
void backupDataFolder(const QString &dataFolder, const QString &backupPath);

// Puts the backup file back into the data folder. Throws when the restore
// says it failed. checkSeconds, when given, receives the time the restore
// spent checking the restored database (validation and upgrade).
void restoreDataFolder(const QString &backupPath, const QString &dataFolder, double *checkSeconds = nullptr);

} // namespace bench
