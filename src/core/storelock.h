// The lock file in the data folder that one running program holds for its
// whole run, so that a second copy started on the same store (which would
// attach between a backup's or restore's disconnection and reconnection, or
// lose its work when a restore replaces the database) stops at once.
#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace core {

class StoreLock {
public:
    static QString fileName(); // the lock file's name in the data folder

    explicit StoreLock(const QString &dataFolder);
    ~StoreLock();

    // Takes the lock. False only when another running process holds it; a
    // lock left by a process that has ended is taken over.
    bool acquire();
    bool held() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace core
