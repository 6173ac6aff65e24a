/*
 * Returns several of one member's rentals in one step and charges their late fees. LoadRentals
 * fills the list and m_rows side by side, and OkClick picks the ticked rows by position and passes
 * them to returnRentals. BulkReturn1Click opens the dialog for a chosen member, and the renew
 * screen opens it for its own. The return settings are gathered once to show the fees and again
 * when the return is made.
 */
#include "counter/RetForm.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeWidget>

#include "core/datetext.h"
#include "core/daycount.h"
#include "core/texts.h"
#include "counter/TransForm.h"
#include "counter/memberpanel.h"
#include "counter/rentaldata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "storedb/dataset.h"
#include "ui_RetForm.h"

namespace {

enum Column { ColCust, ColRef, ColTitle, ColRented, ColDue, ColFee };

using shell::tx;

} // namespace

namespace counter {

// Built anew from the store context on each call, so callers should fetch it when they need it and
// not keep it. The one-by-one return screen uses it as well.
ReturnSettings currentReturnSettings(StoreContext &store)
{
    ReturnSettings s;
    s.closed = readCalendar(*store.ClosDays).closed;
    s.rates = TaxRates{store.TaxRate1, store.TaxRate2};
    s.taxLateFees = store.TaxLateFees;
    const OfferSettings offers = readOffers(*store.Offers);
    s.offer1Days = offers.offer1Days;
    s.offer1SameCat = offers.offer1SameCat;
    s.wid = store.WorkerWID;
    return s;
}

} // namespace counter

TRetForm::TRetForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), ui(new Ui::TRetForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QTreeWidget *list = ui->ChoiceView;
    const int widths[] = {90, 70, 230, 90, 110, 80};
    for (int c = 0; c < 6; ++c)
        list->header()->resizeSection(c, widths[c]);
    // The due stamp shows whole, its time too; the title gives way.
    {
        const QFontMetrics fm(list->font());
        const QString longestDue = dateTimeText(toDayCount(QDateTime(QDate(2026, 12, 28), QTime(23, 0))));
        // The sample has two-digit day, month and hour, plus two zeros' width as margin. If it
        // needs 140, the due column grows by 30 over its 110 and the title shrinks from 230 to
        // 200. The title never goes below 120, even when the due column needs more.
        const int due = fm.horizontalAdvance(longestDue) + 2 * fm.horizontalAdvance(QLatin1Char('0'));
        list->header()->resizeSection(ColDue, std::max(due, widths[ColDue]));
        list->header()->resizeSection(ColTitle, std::max(widths[ColTitle] - (due - widths[ColDue]), 120));
    }
    list->headerItem()->setTextAlignment(ColFee, Qt::AlignRight);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps Cancel from becoming the default button, and so answering Enter, just because it has
    // the focus.
    ui->Cancel->setAutoDefault(false);
    connect(ui->Ok, &QPushButton::clicked, this, &TRetForm::OkClick);
    connect(ui->Cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // The clicked signal comes from the clerk's action and not from setChecked in code, so setting
    // the box by program does not touch the rows' ticks.
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TRetForm::CheckBox1Click);
}

TRetForm::~TRetForm() = default;

QTreeWidget *TRetForm::ChoiceView() const { return ui->ChoiceView; }

