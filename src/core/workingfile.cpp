/*
 * Replaces a file whole: the bytes go to a working file beside the target, are synced and then
 * renamed over it, so a reader finds the old contents or the new, never a mixture. The order is
 * open(), writes, commit(); cancel(), which the destructor also calls, removes a working file not
 * committed. The first error stays in m_errno and makes later writes and the commit fail.
 */
#include "core/workingfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace core {

namespace {

// The file a write to path lands in: every link followed, also one to a
// file that does not exist yet.
QString landingPath(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    // Renaming onto a link would replace the link itself, so links are followed first; the bound
    // ends a loop.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(p);
        if (!fi.isSymLink())
            return p;
        p = QFileInfo(fi.symLinkTarget()).absoluteFilePath();
    }
    return QFileInfo(path).absoluteFilePath(); // a loop: the rename replaces the link
}

// The bits a new file of this process gets taken away, read without
// changing them (umask() would, for every thread at once).
mode_t currentUmask()
{
    // The value is octal: "0022" gives 022, which is also assumed when the line cannot be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

} // namespace

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Syncing the folder puts its entries on disk, such as a rename just made.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

WorkingFile::WorkingFile(const QString &path) : m_path(landingPath(path)) {}

WorkingFile::~WorkingFile() { cancel(); }

bool WorkingFile::open(bool privateMode)
{
    m_errno = 0;
    m_written = 0;
    // The same folder as the target, since rename() cannot cross file systems. mkostemp() writes
    // the final name into this buffer.
    QByteArray name = QFile::encodeName(m_path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        failWith(errno);
        return false;
    }
    m_fd = fd;
    m_working = QFile::decodeName(name);
    struct stat old{};
    // mkostemp() creates the file with mode 0600, so the wanted mode is set afterwards: 0666 under
    // umask 022 gives 0644.
    mode_t mode = privateMode ? 0600 : 0666 & ~currentUmask();
    if (!privateMode && ::stat(QFile::encodeName(m_path).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The group goes before the mode, since changing it can clear the set-id bits.
        mode = old.st_mode & 07777;
        (void)!::fchown(fd, uid_t(-1), old.st_gid);
    }
    ::fchmod(fd, mode);
    // Unbuffered, so commit() has no bytes left to flush.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 WorkingFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_errno != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        // Interrupted before any byte was taken: try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failWith(n < 0 ? errno : ENOSPC); // nothing taken: no room
            return -1;
        }
        done += n;
        m_written += n;
    }
    return done;
}

void WorkingFile::failWith(int error)
{
    m_errno = error != 0 ? error : EIO;
    setErrorString(systemReason(m_errno));
}

QString WorkingFile::reason() const { return m_errno ? systemReason(m_errno) : QString(); }

bool WorkingFile::commit()
{
    if (m_fd < 0) {
        // A commit without an open file fails with EBADF, but an earlier error keeps its reason.
        if (m_errno == 0)
            failWith(EBADF);
        return false;
    }
    // Synced before the rename, or a power cut could leave the name on incomplete contents.
    if (m_errno == 0 && ::fsync(m_fd) != 0)
        failWith(errno);
    // Cleared first, so that no later call closes the same number again.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_errno == 0)
        failWith(errno);
    QIODevice::close();
    if (m_errno == 0
        && ::rename(QFile::encodeName(m_working).constData(), QFile::encodeName(m_path).constData()) != 0)
        failWith(errno);
    if (m_errno != 0) {
        ::unlink(QFile::encodeName(m_working).constData());
        m_working.clear();
        return false;
    }
    m_working.clear();
    // The rename survives a power cut.
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void WorkingFile::cancel()
{
    // After commit() the descriptor and the working name are already cleared, so this does
    // nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
    if (!m_working.isEmpty()) {
        ::unlink(QFile::encodeName(m_working).constData());
        m_working.clear();
    }
}

// A working file still being written matches too, so call this only while no write to the path is
// under way.
void removeStaleWorkingFiles(const QString &path)
{
    const QFileInfo landing(landingPath(path));
    const QByteArray base = QFile::encodeName(landing.fileName()) + '.';
    const int fd = ::open(QFile::encodeName(landing.absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *list = ::fdopendir(fd);
    if (!list) {
        ::close(fd);
        return;
    }
    // The six characters mkostemp puts in place of "XXXXXX".
    const auto isWorkingName = [&base](const QByteArray &name) {
        // For "a.txt", "a.txt.Ab3xY9" matches and "a.txt.bak" does not.
        if (name.size() != base.size() + 6 || !name.startsWith(base))
            return false;
        for (qsizetype i = base.size(); i < name.size(); ++i) {
            const char c = name.at(i);
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                return false;
        }
        return true;
    };
    // Names are gathered first, so the folder does not change while it is being read.
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(list))
        if (isWorkingName(QByteArray(e->d_name)))
            names.emplace_back(e->d_name);
    const int dir = ::dirfd(list);
    for (const QByteArray &name : names) {
        struct stat st{};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            ::unlinkat(dir, name.constData(), 0);
    }
    ::closedir(list);
}

QString replaceFile(const QString &path, const QByteArray &bytes, bool privateMode)
{
    WorkingFile file(path);
    if (!file.open(privateMode))
        return file.reason();
    // On failure here the destructor has nothing left behind to keep: the working file goes; an
    // empty result means success.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.reason();
    return QString();
}

} // namespace core
