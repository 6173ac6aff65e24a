/*
 * Shows one stored transaction in a modal dialog and lets the user change its comment, look at its
 * payment or print its receipt again. ViewTransaction1Click takes a number from the picker, builds
 * the dialog for it and calls Fill, which must run before the window is shown because the
 * constructor reads nothing from the store. The buttons keep only the number and go back to the
 * database on each click, so they work on the row as it is then, not on what Fill displayed.
 */
#include "counter/TransForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QTreeWidget>

#include "core/amounttext.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/money.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/SelTrans.h"
#include "counter/ledger.h"
#include "counter/payinfo.h"
#include "counter/rentaldata.h"
#include "counter/transview.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/codepagecheck.h"
#include "shell/storecontext.h"
#include "shell/receiptheader.h"
#include "shell/showpass.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_TransForm.h"

using counter::TransHeader;
using counter::TransLine;
using shell::tx;

namespace {

QString amount(Money m) { return m.format(QStringLiteral("#,##0.00")); }

} // namespace

// The store context is held by reference, so it has to outlive the dialog.
TTransForm::TTransForm(StoreContext &store, int transId, QWidget *parent)
    : QDialog(parent), TransId(transId), ui(new Ui::TTransForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QTreeWidget *list = ui->ListView1;
    list->header()->resizeSection(0, 100);
    list->header()->resizeSection(1, 300);
    list->header()->resizeSection(2, 150);
    list->headerItem()->setTextAlignment(2, Qt::AlignRight);
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    ui->Memo1->setPalette(memo);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // trigger an update, a payment window or a reprint.
    for (QPushButton *b : {ui->Button2, ui->Button3, ui->Button4})
        b->setAutoDefault(false);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    // These three handlers use the database and may throw. Each click is wrapped by itself, since
    // an exception must not leave a Qt slot.
    connect(ui->Button2, &QPushButton::clicked, this, [this] { ui::runOrShowError([this] { Button2Click(); }); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { ui::runOrShowError([this] { Button3Click(); }); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { ui::runOrShowError([this] { Button4Click(); }); });
}

// Defined here, where ui_TransForm.h makes the Ui class complete; unique_ptr cannot delete the
// forward-declared type in the header.
TTransForm::~TTransForm() = default;

QTreeWidget *TTransForm::ListView1() const { return ui->ListView1; }
QPlainTextEdit *TTransForm::Memo1() const { return ui->Memo1; }

void TTransForm::Fill()
{
    storedb::Connection &conn = *m_store.DataConn;
    const TransHeader h = counter::readTransHeader(conn, TransId);
    if (h.found) {
        ui->Label2->setText(h.memberFound ? h.memberName : tx(QStringLiteral("[Sale only transaction]")));
        ui->Label6->setText(shortDateText(h.date));
        ui->Label4->setText(h.workerName);
        // The stored subtotal already has the discount taken off, so adding it back gives the
        // price before discount: 9.00 stored with a discount of 1.00 shows 10.00 here and 1.00
        // below.
        ui->Label11->setText(amount(h.subtotal + h.discount));
        ui->Label15->setText(amount(h.discount));
        ui->Label16->setText(amount(h.tax1 + h.tax2));
        ui->Label12->setText(amount(h.total));
        if (!h.comment.trimmed().isEmpty())
            ui->Memo1->setPlainText(h.comment);
        // The family name comes through a left join and is null when the family row is gone; such
        // a transaction reads as the member's own.
        ui->Label8->setText(h.famid != 0 && !h.familyName.isNull() ? h.familyName : tx(QStringLiteral("Self")));
    }
    // Rows are appended without clearing the list, so call Fill once per window.
    for (const TransLine &l : counter::readTransLines(conn, TransId, h.type)) {
        auto *row = new QTreeWidgetItem(ui->ListView1, {l.ref, l.item, l.amountText});
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    setWindowTitle(tx(QStringLiteral("Details for Transaction #")) + QLatin1Char(' ') + QString::number(TransId));
}

void TTransForm::Button3Click()
{
    const QString text = ui->Memo1->toPlainText();
    // Blank text, or the word Comment alone in this exact case, is not saved, so emptying the memo
    // leaves the stored comment in place. Trimming is for the test only; the text is stored as
    // typed.
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("Comment"))
        return;
    if (!checkStoreCodePage({ui->Memo1}, codePageRefusal(QStringLiteral("Comment"))))
        return;
    // Voided at another counter since the window opened: nothing to update.
    if (counter::ledger::setTransComment(*m_store.DataConn, TransId, text) == 0) {
        counter::noSuchTransaction();
        return;
    }
    ui::messageBox(tx(QStringLiteral("Comment updated!")), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

void TTransForm::Button4Click()
{
    const std::optional<counter::StoredTenders> t = counter::readStoredTenders(*m_store.DataConn, TransId);
    if (!t)
        return;
    Tfpayinfo pay(this);
    pay.SetViewMode();
    // The box numbers do not follow the order of the tenders: Edit5 takes ccard and Edit4 takes
    // dcard. Keep each pair together when adding one.
    const std::pair<QLineEdit *, Money> boxes[] = {{pay.Edit1(), t->cash},  {pay.Edit2(), t->change},
                                                   {pay.Edit3(), t->checks}, {pay.Edit5(), t->ccard},
                                                   {pay.Edit4(), t->dcard}, {pay.Edit6(), t->debit},
                                                   {pay.Edit7(), t->credit}, {pay.Edit8(), t->gift},
                                                   {pay.Edit9(), t->tendered}};
    for (const auto &b : boxes)
        b.first->setText(amount(b.second));
    pay.Label(14)->setText(amount(t->total));
    pay.Label(16)->setText(amount(t->change));
    pay.Label(27)->setText(t->giftCode);
    pay.Label(24)->setText(t->checkNo);
    pay.Label(25)->setText(t->creditNo);
    pay.Label(26)->setText(t->debitNo);
    ui::showModal(&pay);
}

void TTransForm::Button2Click()
{
    // The printing hook may be unset; then nothing is read or printed.
    if (!m_store.PrintPaymentReceipt)
        return;
    storedb::Connection &conn = *m_store.DataConn;
    const counter::StoredReceipt receipt = counter::readReceipt(conn, TransId, m_store.WorkerID);
    m_store.PrintPaymentReceipt(receipt.rows, receipt.header);
}

namespace counter {

void ViewTransaction1Click(StoreContext &store, QWidget *parent)
{
    // One wrapper covers both dialogs, so an error while picking or filling is shown and ends the
    // command. The picker's TransId counts only after OK, hence the early return on any other
    // result.
    ui::runOrShowError([&] {
        TSelTrans picker(store, parent);
        if (ui::showModal(&picker) != ui::mrOk)
            return;
        TTransForm details(store, picker.TransId, parent);
        details.Fill();
        ui::showModal(&details);
    });
}

} // namespace counter
