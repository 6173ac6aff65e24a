/*
 * Puts folder paths in one joinable form and fsyncs files by path.
 */
#include "backup/fileflush.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace backup {

QString folderWithSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    // An empty path becomes "/", the root.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

bool syncFile(const QString &path)
{
    // Read-only suffices: fsync flushes the file's data whichever descriptor wrote it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace backup
