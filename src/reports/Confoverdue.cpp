/*
 * Loads the template of one mail kind into three boxes, previews it as a message body and writes
 * it back. Two flags steer the saving: m_rowExists tells that a stored row was read or written,
 * m_changed that a box was edited since. Both save buttons go through Save(), which checks the
 * texts before writing and answers true also when there was nothing to write. The preview reads
 * the boxes, not the stored row.
 */
#include "reports/Confoverdue.h"

#include <QPushButton>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "reports/mailing.h"
#include "shell/codepagecheck.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_Confoverdue.h"

namespace {

QString captionOfKind(int kind)
{
    switch (kind) {
    case reports::mkOverdue:
        return QStringLiteral("Configure Overdue items Email");
    case reports::mkBirthday:
        return QStringLiteral("Configure Birthday offer email");
    case reports::mkCustom:
        return QStringLiteral("Configure custom email");
    default:
        return QStringLiteral("Configure account status email");
    }
}

} // namespace

TConfMail::TConfMail(StoreContext &store, int mailKind, QWidget *parent)
    : QDialog(parent), MailKind(mailKind), ui(new Ui::TConfMail), m_store(store)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    // The caption of the kind, as it stands (not translated).
    setWindowTitle(captionOfKind(MailKind));
    ui::runOrShowError([&] {
        // With no stored row m_rowExists stays false, so the first Save() writes one even if
        // nothing was typed.
        if (const auto tmpl = reports::readMailTemplate(*m_store.DataConn, MailKind)) {
            m_rowExists = true;
            ui->DBEdit1->setText(tmpl->subject);
            ui->DBMemo1->setPlainText(tmpl->introduction);
            ui->DBMemo2->setPlainText(tmpl->signOff);
        }
    });
    // First preview, from the texts just loaded; later ones come from the button.
    Button3Click();
    // Connected after the load because setPlainText() emits textChanged: earlier, loading alone
    // would mark the template as changed.
    const auto changed = [this] { m_changed = true; };
    connect(ui->DBEdit1, &QLineEdit::textEdited, this, changed);
    connect(ui->DBMemo1, &QPlainTextEdit::textChanged, this, changed);
    connect(ui->DBMemo2, &QPlainTextEdit::textChanged, this, changed);
    connect(ui->Button1, &QPushButton::clicked, this, &TConfMail::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TConfMail::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TConfMail::Button3Click);
}

TConfMail::~TConfMail() = default;

void TConfMail::Button3Click()
{
    ui->Memo1->setPlainText(reports::mailBody(ui->DBMemo1->toPlainText(), reports::samplePart(MailKind),
                                              ui->DBMemo2->toPlainText()));
}

void TConfMail::Button1Click() { Save(); }

void TConfMail::Button2Click()
{
    // A refused or failed save leaves the dialog open with the texts still in the boxes.
    if (Save())
        done(ui::mrOk);
}

bool TConfMail::Save()
{
    if (!m_changed && m_rowExists)
        return true;
    const reports::MailTemplate tmpl{ui->DBEdit1->text(), ui->DBMemo1->toPlainText(), ui->DBMemo2->toPlainText()};
    if (tmpl.introduction.size() > reports::kMailTextMax || tmpl.signOff.size() > reports::kMailTextMax) {
        ui::messageBox(shell::tx(QStringLiteral("The introduction and the sign-off can each hold at most 10,000 "
                                                "characters.")),
                       kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);
        return false;
    }
    // A letter outside the store's code page would have the engine refuse
    // the row in its own words; named here instead, nothing written.
    const struct {
        QWidget *box;
        const char *field;
        // Refers into tmpl above, so the text checked is the text written.
        const QString &text;
    } boxes[] = {
        {ui->DBEdit1, "Email Subject", tmpl.subject},
        {ui->DBMemo1, "Introduction", tmpl.introduction},
        {ui->DBMemo2, "Sign off", tmpl.signOff},
    };
    // Stops at the first box with a foreign letter, so a message names one box at a time.
    for (const auto &b : boxes) {
        const QString foreign = reports::charactersNotKept(b.text);
        if (foreign.isEmpty())
            continue;
        checkStoreCodePage({b.box}, codePageRefusal(shell::tx(QString::fromLatin1(b.field))) + QLatin1Char('\n')
                                        + shell::tx(QStringLiteral("It cannot keep: %1")).arg(foreign));
        return false;
    }
    const bool saved = ui::runOrShowError([&] { reports::saveMailTemplate(*m_store.DataConn, MailKind, tmpl); });
    // After a failed write the flags stay as they were, so the next Save() tries again instead of
    // returning early.
    if (saved) {
        m_rowExists = true;
        m_changed = false;
    }
    return saved;
}
