#include "core/storelock.h"

#include <QDir>
#include <QLockFile>

namespace core {

QString StoreLock::fileName() { return QStringLiteral("vantorel.lock"); }

StoreLock::StoreLock(const QString &dataFolder)
{
    QDir().mkpath(dataFolder);
    m_lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(fileName()));
    // The program may run for days: its lock never goes stale by age, only
    // when the process that wrote it is gone.
    m_lock->setStaleLockTime(0);
}

StoreLock::~StoreLock() = default;

bool StoreLock::acquire()
{
    if (m_lock->tryLock(0))
        return true;
    // A folder where no lock file can be made is reported by the database
    // connection; only a lock that another program holds stops the start.
    return m_lock->error() != QLockFile::LockFailedError;
}

bool StoreLock::held() const { return m_lock->isLocked(); }

} // namespace core
