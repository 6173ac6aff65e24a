#include "core/storelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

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

bool StoreLock::acquire()
{
    if (held())
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A lock file this account may not open (left by another
            // account) is replaced; where none can be made at all, the
            // database connection reports the folder.
            if ((errno == EACCES || errno == EPERM) && ::unlink(path.constData()) == 0)
                continue;
            return true;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return !busy;
        }
        // The holder before may have removed the file between our open and
        // our lock: a lock on a file no longer under the name holds nothing.
        struct stat opened{}, named{};
        if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (earlierReleaseHolds(fd)) {
            ::close(fd);
            return false;
        }
        const QByteArray text = ownerText();
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
        m_fd = fd;
        return true;
    }
    return true;
}

void StoreLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no other copy takes a lock on a
    // file that is about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace core
