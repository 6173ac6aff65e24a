/*
 * Shows the members with an address as a list of rows and sends one message for each row still
 * ticked. Send finds the mail command, fixes the set of due rows, reads the sender, the template
 * and any overdue texts, and then works through the rows one at a time. Row number and index in
 * m_entries are the same throughout, which ties a tick on screen to its member. Events are served
 * while sending, so ticks can change and a stop request can arrive in the middle, and m_sending
 * keeps a second Send from starting.
 */
#include "reports/PrevSend.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "shell/gprogform.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_PrevSend.h"

namespace {

enum Column { colRef, colName, colAddress, colStatus };

// What the Status column says of a member.
enum class Status { NotPlain, Sent, NotSent, NotAccepted, NotRead };

QString statusText(Status status)
{
    switch (status) {
    case Status::NotPlain: return shell::tx(QStringLiteral("Not a plain address"));
    case Status::Sent: return shell::tx(QStringLiteral("Sent"));
    case Status::NotSent: return shell::tx(QStringLiteral("Not sent"));
    case Status::NotAccepted: return shell::tx(QStringLiteral("Not accepted"));
    case Status::NotRead: return shell::tx(QStringLiteral("Could not be read"));
    }
    return QString();
}

// The text is already translated piece by piece.
void warnTranslated(const QString &text)
{
    ui::messageBox(text, kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

} // namespace

TMailList::TMailList(StoreContext &store, int mailKind, const std::vector<reports::MailRecipient> &members,
                     const QDateTime &overdueCutoff, QWidget *parent)
    : QDialog(parent), MailKind(mailKind), ui(new Ui::TMailList), m_store(store), m_cutoff(overdueCutoff)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    // Each column at least as wide as the widest text it holds: a member
    // number of eight digits, a 40-character address, every status.
    {
        QTreeWidget *list = ui->ListView1;
        const QFontMetrics fm(list->font());
        const int pad = 2 * fm.horizontalAdvance(QLatin1Char('0'));
        int status = fm.horizontalAdvance(list->headerItem()->text(colStatus));
        for (Status s : {Status::NotPlain, Status::Sent, Status::NotSent, Status::NotAccepted, Status::NotRead})
            status = std::max(status, fm.horizontalAdvance(statusText(s)));
        // The first column carries the tick box as well as the number, so its width adds the box
        // and a second padding.
        const int tick = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + pad;
        const int widths[] = {std::max(90, fm.horizontalAdvance(ui::kWidestNumber) + pad + tick), 250,
                              std::max(250, fm.horizontalAdvance(ui::kWidestEmail) + pad), status + pad};
        int total = 0;
        for (int c = colRef; c <= colStatus; ++c) {
            list->header()->resizeSection(c, widths[c]);
            total += widths[c];
        }
        list->header()->setStretchLastSection(true);
        list->setMinimumWidth(total + 2 * list->frameWidth()
                              + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    }

    for (const reports::MailRecipient &m : members) {
        Entry e;
        e.member = m;
        e.address = m.email.trimmed();
        if (e.address.isEmpty())
            continue; // no address: not listed
        e.plain = reports::isPlainAddress(e.address);
        auto *item = new QTreeWidgetItem(ui->ListView1, {m.id, m.name, m.email});
        if (e.plain) {
            item->setCheckState(colRef, Qt::Checked);
        } else {
            // Never handed over, so nothing typed into an address field can
            // add recipients or headers to a message.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setCheckState(colRef, Qt::Unchecked);
            item->setText(colStatus, statusText(Status::NotPlain));
        }
        // Row and entry are added in the same pass, after the skip above, so their indexes agree:
        // of A, B and C with B lacking an address, C is row 1 and entry 1. Sorting or removing
        // rows would make ticks apply to the wrong member.
        m_entries.push_back(e);
    }
    connect(ui->Button1, &QPushButton::clicked, this, &TMailList::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            done(ui::mrCancel);
    });
}

TMailList::~TMailList() = default;

// Escape and the close box: while the list sends they stop the sending (the
// message in hand gets its grace), and the list stays open.
void TMailList::reject()
{
    if (m_sending) {
        m_stopRequested = true;
        return;
    }
    QDialog::reject();
}

// The part between introduction and sign-off depends on the kind of mailing and stays empty for
// kinds not handled here. Overdue texts come from the map that readMailing fills; a member absent
// from it is read singly, which also lets the method work outside a Send.
std::optional<QString> TMailList::BuildBody(qint32 subsid, const reports::MailTemplate &tmpl) const
{
    QString part;
    switch (MailKind) {
    case reports::mkOverdue:
        if (const auto read = m_overdueParts.constFind(subsid); read != m_overdueParts.constEnd())
            part = *read;
        else
            part = reports::overduePart(*m_store.DataConn, subsid, m_cutoff);
        break;
    case reports::mkAccountStatus: {
        const auto status = reports::accountStatusPart(*m_store.DataConn, subsid);
        if (!status)
            return std::nullopt;
        part = *status;
        break;
    }
    default:
        break;
    }
    return reports::mailBody(tmpl.introduction, part, tmpl.signOff);
}

// Everything that can fail for the whole mailing is done before the progress window opens. The due
// rows are fixed first, since readMailing needs them to read the overdue texts.
void TMailList::Button1Click()
{
    if (m_sending)
        return;
    Mailing mailing;
    if (!findCommand(mailing.command))
        return;
    const std::vector<size_t> due = dueEntries();
    if (!readMailing(mailing, due))
        return;

    // Set before sendAll serves any event, so a click or Escape cannot start a second Send or
    // close the list. The stop flag is cleared because an earlier Send may have left it set, which
    // would end this one before its first message.
    setSending(true);
    m_stopRequested = false;
    TGProgForm progress(this);
    progress.ProgressBar1->setMaximum(int(m_entries.size()));
    progress.ShowStop();
    connect(progress.StopButton, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    progress.show();

    QStringList notSent;
    const bool failed = !sendAll(due, mailing, progress, notSent);
    m_overdueParts.clear();
    const bool stopped = m_stopRequested;
    progress.Finish();
    setSending(false);

    if (!notSent.isEmpty())
        warnTranslated(shell::tx(QStringLiteral("These messages were not sent:")) + QLatin1Char('\n')
                       + notSent.join(QLatin1Char('\n')));
    // After a stop or a failure the list stays open with the unsent rows still ticked, ready for
    // another Send. An empty due set counts as success and closes it.
    if (!stopped && !failed && notSent.isEmpty())
        done(ui::mrOk);
}

// Both failures close the list, as no row could be sent without a command, whereas a failure in
// readMailing leaves it open.
bool TMailList::findCommand(QString &command)
{
    bool relative = false;
    command = reports::findMailCommand(m_store.MailCommand, &relative);
    if (relative) {
        ui::messageBox(shell::tx(QStringLiteral("The mail command \"%1\" is a relative path, which would name another "
                                                "file in every folder the program is started from. Give its full path "
                                                "(starting with \"/\") or a name found on the PATH."))
                           .arg(m_store.MailCommand),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        done(ui::mrOk);
        return false;
    }
    if (command.isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("Error sending mail!")));
        done(ui::mrOk);
        return false;
    }
    return true;
}

std::vector<size_t> TMailList::dueEntries() const
{
    std::vector<size_t> due;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].sent && m_entries[i].plain
            && ui->ListView1->topLevelItem(int(i))->checkState(colRef) == Qt::Checked)
            due.push_back(i);
    return due;
}

