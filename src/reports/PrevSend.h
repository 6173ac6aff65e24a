// The mailing list: the selected members who have an e-mail address, a tick
// each, and Send, which hands one message per ticked member to the mail
// submission command. A member whose address is not one plain address is
// listed without a tick and never handed over. Sending can be stopped: the
// command in hand gets a few seconds to finish and is then ended, its member
// listed as not sent. A member handed over is unticked and marked sent, so a
// second Send reaches only the others. The list closes when every ticked
// member's message went. While it sends, the list stays open: Escape and
// its close box (and those of the progress window) act as Stop.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QDialog>

#include "reports/mailing.h"

namespace Ui {
class TMailList;
}
class StoreContext;
class TGProgForm;

class TMailList : public QDialog {
    Q_OBJECT
public:
    // `overdueCutoff`: for the overdue mailing, the latest due time its
    // bodies list (the one its members were selected by).
    TMailList(StoreContext &store, int mailKind, const std::vector<reports::MailRecipient> &members,
              const QDateTime &overdueCutoff = QDateTime(), QWidget *parent = nullptr);
    ~TMailList() override;

    const int MailKind;

    // One member's body from the template; nullopt when the member can no
    // longer be read (account status).
    std::optional<QString> BuildBody(qint32 subsid, const reports::MailTemplate &tmpl) const;

signals:
    // A message of the row was handed to the command (accepted or not).
    void MessageHandedOff(int row);

protected:
    void reject() override;

private slots:
    void Button1Click(); // Send

private:
    struct Entry {
        reports::MailRecipient member;
        QString address; // trimmed
        bool plain = false;
        bool sent = false;
    };
    // What every message of one Send shares.
    struct Mailing {
        QString command;
        reports::MailSender sender;
        reports::MailTemplate tmpl;
    };

    // The steps of Send. Each that returns false has said why (or closed
    // the list) and ends the Send.
    bool findCommand(QString &command);
    // The ticked members not sent yet, in list order.
    std::vector<size_t> dueEntries() const;
    // The sender, the template and (for the overdue mailing) every due
    // member's overdue part.
    bool readMailing(Mailing &mailing, const std::vector<size_t> &due);
    void setSending(bool sending);
    // Sends to the due members until the last, a Stop or a failure of the
    // store (false); each member whose message did not go is added to
    // notSent with the reason.
    bool sendAll(const std::vector<size_t> &due, const Mailing &mailing, TGProgForm &progress, QStringList &notSent);
    // One member's message, and its row's status; false when the store failed.
    bool sendTo(size_t i, const Mailing &mailing, const reports::SubmitWatch &watch, QStringList &notSent);

    std::unique_ptr<Ui::TMailList> ui;
    StoreContext &m_store;
    QDateTime m_cutoff;
    std::vector<Entry> m_entries; // in list order
    // During a send of the overdue mailing: the parts of its members, read
    // before the first message.
    QHash<qint32, QString> m_overdueParts;
    bool m_sending = false;
    bool m_stopRequested = false;
};
