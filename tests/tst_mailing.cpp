/*
 * Runs the mailing screens and the submit code from end to end against a fresh store, with a test
 * mail command writing what it gets into a temporary folder. A test inserts rows, queues answers
 * for the dialogs it expects, calls a Send...Click or ConfigureMail entry point, and then compares
 * the files in that folder, the messages shown and the state of the list. The answers must be
 * queued before the entry point is called, because the dialogs open inside that call. The test
 * command takes its settings from environment variables, which init() resets before each test. The
 * later tests time the sending: Stop, Escape, the close box, a hanging command and one that reads
 * slowly.
 */
#include <QtTest>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWindow>

#include <chrono>

#include "answerer.h"
#include "builders.h"
#include "reports/Birthform.h"
#include "reports/Confoverdue.h"
#include "reports/Getdays.h"
#include "reports/PrevSend.h"
#include "reports/mailcommands.h"
#include "reports/mailing.h"
#include "shell/gprogform.h"
#include "storedb/statistics.h"
#include "testcontext.h"

namespace {

// One test's world: the store and the queued dialog answers from the base, plus the folder the
// mail command writes to. The folder is removed with the object, so the files have to be read
// before cleanup().
struct Fixture : AnsweredContext {
    QTemporaryDir outbox;
};

// One string per .msg file, sorted by file name. The size of the list tells how many runs of the
// mail command got as far as leaving a file.
QStringList sentFiles(const QString &dir)
{
    QStringList out;
    for (const QString &name : QDir(dir).entryList({"*.msg"}, QDir::Files, QDir::Name)) {
        QFile f(dir + "/" + name);
        f.open(QIODevice::ReadOnly);
        out << QString::fromUtf8(f.readAll());
    }
    return out;
}

// The header line that starts with the name, or empty.
QString header(const QString &message, const QString &name)
{
    // Stops at the first blank line, which ends the header, so a body line such as "To: x" is not
    // taken for a header. For the name "To" the value starts at index 4, after the two letters,
    // the colon and the blank.
    for (const QString &line : message.split('\n')) {
        if (line.isEmpty())
            break;
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2);
    }
    return QString();
}

// The first blank line ends the header, so the body starts two characters after the place found. A
// line break that opens the body is kept, which is why the expected bodies begin with "\n". The
// message must hold a blank line.
QString bodyOf(const QString &message) { return message.mid(message.indexOf("\n\n") + 2); }

// Gives null when the dialog has no such child. The callers use the result unchecked, so call it
// on the mailing list dialog and not on the day or month dialog that may come before it.
QTreeWidget *listOf(QDialog *d) { return d->findChild<QTreeWidget *>("ListView1"); }

} // namespace

// QtTest runs the private slots as tests, with init() before and cleanup() after each one, and
// again for each row of a _data slot. No test may count on rows, files or settings left by
// another.
class TstMailing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void overdueBody();
    void overdueThreshold();
    void addresses_data();
    void addresses();
    void senderName();
    void emptySubject();
    void noCommand();
    void senderNotPlain();
    void stopAndSendAgain();
    void refusedMessage();
    void accountStatusMemberGone();
    void birthdayNone();
    void birthdayMonth();
    void editorPreviewAndClose();
    void editorCreatesMissingRow();
    void editorSavesOnce();
    void editorRefusesCharactersNotKept();
    void overduePartsInOneStatement_data();
    void overduePartsInOneStatement();
    void stopEndsAHangingCommand();
    void closingWhileSendingStops_data();
    void closingWhileSendingStops();
    void hangingCommandEndedAfterItsTime();
    void slowReaderLeavesWindowServed();
    void commandLookedUpOnPath_data();
    void commandLookedUpOnPath();

private:
    StoreContext &store() { return m_f->store; }
    void exec(const QString &sql, const QVariantList &params = {}) { store().DataConn->execute(sql, params); }
    void setTemplate(int kind, const QString &subject, const QString &intro, const QString &signOff)
    {
        // An update, so the template row must be there already; for a missing kind nothing
        // changes. The values are bound in the order of the question marks, with the kind last.
        exec("update mail set subject = ?, introduction = ?, signoff = ? where mid = ?", {subject, intro, signOff, kind});
    }
    // Runs the custom mailing; the step gets the list.
    void custom(const std::function<int(QDialog *)> &step)
    {
        // The step is queued first because Send3Click opens the list and runs it before returning.
        // That is also why steps may capture the test's locals by reference and the test may read
        // them right after this call.
        m_f->answers.onDialog(step);
        reports::Send3Click(store(), nullptr);
    }
    QStringList sent() { return sentFiles(m_f->outbox.path()); }

    // Made in init() and deleted in cleanup(), so it is valid just while a test runs.
    Fixture *m_f = nullptr;
};

