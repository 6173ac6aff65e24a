// Stands in for the mail submission command. It reads its whole input and,
// when MAIL_STANDIN_DIR names a folder, writes its arguments (one line) and
// then that input to the next free numbered file there ("0001.msg", ...).
// MAIL_STANDIN_EXIT lists "number=code" pairs: the run with that number
// exits with that code (0 otherwise). MAIL_STANDIN_SLEEP makes it sleep that
// many seconds before it reads anything (a command that hangs);
// MAIL_STANDIN_READ_DELAY_MS makes it read 4 KiB at a time with that pause
// after each read (a command that reads slowly).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (const char *sleep = std::getenv("MAIL_STANDIN_SLEEP"))
        for (unsigned left = unsigned(std::atoi(sleep)); left > 0;)
            left = ::sleep(left);
    const char *delay = std::getenv("MAIL_STANDIN_READ_DELAY_MS");
    const int pause = delay ? std::atoi(delay) : 0;
    std::string input;
    char buffer[65536];
    for (;;) {
        if (pause > 0 && !input.empty())
            usleep(useconds_t(pause) * 1000);
        const ssize_t n = read(0, buffer, pause > 0 ? 4096 : sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        input.append(buffer, size_t(n));
    }
    const char *dir = std::getenv("MAIL_STANDIN_DIR");
    if (!dir || !*dir)
        return 0;
    int number = 0;
    int fd = -1;
    while (fd < 0) {
        char name[4096];
        std::snprintf(name, sizeof name, "%s/%04d.msg", dir, ++number);
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST)
            return 70;
    }
    std::string text = "args:";
    for (int i = 1; i < argc; ++i)
        text += std::string(" ") + argv[i];
    text += "\n" + input;
    if (write(fd, text.data(), text.size()) != ssize_t(text.size()))
        return 74;
    close(fd);
    if (const char *codes = std::getenv("MAIL_STANDIN_EXIT")) {
        const std::string list = codes;
        size_t pos = 0;
        while (pos < list.size()) {
            const size_t end = list.find(',', pos);
            const std::string pair = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            const size_t eq = pair.find('=');
            if (eq != std::string::npos && std::atoi(pair.substr(0, eq).c_str()) == number)
                return std::atoi(pair.substr(eq + 1).c_str());
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
    }
    return 0;
}
