// Putting restored files in place of the store's own, so that a swap cut
// short (the process killed, the machine off) never leaves the store half
// old and half new: a journal in the data folder names every move before the
// first one is made, the files replaced are kept aside until the last move
// is done, and the next start finishes or undoes whatever the journal shows.
#pragma once

#include <functional>

#include <QList>
#include <QString>

namespace backup {

// The folder's path in forward slashes, ending in "/".
QString folderWithSlash(const QString &folder);
// Flushes a file to disk; false when it cannot be opened or flushed.
bool syncFile(const QString &path);
// Flushes a folder's entries (the renames made in it) to disk.
void syncFolder(const QString &folder);

class RestoreSwap {
public:
    // One file to put in place; paths relative to the data folder.
    struct Move {
        QString from;  // the restored file, in the staging folder
        QString to;    // its place in the store
        QString saved; // where the file it replaces is kept meanwhile
        bool replaces = false; // a file was at `to` when the swap was planned
    };

    enum class Recovery {
        Nothing,   // no swap was interrupted
        Completed, // every file had been moved: the restore stands
        Undone,    // the store is as it was before the interrupted restore
        Failed,    // files could not be moved back; the journal stays
    };

    // The journal's name in the data folder; while it exists a swap is under
    // way or was cut short.
    static QString journalName();
    // Staging folders of restores are named with this prefix.
    static QString stagingPrefix();
    // True for the temporary file the journal is written under before it
    // takes its name ("restore.journal.XXXXXX"), which a kill at that moment
    // leaves behind.
    static bool isJournalLeftover(const QString &name);

    explicit RestoreSwap(const QString &dataFolder);

    // Makes the moves, staging being the staging folder's name in the data
    // folder. False when a move failed: every file is then back as it was
    // and why names the file that could not be moved. True once every file
    // is in place and on disk and the journal is gone; the staging folder,
    // with the files replaced, is then deleted on a thread of its own.
    bool run(const QList<Move> &moves, const QString &staging, QString &why);
    // Waits until the staging folders of this process's finished swaps are
    // deleted (recover waits for them too, and the process at its exit).
    static void waitForRemovals();

    // Finishes or undoes a swap that was cut short, and removes staging
    // folders that hold nothing the store needs and the journal's leftover
    // temporary files.
    Recovery recover(QString *why = nullptr);
    bool pending() const;

    // What the swap puts in place, kept in the journal so that the recovery
    // of one cut short can say what was cut short.
    enum class Purpose { Restore, Upgrade };
    Purpose purpose = Purpose::Restore;
    // After recover(): the purpose of the swap it finished or undid.
    Purpose recoveredPurpose() const { return m_recovered; }

    // Runs after each step of a swap (tests stop the process there).
    std::function<void(int step)> onStep;
    // Runs after each folder of the swap was flushed to disk.
    std::function<void(const QString &path)> onSync;

private:
    bool writeJournal(const QString &state, const QList<Move> &moves, const QString &staging, QString &why);
    bool undo(const QList<Move> &moves, QString &why);
    void step();
    QString path(const QString &relative) const { return m_dataFolder + relative; }

    QString m_dataFolder; // ends in "/"
    int m_step = 0;
    Purpose m_recovered = Purpose::Restore;
};

} // namespace backup
