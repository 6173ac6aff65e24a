#include "backup/restoreswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/storehold.h"
#include "core/paths.h"
#include "core/storelock.h"

namespace backup {

namespace {

const QString kSwapping = QStringLiteral("swapping");
const QString kSwapped = QStringLiteral("swapped");
const QString kUpgrade = QStringLiteral("upgrade");

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool exists(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Renames a file or a link (never what a link points to); the system's
// reason when it cannot.
bool moveFile(const QString &from, const QString &to, QString &reason)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = systemReason(errno);
    return false;
}

// A file the database engine opens.
bool isDatabaseName(const QString &path) { return QFileInfo(path).suffix().compare(QLatin1String("fdb"), Qt::CaseInsensitive) == 0; }

// A path of a journal that stays in the data folder: relative, of plain
// names (no "." or ".."), through folders that are no links.
bool staysInside(const QString &dataFolder, const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QChar(0)))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString at = dataFolder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        at += part;
        if (i + 1 < parts.size()) {
            struct stat st{};
            if (::lstat(QFile::encodeName(at).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                return false; // a link, or a file, on the way
            at += QLatin1Char('/');
        }
    }
    return true;
}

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

void RestoreSwap::waitForRemovals() { folderRemovals().wait(); }

QString RestoreSwap::journalName() { return QStringLiteral("restore.journal"); }
QString RestoreSwap::stagingPrefix() { return QStringLiteral(".restore-"); }
QString RestoreSwap::newStorePrefix() { return QStringLiteral(".restore-new-"); }

bool RestoreSwap::isJournalLeftover(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(journalName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    return pattern.match(name).hasMatch();
}

QString RestoreSwap::setAsideBaseName() { return journalName() + QStringLiteral(".set-aside"); }

RestoreSwap::RestoreSwap(const QString &dataFolder)
    : m_dataFolder(folderWithSlash(dataFolder)), m_hold(std::make_unique<DatabaseHold>())
{
}

RestoreSwap::~RestoreSwap() = default;

void RestoreSwap::step()
{
    ++m_step;
    if (onStep)
        onStep(m_step);
}

bool RestoreSwap::pending() const { return exists(path(journalName())); }

void RestoreSwap::fail(Failure failure, const QString &file, const QString &reason, int error)
{
    m_failure = failure;
    m_failedError = error;
    m_failedFile = file;
    m_failedReason = reason;
}

bool RestoreSwap::holdDatabase(const QString &relative, QString &why)
{
    switch (m_hold->take(path(relative))) {
    case DatabaseHold::Result::Held:
    case DatabaseHold::Result::Missing:
        return true;
    case DatabaseHold::Result::InUse:
        m_inUseBy = m_hold->inUseBy();
        fail(Failure::InUse, path(relative), m_hold->reason());
        break;
    case DatabaseHold::Result::Failed:
        fail(Failure::NotMoved, path(relative), m_hold->reason());
        break;
    }
    m_undone = true; // nothing was moved
    why = failureText();
    return false;
}

bool RestoreSwap::holdDatabases(const QList<Move> &moves)
{
    QString why;
    for (const Move &m : moves)
        for (const QString &p : {m.to, m.from})
            if (isDatabaseName(p) && !holdDatabase(p, why))
                return false;
    return true;
}

bool RestoreSwap::writeJournal(const QString &state, const QList<Move> &moves, const QString &staging)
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
    const QByteArray text = QJsonDocument(journal).toJson();
    // Written whole under a temporary name, flushed, renamed and read back:
    // the journal on disk is the old one or the new one, and a write, flush
    // or rename that failed (a full disk) is known before anything moves.
    const QString name = path(journalName());
    QByteArray temporary = QFile::encodeName(name + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(Failure::JournalNotWritten, name, systemReason(errno), errno);
        return false;
    }
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    for (qsizetype done = 0; !error && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += n;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), QFile::encodeName(name).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        fail(Failure::JournalNotWritten, name, systemReason(error), error);
        return false;
    }
    if (!syncFolder(m_dataFolder)) {
        const int error = errno;
        fail(Failure::JournalNotWritten, name, systemReason(error), error);
        return false;
    }
    QFile back(name);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != text) {
        fail(Failure::JournalNotWritten, name, QStringLiteral("it reads back other than written"));
        return false;
    }
    return true;
}

