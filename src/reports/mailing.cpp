#include "reports/mailing.h"

#include <cerrno>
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
    // One pass over the open rentals; the members by their key.
    return readRecipients(conn,
                          QStringLiteral("select %1 from subscribers s where s.subsid in"
                                         " (select distinct t.subsid from filmlog f join trans t on t.transid = f.transid"
                                         " where f.returned = 0 and f.duedate <= ?)"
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
// whose item exists, as inner joins would.
const QString kOverdueItemsSql = QStringLiteral(
    "select i.title, f.duedate from trans t left join filmlog f on f.transid = t.transid"
    " left join inventory i on i.filmid = f.filmid"
    " where t.subsid = ? and f.returned = 0 and f.duedate <= ? and i.filmid is not null order by i.title");

QString overduePart(storedb::Connection &conn, qint32 subsid, const QDateTime &cutoff)
{
    QString part = QStringLiteral("Item - - - - (Due Since)\n-------------------------\n");
    auto cursor = conn.openCursor(kOverdueItemsSql, {subsid, cutoff});
    QVariantList row;
    while (cursor->fetch(row))
        part += upperAsciiLetters(row.at(0).toString()) + QStringLiteral(" - - - -(")
                + mailDateTimeText(row.at(1).toDateTime()) + QStringLiteral(")\n");
    return part;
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

bool mailCommandUsable(const QString &command)
{
    const QFileInfo info(command);
    return !command.isEmpty() && info.isFile() && info.isExecutable();
}

SubmitResult submitMessage(const QString &command, const QByteArray &message, const std::function<void()> &whileWaiting)
{
    SubmitResult result;
    // A command that stops reading must not end the program: its write then
    // fails with EPIPE instead.
    static const bool sigpipeIgnored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    Q_UNUSED(sigpipeIgnored);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray path = QFile::encodeName(command);
    char argT[] = "-t";
    char argI[] = "-i";
    char *argv[] = {const_cast<char *>(path.constData()), argT, argI, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return result;
    }
    result.started = true;

    const char *data = message.constData();
    qsizetype left = message.size();
    while (left > 0) {
        const ssize_t n = write(fds[1], data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break; // it stopped reading; its exit status tells the rest
        }
        data += n;
        left -= n;
    }
    close(fds[1]);

    // Wait for it; through a process descriptor the window is served while a
    // slow command works, without delaying a quick one.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        for (;;) {
            pollfd p{pidfd, POLLIN, 0};
            const int ready = poll(&p, 1, 200);
            if (ready > 0)
                break;
            if (ready < 0 && errno != EINTR)
                break;
            if (whileWaiting)
                whileWaiting();
        }
        close(pidfd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace reports
