/*
 * Lists a member's account rows with their totals and balance, and voids the transaction behind a
 * selected row. Each showing of the window filters the shared accounts table to the member,
 * rebuilds the list and adds up the totals in the same pass. The rows are also kept in a vector in
 * list order, which is how a selected line leads back to its account id. After a void the list is
 * loaded again, so the figures come from the table and are not adjusted by hand.
 */
#include "records/FAcc.h"

#include <algorithm>

#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QStyle>
#include <QTreeWidgetItem>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_FAcc.h"

namespace {

// Rows and totals share one pattern, so their figures read alike.
const QString kMoneyPattern = QStringLiteral("###,##0.00");

// The values found in the TYPE column; they decide which total a row's amount joins.
enum AccountType { atCredit = 0, atLateFee = 1, atDebit = 2 };

} // namespace


TFAcc::TFAcc(StoreContext &store, int subsid, QList<accdat> pending, QWidget *parent)
    : QDialog(parent), m_store(store), m_subsid(subsid), m_pending(std::move(pending)), ui(new Ui::TFAcc)
{
    ui->setupUi(this);
    // Every column at least as wide as its widest value: the widest date of
    // a year and an amount of 14 characters; the window grows to hold them.
    const QFontMetrics fm(ui->ListView1->font());
    // Two digits' width, added to the measured text as room for the cell's own margins.
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char('0'));
    const int date =
        ui::widestDateWidth(fm, [](const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); }) + pad;
    const int amount = fm.horizontalAdvance(ui::kWidestAmount) + pad;
    // In column order: date, item, amount, the two taxes, notes. The fixed numbers are lower
    // limits: a date measuring 92 with its padding gives 92, one measuring 60 gives 70.
    const int widths[] = {std::max(70, date), 150, std::max(100, amount), std::max(100, amount), std::max(100, amount),
                          150};
    const QMargins margins = layout()->contentsMargins();
    // Room for the vertical scroll bar is always counted, so the columns still fit when a long
    // list brings it up.
    int needed = margins.left() + margins.right() + 2 * ui->ListView1->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->ListView1);
    for (int c = 0; c < 6; ++c) {
        ui->ListView1->setColumnWidth(c, widths[c]);
        needed += widths[c];
    }
    records::fixDialog(this, std::max(width(), needed), height()); // the size of its layout file, or wider
    // Headings of the three money columns are aligned like the figures below them.
    for (int c = 2; c <= 4; ++c)
        ui->ListView1->headerItem()->setTextAlignment(c, Qt::AlignRight);
    ui->Tax1Label->setDataSource(m_store.ClosSource);
    ui->Tax1Label->setDataField(QStringLiteral("TAX1"));
    ui->Tax2Label->setDataSource(m_store.ClosSource);
    ui->Tax2Label->setDataField(QStringLiteral("TAX2"));
    // Without a void hook in the context the button stays disabled for the life of this window.
    ui->Button2->setEnabled(bool(m_store.VoidTransaction));
    connect(ui->Button2, &QPushButton::clicked, this, &TFAcc::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TFAcc::~TFAcc() = default;

// Credits of 50.00, late fees of 5.00, debits of 20.00 and taxes of 1.00 and 2.00 give 22.00.
// Below zero the member owes. The taxes are subtracted whatever the type of their row.
Money TFAcc::Balance() const { return Credits - LateFees - Debits - Tax1Total - Tax2Total; }

void TFAcc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFAcc::FormShow()
{
    ui::runOrShowError([this] {
        // The names of the two taxes are data, so the headings are set at each showing and not in
        // the constructor.
        ui->ListView1->headerItem()->setText(3, m_store.ClosDays->FieldByName(QStringLiteral("TAX1"))->asString());
        ui->ListView1->headerItem()->setText(4, m_store.ClosDays->FieldByName(QStringLiteral("TAX2"))->asString());
        LoadList();
    });
}

void TFAcc::LoadList()
{
    storedb::Table *accounts = m_store.Accounts;
    // Refreshed first, so that rows added elsewhere are included.
    accounts->Refresh();
    // The filter is off while its text changes. It is still on when this function ends, and the
    // table is shared through the store context.
    accounts->setFiltered(false);
    accounts->setFilter(QStringLiteral("subsid = ") + QString::number(m_subsid));
    accounts->setFiltered(true);
    // List, vector and totals are emptied together; a reload that kept one of them would count
    // rows twice or break the match between line and row.
    ui->ListView1->clear();
    m_rows.clear();
    Credits = LateFees = Debits = Tax1Total = Tax2Total = Money();
    auto field = [accounts](const char *name) { return accounts->FieldByName(QString::fromLatin1(name)); };
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        accdat row;
        row.accid = int(field("ACCID")->asInteger());
        // Rows the caller passed as pending are skipped before anything is added, so they appear
        // in neither the list nor the totals.
        const bool pending = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                         [&row](const accdat &p) { return p.accid == row.accid; });
        if (pending)
            continue;
        row.amount = field("AMOUNT")->asMoney();
        row.tax1 = field("TAX1")->asMoney();
        row.tax2 = field("TAX2")->asMoney();
        row.type = int(field("TYPE")->asInteger());
        // Creating the item with the list as parent appends it there and gives the list ownership.
        auto *item = new QTreeWidgetItem(ui->ListView1);
        item->setText(0, field("TDATE")->displayText());
        item->setText(1, field("ITEM")->asString());
        item->setText(2, row.amount.format(kMoneyPattern));
        item->setText(3, row.tax1.format(kMoneyPattern));
        item->setText(4, row.tax2.format(kMoneyPattern));
        item->setText(5, field("NOTES")->asString());
        for (int c = 2; c <= 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // A row of another type is listed and taxed but counts in no total.
        if (row.type == atCredit)
            Credits += row.amount;
        else if (row.type == atLateFee)
            LateFees += row.amount;
        else if (row.type == atDebit)
            Debits += row.amount;
        Tax1Total += row.tax1;
        Tax2Total += row.tax2;
        // One entry per listed line, in the same order; Button2Click relies on the positions
        // matching. Sorting the list on screen would break that.
        m_rows.push_back(row);
    }
    ui->CreditFigure->setText(Credits.format(kMoneyPattern));
    ui->LateFeeFigure->setText(LateFees.format(kMoneyPattern));
    ui->ArrearsFigure->setText(Debits.format(kMoneyPattern));
    ui->Tax1Figure->setText(Tax1Total.format(kMoneyPattern));
    ui->Tax2Figure->setText(Tax2Total.format(kMoneyPattern));
    ui->BalanceFigure->setText(Balance().format(kMoneyPattern));
}

