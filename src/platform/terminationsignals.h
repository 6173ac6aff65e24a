// SIGTERM and SIGINT as a Qt signal on the user-interface thread, so that a
// stop asked by the system (shutdown, kill, Ctrl+C) closes the program in
// order instead of leaving it half-dead.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static TerminationSignals *instance();

    // Puts the handlers in place. The embedded database engine installs its
    // own when it starts, and would shut itself down on these signals while
    // the program goes on without its database: call this again after each
    // attachment so that ours come first.
    void install();

signals:
    void requested();

private:
    explicit TerminationSignals(QObject *parent);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ui
