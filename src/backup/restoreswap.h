// Putting restored files in place of the store's own, so that a swap cut
// short (the process killed, the machine off) never leaves the store half
// old and half new: a journal in the data folder names every move before the
// first one is made, the files replaced are kept aside until the last move
// is done, and the next start finishes or undoes whatever the journal shows.
//
// The swap and its recovery stay inside the data folder: every path of a
// journal is checked to lie in it and to go through no link before anything
// is moved, and a staging folder that is a link is never deleted through.
// While the swap moves a database file, no other program may have it open
// (see DatabaseHold).
#pragma once

#include <functional>
#include <memory>

#include <sys/types.h>

#include <QList>
#include <QString>
#include <QStringList>

#include "backup/fileflush.h"

namespace backup {

class DatabaseHold;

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
        SetAside,  // the journal could not be read or named a path outside the
                   // data folder: it was renamed (setAsideName()), nothing moved
        Failed,    // the store could not be put in order; nothing was deleted
    };

    // What the swap puts in place, kept in the journal so that the recovery
    // of one cut short can say what was cut short.
    enum class Purpose { Restore, Upgrade };

    // Why run() returned false.
    enum class Failure {
        None,
        JournalNotWritten, // the journal could not be written: nothing was moved
        InUse,             // a database file is open in another program: nothing was moved
        NotMoved,          // a file could not be moved (undone() says whether the rest went back)
    };

    // The journal's name in the data folder; while it exists a swap is under
    // way or was cut short.
    static QString journalName();
    // Staging folders of restores are named with this prefix.
    static QString stagingPrefix();
    // The working folder of a new store being made (a staging folder that
    // never holds a store's files).
    static QString newStorePrefix();
    // True for the temporary file the journal is written under before it
    // takes its name ("restore.journal.XXXXXX"), which a kill at that moment
    // leaves behind.
    static bool isJournalLeftover(const QString &name);
    // A journal that could not be obeyed is renamed to this name (with
    // "-2", "-3"... when taken) and kept for whoever looks after the store.
    static QString setAsideBaseName();

    explicit RestoreSwap(const QString &dataFolder);
    ~RestoreSwap();

    // Takes a database file of the data folder (relative path) for this
    // process before the swap that moves it: from then until run() returns
    // no program can open it. False, with why, when another program has it
    // open or it cannot be taken; failure() is then InUse or NotMoved.
    bool holdDatabase(const QString &relative, QString &why);

    // Makes the moves, staging being the staging folder's name in the data
    // folder. Before anything is moved, the journal is written and read back
    // and every database file moved is taken for this process. False when
    // the swap could not be made: failure() says why and why says it in
    // words, naming the file and the system's reason. Every file is then back
    // as it was and the journal gone when undone() is true; otherwise the
    // journal stays and the next start puts the files back. True once every
    // file has been moved into place. The journal is then marked done and
    // removed, and neither step's failure changes the result: a journal left
    // behind is the next start's, which only tidies up after one marked done
    // but puts the replaced files back when the mark failed too. Once the
    // journal is marked done or gone, the staging folder, with the files
    // replaced, is deleted on a thread of its own.
    bool run(const QList<Move> &moves, const QString &staging, QString &why);
    Failure failure() const { return m_failure; }
    bool undone() const { return m_undone; }
    // The file that could not be written or moved and the system's reason.
    QString failedFile() const { return m_failedFile; }
    QString failedReason() const { return m_failedReason; }
    // The system's error number behind a journal that could not be written
    // (ENOSPC for a full disk); 0 otherwise.
    int failedError() const { return m_failedError; }
    // When undone() is false: the file that could not be moved back and why.
    QString undoFile() const { return m_undoFile; }
    QString undoReason() const { return m_undoReason; }
    // For InUse: the programs seen with the file open.
    QStringList inUseBy() const { return m_inUseBy; }
    // Waits until the staging folders of this process's finished swaps are
    // deleted (recover waits for them too, and the process at its exit).
    static void waitForRemovals();

    // Finishes or undoes a swap that was cut short, and removes staging
    // folders that hold nothing the store needs and the journal's leftover
    // temporary files. A staging folder is kept while the store's database is
    // missing from the data folder or a journal set aside is there.
    Recovery recover(QString *why = nullptr);
    bool pending() const;

    Purpose purpose = Purpose::Restore;
    // After recover(): the purpose of the swap it finished or undid.
    Purpose recoveredPurpose() const { return m_recovered; }
    // After recover(): what was cut short, what the recovery did and, when
    // it could not put the store in order, what to do, in the program's
    // words; empty for Nothing. recover() gives the same text as its why.
    QString recoveryText(Recovery result) const;
    // After recover() returned SetAside: the journal's new name.
    QString setAsideName() const { return m_setAside; }
    // After recover(): the staging folders it kept (see recover()).
    QStringList keptFolders() const { return m_kept; }

    // Runs after each step of a swap (tests stop the process there).
    std::function<void(int step)> onStep;
    // Runs after each folder of the swap was flushed to disk.
    std::function<void(const QString &path)> onSync;

private:
    // A journal found at the start, read and checked: fault is empty when
    // it may be obeyed.
    struct FoundJournal {
        QString fault;
        QString state;
        QString staging;
        QList<Move> moves;
        Purpose purpose = Purpose::Restore;
    };
    FoundJournal readJournal(mode_t mode) const; // mode: the journal's own, not followed
    QString pathOutside(const FoundJournal &journal) const;
    bool undoCutShort(const QList<Move> &moves, QString *why);
    bool writeJournal(const QString &state, const QList<Move> &moves, const QString &staging);
    bool holdDatabases(const QList<Move> &moves);
    bool undo(const QList<Move> &moves);
    bool setJournalAside(const QString &reason, QString *why);
    void sweep();
    void fail(Failure failure, const QString &file, const QString &reason, int error = 0);
    QString failureText() const;
    void step();
    QString path(const QString &relative) const { return m_dataFolder + relative; }

    QString m_dataFolder; // ends in "/"
    int m_step = 0;
    Purpose m_recovered = Purpose::Restore;
    std::unique_ptr<DatabaseHold> m_hold;
    Failure m_failure = Failure::None;
    bool m_undone = false;
    QString m_failedFile, m_failedReason;
    int m_failedError = 0;
    QString m_undoFile, m_undoReason;
    QStringList m_inUseBy;
    // What the recovery found wrong.
    enum class Problem { None, UndoFailed, InUse, JournalRefused, StoreMissing };
    Problem m_problem = Problem::None;
    QString m_journalFault; // why the journal was set aside or could not be
    QString m_setAside;
    QStringList m_kept;
    bool m_storeMissing = false;
};

} // namespace backup
