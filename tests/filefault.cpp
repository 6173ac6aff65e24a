// Preloaded into a child process of the store-safety tests (LD_PRELOAD):
// faults of the disk on chosen files, without a full or failing disk.
//   VANTOREL_FULL_DISK_FOR=TEXT   every write to a file whose path holds TEXT
//                                 fails with "No space left on device"
//   VANTOREL_REFUSE_RENAME_FROM=TEXT  every rename of a path that holds TEXT
//                                 fails with "Input/output error"; several
//                                 texts are separated by "|"
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when the write to fd is to fail as on a full disk.
bool diskFullFor(int fd)
{
    static const char *text = std::getenv("VANTOREL_FULL_DISK_FOR");
    if (!text || !*text)
        return false;
    char link[64];
    char target[PATH_MAX + 1];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, PATH_MAX);
    if (n <= 0)
        return false;
    target[n] = 0;
    return std::strstr(target, text) != nullptr;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t n)
{
    static auto f = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (diskFullFor(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return f(fd, buf, n);
}

int rename(const char *from, const char *to)
{
    static auto f = real<int (*)(const char *, const char *)>("rename");
    static const char *refused = std::getenv("VANTOREL_REFUSE_RENAME_FROM");
    for (const char *text = refused; text && *text;) {
        const char *end = std::strchr(text, '|');
        const size_t length = end ? size_t(end - text) : std::strlen(text);
        if (length > 0 && memmem(from, std::strlen(from), text, length)) {
            errno = EIO;
            return -1;
        }
        text = end ? end + 1 : nullptr;
    }
    return f(from, to);
}

} // extern "C"