void TFAcc::Button2Click()
{
    // The right to void is asked for at the click, before anything is read or shown.
    if (!m_store.VoidTransaction || !m_store.Allowed(GuardedAction::VoidTransactions))
        return;
    QTreeWidgetItem *item = ui->ListView1->currentItem();
    // The current item can be unselected, for instance with only the focus on it; that counts as
    // no choice and gives -1.
    const int index = item && item->isSelected() ? ui->ListView1->indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= int(m_rows.size()))
        return;
    int transId = 0;
    bool exists = false;
    if (!ui::runOrShowError([&] {
            // The transaction id is not kept in the row, so it is read from the database now. A
            // row deleted since the list was loaded yields nothing, and the click ends there.
            auto cur = m_store.DataConn->openCursor(QStringLiteral("select transid from accounts where accid = ?"),
                                                    {m_rows[size_t(index)].accid});
            QVariantList row;
            exists = cur->fetch(row);
            if (exists)
                transId = row.at(0).isNull() ? 0 : int(row.at(0).toLongLong());
        }))
        return;
    if (!exists)
        return;
    // A row that belongs to no transaction (no TRANSID, 0 or the column's
    // default -1) would make the void take every such row of every member.
    if (transId <= 0) {
        records::message(QStringLiteral("This item belongs to no transaction and cannot be voided."),
                         ui::Icon::Information);
        return;
    }
    // Voiding acts on the transaction, which can cover more than the selected row, so any answer
    // but Yes stops here.
    if (records::message(QStringLiteral("Are you sure you want to void the transaction associated with this item?"),
                         ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    ui::runOrShowError([&] {
        Credits = LateFees = Debits = Tax1Total = Tax2Total = Money();
        m_store.VoidTransaction(this, transId);
        // The void reads the customers again: they are left on this member.
        // Opened from the customer editor, the row is being edited and the
        // read kept it and what was typed; moving would save that edit.
        storedb::Table *members = m_store.Subscribers;
        if (members->State() == storedb::DataSetState::Browse
            && !members->Locate(QStringLiteral("SubsID"), m_subsid))
            ui::showMessage(shell::tx(QStringLiteral("Error")));
        // Reads the rows again so that the list, the totals and the balance show the state after
        // the void.
        LoadList();
    });
}
