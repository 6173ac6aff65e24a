// Keeping every database engine off a database file while the program
// copies or moves it. The engine locks a database file it opens with the
// system's lock on the open file: exclusively in its default mode, where one
// process serves the file, and shared in the mode where several processes
// share one file. A process that holds that lock exclusively on the file
// therefore knows that no engine of any process has the file open, and no
// engine can open it until the hold is let go.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace backup {

class DatabaseHold {
public:
    enum class Result {
        Held,    // this process alone has the file now
        Missing, // there is no file of that name
        InUse,   // another program has it open (inUseBy() names it)
        Failed,  // it cannot be opened or locked (reason() says why)
    };

    DatabaseHold() = default;
    ~DatabaseHold() { letGo(); }
    DatabaseHold(const DatabaseHold &) = delete;
    DatabaseHold &operator=(const DatabaseHold &) = delete;

    // Takes the file for this process, waiting up to waitMs for a program
    // that is letting it go. A link is never followed (Failed). A file held
    // already is Held.
    Result take(const QString &path, int waitMs = 3000);
    bool holds(const QString &path) const;
    // Lets go of every file held.
    void letGo();

    // After take() did not hold the file: the system's reason, and for
    // InUse the programs seen with the file open.
    QString reason() const { return m_reason; }
    QStringList inUseBy() const { return m_inUseBy; }

private:
    struct Held {
        int fd;
        dev_t device;
        ino_t inode;
    };
    std::vector<Held> m_held;
    QString m_reason;
    QStringList m_inUseBy;
};

// The programs of this machine that have the file open, each as
// "name (process N)", as far as this account may see them; with
// othersOnly, this process is left out.
QStringList programsWithFileOpen(const QString &path, bool othersOnly = false);

// Those programs as a message names them: joined with commas, or "one this
// account cannot see" when none was seen.
QString inUseText(const QStringList &programs);

} // namespace backup
