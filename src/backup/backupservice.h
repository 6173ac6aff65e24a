// Backup and restore of the store's data folder: the database and every
// other file directly in it, and the two picture folders, as one "*.bck"
// archive holding the inner archives "temp.tmp", "tempsmp.tmp" and
// "tempsrp.tmp".
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "backup/backuparchive.h"
#include "core/shellmessage.h"
#include "storedb/fbclient.h"

namespace backup {

// The progress window as the procedures see it.
class BackupProgress {
public:
    virtual ~BackupProgress() = default;
    // Shows the window with its bar at 0; its Cancel stops the archive.
    virtual void start(const QString &caption, BackupFile *archive) = 0;
    virtual void step() = 0;
    virtual void finish() = 0;
};

class BackupService {
public:
    enum class RestoreOutcome {
        Restored,        // the store now holds the backup's files
        NotRestored,     // nothing changed; the reason was shown
        MissingDatabase, // the data folder holds no database: the program ends
    };

    // dataFolder: the store's data folder (with or without a final slash).
    explicit BackupService(const QString &dataFolder);

    // Writes the backup file (the "&Backup..." command and the scheduled
    // prompt). True when the whole file was written; a stopped or failed
    // backup leaves no file behind and says so, in one message. The working files that a
    // killed backup of that name left beside it ("NAME.bck.XXXXXX") are
    // removed first.
    bool backupData(const QString &path);
    // Restores a backup file (the "&Restore..." command). The archive is
    // unpacked beside the store first; the store's files are replaced only
    // when every archive read cleanly and the restored database opens.
    RestoreOutcome restoreData(const QString &path);

    // Full paths of the files directly in a folder, in the order the file
    // system gives them (hidden ones too); nothing for a missing folder.
    static QStringList listFolderFiles(const QString &folder);

    // Hooks the main form fills in.
    std::function<void()> disconnectDatabase;
    // Connects again and runs the schema upgrade (and, after a restore, the
    // summary refresh).
    std::function<void()> reconnectDatabase;
    // Throws when the restored database at the path must not replace the
    // store: storedb::StoreCheckError (it does not open, is no store, is
    // damaged, or the schema upgrade fails on it) or storedb::FbError. The
    // default checks it with storedb::checkStoreDatabase.
    std::function<void(const QString &databasePath)> verifyDatabase;
    // The store's connection; backup and restore act only when its database
    // is the DATA.FDB of the data folder (an empty database counts as that).
    storedb::Connection::Params connectionParams;
    // Runs after each step of the swap of restored files into the store.
    std::function<void(int step)> onSwapStep;
    // Runs after each restored file and each folder it lands in was flushed
    // to disk.
    std::function<void(const QString &path)> onSync;
    BackupProgress *progress = nullptr;
    core::MessageSink message;
    std::function<QString(const QString &)> translate;

    // The archive component the service writes and reads through; its hooks
    // may be set by the caller.
    BackupFile &archive() { return m_archive; }
    QString dataFolder() const { return m_dataFolder; }

    static const QStringList &innerArchiveNames();
    // The file a backup written to the path lands in: every symbolic link
    // followed, also one to a file that does not exist yet; empty for a
    // loop of links.
    static QString resolveDestination(const QString &path);
    // True when a backup file at the path would be written inside the data
    // folder (the database, a picture, a working file) or over one of the
    // store's files under another name; such a path is refused.
    static bool destinationInStore(const QString &dataFolder, const QString &path);
    // True when the database the store connects to is the data folder's own.
    bool databaseInDataFolder() const;

    // A backup writes its inner archives into a folder of the data folder
    // named with this prefix, removed when it ends.
    static QString workingFolderPrefix();
    // Removes what backups that were killed left in the data folder: their
    // working folders and the inner archives that earlier releases wrote
    // there. Never follows a link, nor leaves the data folder. The start
    // runs it once it holds the store.
    static void removeWorkingLeftovers(const QString &dataFolder);

private:
    class RestoreRun; // one restore, step by step
    struct Inner {
        QString name;   // "temp.tmp", ...
        QString folder; // folder it holds, ending in "/"
    };
    QList<Inner> inners() const;
    QStringList filesToArchive(const Inner &inner, const QString &destination) const;
    void show(const QString &text, const QString &caption, core::ShellMessage::Icon icon);
    void warn(const QString &text);
    bool refuseForeignDatabase();
    QString backupFailure(bool cancelled, const QString &reason, const QString &earlierBackup) const;
    static void removeFlatFolder(int parent, const QByteArray &name);
    bool passPhraseDiffers(const QString &databasePath) const;
    // diskError: the system's error number when the swap's journal could
    // not be written (nothing was moved), else 0.
    bool replaceStoreFiles(const QString &staging, QString &why, QString &refusal, int &diskError);

    QString m_dataFolder; // ends in "/"
    BackupFile m_archive;
};

} // namespace backup
