/*
 * Takes back rented items one at a time by the reference typed into Edit1. Button2Click looks up
 * the item's open rental, asks about a fine when it is late, makes the return and adds a line to
 * the list. Each return is made at once, so the list is a record of what was done while the form
 * was open, not a selection waiting for confirmation. SpeedButton6Click opens the form and
 * announces the change when it closes.
 */
#include "counter/ReturnForm.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "core/datetext.h"
#include "core/daycount.h"
#include "core/texts.h"
#include "counter/RetForm.h"
#include "counter/rentaldata.h"
#include "counter/returndata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "storedb/dataset.h"
#include "ui_ReturnForm.h"

namespace {

enum Column { ColRef, ColTitle, ColCust, ColRented, ColDue, ColFee };

using shell::tx;

// Returns the button pressed, so it serves for plain notices and for the yes/no question alike.
int say(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok)
{
    return ui::messageBox(tx(text), kMessageCaption, icon, buttons);
}

} // namespace

TReturnForm::TReturnForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), ui(new Ui::TReturnForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QTreeWidget *list = ui->ListView1;
    // These widths belong to columns 1 to 5, hence the c + 1 below: 200 goes to the title and 110
    // to the fee. Column 0 gets no width here.
    const int widths[] = {200, 70, 80, 92, 110};
    for (int c = 0; c < 5; ++c)
        list->header()->resizeSection(c + 1, widths[c]);
    // The two date columns hold a whole date, the others their headings.
    const QFontMetrics fm(list->font());
    const int dateWidth = fm.horizontalAdvance(shortDateText(QDate(2026, 12, 28)))
        + 2 * fm.horizontalAdvance(QLatin1Char('0'));
    // Only ever widens: a date column already wider than the sample date keeps its width.
    for (int c : {ColRented, ColDue})
        list->header()->resizeSection(c, qMax(list->header()->sectionSize(c), dateWidth));
    ui::widenToHeadings(list->header());
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Button1 closes the form, so it must not become the default button just by getting the focus.
    ui->Button1->setAutoDefault(false);
    ui->Edit1->setFocus();
    connect(ui->Button2, &QPushButton::clicked, this, &TReturnForm::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TReturnForm::~TReturnForm() = default;

QLineEdit *TReturnForm::Edit1() const { return ui->Edit1; }
QTreeWidget *TReturnForm::ListView1() const { return ui->ListView1; }

void TReturnForm::Button2Click()
{
    const QString typed = ui->Edit1->text().trimmed();
    if (typed.isEmpty())
        return;
    ui::runOrShowError([&] {
        storedb::Connection &conn = *m_store.DataConn;
        counter::ScanRefusal refusal = counter::ScanRefusal::None;
        const std::optional<counter::ScannedItem> item = counter::findScannedItem(conn, typed, refusal);
        // Each refusal leaves the lambda with the typed reference still in the box, to be
        // corrected. Past the switch the refusal is None, and the code below relies on item
        // holding a value.
        switch (refusal) {
        case counter::ScanRefusal::NotInInventory:
            say(QStringLiteral("Film item not in inventory!"), ui::Icon::Question);
            return;
        case counter::ScanRefusal::InvalidCategory:
            say(QStringLiteral("Invalid rental category assigned to film item!"), ui::Icon::Question);
            return;
        case counter::ScanRefusal::NotOnRentalList:
            say(QStringLiteral("Item not on rental list"), ui::Icon::Warning);
            return;
        case counter::ScanRefusal::None:
            break;
        }
        const counter::ReturnSettings settings = counter::currentReturnSettings(m_store);
        const qint32 days = counter::overdueDays(item->due, nowDayCount(), settings.closed);
        std::optional<counter::LateFee> charge;
        // The question comes only for a late item; 3 days late reads "Item is 3 day(s) overdue.
        // Apply fine?". Answering No leaves charge empty, and the item is still returned, without
        // a fine.
        if (days > 0
            && say(QStringLiteral("Item is ") + QString::number(days) + QStringLiteral(" day(s) overdue. Apply fine?"),
                   ui::Icon::Warning, ui::Buttons::YesNo)
                   == ui::mrYes)
            charge = counter::lateFeeWithTaxes(counter::lateFeeAmount(item->feePerDay, days), item->terms,
                                               settings.rates, settings.taxLateFees);
        // Must come before the list line and the clearing of the box: if it throws, no line claims
        // a return that failed, and the reference stays for another try.
        counter::returnScannedItem(conn, typed, *item, charge, settings, QDate::currentDate());
        auto *row = new QTreeWidgetItem(ui->ListView1);
        row->setText(ColRef, typed);
        row->setText(ColTitle, item->title);
        row->setText(ColCust, item->custId);
        row->setText(ColRented, shortDateText(item->rented));
        row->setText(ColDue, shortDateText(dateOfDayCount(item->due)));
        // Shows the fine with its taxes: 6.00 with 0.60 of tax appears as 6.60 in all. "none"
        // covers both an item on time and a fine declined.
        row->setText(ColFee, charge ? charge->total().format() : QStringLiteral("none"));
        ui->Edit1->clear();
        m_store.Inventory->Refresh();
        m_store.Subscribers->Refresh();
        m_store.FilmLog->Refresh();
    });
}

namespace counter {

void SpeedButton6Click(StoreContext &store, QWidget *parent)
{
    ui::runOrShowError([&] {
        {
            TReturnForm form(store, parent);
            ui::showModal(&form);
        }
        // Sent however the form was closed, since returns made in it stand and closing does not
        // undo them.
        store.NotifyStoreChanged();
    });
}

} // namespace counter
