// The store's backup and restore as the main form runs them, on the backup
// archive: one inner archive per folder (the data folder, "storemempics",
// "storerentpics") packed into the backup file, and the reverse.
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// The files directly in the folder (not its sub-folders), hidden ones too.
QStringList folderFiles(const QString &folder);

// Every file a backup of the data folder takes: the folder's own files and
// those of the two picture folders.
QStringList dataFolderFiles(const QString &dataFolder);

// Writes the backup file of the data folder. Throws on an archive error.
void backupDataFolder(const QString &dataFolder, const QString &backupPath);

// Puts the backup file back into the data folder. Throws on an archive error.
void restoreDataFolder(const QString &backupPath, const QString &dataFolder);

} // namespace bench
