#include "reports/mailing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "core/money.h"
#include "core/textformat.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

extern char **environ;

namespace reports {

namespace {

const QString kRecipientColumns = QStringLiteral("s.subsid, s.id, s.firstname, s.lastname, s.email");

std::vector<MailRecipient> readRecipients(storedb::Connection &conn, const QString &sql, const QVariantList &params)
{
    std::vector<MailRecipient> out;
    auto cursor = conn.openCursor(sql, params);
    QVariantList row;
    while (cursor->fetch(row)) {
        MailRecipient r;
        r.subsid = qint32(row.at(0).toLongLong());
        r.id = row.at(1).toString();
        r.name = row.at(2).toString() + QLatin1Char(' ') + row.at(3).toString();
        r.email = row.at(4).toString();
        out.push_back(r);
    }
    return out;
}

// Letters a to z in upper case, every other character as it is.
QString upperAsciiLetters(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7e)
            return false;
    return true;
}

// A header value on one line: every control character (CR and LF among
// them) becomes a blank.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return out;
}

// The text as UTF-8 encoded words of at most 75 characters each, split only
// between characters, folded onto continuation lines.
QByteArray encodedWords(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    int start = 0;
    while (start < utf8.size()) {
        int end = qMin(start + 45, int(utf8.size())); // 45 bytes: 60 Base64 characters
        while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end; // never cut inside a character
        words << "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return words.join("\n ");
}

// RFC 5322 atext plus blanks: a display name that needs no quotes.
bool isPlainPhrase(const QString &text)
{
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~ ");
    for (QChar c : text)
        if (!(c.isLetterOrNumber() || specials.contains(c)))
            return false;
    return true;
}

QByteArray displayName(const QString &name)
{
    if (!isAscii(name))
        return encodedWords(name);
    if (isPlainPhrase(name))
        return name.toLatin1();
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

} // namespace

std::optional<MailTemplate> readMailTemplate(storedb::Connection &conn, int kind)
{
    auto cursor = conn.openCursor(
        QStringLiteral("select subject, introduction, signoff from mail where mid = ?"), {kind});
    QVariantList row;
    if (!cursor->fetch(row))
        return std::nullopt;
    return MailTemplate{row.at(0).toString(), row.at(1).toString(), row.at(2).toString()};
}

void saveMailTemplate(storedb::Connection &conn, int kind, const MailTemplate &tmpl)
{
    if (tmpl.subject.size() > kMailSubjectMax || tmpl.introduction.size() > kMailTextMax
        || tmpl.signOff.size() > kMailTextMax)
        throw std::runtime_error("A template text is longer than the store keeps.");
    const QString foreign = charactersNotKept(tmpl.subject + tmpl.introduction + tmpl.signOff);
    if (!foreign.isEmpty())
        throw std::runtime_error(
            QStringLiteral("The store cannot keep these characters of the template: %1").arg(foreign).toStdString());
    storedb::TransactionGuard tr(conn);
    const QVariantList values{tmpl.subject, tmpl.introduction, tmpl.signOff, kind};
    const int changed = conn.execute(
        QStringLiteral("update mail set subject = ?, introduction = ?, signoff = ? where mid = ?"), values);
    if (changed == 0)
        conn.execute(QStringLiteral("insert into mail (subject, introduction, signoff, mid, dtype)"
                                    " values (?, ?, ?, ?, '')"),
                     values);
    tr.commit();
}

QString charactersNotKept(const QString &text)
{
    QString out;
    // By code point, so that a character beyond the first 65,536 is named
    // whole rather than as two halves.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!fitsWin1252(one) && !out.contains(one))
            out += one;
    }
    return out;
}

QString mailBody(const QString &introduction, const QString &part, const QString &signOff)
{
    const QChar lf(10);
    return lf + introduction + lf + part + lf + signOff;
}

QString samplePart(int kind)
{
    switch (kind) {
    case mkOverdue:
        return QStringLiteral("AKEELAH AND THE BEE (7-04-2007)\nANNAPOLIS (7-04-2007)\n");
    case mkAccountStatus:
        return shell::tx(QStringLiteral("Your Account Balance is")) + QStringLiteral(" -2.21.");
    default:
        return QString();
    }
}

