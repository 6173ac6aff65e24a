// The "E&mail" commands of the main window: for each kind of mailing,
// "&Configure..." opens its template and "&Send..." selects its members and
// opens the mailing list. No right is checked.
#pragma once

#include <memory>

#include <QPointer>

#include "shell/commands.h"

class QWidget;
class StoreContext;
class TFBirthMonth;
class TFGetDays;

namespace reports {

// The two dialogs the mailings keep for the whole run, so that the last
// number of days and month stay chosen.
class MailDialogs {
public:
    MailDialogs();
    ~MailDialogs();
    MailDialogs(const MailDialogs &) = delete;
    MailDialogs &operator=(const MailDialogs &) = delete;

    TFGetDays &getDays();
    TFBirthMonth &birthMonth();

private:
    QPointer<TFGetDays> m_getDays;
    QPointer<TFBirthMonth> m_birthMonth;
};

// The rows of the e-mail commands; their dialogs are made here, once.
shell::CommandList mailCommands();

// "&Configure..." of a kind: the template editor on its MAIL row.
void ConfigureMail(StoreContext &store, QWidget *parent, int kind);
// "&Send..." of the overdue mailing: the number of days first.
void Send1Click(StoreContext &store, QWidget *parent, TFGetDays &getDays);
// "&Send..." of the account status mailing: members whose balance is not zero.
void Send2Click(StoreContext &store, QWidget *parent);
// "&Send..." of the custom mailing: every member.
void Send3Click(StoreContext &store, QWidget *parent);
// "&Send..." of the birthday mailing: the month first.
void Send4Click(StoreContext &store, QWidget *parent, TFBirthMonth &birthMonth);

} // namespace reports
