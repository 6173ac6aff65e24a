// Preloaded into a child process of the crash tests (LD_PRELOAD): counts
// the process's writes to files and kills the process, as a power cut or a
// kill -9 would, just before the Nth, N being VANTOREL_KILL_AT_WRITE. Every
// way the program and the database engine write a file goes through here:
// write, pwrite, writev, pwritev and copy_file_range. Writes to pipes and
// terminals are not counted. The count so far is vantorel_file_writes().
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <atomic>
#include <cstdlib>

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

void beforeWrite(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const long n = ++g_writes;
    if (n == killAt())
        kill(getpid(), SIGKILL);
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

long vantorel_file_writes() { return g_writes.load(); }

ssize_t write(int fd, const void *buf, size_t n)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t)>("write");
    beforeWrite(fd);
    return f(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t off)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    beforeWrite(fd);
    return f(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t off)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    beforeWrite(fd);
    return f(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    beforeWrite(fd);
    return f(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t off)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    beforeWrite(fd);
    return f(fd, iov, count, off);
}

ssize_t pwritev64(int fd, const struct iovec *iov, int count, off64_t off)
{
    static auto f = real<ssize_t (*)(int, const struct iovec *, int, off64_t)>("pwritev64");
    beforeWrite(fd);
    return f(fd, iov, count, off);
}

ssize_t copy_file_range(int in, off64_t *inOff, int out, off64_t *outOff, size_t n, unsigned int flags)
{
    static auto f = real<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    beforeWrite(out);
    return f(in, inOff, out, outOff, n, flags);
}

} // extern "C"