std::vector<MailRecipient> overdueMembers(storedb::Connection &conn, const QDateTime &cutoff)
{
    // One pass over the open rentals, then the members by their key. (As
    // "subsid in (select ...)" the engine asked the rentals of every member
    // of the store in turn, seconds on a grown store.)
    return readRecipients(conn,
                          QStringLiteral("select %1 from (select distinct t.subsid from filmlog f"
                                         " join trans t on t.transid = f.transid"
                                         " where f.returned = 0 and f.duedate <= ?) o"
                                         " join subscribers s on s.subsid = o.subsid"
                                         " order by s.subsid")
                              .arg(kRecipientColumns),
                          {cutoff});
}

std::vector<MailRecipient> birthdayMembers(storedb::Connection &conn, int month)
{
    return readRecipients(conn,
                          QStringLiteral("select %1 from subscribers s where extract(month from s.dob) = ?"
                                         " order by s.subsid")
                              .arg(kRecipientColumns),
                          {month});
}

std::vector<MailRecipient> allMembers(storedb::Connection &conn)
{
    return readRecipients(conn,
                          QStringLiteral("select %1 from subscribers s order by s.subsid").arg(kRecipientColumns), {});
}

std::vector<MailRecipient> membersWithBalance(storedb::Connection &conn)
{
    return readRecipients(
        conn, QStringLiteral("select %1 from subscribers s where s.accbal <> 0 order by s.subsid").arg(kRecipientColumns),
        {});
}

QDateTime overdueCutoff(int days, const QDateTime &now) { return now.addDays(-days); }

QString mailDateTimeText(const QDateTime &when)
{
    const QString date = QLocale().toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + formatLongTime(when.time());
}

// From the member's transactions by their index, then each one's lines:
// the outer joins keep the engine from reading every rental line of the
// store first while the index statistics are still those of an empty store
// (a second a member on a grown store); the conditions keep only lines
// whose item exists, as inner joins would. The due stamp breaks ties
// between two copies of one title, so that a member's lines come in the
// same order from either statement.
const QString kOverdueItemsSql = QStringLiteral(
    "select i.title, f.duedate from trans t left join filmlog f on f.transid = t.transid"
    " left join inventory i on i.filmid = f.filmid"
    " where t.subsid = ? and f.returned = 0 and f.duedate <= ? and i.filmid is not null order by i.title, f.duedate");

// The members' keys come as one text ("12,7,301"); the block reads each
// member's lines as the statement above does, by the member's index, inside
// one statement. (A list "subsid in (?, ?, ...)" makes the engine test every
// row against every key: slower than a statement a member.)
const QString kOverdueItemsOfMembersSql = QStringLiteral(
    "execute block (keys varchar(12000) character set ascii = ?, cutoff timestamp = ?)\n"
    "returns (subsid integer, title type of column inventory.title, duedate type of column filmlog.duedate)\n"
    "as\n"
    "declare pos integer = 1;\n"
    "declare comma integer;\n"
    "begin\n"
    "  while (pos <= char_length(keys)) do\n"
    "  begin\n"
    "    comma = position(',', keys, pos);\n"
    "    if (comma = 0) then comma = char_length(keys) + 1;\n"
    "    subsid = cast(substring(keys from pos for comma - pos) as integer);\n"
    "    for select i.title, f.duedate from trans t left join filmlog f on f.transid = t.transid\n"
    "        left join inventory i on i.filmid = f.filmid\n"
    "        where t.subsid = :subsid and f.returned = 0 and f.duedate <= :cutoff and i.filmid is not null\n"
    "        order by i.title, f.duedate\n"
    "        into title, duedate do suspend;\n"
    "    pos = comma + 1;\n"
    "  end\n"
    "end");

namespace {

const QString kOverdueHeading = QStringLiteral("Item - - - - (Due Since)\n-------------------------\n");

QString overdueLine(const QVariant &title, const QVariant &due)
{
    return upperAsciiLetters(title.toString()) + QStringLiteral(" - - - -(") + mailDateTimeText(due.toDateTime())
           + QStringLiteral(")\n");
}

} // namespace

QString overduePart(storedb::Connection &conn, qint32 subsid, const QDateTime &cutoff)
{
    QString part = kOverdueHeading;
    auto cursor = conn.openCursor(kOverdueItemsSql, {subsid, cutoff});
    QVariantList row;
    while (cursor->fetch(row))
        part += overdueLine(row.at(0), row.at(1));
    return part;
}