QString RestoreSwap::failureText() const
{
    switch (m_failure) {
    case Failure::None:
        break;
    case Failure::JournalNotWritten:
        return QStringLiteral("The journal \"%1\" could not be written (%2); nothing was moved.")
            .arg(m_failedFile, m_failedReason);
    case Failure::InUse:
        return QStringLiteral("The database \"%1\" is open in another program (%2); nothing was moved. Close that "
                              "program, then try again.")
            .arg(m_failedFile, inUseText(m_inUseBy));
    case Failure::NotMoved:
        if (m_undone)
            return QStringLiteral("\"%1\" could not be moved (%2); every file is back as it was.")
                .arg(m_failedFile, m_failedReason);
        return QStringLiteral("\"%1\" could not be moved (%2), and \"%3\" could not be moved back (%4): the journal "
                              "\"%5\" names every file moved, and the next start puts them back.")
            .arg(m_failedFile, m_failedReason, m_undoFile, m_undoReason, path(journalName()));
    }
    return QString();
}

bool RestoreSwap::run(const QList<Move> &moves, const QString &staging, QString &why)
{
    m_step = 0;
    m_failure = Failure::None;
    m_undone = false;
    // The database files moved are this process's alone until the swap is
    // over, whichever way it ends.
    struct LetGo {
        DatabaseHold &hold;
        ~LetGo() { hold.letGo(); }
    } letGo{*m_hold};
    if (!holdDatabases(moves)) {
        why = failureText();
        return false;
    }
    if (!writeJournal(kSwapping, moves, staging)) {
        // Nothing was moved: a journal that took its name is not needed.
        ::unlink(QFile::encodeName(path(journalName())).constData());
        m_undone = true;
        why = failureText();
        return false;
    }
    step();
    bool ok = true;
    QString reason;
    for (const Move &m : moves) {
        if (m.replaces) {
            QDir().mkpath(QFileInfo(path(m.saved)).path());
            if (!moveFile(path(m.to), path(m.saved), reason)) {
                fail(Failure::NotMoved, path(m.to), reason);
                ok = false;
                break;
            }
            step();
        }
        if (!moveFile(path(m.from), path(m.to), reason)) {
            fail(Failure::NotMoved, path(m.from), reason);
            ok = false;
            break;
        }
        step();
    }
    if (!ok) {
        m_undone = undo(moves);
        if (m_undone)
            QFile::remove(path(journalName()));
        why = failureText();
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
    const bool marked = writeJournal(kSwapped, moves, staging);
    m_failure = Failure::None;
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

bool RestoreSwap::undo(const QList<Move> &moves)
{
    // Each move is undone from whatever point it had reached, so running
    // this again after it was itself cut short is safe.
    bool ok = true;
    QString reason;
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move &m = moves.at(i);
        const QString to = path(m.to), from = path(m.from), saved = path(m.saved);
        if (m.replaces && !exists(saved))
            continue; // the store's file never left its place
        if (exists(to) && !exists(from)) {
            QDir().mkpath(QFileInfo(from).path());
            if (!moveFile(to, from, reason)) {
                m_undoFile = to;
                m_undoReason = reason;
                ok = false;
                continue;
            }
        }
        if (m.replaces && !moveFile(saved, to, reason)) {
            m_undoFile = saved;
            m_undoReason = reason;
            ok = false;
        }
    }
    syncFolder(m_dataFolder);
    return ok;
}

bool RestoreSwap::setJournalAside(const QString &reason, QString *why)
{
    m_journalFault = reason;
    QString name = setAsideBaseName();
    for (int n = 2; exists(path(name)) && n < 1000; ++n)
        name = setAsideBaseName() + QStringLiteral("-%1").arg(n);
    QString moveReason;
    if (!moveFile(path(journalName()), path(name), moveReason)) {
        m_problem = Problem::JournalRefused;
        m_journalFault = QStringLiteral("%1, and it could not be set aside (%2)").arg(reason, moveReason);
        if (why)
            *why = recoveryText(Recovery::Failed);
        return false;
    }
    syncFolder(m_dataFolder);
    m_setAside = name;
    return true;
}

void RestoreSwap::sweep()
{
    // Without a journal a staging folder holds only unpacked copies, or the
    // files a finished swap replaced: it goes, unless the store's database
    // is missing (a staging folder may hold it) or a journal set aside may
    // name files in it. A staging name that is a link or a file is left
    // alone: nothing is deleted through a link.
    m_storeMissing = !exists(path(kDatabaseFileName));
    const bool setAsideThere =
        !QDir(m_dataFolder)
             .entryList({setAsideBaseName() + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System)
             .isEmpty();
    m_kept.clear();
    for (const QString &d : QDir(m_dataFolder).entryList({stagingPrefix() + QLatin1Char('*')},
                                                         QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot)) {
        struct stat st{};
        if (::lstat(QFile::encodeName(path(d)).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (d.startsWith(newStorePrefix()) || (!m_storeMissing && !setAsideThere))
            QDir(path(d)).removeRecursively();
        else
            m_kept << d;
    }
    // A journal cut short while it was written: not part of any store.
    for (const QString &f : QDir(m_dataFolder).entryList({journalName() + QStringLiteral(".*")},
                                                         QDir::Files | QDir::Hidden | QDir::System))
        if (isJournalLeftover(f))
            ::unlink(QFile::encodeName(path(f)).constData());
}

RestoreSwap::FoundJournal RestoreSwap::readJournal(mode_t mode) const
{
    FoundJournal found;
    QJsonObject journal;
    if (S_ISLNK(mode)) {
        found.fault = QStringLiteral("is a link");
    } else if (S_ISDIR(mode)) {
        found.fault = QStringLiteral("is a folder");
    } else {
        QFile f(path(journalName()));
        if (!f.open(QIODevice::ReadOnly)) {
            found.fault = QStringLiteral("cannot be read (%1)").arg(f.errorString());
        } else {
            QJsonParseError parsed{};
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parsed);
            if (parsed.error != QJsonParseError::NoError || !doc.isObject())
                found.fault = QStringLiteral("is damaged (it is not a journal this program wrote)");
            journal = doc.object();
        }
    }
    found.state = journal.value(QStringLiteral("state")).toString();
    found.staging = journal.value(QStringLiteral("staging")).toString();
    for (const QJsonValue &v : journal.value(QStringLiteral("moves")).toArray()) {
        const QJsonObject o = v.toObject();
        found.moves.append(Move{o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("to")).toString(),
                                o.value(QStringLiteral("saved")).toString(),
                                o.value(QStringLiteral("replaces")).toBool()});
    }
    found.purpose =
        journal.value(QStringLiteral("purpose")).toString() == kUpgrade ? Purpose::Upgrade : Purpose::Restore;
    if (found.fault.isEmpty() && found.state != kSwapping && found.state != kSwapped)
        found.fault = QStringLiteral("is damaged (it is not a journal this program wrote)");
    if (found.fault.isEmpty())
        if (const QString bad = pathOutside(found); !bad.isEmpty())
            found.fault = QStringLiteral("names \"%1\", which is not a file of the data folder").arg(bad);
    return found;
}

// The first path of the journal that leaves the data folder or its place in
// it (the moved files in the staging folder, their places outside it); empty
// when every path keeps to it.
QString RestoreSwap::pathOutside(const FoundJournal &journal) const
{
    const QString &staging = journal.staging;
    if (!staysInside(m_dataFolder, staging) || staging.contains(QLatin1Char('/')) || !staging.startsWith(stagingPrefix()))
        return staging;
    const QString inStaging = staging + QLatin1Char('/');
    for (const Move &m : journal.moves) {
        if (!staysInside(m_dataFolder, m.from) || !m.from.startsWith(inStaging))
            return m.from;
        if ((m.replaces || !m.saved.isEmpty()) && (!staysInside(m_dataFolder, m.saved) || !m.saved.startsWith(inStaging)))
            return m.saved;
        if (!staysInside(m_dataFolder, m.to) || m.to.startsWith(stagingPrefix()) || m.to == journalName()
            || m.to == core::StoreLock::fileName())
            return m.to;
    }
    return QString();
}

// Puts back the files of a swap cut short. No other program may have a
// database open while it is moved back: the files are left as they are
// until it ends.
bool RestoreSwap::undoCutShort(const QList<Move> &moves, QString *why)
{
    const bool held = holdDatabases(moves);
    if (held && undo(moves)) {
        m_hold->letGo();
        return true;
    }
    m_hold->letGo();
    m_problem = held || m_failure != Failure::InUse ? Problem::UndoFailed : Problem::InUse;
    if (!held) {
        m_undoFile = m_failedFile;
        m_undoReason = m_failedReason;
    }
    if (why)
        *why = recoveryText(Recovery::Failed);
    return false;
}

RestoreSwap::Recovery RestoreSwap::recover(QString *why)
{
    // A swap of this process may still be deleting its staging folder.
    waitForRemovals();
    m_problem = Problem::None;
    m_setAside.clear();
    Recovery result = Recovery::Nothing;
    const QString journalPath = path(journalName());
    struct stat st{};
    if (::lstat(QFile::encodeName(journalPath).constData(), &st) == 0) {
        // A journal that cannot be obeyed is set aside, and nothing it names
        // is moved.
        const FoundJournal journal = readJournal(st.st_mode);
        if (!journal.fault.isEmpty()) {
            if (!setJournalAside(journal.fault, why))
                return Recovery::Failed;
            result = Recovery::SetAside;
        } else {
            m_recovered = journal.purpose;
            if (journal.state == kSwapped) {
                result = Recovery::Completed;
            } else {
                if (!undoCutShort(journal.moves, why))
                    return Recovery::Failed;
                result = Recovery::Undone;
            }
            QFile::remove(journalPath);
        }
    }
    sweep();
    if (m_storeMissing && !m_kept.isEmpty()) {
        m_problem = Problem::StoreMissing;
        if (why)
            *why = recoveryText(Recovery::Failed);
        return Recovery::Failed;
    }
    if (why && result != Recovery::Nothing)
        *why = recoveryText(result);
    return result;
}

QString RestoreSwap::recoveryText(Recovery result) const
{
    const bool upgrade = m_recovered == Purpose::Upgrade;
    const QString what = upgrade ? QStringLiteral("An upgrade of the store to a new release") : QStringLiteral("A restore");
    const QString journal = m_dataFolder + journalName();
    const QString setAside =
        QStringLiteral("The journal \"%1\" of a restore or upgrade that was cut short %2; it was set aside as \"%3\" "
                       "and nothing it names was moved.")
            .arg(journal, m_journalFault, m_dataFolder + m_setAside);
    const QString kept = m_kept.join(QStringLiteral("\", \""));
    switch (result) {
    case Recovery::Nothing:
        return QString();
    case Recovery::Completed:
        return QStringLiteral("%1 was cut short after every file was in place; it was finished.").arg(what);
    case Recovery::Undone:
        return upgrade ? QStringLiteral("An upgrade of the store to a new release was cut short. The store is as it "
                                        "was before that upgrade, which the program's start makes again.")
                       : QStringLiteral("A restore was cut short. The store is as it was before that restore.");
    case Recovery::SetAside:
        return setAside
            + (m_kept.isEmpty()
                   ? QStringLiteral(" The store is opened as it stands: if it is not as you expect, restore the last "
                                    "backup.")
                   : QStringLiteral(" The store is opened as it stands: if it is not as you expect, restore the last "
                                    "backup. The working folders \"%1\" in \"%2\" were kept, as they may hold the "
                                    "store's files from before: delete them and \"%3\" once the store is in order.")
                         .arg(kept, m_dataFolder, m_setAside));
    case Recovery::Failed:
        break;
    }
    switch (m_problem) {
    case Problem::UndoFailed:
        return QStringLiteral("%1 was cut short and the store could not be put back in order: \"%2\" could not be "
                              "moved back (%3). Nothing was deleted: the journal \"%4\" names every file that was "
                              "moved. Make sure this account may write to \"%5\" and its files and that its disk has "
                              "room, then start the program again; it then puts them back.")
            .arg(what, m_undoFile, m_undoReason, journal, m_dataFolder);
    case Problem::InUse:
        return QStringLiteral("%1 was cut short, and the store cannot be put back in order while its database \"%2\" "
                              "is open in another program (%3). Nothing was moved. Close that program, then start "
                              "this one again.")
            .arg(what, m_failedFile, inUseText(m_inUseBy));
    case Problem::JournalRefused:
        return QStringLiteral("The journal \"%1\" of a restore or upgrade that was cut short %2. Nothing was moved. "
                              "Move it out of \"%3\", then start the program again.")
            .arg(journal, m_journalFault, m_dataFolder);
    case Problem::StoreMissing:
        return (m_setAside.isEmpty() ? QString() : setAside + QLatin1Char(' '))
            + QStringLiteral("The store's database %1 is missing from \"%2\", and the working folders \"%3\" of a "
                             "restore or upgrade that was cut short were kept, as they may hold it. Nothing was "
                             "deleted and no new store was made. Look in them for the store's database (%1, or a "
                             "numbered file in a \"replaced\" folder), move it back into \"%2\" as %1, then start "
                             "again.")
                  .arg(kDatabaseFileName, m_dataFolder, kept);
    case Problem::None:
        break;
    }
    return QStringLiteral("%1 was cut short and the store could not be put back in order.").arg(what);
}

} // namespace backup
