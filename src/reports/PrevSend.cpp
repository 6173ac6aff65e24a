#include "reports/PrevSend.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/gprogform.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_PrevSend.h"

namespace {

enum Column { colRef, colName, colAddress, colStatus };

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
    ui->ListView1->header()->resizeSection(colRef, 90);
    ui->ListView1->header()->resizeSection(colName, 250);
    ui->ListView1->header()->resizeSection(colAddress, 250);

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
            item->setText(colStatus, shell::tx(QStringLiteral("Not a plain address")));
        }
        m_entries.push_back(e);
    }
    connect(ui->Button1, &QPushButton::clicked, this, &TMailList::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            done(ui::mrCancel);
    });
}

TMailList::~TMailList() = default;

std::optional<QString> TMailList::BuildBody(qint32 subsid, const reports::MailTemplate &tmpl) const
{
    QString part;
    switch (MailKind) {
    case reports::mkOverdue:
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

void TMailList::Button1Click()
{
    if (m_sending)
        return;
    if (!reports::mailCommandUsable(m_store.MailCommand)) {
        ui::showMessage(shell::tx(QStringLiteral("Error sending mail!")));
        done(ui::mrOk);
        return;
    }
    reports::MailSender sender;
    reports::MailTemplate tmpl;
    const bool read = ui::guarded([&] {
        sender = reports::readMailSender(*m_store.DataConn);
        tmpl = reports::readMailTemplate(*m_store.DataConn, MailKind).value_or(reports::MailTemplate{});
    });
    if (!read)
        return;
    if (!reports::isPlainAddress(sender.address)) {
        ui::messageBox(shell::tx(QStringLiteral("The store's e-mail address in the settings is not one plain "
                                                "address. Correct it before sending.")),
                       kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);
        return;
    }

    m_sending = true;
    m_stopRequested = false;
    ui->Button1->setEnabled(false);
    ui->Button2->setEnabled(false);
    TGProgForm progress(this);
    progress.ProgressBar1->setMaximum(int(m_entries.size()));
    progress.ShowStop();
    connect(progress.StopButton, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    progress.show();

    QStringList notSent;
    bool failed = false;
    const auto serve = [] { QCoreApplication::processEvents(); };
    for (size_t i = 0; i < m_entries.size(); ++i) {
        progress.ProgressBar1->setValue(int(i) + 1);
        serve();
        if (m_stopRequested)
            break;
        Entry &e = m_entries[i];
        QTreeWidgetItem *item = ui->ListView1->topLevelItem(int(i));
        if (e.sent || !e.plain || item->checkState(colRef) != Qt::Checked)
            continue;
        std::optional<QString> body;
        if (!ui::guarded([&] { body = BuildBody(e.member.subsid, tmpl); })) {
            failed = true; // the store failed: its message is shown, the rest wait
            break;
        }
        const QString who = e.member.id + QLatin1Char(' ') + e.member.name;
        if (!body) {
            item->setText(colStatus, shell::tx(QStringLiteral("Could not be read")));
            notSent << who + QStringLiteral(": ") + shell::tx(QStringLiteral("no longer in the store"));
            continue;
        }
        const reports::SubmitResult result = reports::submitMessage(
            m_store.MailCommand, reports::composeMessage(sender, e.address, tmpl.subject, *body), serve);
        if (result.accepted()) {
            e.sent = true;
            item->setCheckState(colRef, Qt::Unchecked);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setText(colStatus, shell::tx(QStringLiteral("Sent")));
        } else {
            item->setText(colStatus, shell::tx(QStringLiteral("Not accepted")));
            notSent << who + QStringLiteral(": ")
                           + (result.started ? shell::tx(QStringLiteral("refused, exit status %1")).arg(result.exitStatus)
                                             : shell::tx(QStringLiteral("the mail command could not be run")));
        }
        emit MessageHandedOff(int(i));
    }
    const bool stopped = m_stopRequested;
    progress.close();
    m_sending = false;
    ui->Button1->setEnabled(true);
    ui->Button2->setEnabled(true);

    if (!notSent.isEmpty())
        warnTranslated(shell::tx(QStringLiteral("These messages were not sent:")) + QLatin1Char('\n')
                       + notSent.join(QLatin1Char('\n')));
    if (!stopped && !failed && notSent.isEmpty())
        done(ui::mrOk);
}