// Appends to the list and to m_rows without clearing them, so it is meant to be called once per
// form. The text must be the member's number; anything else converts to 0.
void TRetForm::LoadRentals(const QString &subsIdText)
{
    SubsIdText = subsIdText;
    storedb::Connection &conn = *m_store.DataConn;
    const counter::ReturnSettings settings = counter::currentReturnSettings(m_store);
    // Taken once, so that all rows are measured against the same moment.
    const double now = nowDayCount();
    for (const counter::OpenRental &r : counter::readOpenRentals(conn, subsIdText.toInt())) {
        auto *row = new QTreeWidgetItem(ui->ChoiceView);
        row->setText(ColCust, r.custId);
        row->setText(ColRef, r.ref);
        row->setText(ColTitle, r.title);
        row->setText(ColRented, shortDateText(r.rented));
        row->setText(ColDue, dateTimeText(r.due));
        row->setTextAlignment(ColFee, Qt::AlignRight | Qt::AlignVCenter);
        row->setCheckState(ColCust, Qt::Unchecked);
        RetDat dat{r.logid, r.catid, r.ref, Money(), r.title};
        QString cell = QStringLiteral("none");
        const qint32 days = counter::overdueDays(r.due, now, settings.closed);
        if (days > 0) {
            const std::optional<Money> &perDay = r.feePerDay;
            // Without a fee per day the clerk is warned and the row stays in the list with "none"
            // and a zero fee; it can still be ticked and returned.
            if (!perDay) {
                ui::messageBox(tx(QStringLiteral("invalid rental category for item#")) + QLatin1Char(' ') + r.ref,
                               kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
            } else {
                // Two amounts part here: the row's data keeps the fee before taxes, while the cell
                // shows it with them. A fee of 6.00 with 0.60 of tax is kept as 6.00 and shown as
                // 6.60.
                dat.fee = counter::lateFeeAmount(*perDay, days);
                cell = counter::lateFeeWithTaxes(dat.fee, r.terms, settings.rates, settings.taxLateFees)
                           .total()
                           .format(QStringLiteral("###,###,##0.00"));
            }
        }
        row->setText(ColFee, cell);
        m_rows.push_back(dat);
    }
}

// Gives all rows the state of the box, overriding ticks set one by one.
void TRetForm::CheckBox1Click()
{
    const Qt::CheckState state = ui->CheckBox1->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < ui->ChoiceView->topLevelItemCount(); ++i)
        ui->ChoiceView->topLevelItem(i)->setCheckState(ColCust, state);
}

void TRetForm::OkClick()
{
    const int answer = ui::messageBox(
        tx(QStringLiteral(
            "Are you sure you want to return the selected items and add the Late fee to customers account?")),
        kMessageCaption, ui::Icon::Question, ui::Buttons::YesNoCancel);
    if (answer != ui::mrYes) {
        done(ui::mrOk);
        return;
    }
    std::vector<counter::ReturnRow> ticked;
    for (int i = 0; i < ui->ChoiceView->topLevelItemCount(); ++i) {
        if (ui->ChoiceView->topLevelItem(i)->checkState(ColCust) != Qt::Checked)
            continue;
        // The list position is the index into m_rows, which holds as long as both keep their
        // loading order. The fee taken along is the one worked out when the list was loaded.
        const RetDat &d = m_rows[size_t(i)];
        ticked.push_back({d.logid, d.catid, d.ref, d.title, d.fee});
    }
    qint32 transid = 0;
    // A failure leaves nothing of the return and the form open.
    if (!ui::runOrShowError([&] {
            transid = counter::returnRentals(*m_store.DataConn, SubsIdText.toInt(), ticked,
                                             counter::currentReturnSettings(m_store), QDate::currentDate());
        }))
        return;
    // Refreshed before the receipt question, so that the data sets already reflect the return
    // while that message waits.
    m_store.Inventory->Refresh();
    m_store.FilmLog->Refresh();
    m_store.Subscribers->Refresh();
    // A transaction number of 0 means there is nothing to print, and the question is skipped.
    if (transid != 0
        && ui::messageBox(tx(QStringLiteral("Do you want to print a receipt?")), kMessageCaption, ui::Icon::Question,
                          ui::Buttons::YesNo)
               == ui::mrYes) {
        // The receipt form is not shown; its button handler is called directly. The return has
        // been made by now, so an error here is reported and the dialog closes all the same.
        TTransForm receipt(m_store, transid, this);
        ui::runOrShowError([&receipt] { receipt.Button2Click(); });
    }
    done(ui::mrOk);
}

namespace counter {

void BulkReturn1Click(StoreContext &store, QWidget *parent)
{
    ui::runOrShowError([&] {
        const std::optional<qint32> subsid = chooseMember(store, parent);
        // Leaves just the lambda: with no member chosen, nothing is refreshed and no notice is
        // sent.
        if (!subsid)
            return;
        {
            TRetForm form(store, parent);
            form.LoadRentals(QString::number(*subsid));
            if (ui::showModal(&form) == ui::mrOk)
                store.Subscribers->Refresh();
        }
        // Sent after the dialog is destroyed and whatever its result. An exception while loading
        // skips it, and runOrShowError reports the error.
        store.NotifyStoreChanged();
    });
}

} // namespace counter
