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

    // Takes the lock. False only when another running copy holds it; a lock
    // file left by a process that has ended is taken over.
    bool acquire();
    bool held() const { return m_fd >= 0; }

private:
    void release();

    QString m_path;
    int m_fd = -1;
};

} // namespace core
