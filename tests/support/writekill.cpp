// Preloaded into a child process of the crash tests (LD_PRELOAD): counts
// the process's writes to files and kills the process, as a power cut or a
// kill -9 would, just before the Nth, N being VANTOREL_KILL_AT_WRITE. Every
// way the program and the database engine write a file goes through here:
// write, pwrite, writev, pwritev and copy_file_range. Writes to pipes and
// terminals are not counted. The count so far is vantorel_file_writes().
//
// It can make writes fail instead, as a disk that fills up or breaks does:
// from the Nth write on (N being VANTOREL_FAIL_AT_WRITE) every write to a
// file fails with the error VANTOREL_FAIL_ERRNO (a number; ENOSPC when not
// set) and writes nothing, and so does every flush (fsync, fdatasync) of a
// file; with VANTOREL_FAIL_COUNT=K only K writes from the Nth on fail (and
// no flush), as a disk that refuses a write now and then. Linked into a test
// program instead of preloaded, it is armed there with
// vantorel_fail_writes_at(N, error) or vantorel_fail_writes(N, K, error),
// which also start the count again, and vantorel_fail_syncs(error) makes
// the flushes alone fail. vantorel_fail_first_syncs(error) fails only the
// first flush of each file, as the system reports a failed write-back once,
// to the descriptors open when it failed: a file opened anew and flushed
// again then seems whole.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<long> g_writes{0};

long killAt()
{
    static const long at = [] {
        const char *v = std::getenv("VANTOREL_KILL_AT_WRITE");
        return v ? std::atol(v) : 0L;
    }();
    return at;
}

long envNumber(const char *name, long fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

std::atomic<long> g_failAt{envNumber("VANTOREL_FAIL_AT_WRITE", 0)};
std::atomic<int> g_failErrno{int(envNumber("VANTOREL_FAIL_ERRNO", ENOSPC))};
std::atomic<long> g_failCount{envNumber("VANTOREL_FAIL_COUNT", 0)};
std::atomic<int> g_syncErrno{0};
std::atomic<int> g_firstSyncErrno{0};
std::mutex g_syncedMutex;
std::vector<std::pair<dev_t, ino_t>> g_synced; // files whose first flush failed

bool failing(long n)
{
    const long failAt = g_failAt.load();
    const long count = g_failCount.load();
    return failAt > 0 && n >= failAt && (count <= 0 || n < failAt + count);
}

bool isFile(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// False, errno set, when the write is to fail.
bool beforeWrite(int fd)
{
    if (!isFile(fd))
        return true;
    const long n = ++g_writes;
    if (n == killAt())
        kill(getpid(), SIGKILL);
    if (failing(n)) {
        errno = g_failErrno.load();
        return false;
    }
    return true;
}

bool beforeSync(int fd)
{
    if (!isFile(fd))
        return true;
    if (g_failCount.load() <= 0 && failing(g_writes.load())) {
        errno = g_failErrno.load();
        return false;
    }
    if (const int error = g_syncErrno.load(); error != 0) {
        errno = error;
        return false;
    }
    if (const int error = g_firstSyncErrno.load(); error != 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            return true;
        const std::lock_guard lock(g_syncedMutex);
        for (const auto &file : g_synced)
            if (file.first == st.st_dev && file.second == st.st_ino)
                return true;
        g_synced.emplace_back(st.st_dev, st.st_ino);
        errno = error;
        return false;
    }
    return true;
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

long vantorel_file_writes() { return g_writes.load(); }

void vantorel_fail_writes(long n, long count, int error)
{
    g_writes = 0;
    g_failErrno = error;
    g_failCount = count;
    g_failAt = n;
}

void vantorel_fail_writes_at(long n, int error) { vantorel_fail_writes(n, 0, error); }

void vantorel_fail_syncs(int error) { g_syncErrno = error; }

void vantorel_fail_first_syncs(int error)
{
    const std::lock_guard lock(g_syncedMutex);
    g_synced.clear();
    g_firstSyncErrno = error;
}

ssize_t write(int fd, const void *buf, size_t n)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t off)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t off)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t off)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, iov, count, off);
}

ssize_t pwritev64(int fd, const struct iovec *iov, int count, off64_t off)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int, off64_t)>("pwritev64");
    if (!beforeWrite(fd))
        return -1;
    return f(fd, iov, count, off);
}

ssize_t copy_file_range(int in, off64_t *inOff, int out, off64_t *outOff, size_t n, unsigned int flags)
{
    static auto f = real<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    if (!beforeWrite(out))
        return -1;
    return f(in, inOff, out, outOff, n, flags);
}

int fsync(int fd)
{
    static auto f = real<int (*)(int)>("fsync");
    if (!beforeSync(fd))
        return -1;
    return f(fd);
}

int fdatasync(int fd)
{
    static auto f = real<int (*)(int)>("fdatasync");
    if (!beforeSync(fd))
        return -1;
    return f(fd);
}

} // extern "C"
