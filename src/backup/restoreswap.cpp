#include "backup/restoreswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace backup {

namespace {

const QString kSwapping = QStringLiteral("swapping");
const QString kSwapped = QStringLiteral("swapped");
const QString kUpgrade = QStringLiteral("upgrade");

bool exists(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// Staging folders of finished swaps, deleted on threads of their own: the
// files a restore replaced take as long to delete as to write, and nothing
// waits for them once the restored files stand. Whatever a run leaves
// undeleted (the process ends first) is removed by the next recovery.
class FolderRemovals {
public:
    ~FolderRemovals() { wait(); }

    void start(const QString &folder)
    {
        const std::lock_guard lock(m_mutex);
        m_running.emplace_back([folder] { QDir(folder).removeRecursively(); });
    }

    void wait()
    {
        std::vector<std::thread> running;
        {
            const std::lock_guard lock(m_mutex);
            running.swap(m_running);
        }
        for (std::thread &t : running)
            t.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_running;
};

FolderRemovals &folderRemovals()
{
    static FolderRemovals removals;
    return removals;
}

} // namespace

QString folderWithSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolder(const QString &folder)
{
    // The renames made in the folder survive a power cut.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RestoreSwap::waitForRemovals() { folderRemovals().wait(); }

QString RestoreSwap::journalName() { return QStringLiteral("restore.journal"); }
QString RestoreSwap::stagingPrefix() { return QStringLiteral(".restore-"); }

bool RestoreSwap::isJournalLeftover(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(journalName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    return pattern.match(name).hasMatch();
}

RestoreSwap::RestoreSwap(const QString &dataFolder) : m_dataFolder(folderWithSlash(dataFolder)) {}

void RestoreSwap::step()
{
    ++m_step;
    if (onStep)
        onStep(m_step);
}

bool RestoreSwap::pending() const { return QFileInfo::exists(path(journalName())); }

bool RestoreSwap::writeJournal(const QString &state, const QList<Move> &moves, const QString &staging, QString &why)
{
    QJsonArray list;
    for (const Move &m : moves)
        list.append(QJsonObject{{QStringLiteral("from"), m.from},
                                {QStringLiteral("to"), m.to},
                                {QStringLiteral("saved"), m.saved},
                                {QStringLiteral("replaces"), m.replaces}});
    QJsonObject journal{{QStringLiteral("state"), state},
                        {QStringLiteral("staging"), staging},
                        {QStringLiteral("moves"), list}};
    if (purpose == Purpose::Upgrade)
        journal.insert(QStringLiteral("purpose"), kUpgrade);
    // Written whole under a temporary name and renamed: the journal on disk
    // is always the old one or the new one.
    QSaveFile f(path(journalName()));
    if (!f.open(QIODevice::WriteOnly)) {
        why = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(journal).toJson());
    if (!f.commit()) {
        why = f.errorString();
        return false;
    }
    syncFolder(m_dataFolder);
    return true;
}

bool RestoreSwap::run(const QList<Move> &moves, const QString &staging, QString &why)
{
    m_step = 0;
    if (!writeJournal(kSwapping, moves, staging, why))
        return false;
    step();
    bool ok = true;
    for (const Move &m : moves) {
        if (m.replaces) {
            QDir().mkpath(QFileInfo(path(m.saved)).path());
            if (!QFile::rename(path(m.to), path(m.saved))) {
                why = path(m.to);
                ok = false;
                break;
            }
            step();
        }
        if (!QFile::rename(path(m.from), path(m.to))) {
            why = path(m.to);
            ok = false;
            break;
        }
        step();
    }
    if (!ok) {
        QString undoWhy;
        if (undo(moves, undoWhy))
            QFile::remove(path(journalName()));
        return false;
    }
    // Every folder a file was moved into or out of, on disk before the
    // files put aside are deleted with the staging folder.
    QStringList folders{m_dataFolder};
    for (const Move &m : moves)
        for (const QString &p : {m.to, m.from, m.saved})
            if (!p.isEmpty() && !folders.contains(QFileInfo(path(p)).path() + QLatin1Char('/')))
                folders << QFileInfo(path(p)).path() + QLatin1Char('/');
    for (const QString &folder : folders) {
        syncFolder(folder);
        if (onSync)
            onSync(folder);
    }
    // From here on the restore stands; what is left is tidying up. The
    // files put aside may go only once no journal on disk can undo the
    // swap any more: it says the swap is done, or it is gone.
    QString markWhy;
    const bool marked = writeJournal(kSwapped, moves, staging, markWhy);
    if (marked)
        step();
    QFile::remove(path(journalName()));
    if (!marked)
        syncFolder(m_dataFolder);
    step();
    if (marked || !pending())
        folderRemovals().start(path(staging));
    step();
    return true;
}

bool RestoreSwap::undo(const QList<Move> &moves, QString &why)
{
    // Each move is undone from whatever point it had reached, so running
    // this again after it was itself cut short is safe.
    bool ok = true;
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move &m = moves.at(i);
        const QString to = path(m.to), from = path(m.from), saved = path(m.saved);
        if (m.replaces && !exists(saved))
            continue; // the store's file never left its place
        if (exists(to) && !exists(from)) {
            QDir().mkpath(QFileInfo(from).path());
            if (!QFile::rename(to, from)) {
                why = to;
                ok = false;
                continue;
            }
        }
        if (m.replaces && !QFile::rename(saved, to)) {
            why = to;
            ok = false;
        }
    }
    syncFolder(m_dataFolder);
    return ok;
}

RestoreSwap::Recovery RestoreSwap::recover(QString *why)
{
    // A swap of this process may still be deleting its staging folder.
    waitForRemovals();
    QString reason;
    Recovery result = Recovery::Nothing;
    QFile f(path(journalName()));
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (why)
                *why = f.errorString();
            return Recovery::Failed;
        }
        const QJsonObject journal = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        const QString state = journal.value(QStringLiteral("state")).toString();
        const QString staging = journal.value(QStringLiteral("staging")).toString();
        m_recovered = journal.value(QStringLiteral("purpose")).toString() == kUpgrade ? Purpose::Upgrade : Purpose::Restore;
        QList<Move> moves;
        for (const QJsonValue &v : journal.value(QStringLiteral("moves")).toArray()) {
            const QJsonObject o = v.toObject();
            moves.append(Move{o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("to")).toString(),
                              o.value(QStringLiteral("saved")).toString(),
                              o.value(QStringLiteral("replaces")).toBool()});
        }
        if (state == kSwapped) {
            result = Recovery::Completed;
        } else if (state == kSwapping && staging.startsWith(stagingPrefix())) {
            if (!undo(moves, reason)) {
                if (why)
                    *why = reason;
                return Recovery::Failed;
            }
            result = Recovery::Undone;
        } else {
            if (why)
                *why = path(journalName());
            return Recovery::Failed;
        }
        QFile::remove(path(journalName()));
    }
    // Without a journal a staging folder holds only unpacked copies, or the
    // files a finished swap replaced.
    const QStringList stale = QDir(m_dataFolder).entryList({stagingPrefix() + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &d : stale)
        QDir(path(d)).removeRecursively();
    // A journal cut short while it was written: not part of any store.
    for (const QString &f : QDir(m_dataFolder).entryList({journalName() + QStringLiteral(".*")},
                                                         QDir::Files | QDir::Hidden | QDir::System))
        if (isJournalLeftover(f))
            QFile::remove(path(f));
    return result;
}

} // namespace backup
