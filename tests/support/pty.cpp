/*
 * Opens a pseudo-terminal pair and collects what arrives at its master side by polling.
 */
#include "pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QThread>

Pty::Pty()
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure the slave name stays empty.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return;
    slave = QString::fromLocal8Bit(ptsname(master));
    // Holding the slave open keeps written bytes readable after the program
    // closes its end.
    slaveKeep = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    // Non-blocking, so that readAll can notice silence instead of hanging.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    if (slaveKeep >= 0)
        ::close(slaveKeep);
    if (master >= 0)
        ::close(master);
}

QByteArray Pty::readAll() const
{
    QByteArray out;
    char buf[256];
    // Five empty reads in a row, about 10 ms, end the reading; new data restarts the count.
    for (int idle = 0; idle < 5;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            idle = 0;
        } else {
            ++idle;
            QThread::msleep(2);
        }
    }
    return out;
}
