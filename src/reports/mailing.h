// The member e-mails without any window: the four templates (MAIL rows), the
// members each mailing selects, the body of one member's message, the
// message itself with its headers, and its hand-off to the system's mail
// submission command ("sendmail -t -i"). The template editor and the mailing
// list are thin windows over these.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace storedb {
class Connection;
}

namespace reports {

// The kinds of mailing; each is also the MID of its template row.
enum MailKind { mkOverdue = 1, mkBirthday = 2, mkCustom = 3, mkAccountStatus = 4 };

// The longest texts a template row holds (its column widths).
constexpr int kMailSubjectMax = 255;
constexpr int kMailTextMax = 10000;

struct MailTemplate {
    QString subject;
    QString introduction;
    QString signOff;
};

// The template of a kind; nullopt when the store has no row for it.
std::optional<MailTemplate> readMailTemplate(storedb::Connection &conn, int kind);
// Writes the template of a kind, creating its row when missing, in one
// transaction. Texts longer than their columns, or holding characters the
// store's code page lacks, are refused (it throws).
void saveMailTemplate(storedb::Connection &conn, int kind, const MailTemplate &tmpl);
// The characters of the text the store's code page lacks, each once, in the
// order they first appear; empty when the store can keep the text.
QString charactersNotKept(const QString &text);

// The body of every message: a line feed, the introduction, a line feed, the
// kind's part, a line feed and the sign-off.
QString mailBody(const QString &introduction, const QString &part, const QString &signOff);
// The part a template's preview shows in place of a member's.
QString samplePart(int kind);

// A member as a mailing list shows it.
struct MailRecipient {
    qint32 subsid = 0;
    QString id;
    QString name;  // first name, a blank, last name
    QString email; // as stored
};

// Members with at least one rental not returned whose due time plus the
// given days is at or before now; `cutoff` is now less those days, the
// same moment the bodies are built against.
std::vector<MailRecipient> overdueMembers(storedb::Connection &conn, const QDateTime &cutoff);
// Members whose date of birth falls in the month (January = 1).
std::vector<MailRecipient> birthdayMembers(storedb::Connection &conn, int month);
std::vector<MailRecipient> allMembers(storedb::Connection &conn);
// Members whose account balance is not zero.
std::vector<MailRecipient> membersWithBalance(storedb::Connection &conn);

// Now less a number of days: the latest due time an overdue mailing takes.
QDateTime overdueCutoff(int days, const QDateTime &now = QDateTime::currentDateTime());

// The date and time of a due stamp as the program writes them: the short
// date, a blank and the long time, the time left out at midnight.
QString mailDateTimeText(const QDateTime &when);

// One member's overdue rentals (the member's key and the cutoff bound):
// title and due stamp, by title.
extern const QString kOverdueItemsSql;
// The same for many members in one statement: the members' keys as one
// text, decimal and separated by commas (at most
// kOverdueMembersPerStatement), and the cutoff bound; member key, title and
// due stamp, member by member in the order given, each by title.
extern const QString kOverdueItemsOfMembersSql;
constexpr int kOverdueMembersPerStatement = 1000;

// The kind's part of one member's body. Account status: nullopt when the
// member can no longer be read.
QString overduePart(storedb::Connection &conn, qint32 subsid, const QDateTime &cutoff);
// The overdue parts of many members, each as overduePart gives it (a member
// with nothing overdue any more gets the heading alone), read in one
// statement per kOverdueMembersPerStatement members.
QHash<qint32, QString> overdueParts(storedb::Connection &conn, const QList<qint32> &subsids,
                                    const QDateTime &cutoff);
std::optional<QString> accountStatusPart(storedb::Connection &conn, qint32 subsid);

// True for one plain address: local part, "@", domain, printable ASCII,
// with no blank, comma, semicolon, angle bracket, quote, parenthesis,
// backslash, colon, CR or LF (so a header can carry nothing else).
bool isPlainAddress(const QString &address);

// The store's sender: PDATA TNAME and EMAIL, each trimmed.
struct MailSender {
    QString name;
    QString address;
};
MailSender readMailSender(storedb::Connection &conn);

// One whole message as the submission command reads it with "-t": headers
// (From, To, Subject, MIME-Version, Content-Type, Content-Transfer-Encoding),
// a blank line and the body, in UTF-8 with line feeds. Names and subjects
// outside ASCII go as encoded words; no header value carries CR or LF. The
// addresses must be plain (isPlainAddress). An empty subject is sent as
// "<Unspecified Subject>".
QByteArray composeMessage(const MailSender &sender, const QString &to, const QString &subject,
                          const QString &body);

// The outcome of one run of the submission command.
struct SubmitResult {
    bool started = false;  // false: the command could not be run at all
    int exitStatus = -1;   // its exit status; -1 when it ended by a signal
    bool timedOut = false; // it did not finish in the time it was given and was ended
    bool accepted() const { return started && !timedOut && exitStatus == 0; }
};

// The file the MailCommand setting names: a full path as it stands, a name
// without a slash looked up on the PATH as a shell looks it up (folders of
// the PATH that are not full paths are passed over); empty when that is no
// executable file. A relative path ("bin/sendmail") would name another file
// in every folder the program is started from: `relative` is set and
// nothing is found.
QString findMailCommand(const QString &setting, bool *relative = nullptr);

// While a hand-off lasts, the window is served this often (milliseconds).
constexpr int kMailServeMs = 40;

// How one hand-off is watched.
struct SubmitWatch {
    // Called every kMailServeMs while the command reads or works, so the
    // window keeps answering however slowly the command reads.
    std::function<void()> whileWaiting;
    // True once the clerk has asked to stop.
    std::function<bool()> stopRequested;
    // A command still running this long after it started is ended...
    int finishMs = 60000;
    // ...as is one still running this long after stop was asked.
    int stopGraceMs = 3000;
};

// Runs the command (a full path) with the arguments "-t" and "-i", in a
// process group of its own, its standard input the message, and waits for
// it; a command that outlasts its time is ended with its group (SIGTERM,
// then SIGKILL) and reported as timed out. The message is written only as
// fast as the command reads, between turns of `whileWaiting`. Never uses a
// shell.
SubmitResult submitMessage(const QString &command, const QByteArray &message, const SubmitWatch &watch = {});

} // namespace reports