bool TMailList::readMailing(Mailing &mailing, const std::vector<size_t> &due)
{
    const bool read = ui::runOrShowError([&] {
        mailing.sender = reports::readMailSender(*m_store.DataConn);
        mailing.tmpl = reports::readMailTemplate(*m_store.DataConn, MailKind).value_or(reports::MailTemplate{});
    });
    if (!read)
        return false;
    // Checked before the overdue texts are read, so a bad sender address costs no further query.
    if (!reports::isPlainAddress(mailing.sender.address)) {
        ui::messageBox(shell::tx(QStringLiteral("The store's e-mail address in the settings is not one plain "
                                                "address. Correct it before sending.")),
                       kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);
        return false;
    }
    if (MailKind != reports::mkOverdue)
        return true;
    // Every member's overdue rentals at once, rather than one statement a
    // message.
    return ui::runOrShowError([&] {
        QList<qint32> subsids;
        for (size_t i : due)
            subsids << m_entries[i].member.subsid;
        m_overdueParts = reports::overdueParts(*m_store.DataConn, subsids, m_cutoff);
    });
}

void TMailList::setSending(bool sending)
{
    m_sending = sending;
    ui->Button1->setEnabled(!sending);
    ui->Button2->setEnabled(!sending);
}

bool TMailList::sendAll(const std::vector<size_t> &due, const Mailing &mailing, TGProgForm &progress,
                        QStringList &notSent)
{
    const auto serve = [] { QCoreApplication::processEvents(); };
    // The bar moves and the window is served every few tens of
    // milliseconds, not at every member: a repaint costs more than a quick
    // hand-off.
    QElapsedTimer sinceServed;
    reports::SubmitWatch watch;
    // The timer restarts on each serving, so one made while a message is being submitted also puts
    // off the next one in the loop below.
    watch.whileWaiting = [&] {
        serve();
        sinceServed.start();
    };
    watch.stopRequested = [this] { return m_stopRequested; };
    for (const size_t i : due) {
        // The timer is invalid until first started, so the first due row updates the bar at once.
        // The value is the row position, not a count of messages: with the first and fifth of ten
        // rows due, it can show 1 and then 5.
        if (!sinceServed.isValid() || sinceServed.elapsed() >= reports::kMailServeMs) {
            progress.ProgressBar1->setValue(int(i) + 1);
            watch.whileWaiting();
        }
        // Tested after the serving above, which is where a click on Stop or a changed tick takes
        // effect.
        if (m_stopRequested)
            break;
        if (ui->ListView1->topLevelItem(int(i))->checkState(colRef) != Qt::Checked)
            continue; // unticked while the others went
        if (!sendTo(i, mailing, watch, notSent))
            return false;
    }
    return true;
}