void TstMailing::initTestCase()
{
    // Dates as the program writes them for this locale: M/d/yy.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TstMailing::init()
{
    m_f = new Fixture;
    store().MailCommand = QStringLiteral(MAIL_STANDIN);
    // The mail command is a child process and inherits the environment, so this has to be set
    // before a message is submitted. It points the command at this test's own folder.
    qputenv("MAIL_STANDIN_DIR", m_f->outbox.path().toLocal8Bit());
    // Some tests set these to make the command fail, sleep or read slowly. Environment variables
    // outlive the fixture, so without the reset one test's setting would reach the next.
    qunsetenv("MAIL_STANDIN_EXIT");
    qunsetenv("MAIL_STANDIN_SLEEP");
    qunsetenv("MAIL_STANDIN_READ_DELAY_MS");
    exec("update pdata set tname = 'Corner Videos', email = ' shop@example.org '");
    setTemplate(reports::mkCustom, "News", "Hello", "Bye");
}

void TstMailing::cleanup()
{
    // QtTest calls this after a failed test too, so a comparison that returns early from a test
    // does not leave the fixture behind.
    delete m_f;
    m_f = nullptr;
}

// Checks a whole overdue message, byte for byte, through both dialogs: first the number of days,
// then the list of members.
void TstMailing::overdueBody()
{
    auto &conn = *store().DataConn;
    rows::insert(conn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    rows::insert(conn, rows::Category{});
    rows::insert(conn, rows::Item{.filmid = 1, .ref = "B1", .title = "batman"});
    rows::insert(conn, rows::Item{.filmid = 2, .ref = "A1", .title = "alien"});
    const QDate today = QDate::currentDate();
    // batman due 3 days ago at 14:30; alien 10 days ago at midnight, so its
    // time is left out. Both are past due by at least 1 day.
    const QDateTime batmanDue(today.addDays(-3), QTime(14, 30));
    const QDateTime alienDue(today.addDays(-10), QTime(0, 0));
    rows::insert(conn, rows::Rental{.transid = 1, .subsid = 1,
                                    .lines = {{.filmid = 1, .due = batmanDue}, {.filmid = 2, .due = alienDue}}});
    setTemplate(reports::mkOverdue, "Overdue", "Dear member,", "The store");

    // Answers are used in the order they are queued. This one serves the question for the days,
    // the next one the mailing list; swapped, the first would look for the spin box "Edit1" in the
    // wrong window.
    m_f->answers.onDialog([](QDialog *d) {
        d->findChild<QSpinBox *>("Edit1")->setValue(1);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_f->answers.onDialog([](QDialog *d) {
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    reports::MailDialogs dialogs;
    reports::Send1Click(store(), nullptr, dialogs.getDays());
    // Checked before the files, so that an extra window shows up as the cause and not as a
    // puzzling difference in the message.
    QCOMPARE(m_f->answers.unexpectedDialogs, 0);
    const QStringList files = sent();
    QCOMPARE(files.size(), 1);
    // Dates in M/d/yy (en_US short date), times as h:mm AP.
    const QString expected = "args: -t -i\n"
                             "From: Corner Videos <shop@example.org>\n"
                             "To: ann@example.org\n"
                             "Subject: Overdue\n"
                             "MIME-Version: 1.0\n"
                             "Content-Type: text/plain; charset=UTF-8\n"
                             "Content-Transfer-Encoding: 8bit\n"
                             "\n"
                             "\nDear member,\n"
                             "Item - - - - (Due Since)\n"
                             "-------------------------\n"
                             "ALIEN - - - -("
                             + alienDue.date().toString("M/d/yy") + ")\n"
                             "BATMAN - - - -("
                             + batmanDue.date().toString("M/d/yy") + " 2:30 PM)\n"
                             "\nThe store\n";
    // The items come out by title, in capitals: ALIEN stands before BATMAN although batman was
    // inserted first and is the first line of the rental. The midnight due time shows as a date
    // alone, 14:30 as " 2:30 PM".
    QCOMPARE(files.first(), expected);
}

// Checks the limit on both sides of the mailing, the choice of members and the text for one
// member, since both must draw the line at the same instant.
void TstMailing::overdueThreshold()
{
    auto &conn = *store().DataConn;
    rows::insert(conn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    rows::insert(conn, rows::Category{});
    rows::insert(conn, rows::Item{.filmid = 1, .ref = "B1", .title = "batman"});
    rows::insert(conn, rows::Item{.filmid = 2, .ref = "A1", .title = "alien"});
    // Taken once and used for the due times and the cutoff alike. Reading the clock again would
    // move the cutoff by some milliseconds and spoil the test of the exact instant.
    const QDateTime now = QDateTime::currentDateTime();
    // With 2 days asked: alien, due 3 days ago, is in; batman, due 1 day
    // ago, is not (1 day + 2 days lies after now).
    rows::insert(conn, rows::Rental{.transid = 1, .subsid = 1,
                                    .lines = {{.filmid = 1, .due = now.addDays(-1)},
                                              {.filmid = 2, .due = now.addDays(-3)}}});
    // For 2 days the cutoff lies 2 days before now. Alien, due 3 days ago, falls before it;
    // batman, due 1 day ago, falls after it.
    const QDateTime cutoff = reports::overdueCutoff(2, now);
    const auto members = reports::overdueMembers(conn, cutoff);
    QCOMPARE(int(members.size()), 1);
    const QString part = reports::overduePart(conn, 1, cutoff);
    QVERIFY(part.contains("ALIEN"));
    QVERIFY(!part.contains("BATMAN"));
    // The due instant itself counts on both sides.
    QCOMPARE(int(reports::overdueMembers(conn, now.addDays(-1)).size()), 1);
    QVERIFY(reports::overduePart(conn, 1, now.addDays(-1)).contains("BATMAN"));
    // With 5 days nobody qualifies: the warning, no list.
    m_f->answers.onDialog([](QDialog *d) {
        d->findChild<QSpinBox *>("Edit1")->setValue(5);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    reports::MailDialogs dialogs;
    reports::Send1Click(store(), nullptr, dialogs.getDays());
    QCOMPARE(m_f->answers.texts(), QStringList{"No rental items are overdue by the number of days given."});
    // One dialog in all, the one asking for the days: the list must not open when it would be
    // empty.
    QCOMPARE(m_f->answers.dialogs.size(), 1);
}

// The columns are the address as stored, whether the member appears in the list, whether the row
// starts ticked, and the To header expected. A refused address is still listed, unticked, so that
// the clerk can see it.
void TstMailing::addresses_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("to"); // empty: nothing handed over
    QTest::newRow("blanks around") << " ann@example.org " << true << true << "ann@example.org";
    // A line break inside the address would start a header line of its own, here a Bcc, if it were
    // written into the message as it stands.
    QTest::newRow("extra header") << "ann@example.org\r\nBcc: x@example.net" << true << false << "";
    QTest::newRow("two addresses") << "a@example.org, b@example.org" << true << false << "";
    QTest::newRow("angle brackets") << "Ann <ann@example.org>" << true << false << "";
    QTest::newRow("blanks only") << "   " << false << false << "";
}

void TstMailing::addresses()
{
    QFETCH(QString, stored);
    QFETCH(bool, listed);
    QFETCH(bool, ticked);
    QFETCH(QString, to);
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = stored});
    // Both start as false, so a list that never opens and a list that opens empty count the same
    // for the row with blanks only.
    bool wasListed = false, wasTicked = false;
    custom([&](QDialog *d) {
        auto *list = listOf(d);
        // Read before the tick is set below; afterwards the state would be the test's own and no
        // longer what the program chose.
        wasListed = list->topLevelItemCount() == 1;
        wasTicked = wasListed && list->topLevelItem(0)->checkState(0) == Qt::Checked;
        if (wasListed) // a clerk's tick on a refused address does not count
            list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QCOMPARE(wasListed, listed);
    QCOMPARE(wasTicked, ticked);
    const QStringList files = sent();
    QCOMPARE(files.size(), to.isEmpty() ? 0 : 1);
    if (!to.isEmpty())
        QCOMPARE(header(files.first(), "To"), to);
}

void TstMailing::senderName()
{
    // The \x escapes spell the two UTF-8 bytes of the letter. The apostrophe ends the second
    // escape; a hex digit straight after it would be taken into the escape.
    exec("update pdata set tname = ?", {QString::fromUtf8("Zo\xc3\xab's Videos")});
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    custom([](QDialog *d) {
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    const QStringList files = sent();
    QCOMPARE(files.size(), 1);
    // "Zoë's Videos" in UTF-8 (Z o C3 AB ' s  V i d e o s), Base64-encoded.
    QCOMPARE(header(files.first(), "From"),
             "=?UTF-8?B?" + QByteArray("Zo\xc3\xab's Videos").toBase64() + "?= <shop@example.org>");
}

// An empty subject goes out as a fixed text. It also checks that the list closes by itself after a
// full success, which is why isVisible() is read inside the step, before the answer is returned.
void TstMailing::emptySubject()
{
    setTemplate(reports::mkCustom, "", "Hello", "Bye");
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    bool closed = false;
    custom([&](QDialog *d) {
        pressButton(d, "Button1");
        closed = !d->isVisible();
        return ui::mrCancel;
    });
    const QStringList files = sent();
    QCOMPARE(files.size(), 1);
    QCOMPARE(header(files.first(), "Subject"), QString("<Unspecified Subject>"));
    // The blank line in the middle is where other kinds of mailing put their own part, such as the
    // balance line in accountStatusMemberGone(). A custom mailing has none.
    QCOMPARE(bodyOf(files.first()), QString("\nHello\n\nBye\n"));
    QVERIFY(closed); // every message went: the list closes
}

void TstMailing::noCommand()
{
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    // Two ways to have no usable command: a path where nothing exists, and a folder, which exists
    // but cannot be run as a program.
    for (const QString &command : {m_f->outbox.path() + "/missing", m_f->outbox.path()}) {
        store().MailCommand = command;
        // Drops the message of the first pass; otherwise the second pass would find two texts and
        // fail.
        m_f->answers.clear();
        custom([](QDialog *d) {
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        QCOMPARE(m_f->answers.texts(), QStringList{"Error sending mail!"});
        QCOMPARE(sent().size(), 0);
    }
}

// The sender's address must be a single plain one, as the members' must. The refusal comes once
// for the mailing and before anything is handed over.
void TstMailing::senderNotPlain()
{
    exec("update pdata set email = 'shop@example.org, boss@example.org'");
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    custom([](QDialog *d) {
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QCOMPARE(m_f->answers.messages.size(), 1);
    QCOMPARE(sent().size(), 0);
}

// Stops a mailing of 10 after the third message, then sends again from the same open list. The
// ticks carry the state between the two runs: a message that went loses its tick, so the second
// press takes up the rest.
void TstMailing::stopAndSendAgain()
{
    for (int i = 1; i <= 10; ++i)
        rows::insert(*store().DataConn,
                     rows::Member{.subsid = i, .id = QString("M%1").arg(i), .email = QString("m%1@example.org").arg(i)});
    int afterFirst = -1;
    bool openAfterStop = false, closedAtEnd = false;
    int ticked = 0;
    custom([&](QDialog *d) {
        auto *list = qobject_cast<TMailList *>(d);
        int handed = 0;
        // pressButton() below returns once the sending has ended, so the stop has to come from
        // inside it. The signal gives an exact point: Stop is clicked during the third hand-over,
        // and a fourth message must not follow.
        auto c = connect(list, &TMailList::MessageHandedOff, list, [&] {
            if (++handed == 3) {
                auto *progress = list->findChild<TGProgForm *>();
                QVERIFY(progress);
                // While messages go out the send button must be off, or a second press could start
                // another run inside the first.
                QVERIFY(!list->findChild<QPushButton *>("Button1")->isEnabled());
                progress->StopButton->click();
            }
        });
        pressButton(d, "Button1");
        disconnect(c);
        afterFirst = sent().size();
        openAfterStop = d->isVisible();
        for (int i = 0; i < listOf(d)->topLevelItemCount(); ++i)
            ticked += listOf(d)->topLevelItem(i)->checkState(0) == Qt::Checked;
        pressButton(d, "Button1");
        closedAtEnd = !d->isVisible();
        return ui::mrCancel;
    });
    QCOMPARE(afterFirst, 3);
    // 10 listed less 3 sent leaves 7 ticked. The second press sends those 7, which makes 10 files
    // in all.
    QCOMPARE(ticked, 7);
    QVERIFY(openAfterStop);
    QVERIFY(closedAtEnd);
    const QStringList files = sent();
    QCOMPARE(files.size(), 10);
    QSet<QString> to;
    for (const QString &f : files)
        to.insert(header(f, "To"));
    QCOMPARE(to.size(), 10); // no address twice
}

void TstMailing::refusedMessage()
{
    for (int i = 1; i <= 10; ++i)
        rows::insert(*store().DataConn,
                     rows::Member{.subsid = i, .id = QString("M%1").arg(i), .email = QString("m%1@example.org").arg(i)});
    // Makes the second run report failure. The file of that message is written all the same, so
    // sent() counts 10 here and the refusal shows in the status column and the message.
    qputenv("MAIL_STANDIN_EXIT", "2=75");
    QStringList status;
    bool open = false;
    custom([&](QDialog *d) {
        pressButton(d, "Button1");
        open = d->isVisible();
        for (int i = 0; i < listOf(d)->topLevelItemCount(); ++i)
            status << listOf(d)->topLevelItem(i)->text(3);
        return ui::mrCancel;
    });
    QCOMPARE(sent().size(), 10); // every run was made
    QVERIFY(open);
    // One refusal does not end the mailing: the eight messages after it still go, which with the
    // first makes 9. The list stays open because not every message went.
    QCOMPARE(status.count("Sent"), 9);
    QCOMPARE(status.at(1), QString("Not accepted"));
    QCOMPARE(m_f->answers.messages.size(), 1);
    QVERIFY(m_f->answers.texts().first().contains("M2 Ann Lee"));
    // The blank after M3 matches how members are named in the text, as in "M2 Ann Lee", so this
    // tells that a member whose message went is not reported.
    QVERIFY(!m_f->answers.texts().first().contains("M3 "));
}

// A member is deleted while the list is open. The balances are -2.5, 12.25 and 0; debt and credit
// are both listed and zero is not, hence 2 rows.
void TstMailing::accountStatusMemberGone()
{
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "a@example.org",
                                                 .balance = Money::fromDouble(-2.5)});
    rows::insert(*store().DataConn, rows::Member{.subsid = 2, .id = "M2", .email = "b@example.org",
                                                 .balance = Money::fromDouble(12.25)});
    rows::insert(*store().DataConn, rows::Member{.subsid = 3, .id = "M3", .email = "c@example.org"}); // balance 0
    setTemplate(reports::mkAccountStatus, "Account", "Hi", "Bye");
    int listed = 0;
    m_f->answers.onDialog([&](QDialog *d) {
        listed = listOf(d)->topLevelItemCount();
        // Comes after the list has been filled and before the send, so the list still holds member
        // 1 when the balance is looked up. That member must be reported by name and must not keep
        // member 2 from getting the message.
        exec("delete from subscribers where subsid = 1");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    reports::Send2Click(store(), nullptr);
    QCOMPARE(listed, 2);
    const QStringList files = sent();
    QCOMPARE(files.size(), 1);
    QCOMPARE(header(files.first(), "To"), QString("b@example.org"));
    QCOMPARE(bodyOf(files.first()), QString("\nHi\nYour Account Balance is 12.25\nBye\n"));
    QCOMPARE(m_f->answers.messages.size(), 1);
    QVERIFY(m_f->answers.texts().first().contains("M1"));
    // This contains() is the one of a string list: it compares whole entries, so it fails for a
    // message that reads exactly "Error" and not for one with the word inside.
    QVERIFY(!m_f->answers.texts().contains("Error"));
}

void TstMailing::birthdayNone()
{
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "a@example.org",
                                                 .dob = QDate(1980, 3, 14)});
    rows::insert(*store().DataConn, rows::Member{.subsid = 2, .id = "M2", .email = "b@example.org"}); // no date
    m_f->answers.onDialog([](QDialog *d) {
        // The box counts from 0, so index 6 is the seventh month. The one birthday on record is in
        // March, and the member without a date must not match either.
        d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(6); // July
        return ui::mrCancel; // closed without Ok: the month still counts
    });
    reports::MailDialogs dialogs;
    reports::Send4Click(store(), nullptr, dialogs.birthMonth());
    QCOMPARE(m_f->answers.texts(), QStringList{"There are no customers!"});
}

void TstMailing::birthdayMonth()
{
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "a@example.org",
                                                 .dob = QDate(1980, 3, 14)});
    rows::insert(*store().DataConn, rows::Member{.subsid = 2, .id = "M2", .email = "b@example.org"});
    QStringList refs;
    m_f->answers.onDialog([](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(2); // March
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    // The second dialog is the list itself. It is closed without pressing the send button, so the
    // rows can be read and nothing goes out.
    m_f->answers.onDialog([&](QDialog *d) {
        for (int i = 0; i < listOf(d)->topLevelItemCount(); ++i)
            refs << listOf(d)->topLevelItem(i)->text(0);
        return ui::mrCancel;
    });
    reports::MailDialogs dialogs;
    reports::Send4Click(store(), nullptr, dialogs.birthMonth());
    QCOMPARE(refs, QStringList{"M1"});
    QCOMPARE(sent().size(), 0); // cancelled
}

void TstMailing::editorPreviewAndClose()
{
    setTemplate(reports::mkAccountStatus, "Account", "Hi", "Bye");
    QString preview, title;
    m_f->answers.onDialog([&](QDialog *d) {
        title = d->windowTitle();
        // Changed in the editor and not saved. The preview must show this text, which proves that
        // it is built from the fields and not from the stored row.
        d->findChild<QPlainTextEdit *>("DBMemo1")->setPlainText("Unsaved");
        pressButton(d, "Button3");
        preview = d->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        return ui::mrCancel;
    });
    reports::ConfigureMail(store(), nullptr, reports::mkAccountStatus);
    QCOMPARE(title, QString("Configure account status email"));
    QCOMPARE(preview, QString("\nUnsaved\nYour Account Balance is -2.21.\nBye"));
    // Neither the preview nor closing the editor writes: the stored introduction is still the one
    // set at the top.
    QCOMPARE(reports::readMailTemplate(*store().DataConn, reports::mkAccountStatus)->introduction, QString("Hi"));
}

void TstMailing::editorCreatesMissingRow()
{
    // With the row gone an update would change nothing, so the editor has to insert one when it
    // saves. The title must come from the kind asked for, since there is no row to take it from.
    exec("delete from mail where mid = 2");
    QString title;
    int maxLength = 0;
    m_f->answers.onDialog([&](QDialog *d) {
        title = d->windowTitle();
        auto *subject = d->findChild<QLineEdit *>("DBEdit1");
        maxLength = subject->maxLength();
        subject->setText("Happy birthday");
        d->findChild<QPlainTextEdit *>("DBMemo1")->setPlainText("A free rental");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    reports::ConfigureMail(store(), nullptr, reports::mkBirthday);
    QCOMPARE(title, QString("Configure Birthday offer email"));
    QCOMPARE(maxLength, 255);
    const auto tmpl = reports::readMailTemplate(*store().DataConn, reports::mkBirthday);
    // Stops the test when no row was made, before the result is dereferenced below.
    QVERIFY(tmpl);
    QCOMPARE(tmpl->subject, QString("Happy birthday"));
    QCOMPARE(tmpl->introduction, QString("A free rental"));
}

// Counts the statements sent to the database: the first save must send some, a second press with
// nothing changed must send none.
void TstMailing::editorSavesOnce()
{
    quint64 statements = 0;
    bool wroteFirst = false;
    m_f->answers.onDialog([&](QDialog *d) {
        d->findChild<QPlainTextEdit *>("DBMemo2")->setPlainText("See you");
        const quint64 before = store().DataConn->statementCount();
        pressButton(d, "Button1");
        const quint64 afterFirst = store().DataConn->statementCount();
        pressButton(d, "Button1");
        // Counted from the end of the first save. The sum is taken before the long text is tried,
        // so that attempt has no part in it.
        statements = store().DataConn->statementCount() - afterFirst;
        wroteFirst = afterFirst > before;
        // Too long a text is refused whole.
        d->findChild<QPlainTextEdit *>("DBMemo1")->setPlainText(QString(10001, 'x'));
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    reports::ConfigureMail(store(), nullptr, reports::mkCustom);
    QVERIFY(wroteFirst);
    QCOMPARE(statements, quint64(0));
    const auto tmpl = reports::readMailTemplate(*store().DataConn, reports::mkCustom);
    QCOMPARE(tmpl->signOff, QString("See you"));
    QCOMPARE(tmpl->introduction, QString("Hello"));
    // The one message is the refusal of the long text. The sign-off saved earlier stays, and the
    // introduction keeps its old value instead of a cut one.
    QCOMPARE(m_f->answers.messages.size(), 1);
}

void TstMailing::editorRefusesCharactersNotKept()
{
    // "€" is in the store's code page (0x80), "Ж" is not; the subject is
    // refused naming "Ж" alone, and nothing is written.
    bool open = false;
    m_f->answers.onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>("DBEdit1")->setText(QString::fromUtf8("Offer \u0416 \u20ac5"));
        d->findChild<QPlainTextEdit *>("DBMemo1")->setPlainText("Changed");
        pressButton(d, "Button2");
        open = d->isVisible();
        return ui::mrCancel;
    });
    reports::ConfigureMail(store(), nullptr, reports::mkCustom);
    QVERIFY(open);
    QCOMPARE(m_f->answers.texts(),
             QStringList{QString::fromUtf8("The field Email Subject may only hold letters of the Windows code page.\n"
                                           "It cannot keep: \u0416")});
    const auto tmpl = reports::readMailTemplate(*store().DataConn, reports::mkCustom);
    QCOMPARE(tmpl->subject, QString("News"));
    QCOMPARE(tmpl->introduction, QString("Hello"));
    // The windowless writer refuses it too, naming a character beyond the
    // first 65,536 whole.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             reports::saveMailTemplate(*store().DataConn, reports::mkCustom,
                                                       {QString::fromUtf8("Hi \U0001F600"), "", ""}));
    QCOMPARE(reports::charactersNotKept(QString::fromUtf8("a\u0416b\u0416\U0001F600\u20ac")),
             QString::fromUtf8("\u0416\U0001F600"));
    QCOMPARE(reports::readMailTemplate(*store().DataConn, reports::mkCustom)->subject, QString("News"));
}

void TstMailing::overduePartsInOneStatement_data()
{
    // The database may choose another way to run a statement once it knows how the rows are
    // spread. Both states are tried, so the result and the plan may not depend on a recount having
    // been made.
    QTest::addColumn<bool>("recounted");
    QTest::newRow("statistics of the empty store") << false;
    QTest::newRow("statistics recounted") << true;
}

// The parts of a whole mailing come from one statement, each as the
// member's own statement gives it.
void TstMailing::overduePartsInOneStatement()
{
    QFETCH(bool, recounted);
    auto &conn = *store().DataConn;
    rows::insert(conn, rows::Category{});
    // Two items share a title so that the order among equal titles can be seen. The item numbers
    // are the index plus 1: zulu 1, the alphas 2 and 3, mike 4.
    const QStringList titles = {"zulu", "alpha", "alpha", "mike"};
    for (int i = 0; i < titles.size(); ++i)
        rows::insert(conn, rows::Item{.filmid = i + 1, .ref = QString("R%1").arg(i + 1), .title = titles[i]});
    for (int m = 1; m <= 3; ++m)
        rows::insert(conn, rows::Member{.subsid = m, .id = QString("M%1").arg(m)});
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime cutoff = reports::overdueCutoff(1, now);
    // Member 1: zulu and both alphas overdue (the alphas a day apart), mike
    // returned. Member 2: mike, due tomorrow, not overdue. Member 3: none.
    rows::insert(conn, rows::Rental{.transid = 1, .subsid = 1,
                                    .lines = {{.filmid = 1, .due = now.addDays(-5)},
                                              {.filmid = 2, .due = now.addDays(-3)},
                                              {.filmid = 4, .due = now.addDays(-3), .returned = true}}});
    rows::insert(conn, rows::Rental{.transid = 2, .subsid = 1, .lines = {{.filmid = 3, .due = now.addDays(-4)}}});
    rows::insert(conn, rows::Rental{.transid = 3, .subsid = 2, .lines = {{.filmid = 4, .due = now.addDays(1)}}});
    if (recounted)
        QVERIFY(storedb::recountIndexStatistics(conn) > 0);

    const quint64 before = conn.statementCount();
    const QHash<qint32, QString> parts = reports::overdueParts(conn, {1, 2, 3}, cutoff);
    // The count is taken before the loop below, because overduePart() runs statements of its own
    // there. One statement for three members shows that the cost does not grow with a query per
    // member.
    QCOMPARE(conn.statementCount() - before, quint64(1));
    // Members with nothing overdue have an entry as well, holding the heading alone, so a caller
    // finds a part for whomever it asked about.
    QCOMPARE(parts.size(), 3);
    for (qint32 m = 1; m <= 3; ++m)
        QCOMPARE(parts.value(m), reports::overduePart(conn, m, cutoff));
    const QString heading = "Item - - - - (Due Since)\n-------------------------\n";
    QCOMPARE(parts.value(2), heading);
    QCOMPARE(parts.value(3), heading);
    // alpha due 4 days ago before alpha due 3 days ago, then zulu.
    const QStringList lines = parts.value(1).mid(heading.size()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // Item 3 comes before item 2 here, since among equal titles the earlier due date goes first.
    // The comparison ends at the date because the time of day is that of the test run.
    QVERIFY(lines[0].startsWith("ALPHA - - - -(" + now.addDays(-4).date().toString("M/d/yy")));
    QVERIFY(lines[1].startsWith("ALPHA - - - -(" + now.addDays(-3).date().toString("M/d/yy")));
    QVERIFY(lines[2].startsWith("ZULU"));

    // Started from the members' rows by index, however many members.
    const QString plan = conn.plan(reports::kOverdueItemsOfMembersSql);
    QVERIFY2(plan.contains("IDX_TRANS_SUBSID"), qPrintable(plan));
    // NATURAL marks a table read from end to end. None of these three may be, or a mailing would
    // slow down with the size of the store and not with the number of members.
    QVERIFY2(!QRegularExpression("\\b(FILMLOG|TRANS|INVENTORY) NATURAL\\b").match(plan).hasMatch(), qPrintable(plan));
}

void TstMailing::stopEndsAHangingCommand()
{
    // The command sleeps 20 s before reading; Stop, pressed while it
    // sleeps, ends it after the grace of the message in hand.
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "a@example.org"});
    rows::insert(*store().DataConn, rows::Member{.subsid = 2, .id = "M2", .email = "b@example.org"});
    qputenv("MAIL_STANDIN_SLEEP", "20");
    std::chrono::steady_clock::time_point pressed;
    double answered = -1;
    QStringList status;
    bool buttonsBack = false, open = false;
    custom([&](QDialog *d) {
        // Started before the button is pressed, because pressButton() does not return until the
        // sending ends. It can fire in between since the wait for the command keeps handling
        // events.
        QTimer::singleShot(300, d, [&, d] {
            auto *progress = d->findChild<TGProgForm *>();
            QVERIFY(progress);
            pressed = std::chrono::steady_clock::now();
            progress->StopButton->click();
        });
        pressButton(d, "Button1");
        // Measured from the press of Stop, not from the start of the send. With a grace of 3 s the
        // check below allows 5 s, far less than the 20 s sleep, so waiting for the command to
        // finish by itself would fail.
        answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        open = d->isVisible();
        buttonsBack = d->findChild<QPushButton *>("Button1")->isEnabled()
                      && d->findChild<QPushButton *>("Button2")->isEnabled();
        for (int i = 0; i < listOf(d)->topLevelItemCount(); ++i)
            status << listOf(d)->topLevelItem(i)->text(3);
        return ui::mrCancel;
    });
    // The grace is 3 s; ending the command takes a little more.
    QVERIFY2(answered >= 0 && answered < reports::SubmitWatch{}.stopGraceMs / 1000.0 + 2, qPrintable(QString::number(answered)));
    QVERIFY(open);
    QVERIFY(buttonsBack);
    // The first message was in hand and was ended; the second was never begun, so its status stays
    // empty and the report leaves it out.
    QCOMPARE(status, (QStringList{"Not sent", ""}));
    QCOMPARE(m_f->answers.texts(),
             QStringList{"These messages were not sent:\nM1 Ann Lee: the mail command did not finish in time and was ended"});
    QCOMPARE(sent().size(), 0);
}

void TstMailing::closingWhileSendingStops_data()
{
    QTest::addColumn<bool>("onProgress"); // the progress window, else the list
    QTest::addColumn<bool>("closeBox");   // its close box, else Escape
    QTest::newRow("Escape on the list") << false << false;
    QTest::newRow("close box of the list") << false << true;
    QTest::newRow("Escape on the progress window") << true << false;
    QTest::newRow("close box of the progress window") << true << true;
}

void TstMailing::closingWhileSendingStops()
{
    // The list shown modally over a window standing for the main window, as
    // the program shows it; the command sleeps 20 s before reading. Escape
    // or the close box, 300 ms into the send, stop it as Stop does: both
    // windows stay, the other window takes no input until the send has
    // ended, and the command is ended after the grace of the message in hand.
    QFETCH(bool, onProgress);
    QFETCH(bool, closeBox);
    qputenv("MAIL_STANDIN_SLEEP", "20");
    // Handed to the list directly, so no member rows are inserted and the opening query is not
    // part of this test.
    const std::vector<reports::MailRecipient> members = {{1, "M1", "Ann Lee", "a@example.org"},
                                                         {2, "M2", "Bob Ray", "b@example.org"}};
    // Declared before the list, which is its child. Locals are destroyed in reverse order, so the
    // list goes first and leaves its parent; the other way round the parent would delete an object
    // that lives on the stack.
    QWidget mainWindow;
    mainWindow.show();
    TMailList list(store(), reports::mkCustom, members, QDateTime(), &mainWindow);
    std::chrono::steady_clock::time_point pressed;
    double answered = -1;
    bool listShown = false, progressShown = false, othersBlocked = false, openAfter = false;
    QStringList status;
    // Runs once list.exec() has started its event loop, so the button is pressed in a list that is
    // shown and modal.
    QTimer::singleShot(0, &list, [&] {
        QTimer::singleShot(300, &list, [&] {
            auto *progress = list.findChild<TGProgForm *>();
            QVERIFY(progress);
            // The cast gives both branches one type. Whichever window is chosen, the outcome
            // checked below is the same for all four rows.
            QWidget *target = onProgress ? static_cast<QWidget *>(progress) : &list;
            pressed = std::chrono::steady_clock::now();
            if (closeBox)
                target->windowHandle()->close();
            else
                QTest::keyClick(target, Qt::Key_Escape);
            // Looks 200 ms after the close, well inside the 3 s grace, while the send is still
            // being wound up. Later the progress window would be gone in any case and the check
            // would prove nothing.
            QTimer::singleShot(200, &list, [&, progress] {
                listShown = list.isVisible();
                progressShown = progress->isVisible();
                othersBlocked = QApplication::activeModalWidget() == &list;
            });
        });
        pressButton(&list, "Button1");
        answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        openAfter = list.isVisible();
        for (int i = 0; i < listOf(&list)->topLevelItemCount(); ++i)
            status << listOf(&list)->topLevelItem(i)->text(3);
        // Closing was turned into a stop, so the list is still open here. Without this call exec()
        // would not return.
        list.done(ui::mrCancel);
    });
    list.exec();
    QVERIFY(listShown);
    QVERIFY(progressShown);
    QVERIFY(othersBlocked);
    QVERIFY(openAfter);
    QVERIFY2(answered >= 0 && answered < reports::SubmitWatch{}.stopGraceMs / 1000.0 + 2, qPrintable(QString::number(answered)));
    QCOMPARE(status, (QStringList{"Not sent", ""}));
    QCOMPARE(m_f->answers.texts(),
             QStringList{"These messages were not sent:\nM1 Ann Lee: the mail command did not finish in time and was ended"});
    QCOMPARE(sent().size(), 0);
}

// Calls submitMessage() directly, without list or store, to test the time limit with nobody
// pressing Stop.
void TstMailing::hangingCommandEndedAfterItsTime()
{
    qputenv("MAIL_STANDIN_SLEEP", "20");
    reports::SubmitWatch watch;
    watch.finishMs = 300;
    QElapsedTimer clock;
    clock.start();
    const reports::SubmitResult result = reports::submitMessage(MAIL_STANDIN, "To: a@example.org\n\nHi\n", watch);
    // The limit of 300 ms plus 2 s for ending the command. The command sleeps 20 s, so passing
    // means that it was ended and not waited for.
    QVERIFY2(clock.elapsed() < 2300, qPrintable(QString::number(clock.elapsed())));
    // Started but timed out tells this case from a command that could not be run at all.
    QVERIFY(result.started);
    QVERIFY(result.timedOut);
    QVERIFY(!result.accepted());
    QCOMPARE(sent().size(), 0);
}

void TstMailing::slowReaderLeavesWindowServed()
{
    // 100 KiB to a command that reads 4 KiB every 100 ms: 25 reads, about
    // 2.5 s, of which the pipe (64 KiB) can take the first 64 KiB at once.
    // A timer of 10 ms keeps firing all along; no gap between two of its
    // ticks comes near the time the rest takes to go in (9 reads, 0.9 s).
    qputenv("MAIL_STANDIN_READ_DELAY_MS", "100");
    QByteArray message = "To: a@example.org\n\n";
    while (message.size() < 100 * 1024)
        message += "A line of a long message, repeated to fill a hundred kibibytes.\n";
    QElapsedTimer clock;
    // The time of the last tick and the widest gap seen so far, both in milliseconds on the clock
    // started below.
    qint64 last = 0, widest = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        widest = std::max(widest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    timer.start();
    clock.start();
    reports::SubmitWatch watch;
    // No event loop runs in this test, so the timer can fire just when submitMessage() calls this
    // while it waits. A write that blocked would call nothing and show as one wide gap.
    watch.whileWaiting = [] { QCoreApplication::processEvents(); };
    const reports::SubmitResult result = reports::submitMessage(MAIL_STANDIN, message, watch);
    // Counts the stretch from the last tick to the return too; a block at the very end would
    // otherwise go unseen.
    widest = std::max(widest, clock.elapsed() - last);
    QVERIFY(result.accepted());
    // Guards the gap check, which means little if the timer hardly ran. The bound of 400 ms below
    // leaves room for a busy machine and is still under half of the 0.9 s that a blocking write
    // would take.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(widest < 400, qPrintable(QString::number(widest)));
    const QStringList files = sent();
    QCOMPARE(files.size(), 1);
    // The whole message must arrive unchanged after the line of arguments, with nothing lost or
    // doubled where it was written in pieces.
    QCOMPARE(files.first(), "args: -t -i\n" + QString::fromUtf8(message));
}

// The setting may be a bare name, looked up on the PATH, or a full path. A relative path is
// refused with a text of its own, even though the test makes sure that it leads to a command.
void TstMailing::commandLookedUpOnPath_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message"); // empty: sent
    QTest::newRow("bare name on the PATH") << "sendmail" << "";
    QTest::newRow("bare name nowhere") << "no-such-sendmail" << "Error sending mail!";
    QTest::newRow("relative path")
        << "bin/sendmail"
        << "The mail command \"bin/sendmail\" is a relative path, which would name another file in every folder the "
           "program is started from. Give its full path (starting with \"/\") or a name found on the PATH.";
}

void TstMailing::commandLookedUpOnPath()
{
    QFETCH(QString, setting);
    QFETCH(QString, message);
    // A folder holding bin/sendmail (the stand-in), the program started in
    // it, and its bin on the PATH behind a folder that is not a full path.
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkdir("bin"));
    QVERIFY(QFile::link(MAIL_STANDIN, start.filePath("bin/sendmail")));
    // Both belong to the whole process and not to the fixture, so cleanup() does not restore them.
    const QByteArray path = qgetenv("PATH");
    const QString cwd = QDir::currentPath();
    qputenv("PATH", "bin:" + QFile::encodeName(start.filePath("bin")) + ":" + path);
    QDir::setCurrent(start.path());
    rows::insert(*store().DataConn, rows::Member{.subsid = 1, .id = "M1", .email = "ann@example.org"});
    store().MailCommand = setting;
    custom([](QDialog *d) {
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    // Put back before the comparisons, since a failed one returns at once and would leave later
    // tests with the changed folder and PATH. The process also has to leave the temporary folder
    // before that is deleted at the end.
    QDir::setCurrent(cwd);
    qputenv("PATH", path);
    QCOMPARE(m_f->answers.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(sent().size(), message.isEmpty() ? 1 : 0);
    if (message.isEmpty())
        QCOMPARE(reports::findMailCommand(setting), QString()); // the PATH as it was: not there
}

// Supplies main() with the application object the windows need. The moc file is included at the
// end because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstMailing)
#include "tst_mailing.moc"
