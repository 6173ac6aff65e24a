#include "core/storelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Written after the holder's lines ("PID\nAPPNAME\nHOSTNAME\n", as the lock
// files of earlier releases held them), it says that the system's lock on the
// file is the lock: such a file whose system lock is free was left behind.
const QByteArray kHeldBySystemLock = QByteArrayLiteral("system lock");

QByteArray ownerText()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + kHeldBySystemLock + '\n';
}

// True when the lock file was written by an earlier release's copy, whose
// lock was the file alone, and names a process of this machine that still
// runs. An empty or unreadable file names none.
bool earlierReleaseHolds(int fd)
{
    char buffer[512] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return false;
    const QList<QByteArray> lines = QByteArray(buffer, int(n)).split('\n');
    // Such a lock was written in one piece: its process number, program and
    // machine, each on a line; anything less was cut short.
    if (lines.contains(kHeldBySystemLock) || lines.size() < 4 || lines.value(1).isEmpty())
        return false;
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == ::getpid())
        return false;
    const QByteArray host = lines.value(2);
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A number the system has since given to an unrelated process does not
    // hold the store: the earlier release wrote its program's name.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QString app = QString::fromUtf8(lines.value(1));
    return exe.isEmpty() || QFileInfo(exe).fileName().startsWith(app);
}

} // namespace

QString StoreLock::fileName() { return QStringLiteral("vantorel.lock"); }

StoreLock::StoreLock(const QString &dataFolder)
{
    QDir().mkpath(dataFolder);
    m_path = QDir(dataFolder).filePath(fileName());
}

StoreLock::~StoreLock() { release(); }

StoreLock::Outcome StoreLock::cannotTake(const QString &reason)
{
    m_problem = QStringLiteral("The store's lock file \"%1\" cannot be taken: %2. Without it the program cannot make "
                               "sure that no other copy uses the store. Make sure it is a file this account may read "
                               "(not a link nor a folder), then start the program again.")
                    .arg(m_path, reason);
    return Outcome::CannotTake;
}

StoreLock::Outcome StoreLock::take()
{
    if (held())
        return Outcome::Held;
    m_problem.clear();
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Never through a link: the file it points to is not the store's.
        bool own = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another account's lock file: locked as it is, read-only.
            own = false;
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP)
                return cannotTake(QStringLiteral("it is a link"));
            if (error == EISDIR)
                return cannotTake(QStringLiteral("it is a folder"));
            return cannotTake(QString::fromLocal8Bit(std::strerror(error)));
        }
        struct stat opened{};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return cannotTake(QStringLiteral("it is not a file"));
        }
        // Whose the file is decides, not whether it opened for writing: the
        // superuser may write any file.
        if (opened.st_uid != ::geteuid())
            own = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Outcome::InUse;
            return cannotTake(QString::fromLocal8Bit(std::strerror(error)));
        }
        // The holder before may have removed the file between our open and
        // our lock: a lock on a file no longer under the name holds nothing.
        struct stat named{};
        if (::lstat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (earlierReleaseHolds(fd)) {
            ::close(fd);
            return Outcome::InUse;
        }
        if (own) {
            const QByteArray text = ownerText();
            if (::ftruncate(fd, 0) == 0)
                (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
        }
        m_fd = fd;
        m_own = own;
        return Outcome::Held;
    }
    return cannotTake(QStringLiteral("it was replaced again and again while it was taken"));
}

void StoreLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no other copy takes a lock on a
    // file that is about to go; another account's file stays.
    if (m_own)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace core
