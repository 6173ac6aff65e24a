/*
 * Takes an exclusive flock on a file and keeps the descriptor open, since the lock lasts only as
 * long as that open file. Held files are known by device and inode, not by path, so a renamed file
 * still counts as held. When the lock stays refused, /proc is searched for processes with the same
 * inode open, to give the caller names to show.
 */
#include "backup/storehold.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

DatabaseHold::Result DatabaseHold::take(const QString &path, int waitMs)
{
    m_reason.clear();
    m_inUseBy.clear();
    // A flock belongs to one open of the file, so a second open here would be refused by this
    // process's own hold.
    if (holds(path))
        return Result::Held;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging on a FIFO before the type is checked; O_CLOEXEC keeps
    // a program started later from inheriting the descriptor and with it the lock.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Result::Missing;
        m_reason = error == ELOOP ? QStringLiteral("it is a link") : systemReason(error);
        return Result::Failed;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_reason = QStringLiteral("it is not a file");
        ::close(fd);
        return Result::Failed;
    }
    constexpr int kPause = 100;
    // With waitMs 3000 and no signals, the lock is tried at 0, 100, ... 3000: 31 tries, 30 pauses.
    // With 0 it is tried once.
    for (int waited = 0;; waited += kPause) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || waited >= waitMs) {
            ::close(fd);
            if (error != EWOULDBLOCK) {
                m_reason = systemReason(error);
                return Result::Failed;
            }
            // The descriptor is closed by now, so this attempt does not itself put this process on
            // the list.
            m_inUseBy = programsWithFileOpen(path);
            m_reason = QStringLiteral("another program has it open");
            return Result::InUse;
        }
        QThread::msleep(kPause);
    }
    m_held.push_back({fd, st.st_dev, st.st_ino});
    return Result::Held;
}

bool DatabaseHold::holds(const QString &path) const
{
    struct stat st{};
    // lstat, so that a link to a held file does not count as held.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    for (const Held &h : m_held)
        if (h.device == st.st_dev && h.inode == st.st_ino)
            return true;
    return false;
}

void DatabaseHold::letGo()
{
    for (const Held &h : m_held)
        ::close(h.fd);
    m_held.clear();
}

QString inUseText(const QStringList &programs)
{
    return programs.isEmpty() ? QStringLiteral("one this account cannot see") : programs.join(QStringLiteral(", "));
}

QStringList programsWithFileOpen(const QString &path, bool othersOnly)
{
    const QString self = QString::number(qint64(::getpid()));
    struct stat target{};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return {};
    QStringList out;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.at(0).isDigit() || (othersOnly && pid == self))
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
        bool found = false;
        // A process whose descriptors this account may not list gives an empty list here and is
        // left out.
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            struct stat st{};
            // stat follows the descriptor's link to the open file itself, so a different path to
            // it still matches.
            if (::stat(QFile::encodeName(fds + fd).constData(), &st) == 0 && st.st_dev == target.st_dev
                && st.st_ino == target.st_ino) {
                found = true;
                break;
            }
        }
        if (!found)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                               : QString();
        out << QStringLiteral("%1 (process %2)").arg(program.isEmpty() ? QStringLiteral("a program") : program, pid);
    }
    return out;
}

} // namespace backup