QHash<qint32, QString> overdueParts(storedb::Connection &conn, const QList<qint32> &subsids, const QDateTime &cutoff)
{
    QHash<qint32, QString> parts;
    for (qint32 subsid : subsids)
        parts.insert(subsid, kOverdueHeading);
    const QList<qint32> keys = parts.keys();
    for (qsizetype first = 0; first < keys.size(); first += kOverdueMembersPerStatement) {
        const qsizetype count = std::min<qsizetype>(kOverdueMembersPerStatement, keys.size() - first);
        QStringList text;
        for (qsizetype i = 0; i < count; ++i)
            text << QString::number(keys[first + i]);
        auto cursor = conn.openCursor(kOverdueItemsOfMembersSql, {text.join(QLatin1Char(',')), cutoff});
        QVariantList row;
        while (cursor->fetch(row))
            parts[qint32(row.at(0).toLongLong())] += overdueLine(row.at(1), row.at(2));
    }
    return parts;
}

std::optional<QString> accountStatusPart(storedb::Connection &conn, qint32 subsid)
{
    auto cursor = conn.openCursor(QStringLiteral("select accbal from subscribers where subsid = ?"), {subsid});
    QVariantList row;
    if (!cursor->fetch(row))
        return std::nullopt;
    return shell::tx(QStringLiteral("Your Account Balance is")) + QLatin1Char(' ')
           + storedb::moneyValue(row.at(0)).format();
}

bool isPlainAddress(const QString &address)
{
    static const QString refused = QStringLiteral(" ,;<>\"()\\:[]");
    const int at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at == address.size() - 1)
        return false;
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || refused.contains(c))
            return false;
    return true;
}

MailSender readMailSender(storedb::Connection &conn)
{
    MailSender sender;
    auto cursor = conn.openCursor(QStringLiteral("select tname, email from pdata"));
    QVariantList row;
    if (cursor->fetch(row)) {
        sender.name = row.at(0).toString().trimmed();
        sender.address = row.at(1).toString().trimmed();
    }
    return sender;
}

QByteArray composeMessage(const MailSender &sender, const QString &to, const QString &subject, const QString &body)
{
    const QString name = oneLine(sender.name).trimmed();
    QString subjectLine = oneLine(subject);
    if (subjectLine.trimmed().isEmpty())
        subjectLine = QStringLiteral("<Unspecified Subject>");
    QByteArray m;
    m += "From: ";
    if (!name.isEmpty())
        m += displayName(name) + ' ';
    m += '<' + oneLine(sender.address).toLatin1() + ">\n";
    m += "To: " + oneLine(to).toLatin1() + '\n';
    m += "Subject: " + (isAscii(subjectLine) ? subjectLine.toLatin1() : encodedWords(subjectLine)) + '\n';
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: text/plain; charset=UTF-8\n";
    m += "Content-Transfer-Encoding: 8bit\n";
    m += '\n';
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m += text.toUtf8();
    if (!m.endsWith('\n'))
        m += '\n';
    return m;
}

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<decltype(ms)>(ms, 0, 24 * 3600 * 1000));
}

// The command's process, watched through a process descriptor where the
// kernel offers one, else by asking every few milliseconds.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid), m_fd(int(syscall(SYS_pidfd_open, pid, 0))) {}
    ~Child()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    int fd() const { return m_fd; }
    bool ended() const { return m_ended; }
    int status() const { return m_status; }

    // Reaps it when it has ended, without waiting.
    bool check()
    {
        if (m_ended)
            return true;
        int status = 0;
        pid_t r;
        while ((r = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == m_pid || r < 0) { // r < 0: nothing left to wait for
            m_ended = true;
            m_status = r == m_pid ? status : 0;
        }
        return m_ended;
    }

    // Waits up to ms for it to end.
    bool waitFor(int ms)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        while (!check()) {
            const int left = msUntil(until);
            if (left <= 0)
                return false;
            pollfd p{m_fd, POLLIN, 0};
            if (m_fd >= 0)
                poll(&p, 1, left);
            else
                poll(nullptr, 0, std::min(left, 5));
        }
        return true;
    }

    // Ends it and whatever it started: asked first, then forced.
    void end()
    {
        if (check())
            return;
        kill(-m_pid, SIGTERM);
        if (waitFor(500))
            return;
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_ended = true;
        m_status = status;
    }

private:
    pid_t m_pid;
    int m_fd;
    bool m_ended = false;
    int m_status = 0;
};

// A command that stops reading must not end the program: its write then
// fails with EPIPE instead.
void ignoreBrokenPipes()
{
    static const bool ignored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    Q_UNUSED(ignored);
}

