/*
 * Builds the rows of the e-mail menu and carries them out. A Send command asks for days or a month
 * where its kind needs one, queries the members through the store's connection and passes them to
 * openList, which shows either the mailing list or a warning. The two asking dialogs are shared
 * through one MailDialogs, while template editors and lists are made anew for each call.
 */
#include "reports/mailcommands.h"

#include "core/texts.h"
#include "platform/dialogs.h"
#include "reports/Birthform.h"
#include "reports/Confoverdue.h"
#include "reports/Getdays.h"
#include "reports/PrevSend.h"
#include "reports/mailing.h"
#include "shell/storecontext.h"

namespace reports {

namespace {

// The list for the members, or the kind's warning when there are none.
void openList(StoreContext &store, QWidget *parent, int kind, const std::vector<MailRecipient> &members,
              const QString &whenNone, const QDateTime &cutoff = QDateTime())
{
    if (members.empty()) {
        ui::messageBox(shell::tx(whenNone), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // The list is a local object, gone once its modal run returns. The cutoff is a null date for
    // the kinds that pass none.
    TMailList list(store, kind, members, cutoff, parent);
    ui::showModal(&list);
}

const QString kNoCustomers = QStringLiteral("There are no customers!");

} // namespace

MailDialogs::MailDialogs() : m_getDays(new TFGetDays), m_birthMonth(new TFBirthMonth) {}

// The dialogs are given no parent here, so they are deleted by hand. A QPointer turns null when
// its object is destroyed elsewhere, and deleting null does nothing.
MailDialogs::~MailDialogs()
{
    delete m_getDays.data();
    delete m_birthMonth.data();
}

TFGetDays &MailDialogs::getDays() { return *m_getDays; }
TFBirthMonth &MailDialogs::birthMonth() { return *m_birthMonth; }

shell::CommandList mailCommands()
{
    // Made at start-up and kept while the rows live (as long as the window
    // whose menu runs them).
    const auto dialogs = std::make_shared<MailDialogs>();
    // The kind is captured by value, because the returned function runs after configure itself is
    // gone.
    const auto configure = [](int kind) {
        return [kind](StoreContext &store, QWidget *parent) { ConfigureMail(store, parent, kind); };
    };
    // The Send1 and Send4 rows each hold a copy of the shared pointer, so the dialogs live until
    // the last copy of those functions is destroyed.
    return {
        {QStringLiteral("Send1"), QString(), std::nullopt,
         [dialogs](StoreContext &store, QWidget *parent) { Send1Click(store, parent, dialogs->getDays()); }},
        {QStringLiteral("Configure1"), QString(), std::nullopt, configure(mkOverdue)},
        {QStringLiteral("Send2"), QString(), std::nullopt, &Send2Click},
        {QStringLiteral("Configure2"), QString(), std::nullopt, configure(mkAccountStatus)},
        {QStringLiteral("Send3"), QString(), std::nullopt, &Send3Click},
        {QStringLiteral("Configure3"), QString(), std::nullopt, configure(mkCustom)},
        {QStringLiteral("Send4"), QString(), std::nullopt,
         [dialogs](StoreContext &store, QWidget *parent) { Send4Click(store, parent, dialogs->birthMonth()); }},
        {QStringLiteral("Configure4"), QString(), std::nullopt, configure(mkBirthday)},
    };
}

void ConfigureMail(StoreContext &store, QWidget *parent, int kind)
{
    TConfMail editor(store, kind, parent);
    ui::showModal(&editor);
}

void Send1Click(StoreContext &store, QWidget *parent, TFGetDays &getDays)
{
    // Closing the dialog other than by OK ends the command before the store is queried.
    if (ui::showModal(&getDays) != ui::mrOk)
        return;
    // Worked out once, so that the query and the list use the same moment. With Days at 3 it lies
    // three days back, and open rentals due at or before it count.
    const QDateTime cutoff = overdueCutoff(getDays.Days);
    openList(store, parent, mkOverdue, overdueMembers(*store.DataConn, cutoff),
             QStringLiteral("No rental items are overdue by the number of days given."), cutoff);
}

void Send2Click(StoreContext &store, QWidget *parent)
{
    openList(store, parent, mkAccountStatus, membersWithBalance(*store.DataConn), kNoCustomers);
}

void Send3Click(StoreContext &store, QWidget *parent)
{
    openList(store, parent, mkCustom, allMembers(*store.DataConn), kNoCustomers);
}

void Send4Click(StoreContext &store, QWidget *parent, TFBirthMonth &birthMonth)
{
    ui::showModal(&birthMonth); // however it is closed, the chosen month counts
    openList(store, parent, mkBirthday, birthdayMembers(*store.DataConn, birthMonth.Month()), kNoCustomers);
}

} // namespace reports
