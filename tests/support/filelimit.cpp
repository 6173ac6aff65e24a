/*
 * Runs a piece of work in a forked child under a lowered file size limit and brings its text back
 * through a pipe as UTF-8. The limit and the ignored signal end with the child, so the calling
 * test process keeps its own settings.
 */
#include "filelimit.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>

namespace filelimit {

QString runWithFileLimit(qint64 bytes, const std::function<QString()> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("child: no pipe");
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("child: no fork");
    if (child == 0) {
        close(pipeEnds[0]);
        // A write past the limit fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The pipe is no regular file, so the answer below may be
        // longer than the limit.
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray said;
        try {
            said = work().toUtf8();
        } catch (...) {
            said = "child: an exception left the work";
        }
        const char *at = said.constData();
        qsizetype left = said.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeEnds[1], at, size_t(left));
            if (n <= 0)
                break;
            at += n;
            left -= n;
        }
        close(pipeEnds[1]);
        // Leaves without the exit handlers and buffered output copied from the parent, which would
        // otherwise run or appear twice.
        _exit(0);
    }
    // While the parent held this end open, the read loop would never see the end of the data.
    // Reading comes before waitpid because a child with more text than the pipe holds blocks until
    // someone reads.
    close(pipeEnds[1]);
    QByteArray said;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // This is the raw wait status: a child killed by signal 9 gives 9, one that exits with 1 gives
    // 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child: ended with status %1").arg(status);
    return QString::fromUtf8(said);
}

QString tooLargeReason() { return QString::fromLocal8Bit(std::strerror(EFBIG)); }

} // namespace filelimit