// Starts the command (a full path) with "-t" and "-i", its standard input
// a pipe and its output discarded, in a process group of its own so that
// ending it also ends what it started. The pipe's writing end goes to
// `input`; false when the command could not be started.
bool spawnCommand(const QString &command, pid_t &pid, int &input)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const QByteArray path = QFile::encodeName(command);
    char argT[] = "-t";
    char argI[] = "-i";
    char *argv[] = {const_cast<char *>(path.constData()), argT, argI, nullptr};
    const int spawned = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return false;
    }
    input = fds[1];
    return true;
}

// The message handed to the command's input as the command takes it, never
// blocking: a pipe holds 64 KiB, and a command that reads slowly or not at
// all must not hold the window. The input is closed once all of it is in,
// or when the command stops reading (its exit status tells the rest).
class MessageFeed {
public:
    MessageFeed(int fd, const QByteArray &message) : m_fd(fd), m_data(message.constData()), m_left(message.size())
    {
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~MessageFeed() { close(); }
    MessageFeed(const MessageFeed &) = delete;
    MessageFeed &operator=(const MessageFeed &) = delete;

    // The input's descriptor, -1 once it is closed.
    int fd() const { return m_fd; }

    // Writes as much as the pipe takes now.
    void writeSome()
    {
        while (m_left > 0) {
            const ssize_t n = write(m_fd, m_data, size_t(m_left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN)
                    m_left = 0;
                break;
            }
            m_data += n;
            m_left -= n;
        }
        if (m_left == 0)
            close();
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    const char *m_data;
    qsizetype m_left;
};

// Feeds the message while the command runs, serving the window every
// kMailServeMs, until the command ends or its time is up (finishMs from the
// start, or stopGraceMs after stop was asked); then it is ended with its
// group. True when it was ended for its time.
bool feedUntilEnded(Child &child, MessageFeed &feed, const SubmitWatch &watch)
{
    const Clock::time_point started = Clock::now();
    Clock::time_point deadline = started + std::chrono::milliseconds(watch.finishMs);
    Clock::time_point nextServe = started + std::chrono::milliseconds(kMailServeMs);
    bool stopSeen = false;
    bool timedOut = false;
    while (!child.check()) {
        if (!stopSeen && watch.stopRequested && watch.stopRequested()) {
            stopSeen = true;
            deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(watch.stopGraceMs));
        }
        if (Clock::now() >= deadline) {
            feed.close();
            child.end();
            timedOut = true;
            break;
        }
        int timeout = msUntil(deadline);
        if (watch.whileWaiting)
            timeout = std::min(timeout, msUntil(nextServe));
        if (child.fd() < 0)
            timeout = std::min(timeout, 5);
        pollfd p[2] = {{child.fd(), POLLIN, 0}, {feed.fd(), POLLOUT, 0}};
        const int ready = poll(p, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (feed.fd() >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP)))
            feed.writeSome();
        if (watch.whileWaiting && Clock::now() >= nextServe) {
            watch.whileWaiting();
            nextServe = Clock::now() + std::chrono::milliseconds(kMailServeMs);
        }
    }
    feed.close();
    if (!child.ended())
        child.end();
    return timedOut;
}

} // namespace

QString findMailCommand(const QString &setting, bool *relative)
{
    if (relative)
        *relative = false;
    const QString command = setting.trimmed();
    if (command.isEmpty())
        return QString();
    if (command.contains(QLatin1Char('/'))) {
        if (!command.startsWith(QLatin1Char('/'))) {
            if (relative)
                *relative = true;
            return QString();
        }
        return isExecutableFile(command) ? command : QString();
    }
    // The PATH in order, as a shell searches it; without one, the system's
    // default.
    QByteArray path = qgetenv("PATH");
    if (path.isNull())
        path = "/usr/local/bin:/usr/bin:/bin";
    for (const QByteArray &dir : path.split(':')) {
        const QString folder = QFile::decodeName(dir);
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + command;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return QString();
}

SubmitResult submitMessage(const QString &command, const QByteArray &message, const SubmitWatch &watch)
{
    ignoreBrokenPipes();
    SubmitResult result;
    pid_t pid = 0;
    int input = -1;
    if (!spawnCommand(command, pid, input))
        return result;
    result.started = true;
    MessageFeed feed(input, message);
    feed.writeSome();
    Child child(pid);
    result.timedOut = feedUntilEnded(child, feed, watch);
    if (!result.timedOut) {
        const int status = child.status();
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

} // namespace reports
