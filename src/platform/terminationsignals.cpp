/*
 * Carries a termination signal from the handler to the Qt event loop through a non-blocking pipe.
 * The handler writes one byte, the notifier wakes on the read end, and the drain empties the pipe
 * and emits the Qt signal. The pipe is global because a signal handler gets no object to work on.
 */
#include "platform/terminationsignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace ui {

namespace {

// The handler may only write to a pipe; the notifier reads it in the loop.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // The interrupted code may be about to test errno, and write can change it, so it is put back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals *TerminationSignals::instance()
{
    static TerminationSignals *signals_ = new TerminationSignals(QCoreApplication::instance());
    return signals_;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without a pipe the system's default action stays
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

void TerminationSignals::install()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::drain()
{
    char buf[64];
    bool any = false;
    // Reading until the pipe is empty turns several waiting bytes into one requested(); O_NONBLOCK
    // makes the last read fail instead of hanging.
    while (::read(g_pipe[0], buf, sizeof buf) > 0)
        any = true;
    if (any)
        emit requested();
}

} // namespace ui
