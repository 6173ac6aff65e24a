// The lock file in the data folder that one running program holds for its
// whole run, so that a second copy started on the same store (which would
// attach between a backup's or restore's disconnection and reconnection, or
// lose its work when a restore replaces the database) stops at once.
//
// The lock is the system's lock on the open file, not the file's being
// there: the system lets it go when the process ends however it ends, so a
// lock file left by a killed or crashed copy, or one left empty by a kill
// while it was written, never keeps the store shut.
#pragma once

#include <QString>

namespace core {

class StoreLock {
public:
    static QString fileName(); // the lock file's name in the data folder

    explicit StoreLock(const QString &dataFolder);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    enum class Outcome {
        Held,
        InUse,      // another running copy holds it
        CannotTake, // the lock file cannot be opened or locked (problem())
    };

    // Takes the lock; a lock file left by a process that has ended is taken
    // over. A lock file another account owns is locked as it is, its text
    // never written, and never deleted, also by the superuser, who could
    // write it; a link or a folder in its place is never opened through.
    Outcome take();
    // take() == Outcome::Held.
    bool acquire() { return take() == Outcome::Held; }
    bool held() const { return m_fd >= 0; }
    // After CannotTake: what is wrong, naming the file, in the program's words.
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }

private:
    void release();
    Outcome cannotTake(const QString &reason);

    QString m_path;
    int m_fd = -1;
    bool m_own = false; // the file is this account's: this copy's to write and remove
    QString m_problem;
};

} // namespace core