// The return value tells only whether the store could be read. A refused or timed-out message
// still returns true, with its reason in notSent, so one bad hand-off does not hold up the rest.
bool TMailList::sendTo(size_t i, const Mailing &mailing, const reports::SubmitWatch &watch, QStringList &notSent)
{
    Entry &e = m_entries[i];
    QTreeWidgetItem *item = ui->ListView1->topLevelItem(int(i));
    std::optional<QString> body;
    if (!ui::runOrShowError([&] { body = BuildBody(e.member.subsid, mailing.tmpl); }))
        return false; // the store failed: its message is shown, the rest wait
    const QString who = e.member.id + QLatin1Char(' ') + e.member.name;
    if (!body) {
        item->setText(colStatus, statusText(Status::NotRead));
        notSent << who + QStringLiteral(": ") + shell::tx(QStringLiteral("no longer in the store"));
        return true;
    }
    const reports::SubmitResult result = reports::submitMessage(
        mailing.command, reports::composeMessage(mailing.sender, e.address, mailing.tmpl.subject, *body), watch);
    if (result.accepted()) {
        // This flag is what dueEntries checks; removing the tick and the means to set it keeps the
        // row on screen in step with it.
        e.sent = true;
        item->setCheckState(colRef, Qt::Unchecked);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setText(colStatus, statusText(Status::Sent));
    } else if (result.timedOut) {
        // The tick is left in place here and in the branch below, so the next Send tries the
        // member again.
        item->setText(colStatus, statusText(Status::NotSent));
        notSent << who + QStringLiteral(": ")
                       + shell::tx(QStringLiteral("the mail command did not finish in time and was ended"));
    } else {
        // An exit status means something only if the command ran: 75 gives "refused, exit status
        // 75", and a command that never started gets the other text.
        item->setText(colStatus, statusText(Status::NotAccepted));
        notSent << who + QStringLiteral(": ")
                       + (result.started ? shell::tx(QStringLiteral("refused, exit status %1")).arg(result.exitStatus)
                                         : shell::tx(QStringLiteral("the mail command could not be run")));
    }
    // A member that could not be read returns before this point, as nothing was handed over; for
    // the others the row's status is already set when listeners are told.
    emit MessageHandedOff(int(i));
    return true;
}
