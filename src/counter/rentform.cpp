/*
 * Runs the counter's rental screen for one member, from the opening look-ups to payment or hold.
 * The pricing state and the list are kept in step: row i shows line i, so code that adds or
 * removes a line changes the pricing first, then the list, then refreshes the totals. Scans and
 * searches meet in AddRentalItem, which branches into a sale line or a rental line. Payment hands
 * a snapshot of the lines and boxes to TakeRentalPayment, while a recall replaces the member, the
 * pricing state and the rows together. The member's row is read again after dialogs that can
 * change it, and the labels are then filled from it.
 */
#include "counter/rentform.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QStyle>

#include "core/amounttext.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "core/texts.h"
#include "counter/DiscForm.h"
#include "counter/FDays.h"
#include "counter/PointForm.h"
#include "counter/RListForm.h"
#include "counter/RecForm.h"
#include "counter/RetForm.h"
#include "counter/counter.h"
#include "counter/countersql.h"
#include "counter/countertotals.h"
#include "counter/memberpanel.h"
#include "counter/holds.h"
#include "counter/planrenewal.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/totals.h"
#include "counter/rentaldata.h"
#include "counter/rentalpayment.h"
#include "counter/rentalrecall.h"
#include "counter/reservationlookups.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"
#include "storedb/storeschema.h"
#include "ui_rentform.h"

using counter::transdat;
using PoleDetail = counter::CounterTotals::PoleDetail;

namespace {

// List columns.
enum Column { ColItem, ColTitle, ColDays, ColDue, ColAmount, ColTax, ColEmpty };

using shell::tx;

// The text is translated here, so callers pass the source wording; messages put together from
// several pieces translate the pieces first.
int say(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok)
{
    return ui::messageBox(tx(text), kMessageCaption, icon, buttons);
}

// Any answer other than Yes counts as a no.
bool askYes(const QString &text, ui::Icon icon = ui::Icon::Question)
{
    return say(text, icon, ui::Buttons::YesNo) == ui::mrYes;
}

QString amount(Money m) { return m.format(); }

} // namespace

// Builds the widgets and reads the member but asks the clerk nothing; messages and the look-ups
// behind them wait for FormShow, when the screen is visible.
TFRent::TFRent(StoreContext &store, qint32 subsid, QWidget *parent)
    : QDialog(parent), SubsID(subsid), ui(new Ui::TFRent), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // Comes first because the prepaid count, the member panel and the photo below all need the
    // member's row or its data source.
    OpenMember();
    m_pricing = std::make_unique<counter::RentalPricing>(counter::readOffers(*store.Offers),
                                                         counter::TaxRates{store.TaxRate1, store.TaxRate2},
                                                         QDate::currentDate());
    m_pricing->prepaid().initial = qint32(member("PRERENTALS")->asInteger());
    // The totals get a function instead of a reference because a recall puts a new RentalPricing
    // into m_pricing, and a stored reference would then point at the destroyed one.
    m_totals = new counter::CounterTotals(store, {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Label34, ui->Memo1},
                                          [this]() -> const counter::RentalPricing & { return *m_pricing; }, this);
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5})
        e->setAlignment(Qt::AlignRight);
    ui->CheckBox1->hide();
    // Push buttons in a Qt dialog are auto-default, so Enter in an edit box could press one of
    // them. A scan that ends with Enter must not do that.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // The member panel shows the member's row.
    counter::bindMemberPanel(this, m_memberSource);
    SetUpList();
    // The scan box holds a whole reference of 20 characters.
    ui->Edit6->setMinimumWidth(ui->Edit6->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W')))
                               + 4 * ui->Edit6->fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 8);
    SetUpMenu();
    // The balloon hints of the list and the account button.
    ui->ListView1->setToolTip(QStringLiteral("Double click an item to edit its price"));
    ui->Button5->setToolTip(QStringLiteral("Modify customer's account."));
    for (QWidget *w : {static_cast<QWidget *>(ui->ListView1), static_cast<QWidget *>(ui->Button5)})
        w->setToolTipDuration(5000);
    SetUpButtons();
    // The list is watched twice: key presses arrive at the view itself, mouse events at its
    // viewport.
    for (QObject *o : {static_cast<QObject *>(ui->Edit6), static_cast<QObject *>(ui->ListView1),
                       static_cast<QObject *>(ui->ListView1->viewport())})
        o->installEventFilter(this);
    ui->Edit6->setFocus();
    // One days dialog serves the whole screen, so the period chosen for one item is still selected
    // when the next one is asked about.
    m_days = new TFDays(store, this);
    ShowPhoto();
}

// The query takes the member as a parameter, which lets ShowRecalled point the same query, and the
// panel bound to it, at another member.
void TFRent::OpenMember()
{
    // The member's own row, read afresh.
    m_member = new storedb::Query(this, m_store.DataConn);
    m_member->setSQL(counter::sql::MemberRow);
    storedb::addDeclaredFields(*m_member, QStringLiteral("SUBSCRIBERS"));
    m_member->ParamByName(QStringLiteral("subsid")).setAsInteger(SubsID);
    ReadMember();
    m_memberSource = new storedb::DataSource(this, m_member);
}

void TFRent::SetUpList()
{
    QTreeWidget *list = ui->ListView1;
    list->setHeaderLabels({QStringLiteral("Item #"), QStringLiteral("Title"), QStringLiteral("# Days"),
                           QStringLiteral("Date Due"), QStringLiteral("Amount"), QStringLiteral("Tax"), QString()});
    list->headerItem()->setTextAlignment(ColAmount, Qt::AlignRight);
    list->headerItem()->setTextAlignment(ColTax, Qt::AlignRight);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column shows whole at the screen's size: the fixed columns as
    // wide as their longest text, the title taking what is left.
    const QFontMetrics fm(list->font());
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char('0'));
    // A sample with two digits in day, month and hour, so the column is measured on a long date
    // rather than a short one.
    const QString longestDue = dateTimeText(toDayCount(QDateTime(QDate(2026, 12, 28), QTime(23, 0))));
    const int amountWidth = fm.horizontalAdvance(QStringLiteral("0,000.00")) + pad;
    const struct {
        int column;
        int width;
    } widths[] = {{ColItem, fm.horizontalAdvance(QStringLiteral("0000000000")) + pad},
                  {ColDays, fm.horizontalAdvance(QStringLiteral("# Days")) + pad},
                  {ColDue, fm.horizontalAdvance(longestDue) + pad},
                  {ColAmount, amountWidth},
                  {ColTax, amountWidth}};
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(fm.horizontalAdvance(QStringLiteral("000")));
    // The title keeps room for 16 characters beside the member panel.
    int listWidth = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list)
        + fm.averageCharWidth() * 16 + pad;
    // Fixes each column's width and adds it to the width the whole list needs, which already holds
    // the frame, the scroll bar and 16 title characters.
    for (const auto &w : widths) {
        header->resizeSection(w.column, w.width);
        listWidth += w.width;
    }
    // The larger of the two is kept, so a wider minimum from the form design is never reduced.
    list->setMinimumWidth(std::max(list->minimumWidth(), listWidth));
    header->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    list->setColumnHidden(ColEmpty, true);
}

void TFRent::SetUpMenu()
{
    // "I Want To": each entry works only when its records dialog is there.
    const shell::RecordsDialogs &records = m_store.Records;
    PopupMenu1 = new QMenu(this);
    QAction *product = PopupMenu1->addAction(QStringLiteral("&Search and Add Product"));
    product->setObjectName(QStringLiteral("SearchandaddProduct1"));
    QAction *item = PopupMenu1->addAction(QStringLiteral("Search and Add &Rental Item"));
    item->setObjectName(QStringLiteral("SearchandAddRentalItem1"));
    connect(product, &QAction::triggered, this, &TFRent::SearchandaddProduct1Click);
    connect(item, &QAction::triggered, this, &TFRent::SearchandAddRentalItem1Click);
    // A records dialog that was not supplied is an empty function, which converts to false and
    // greys the entry out.
    item->setEnabled(bool(records.searchRentalItem));
    product->setEnabled(bool(records.chooseProduct));
}

void TFRent::SetUpButtons()
{
    // Function keys by button: F10 opens the add menu, F3 holds, F4 recalls, F5 shows the history,
    // F6 the returns, F8 takes the payment and F9 closes the screen.
    const struct {
        QPushButton *button;
        int key;
    } keys[] = {{ui->BitBtn4, Qt::Key_F10}, {ui->Button12, Qt::Key_F3}, {ui->Button13, Qt::Key_F4},
                {ui->Button9, Qt::Key_F5},  {ui->Button10, Qt::Key_F6}, {ui->BitBtn8, Qt::Key_F7},
                {ui->BitBtn1, Qt::Key_F8},  {ui->Button14, Qt::Key_F9}};
    for (const auto &k : keys)
        k.button->setShortcut(QKeySequence(k.key));

    // A button that opens a records dialog works only when the dialog is there.
    const shell::RecordsDialogs &records = m_store.Records;
    ui->Button4->setEnabled(bool(records.showCurrentRentals));
    ui->Button5->setEnabled(bool(records.showAccount));
    ui->Button9->setEnabled(bool(records.showHistory));
    ui->Button1->setEnabled(bool(records.editMember));
    ui->Button8->setEnabled(bool(records.searchRentalItem));
    ui->Button7->setEnabled(bool(records.chooseProduct));

    // Slot names do not follow the button names: Button1 runs Button3xClick, Button3 runs
    // Button3Click and Button14 runs Button8Click. Trace a button through this table before
    // changing its handler.
    connect(ui->Button1, &QPushButton::clicked, this, &TFRent::Button3xClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TFRent::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFRent::Button3Click);
    connect(ui->Button8x, &QPushButton::clicked, this, &TFRent::Button8xClick);
    connect(ui->Button7, &QPushButton::clicked, this, &TFRent::SearchandaddProduct1Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TFRent::SearchandAddRentalItem1Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFRent::BitBtn4Click);
    connect(ui->Button14, &QPushButton::clicked, this, &TFRent::Button8Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFRent::BitBtn1Click);
    connect(ui->Button12, &QPushButton::clicked, this, &TFRent::Button12Click);
    connect(ui->Button13, &QPushButton::clicked, this, &TFRent::Button13Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TFRent::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TFRent::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TFRent::Button6Click);
    connect(ui->Button9, &QPushButton::clicked, this, &TFRent::Button9Click);
    connect(ui->Button10, &QPushButton::clicked, this, &TFRent::Button10Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, [this] { counter::SpeedButton1Click(m_store, this); });
}

TFRent::~TFRent() = default;

QTreeWidget *TFRent::ListView1() const { return ui->ListView1; }
QLineEdit *TFRent::Edit6() const { return ui->Edit6; }
QLineEdit *TFRent::Edit2() const { return ui->Edit2; }
QLineEdit *TFRent::Edit3() const { return ui->Edit3; }

storedb::Field *TFRent::member(const char *column) const
{
    return m_member->FieldByName(QString::fromLatin1(column));
}

void TFRent::ReadMember()
{
    // Read whole within a transaction of its own, so that no cursor is left
    // open on the member's one row while the screen waits for the clerk.
    const storedb::ReadTransaction read(*m_store.DataConn);
    // A refresh keeps the member the query was opened with. To change members, ShowRecalled closes
    // the query first, so that this takes the Open branch with the new parameter.
    if (m_member->Active())
        m_member->Refresh();
    else
        m_member->Open();
}

// ---------------------------------------------------------------- opening

void TFRent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window appears again, but the opening look-ups and
    // messages belong to the first one. The flag is set before FormShow because its message boxes
    // run an event loop of their own.
    if (!m_shown) {
        m_shown = true;
        ui::runOrShowError([this] { FormShow(); });
    }
}

// Fills the screen and tells the clerk what matters at the start, in this order: rentals still
// out, reservations for today, the unlimited plan and last the member's comment.
void TFRent::FormShow()
{
    ui->CheckBox2->setChecked(m_store.PrintReceipts);
    ShowMember();
    UpdatePrepaid(0);

    // The opening's look-ups read together, in one transaction that ends
    // before anything is said to the clerk.
    counter::RentalCounts counts;
    QStringList reserved;
    QList<counter::FamilyMember> family;
    {
        storedb::Connection &conn = *m_store.DataConn;
        const storedb::ReadTransaction read(conn);
        counts = counter::readRentalCounts(conn, SubsID);
        reserved = counter::reservedTodayTitles(conn, SubsID);
        family = counter::readFamily(conn, SubsID);
    }
    ShowCounts(counts);

    // Says nothing for a member with no rentals out; the label filled by ShowCounts just above is
    // the source of both numbers.
    if (ui->Label15->text() != QLatin1String("0"))
        say(tx(QStringLiteral("Current rentals")) + QStringLiteral(": ") + ui->Label15->text() + QStringLiteral("  ")
                + tx(QStringLiteral("Rentals Due")) + QStringLiteral(": ") + ui->Label17->text(),
            ui::Icon::Information);

    if (!reserved.isEmpty())
        say(counter::reservedTodayText(reserved), ui::Icon::Information);

    // The sub total beside the start text; a one-line pole keeps the start
    // text alone.
    m_totals->PoleLine1 = m_store.PoleStartText().line1;
    m_totals->refresh(false);
    // Cleared again so that later refreshes do not keep showing the start text.
    m_totals->PoleLine1.clear();

    // Uses the family read in the transaction above, where FillFamily would query it once more.
    counter::fillFamilyBox(ui->ComboBox1, family);
    // Has to run before the balance label is filled: a renewal makes it read the member's row
    // again, and the label then shows the balance after the renewal.
    CheckUnlimitedPlan();
    ui->Label18->setText(member("ACCBAL")->asMoney().format());

    if (!member("COMMENT")->asString().trimmed().isEmpty()) {
        // Draws the finished screen at once, so that the comment dialog does not open over a
        // half-painted window.
        repaint();
        QApplication::beep();
        if (const auto &show = m_store.Records.showMemberComment)
            show(m_store, this, SubsID);
    }
}

void TFRent::ShowMember()
{
    ui->Label35->setText(member("FIRSTNAME")->asString() + QLatin1Char(' ') + member("INITIAL")->asString()
                         + QLatin1Char(' ') + member("LASTNAME")->asString());
    ui->Label36->setText(member("ADDRESS")->asString());
}

void TFRent::ShowPhoto()
{
    counter::showMemberPhoto(ui->Image1, member("PICFILE")->asString(), m_store.MemberPhotoFolder);
}

void TFRent::FillFamily()
{
    counter::fillFamilyBox(ui->ComboBox1, *m_store.DataConn, SubsID);
}

void TFRent::ShowCounts() { ShowCounts(counter::readRentalCounts(*m_store.DataConn, SubsID)); }

void TFRent::ShowCounts(const counter::RentalCounts &counts)
{
    ui->Label15->setText(QString::number(counts.out));
    ui->Label17->setText(QString::number(counts.due));
}

// Passes the plan, its date and the balance to the renewal check and keeps whether the plan covers
// this rental. AddRentalLine uses that flag for the base price of each item added later.
void TFRent::CheckUnlimitedPlan()
{
    // From the member's row as the screen has just read it.
    counter::MemberPlan row;
    row.plan = member("RPLAN")->value().toLongLong();
    // A missing date becomes an invalid QDate, which is how the check sees that there is none.
    row.feeDate = member("EXPIRY DATE")->isNull() ? QDate() : member("EXPIRY DATE")->value().toDate();
    row.balance = storedb::moneyValue(member("ACCBAL")->value());
    const counter::PlanState plan = counter::checkUnlimitedPlan(m_store, SubsID, m_pricing->taxRates(), row);
    // The renewal changed the stored member, so the row held here is out of date until it is read
    // again.
    if (plan.renewed)
        ReadMember();
    UnlimitedPlan = plan.covered;
}

// Goes through the pricing state, which owns the counts, and then redraws the labels; the opening
// passes 0 just to get them drawn.
void TFRent::UpdatePrepaid(int n)
{
    m_pricing->prepaid().update(n);
    ShowPrepaid();
}

void TFRent::ShowPrepaid()
{
    const counter::PrepaidCounts &p = m_pricing->prepaid();
    ui->Label20->setText(QString::number(p.initial));
    ui->Label21->setText(QString::number(p.added));
    ui->Label25->setText(QString::number(p.used));
    ui->Label26->setText(QString::number(p.available()));
}

// ---------------------------------------------------------------- totals

void TFRent::RefreshTotals() { m_totals->refresh(); }

void TFRent::Edit2Exit() { m_totals->percentLeft(); }

void TFRent::Edit3Exit() { m_totals->amountLeft(); }

// Handles Enter in the scan box, Delete in the list and mouse presses on its rows. Returning true
// consumes the event; everything else goes on to QDialog.
bool TFRent::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == ui->Edit6 && enter) {
            // One item per scan; the box is ready for the next whatever came
            // of this one.
            const QString ref = ui->Edit6->text().trimmed();
            // AddRentalItem shows its own errors instead of letting them out, so the box is
            // cleared after a failed scan as well.
            AddRentalItem(ref);
            ui->Edit6->clear();
            return true;
        }
        // Delete does the same as the remove button, including its refusal for prepaid rentals in
        // use.
        if (watched == ui->ListView1 && key == Qt::Key_Delete) {
            Button2Click();
            return true;
        }
    } else if (watched == ui->ListView1->viewport()) {
        // Remembers the row under the mouse, or null when the press falls below the last row, for
        // the double click to act on.
        if (type == QEvent::MouseButtonPress)
            ClickedItem = ui->ListView1->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (type == QEvent::MouseButtonDblClick) {
            // Qt sends a double-click event in place of the second press, so the row is taken
            // again from this event's own position.
            ClickedItem = ui->ListView1->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            ListView1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRent::keyPressEvent(QKeyEvent *event)
{
    // Escape does not leave the screen: only EXIT and the close box do.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key without calling the base class keeps QDialog from rejecting the
        // dialog, its normal answer to Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- rows

int TFRent::RowOf(QTreeWidgetItem *item) const { return item ? ui->ListView1->indexOfTopLevelItem(item) : -1; }

// Gives -1 when no row is current, which callers must check before using it as a line index.
int TFRent::SelectedRow() const { return RowOf(ui->ListView1->currentItem()); }

// The line must already be in the pricing state and index must be its position at the end, because
// the new row goes to the bottom of the list and its amounts are fetched by that index.
QTreeWidgetItem *TFRent::AppendRow(int index, const QString &caption, const QString &title, const QString &days,
                                   const QString &due)
{
    auto *row = new QTreeWidgetItem(ui->ListView1);
    row->setText(ColItem, caption);
    row->setText(ColTitle, title);
    row->setText(ColDays, days);
    row->setText(ColDue, due);
    row->setTextAlignment(ColAmount, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(ColTax, Qt::AlignRight | Qt::AlignVCenter);
    ShowAmounts(index);
    return row;
}

// Redraws one row from its pricing line; index has to be valid in both the list and the pricing
// state. The tax column shows both taxes as one sum, so taxes of 0.30 and 0.20 read 0.50.
void TFRent::ShowAmounts(int index)
{
    QTreeWidgetItem *row = ui->ListView1->topLevelItem(index);
    const transdat &line = m_pricing->line(index);
    row->setText(ColAmount, amount(line.subtotal));
    row->setText(ColTax, amount(line.tax1 + line.tax2));
}

// ---------------------------------------------------------------- rental items

void TFRent::AddRentalItem(const QString &ref)
{
    // The checks run from unknown reference to earlier rental, availability and state, and any
    // refusal leaves the screen unchanged. Errors thrown on the way are shown here, so callers
    // need no handling of their own.
    ui::runOrShowError([&] {
        storedb::Connection &conn = *m_store.DataConn;
        const std::optional<counter::RentalItem> item = counter::findRentalItem(conn, ref);
        if (!item) {
            say(QStringLiteral("Item not in database?"), ui::Icon::Question);
            return;
        }
        // An earlier rental of the same title or disc is only a warning: the clerk may issue the
        // item anyway.
        switch (counter::findEarlierRental(conn, SubsID, item->title, ref)) {
        case counter::EarlierRental::SameTitle:
            if (!askYes(QStringLiteral("Customer has rented a movie with this title previously. Issue anyway?")))
                return;
            break;
        case counter::EarlierRental::SameDisc:
            if (!askYes(QStringLiteral("Customer has rented this DVD previously. Issue anyway?")))
                return;
            break;
        case counter::EarlierRental::None:
            break;
        }
        // Unlike the questions around it this is a firm stop; no answer lets an item through that
        // is neither available nor for sale.
        if (item->avail != QLatin1String("Available") && item->avail != QLatin1String("For Sale")) {
            say(QStringLiteral("Rental item is not available"), ui::Icon::Warning);
            return;
        }
        // States 0 and 1 pass without a question. Any other state needs the clerk's yes and then
        // continues as a rental, since only 1 leads to a sale line.
        if (item->state != 0 && item->state != 1
            && !askYes(QStringLiteral("This rental item is not active. Do you want to continue?")))
            return;
        if (item->state == 1)
            AddSaleLine(ref, *item);
        else
            AddRentalLine(ref, *item);
    });
}

// Sold items count as well as rented ones, but a product whose ID happens to equal the FILMID does
// not, because the line type is compared first.
bool TFRent::ItemOnScreen(const QString &ref, qint32 filmid) const
{
    // References are found without regard to letter case, so "d4" and "D4"
    // are one disc; its titles share the reference but not the FILMID.
    for (int i = 0; i < m_pricing->lineCount(); ++i) {
        const counter::transdat &line = m_pricing->line(i);
        if (line.itype == counter::lkRentalItem
            && (line.itemid == filmid || line.ref.trimmed().compare(ref.trimmed(), Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

// Adds an item that is for sale at its selling price. No period, reservation or prepaid rental is
// involved, so the days column stays empty and the due column carries the sale mark.
void TFRent::AddSaleLine(const QString &ref, const counter::RentalItem &item)
{
    if (ItemOnScreen(ref, item.filmid)) {
        say(QStringLiteral("Item has already been selected?"), ui::Icon::Warning);
        return;
    }
    RentalSold = true;
    const transdat line = counter::saleLine(item.filmid, ref, item.title, item.sellPrice, item.terms,
                                            m_pricing->taxRates());
    const int index = m_pricing->addLine(line, item.terms);
    AppendRow(index, ref, item.title, QString(), QStringLiteral("**") + tx(QStringLiteral("Sale")));
    m_totals->setLinePole(item.title, line.subtotal, PoleDetail{tx(QStringLiteral("Sale"))});
    RefreshTotals();
}

// Fills period and returns true, or returns false when the default period applies and is not
// valid. With the dialog the clerk is asked until the answer is valid, so that path does not
// return false.
bool TFRent::AskPeriod(const counter::CategoryPrices &category, counter::RentalPeriod &period)
{
    const QString refused = QStringLiteral("A rental period is at least 1 day!");
    storedb::DataSet &closDays = *m_store.ClosDays;
    // With this setting on, the category's own default is used and no dialog opens.
    if (closDays.FieldByName(QStringLiteral("ALWAYSDEFAULT"))->asInteger() != 0) {
        const std::optional<int> days = counter::checkedRentalPeriod(category.defaultDays);
        if (!days) {
            say(refused, ui::Icon::Warning);
            return false;
        }
        period = {*days, false};
        return true;
    }
    const QDate today = QDate::currentDate();
    QComboBox *list = m_days->ComboBox1();
    // The preselection is made for the first rental of the screen; after that the box keeps the
    // clerk's last choice.
    if (FirstRental) {
        if (counter::weekendChoiceApplies(counter::readCalendar(closDays), today)) {
            // Fewer than eight entries means that the weekend choice has not been added yet. It
            // becomes the eighth entry, index 7, and is not added twice.
            if (list->count() < 8)
                list->addItem(tx(QStringLiteral("Weekend")));
            list->setCurrentIndex(7);
        } else {
            // Entry n - 1 stands for n days, up to 7: a default of 3 selects index 2, and a
            // default of 10 is cut to 7 and selects index 6.
            list->setCurrentIndex(std::min(category.defaultDays, 7) - 1);
        }
    }
    for (;;) {
        // The dialog can't be dismissed: closing it any way other than OK opens it again.
        while (ui::showModal(m_days) != ui::mrOk) {
        }
        const std::optional<counter::RentalPeriod> chosen = counter::periodFromDaysDialog(m_days->choice(), today);
        if (chosen) {
            period = *chosen;
            break;
        }
        say(refused, ui::Icon::Warning);
    }
    // The tick counts only while the box is visible in the dialog, and only after a second
    // question, because it changes a stored setting and not just this rental.
    QCheckBox *always = m_days->CheckBox1();
    if (always->isChecked() && always->isVisibleTo(m_days)
        && askYes(QStringLiteral("Are you sure you always want to use the default rental period?"), ui::Icon::Warning)) {
        // Posted to the shared settings table, so the next call of AskPeriod finds it and skips
        // the dialog.
        closDays.Edit();
        closDays.FieldByName(QStringLiteral("ALWAYSDEFAULT"))->setAsInteger(1);
        closDays.Post();
    }
    FirstRental = false;
    return true;
}

// Puts a rental on the screen. Duplicate, category, period and reservation checks come first and
// may each give up; the pricing state is changed only after all the questions have been answered.
void TFRent::AddRentalLine(const QString &ref, const counter::RentalItem &item)
{
    if (ItemOnScreen(ref, item.filmid)) {
        say(QStringLiteral("Item has already been selected?"), ui::Icon::Warning);
        return;
    }
    storedb::Connection &conn = *m_store.DataConn;
    const std::optional<counter::CategoryPrices> category = counter::readCategory(conn, item.catid);
    if (!category) {
        say(QStringLiteral("Invalid rental category assigned to film item!"), ui::Icon::Question);
        return;
    }
    counter::RentalPeriod period;
    if (!AskPeriod(*category, period))
        return;
    const QDate today = QDate::currentDate();
    const double due = counter::dueDate(counter::readCalendar(*m_store.ClosDays), today, period.days, period.weekend);

    // Reservations of this item over the rental's days.
    int ownId = item.filmid;
    double ownDate = due;
    // The look-up gets copies because it writes to them: the item and the due date go in, and the
    // reservation's own ID and date come out. The ID then serves for the delete and the date for
    // the message.
    const bool own = counter::FindCustomerReservation(conn, ownId, SubsID, toDayCount(today), ownDate);
    if (!own) {
        // Reservations of other members are looked up only when this member has none of their own
        // in the period. Here too the due date goes in and the date found comes back for the
        // message.
        int otherId = item.filmid;
        double otherDate = due;
        if (counter::FindReservation(conn, otherId, toDayCount(today), otherDate)
            && ui::messageBox(tx(QStringLiteral("item has been reserved on")) + QLatin1Char(' ')
                                  + shortDateText(dateOfDayCount(otherDate)) + QStringLiteral(". ")
                                  + tx(QStringLiteral("Do you want to continue?")),
                              tx(QStringLiteral("item")), ui::Icon::Warning, ui::Buttons::YesNo)
                != ui::mrYes)
            return;
    } else if (say(tx(QStringLiteral("This customer has reserved this item on")) + QLatin1Char(' ')
                       + shortDateText(dateOfDayCount(ownDate)) + QStringLiteral(". ")
                       + tx(QStringLiteral("Delete reservation?")),
                   ui::Icon::Warning, ui::Buttons::YesNo)
               == ui::mrYes) {
        // From here on no question ends the method early, so the reservation is not given up for
        // an item that the clerk then declines.
        conn.execute(counter::sql::DeleteReservation, {ownId});
    }

    counter::RentalLineInput input;
    // The question appears only while a prepaid rental is left; with none available the line is
    // charged.
    input.usePrepaid = m_pricing->prepaid().available() > 0
        && askYes(QStringLiteral("You have prepaid rentals. Do you want to use it?"));
    input.filmid = item.filmid;
    input.ref = ref;
    input.category = *category;
    // The unlimited plan enters the price here, with the flag as it stands now; lines already on
    // the screen keep theirs.
    input.price = counter::basePrice(*category, period.days, period.weekend, UnlimitedPlan);
    input.days = period.days;
    input.weekend = period.weekend;
    input.duedate = due;
    input.terms = item.terms;
    if (m_pricing->offer1Runs(*category)) {
        input.offer1Count = counter::readOffer1Count(conn, SubsID, m_pricing->offer1Counter(category->catid));
        // The && skips the question when the member does not qualify, and Cancel leaves the line
        // without the free rental.
        input.offer1Accepted = m_pricing->offer1Qualifies(*category, input.offer1Count)
            && say(QStringLiteral("Customer has qualified for 1 free rental. Apply now?"), ui::Icon::Warning,
                   ui::Buttons::OkCancel)
                == ui::mrOk;
    }
    // Adding a line can change the amounts of others, whose indices come back in this list. Their
    // rows are redrawn before the new row is appended, so each index must belong to a row already
    // there.
    QList<int> repriced;
    const int index = m_pricing->addRentalLine(input, &repriced);
    for (int r : repriced)
        ShowAmounts(r);
    // The arrows mark a disc that holds more titles than the one shown. They stay in the list; the
    // pole gets the plain title.
    AppendRow(index, ref, item.moreTitles ? item.title + QStringLiteral(">>>>>") : item.title,
              period.weekend ? QStringLiteral("WKD") : QString::number(period.days), dateTimeText(due));
    m_totals->setLinePole(item.title, m_pricing->line(index).subtotal, std::nullopt);
    RefreshTotals();
    if (input.usePrepaid)
        ShowPrepaid();
}

void TFRent::SearchandAddRentalItem1Click()
{
    const auto &search = m_store.Records.searchRentalItem;
    if (!search)
        return;
    // No value means nothing was chosen. A chosen reference takes the same path as a scanned one,
    // with the same checks.
    if (const std::optional<QString> ref = search(m_store, this))
        AddRentalItem(*ref);
}

// Opens the menu at the lower left corner of the button, in screen coordinates as popup() expects.
void TFRent::BitBtn4Click() { PopupMenu1->popup(ui->BitBtn4->mapToGlobal(ui->BitBtn4->rect().bottomLeft())); }

// ---------------------------------------------------------------- removing

void TFRent::Button2Click()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    QList<int> repriced;
    // The pricing state decides first, so a refusal leaves both it and the list as they were. An
    // example is a purchase of 5 prepaid rentals with none stored and 2 already used: removing it
    // would leave 0 - 2 = -2.
    if (m_pricing->removeLine(row, &repriced) == counter::RentalPricing::RemoveResult::PrepaidInUse) {
        say(QStringLiteral("There are used prepaid rentals. Deleting this entry would create a negative prepaid balance"),
            ui::Icon::Warning);
        return;
    }
    // Clears the pole texts, which may still name the line just removed.
    m_totals->PoleLine1.clear();
    m_totals->PoleLine2.clear();
    QTreeWidgetItem *gone = ui->ListView1->takeTopLevelItem(row);
    // Must be checked before the delete: ClickedItem would otherwise point at a destroyed row, and
    // the next double click could use it.
    if (ClickedItem == gone)
        ClickedItem = nullptr;
    delete gone;
    // Runs after the row is out of the list. The pricing state has already closed the gap, so an
    // index means the same line in both only from here on.
    for (int r : repriced)
        ShowAmounts(r);
    ShowPrepaid();
    RefreshTotals();
}

// ---------------------------------------------------------------- products

void TFRent::SearchandaddProduct1Click()
{
    const auto &choose = m_store.Records.chooseProduct;
    if (!choose)
        return;
    if (const std::optional<shell::ProductChoice> choice = choose(m_store, this))
        AddProduct(choice->productId, choice->qty);
}

void TFRent::ProductPoleLines(const QString &name, const transdat &line)
{
    m_totals->setLinePole(name, line.subtotal, PoleDetail{QString::number(line.qty), 5});
}

void TFRent::AddProduct(const QString &id, int qty)
{
    ui::runOrShowError([&] {
        // A product already listed is selected instead of added again. Its quantity stays as it
        // is, and the plus and minus buttons change it.
        for (int i = 0; i < m_pricing->lineCount(); ++i) {
            const transdat &l = m_pricing->line(i);
            QTreeWidgetItem *row = ui->ListView1->topLevelItem(i);
            if (l.itype == counter::lkProduct && !l.rentalsale && row->text(ColItem) == id) {
                ui->ListView1->setCurrentItem(row);
                ui->ListView1->setFocus();
                return;
            }
        }
        const std::optional<counter::Product> product = counter::findProduct(*m_store.DataConn, id);
        if (!product) {
            say(QStringLiteral("Item not found"), ui::Icon::Warning);
            return;
        }
        const transdat line = counter::productLine(product->prodid, qty, product->price, product->terms,
                                                   m_pricing->taxRates());
        const int index = m_pricing->addLine(line, product->terms);
        // The caption is the ID as it was passed in, and the loop above compares against that text
        // to find duplicates.
        AppendRow(index, id, product->name + QStringLiteral("  X") + QString::number(qty), QString(), QString());
        ProductPoleLines(product->name, line);
        RefreshTotals();
    });
}

void TFRent::Button3Click() { ChangeQty(1); }

void TFRent::Button8xClick() { ChangeQty(-1); }

void TFRent::ChangeQty(int delta)
{
    // The shared code picks the row and changes the line; the callback then only redraws. It
    // rebuilds the title from the product's name, so "  X2" is replaced by "  X3" and not added
    // to.
    m_totals->changeQty(*m_pricing, ui->ListView1, ColItem, delta, [this](int row, const counter::Product &product) {
        const transdat &line = m_pricing->line(row);
        ui->ListView1->topLevelItem(row)->setText(ColTitle, product.name + QStringLiteral("  X") + QString::number(line.qty));
        ShowAmounts(row);
        ProductPoleLines(product.name, line);
    });
}

// ---------------------------------------------------------------- prices by hand

void TFRent::ListView1DblClick()
{
    // A double click on the empty area leaves ClickedItem null, and there is then no price to
    // edit.
    if (ui->ListView1->topLevelItemCount() == 0 || !ClickedItem)
        return;
    const int row = RowOf(ClickedItem);
    if (row < 0)
        return;
    TDiscForm form(this);
    form.Edit1()->setText(ClickedItem->text(ColItem));
    form.Edit2()->setText(ClickedItem->text(ColTitle));
    form.Edit3()->setText(m_pricing->line(row).subtotal.format(QStringLiteral("#,###,##0.00")));
    if (ui::showModal(&form) != ui::mrOk)
        return;
    ui::runOrShowError([&] {
        // The row index was taken before the dialog opened and still holds, because the modal
        // dialog keeps the list from changing meanwhile. An unusable amount that throws is shown,
        // and the steps after it are skipped.
        m_pricing->setLinePrice(row, counter::discountBoxMoney(form.Edit3()->text()));
        ShowAmounts(row);
        RefreshTotals();
    });
}

// ---------------------------------------------------------------- member

void TFRent::Button3xClick()
{
    const auto &edit = m_store.Records.editMember;
    if (!edit)
        return;
    edit(m_store, this, SubsID, PendingAccountItems);
    // The row must be read before the photo and the name are drawn, since both take their values
    // from it.
    ReadMember();
    ShowPhoto();
    ShowMember();
    FillFamily();
}

// Closes without storing anything; the OK result makes the caller refresh the shared member table.
void TFRent::Button8Click() { done(ui::mrOk); }

void TFRent::BitBtn1Click()
{
    // Collected in list order, which is the order of the pricing lines, so paymentInput can pair
    // title i with line i.
    QStringList titles;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        titles << ui->ListView1->topLevelItem(i)->text(1);
    counter::RentalPaymentInput in = counter::paymentInput(*m_pricing, titles);
    in.subsid = SubsID;
    in.famid = ui->ComboBox1->currentData().toInt();
    // F8 leaves the focus where it is: the discount box being edited is
    // finished first, so that the payment takes the discount the screen
    // then shows, in both boxes.
    if (!m_totals->intoPayment(in))
        return;
    in.accountLinesTotal = AccountLinesTotal;
    in.pendingAccountItems = PendingAccountItems;
    in.printReceipt = ui->CheckBox2->isChecked();
    // A cancelled or failed payment leaves the screen as it was.
    bool paid = false;
    // If the payment throws, the error is shown and paid keeps its false, so the screen stays open
    // with its lines.
    ui::runOrShowError([&] { paid = counter::TakeRentalPayment(m_store, this, in); });
    if (paid) {
        // The payment has settled these account entries, so they are dropped before the screen
        // closes.
        PendingAccountItems.clear();
        done(ui::mrOk);
    }
}

// ---------------------------------------------------------------- hold and recall

void TFRent::Button12Click()
{
    // Cancel: the main window does not refresh the member.
    if (m_totals->hold(SubsID, ui->ComboBox1->currentData().toInt(), true))
        done(ui::mrCancel);
}

// Replaces the screen's content with a held rental. Every early return comes before ShowRecalled,
// so a cancelled or failed recall leaves the lines on the screen alone.
void TFRent::Button13Click()
{
    ui::runOrShowError([&] {
        storedb::Connection &conn = *m_store.DataConn;
        if (m_pricing->lineCount() > 0 && !askYes(QStringLiteral("Do you want to clear current transaction?")))
            return;
        if (!counter::holds::anyHold(conn, false)) {
            say(QStringLiteral("No transaction available!"), ui::Icon::Warning);
            return;
        }
        // The chosen ID is copied out of the inner block, so the list dialog is destroyed before
        // the hold is read.
        int hid = 0;
        {
            TRecForm list(m_store, TRecForm::Rentals, this);
            if (ui::showModal(&list) != ui::mrOk)
                return;
            hid = list.SelectedHid;
        }
        const QString gone = QString::fromLatin1(counter::holds::kHoldGone);
        // Read only after the choice was made, so the hold may have disappeared since the list was
        // shown; no value covers that case.
        const std::optional<counter::holds::Hold> hold = counter::holds::readHold(conn, hid);
        if (!hold) {
            say(gone, ui::Icon::Warning);
            return;
        }
        // A member no longer in the store leaves the screen and the hold as
        // they were.
        const QDate today = QDate::currentDate();
        // This local hides the member() accessor for the rest of the lambda.
        const std::optional<counter::RecalledMember> member = counter::readRecalledMember(conn, hold->subsid, today);
        if (!member) {
            say(QStringLiteral("customer not found"), ui::Icon::Warning);
            return;
        }
        const counter::RecallSettings settings{counter::readCalendar(*m_store.ClosDays),
                                               counter::readOffers(*m_store.Offers), m_pricing->taxRates(),
                                               m_store.Language};
        // Builds a separate result without touching the screen. An empty hold comes back complete
        // with 0 lines recalled, and the condition below lets it be taken off as well.
        counter::RentalRecall recall = counter::recallRental(conn, *hold, settings, member->prerentals, today);
        // The recalled lines leave the hold in one transaction; the rest
        // stay held.
        if ((recall.recalled > 0 || recall.complete()) && !counter::holds::takeLines(conn, *hold, recall.recalled)) {
            // The lines could not be taken from the hold, so the recalled copy is dropped; showing
            // it would put lines on this screen that are still held or were taken elsewhere.
            say(gone, ui::Icon::Warning);
            return;
        }
        // Moves the pricing state out of recall. The call of complete() afterwards still works
        // because it compares only the two counts.
        ShowRecalled(hold->subsid, member->unlimitedPlan, recall, hold->famid, hold->comment,
                     hold->discountPercent);
        // The lines that did come back are already on the screen; the message tells the clerk that
        // the rest are still held.
        if (!recall.complete()) {
            say(QStringLiteral("Error recalling transaction"), ui::Icon::Warning);
            m_store.ShowPoleStart();
        }
    });
}

// Switches the screen to the recalled member and rebuilds the list. The pricing state and the
// member's row are replaced before the labels, which read from both.
void TFRent::ShowRecalled(qint32 subsid, bool unlimitedPlan, counter::RentalRecall &recall, qint32 famid,
                          const QString &comment, double discountPercent)
{
    SubsID = subsid;
    // Closing makes ReadMember open the query with the new parameter; on an active query it would
    // only refresh the former member.
    m_member->Close();
    m_member->ParamByName(QStringLiteral("subsid")).setAsInteger(SubsID);
    ReadMember();
    UnlimitedPlan = unlimitedPlan;
    // Nothing of the screen before carries over: its account items belong
    // to the member it was opened for.
    AccountLinesTotal = Money();
    PendingAccountItems.clear();
    RentalSold = false;
    m_totals->PoleLine1.clear();
    m_totals->PoleLine2.clear();
    // Reset before clear() deletes the rows, so that it does not point at a destroyed one.
    ClickedItem = nullptr;
    ui->ListView1->clear();
    // The former pricing state is destroyed here. The totals fetch the current one through their
    // function, so they follow without being told.
    m_pricing = std::move(recall.pricing);

    ShowMember();
    ShowPrepaid();
    ShowCounts();
    ui->Label18->setText(member("ACCBAL")->asMoney().format());
    ShowPhoto();
    FillFamily();
    // A family member who is no longer listed gives -1, and the first entry is chosen instead.
    const int family = ui->ComboBox1->findData(famid);
    ui->ComboBox1->setCurrentIndex(family >= 0 ? family : 0);
    m_store.ShowPoleStart();
    m_totals->showRecalled(comment, discountPercent);

    // Rows and pricing lines share the index i. The last product or item is also the last to set
    // the pole text, as if it had just been added.
    for (int i = 0; i < recall.rows.size(); ++i) {
        const counter::RecalledRow &row = recall.rows.at(i);
        AppendRow(i, row.caption, row.title, row.days, row.due);
        const transdat &line = m_pricing->line(i);
        if (line.itype == counter::lkProduct)
            ProductPoleLines(row.poleName, line);
        else if (line.itype == counter::lkRentalItem)
            m_totals->setLinePole(row.poleName, line.subtotal,
                                  PoleDetail{line.rentalsale ? tx(QStringLiteral("Sale")) : row.days});
        if (line.rentalsale)
            RentalSold = true;
    }
    // Once at the end, when all rows and the discount boxes are in place, rather than after each
    // line.
    RefreshTotals();
}

// ---------------------------------------------------------------- side commands

void TFRent::Button4Click()
{
    if (const auto &show = m_store.Records.showCurrentRentals)
        ui::runOrShowError([&] { show(m_store, this, SubsID); });
}

void TFRent::Button5Click()
{
    const auto &show = m_store.Records.showAccount;
    // The account is opened only for a clerk with the right to it; a refusal changes nothing.
    if (!show || !m_store.Allowed(GuardedAction::Accounts))
        return;
    ui::runOrShowError([&] {
        // The dialog works on this screen's pending entries, which BitBtn1Click later hands to the
        // payment. It can also move the balance, so the row is read again afterwards.
        show(m_store, this, SubsID, PendingAccountItems);
        ReadMember();
        ui->Label18->setText(member("ACCBAL")->asMoney().format());
    });
}

void TFRent::Button6Click()
{
    TPointForm form(m_pricing->taxRates(), this);
    form.Label3()->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX1"))->asString());
    form.Label4()->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX2"))->asString());
    // The member's prepaid count must still fit its column after the sale.
    form.CountLimit = m_pricing->prepaid().mostToBuy();
    if (ui::showModal(&form) != ui::mrOk)
        return;
    transdat line;
    line.itype = counter::lkPrepaidPurchase;
    // The number of rentals bought goes into the item field: a purchase of 10 stores 10 here, and
    // a recall copies it back from the same field.
    line.itemid = form.Count;
    line.subtotal = form.Amount;
    line.tax1 = form.Tax1;
    line.tax2 = form.Tax2;
    line.duedate = toDayCount(QDate::currentDate());
    ui::runOrShowError([&] {
        const int index = m_pricing->addLine(line);
        AppendRow(index, QStringLiteral("--"), tx(QStringLiteral("Prepaid rental")), QStringLiteral("--"),
                  QStringLiteral("--"));
        // The purchase changes the prepaid counts, so the labels are redrawn and the bought
        // rentals can be offered for the next item.
        ShowPrepaid();
        RefreshTotals();
    });
}

void TFRent::Button9Click()
{
    if (const auto &show = m_store.Records.showHistory)
        ui::runOrShowError([&] { show(m_store, this, SubsID); });
}

void TFRent::Button10Click()
{
    ui::runOrShowError([&] {
        {
            // The inner block destroys the returns dialog before the member and the counts are
            // read again.
            TRetForm returns(m_store, this);
            returns.LoadRentals(QString::number(SubsID));
            ui::showModal(&returns);
        }
        // Late fees charged by the returns show in the balance at once.
        ReadMember();
        // The shared table may not be open. A refresh can lose its position, so it is put back on
        // this member.
        if (m_store.Subscribers && m_store.Subscribers->Active()) {
            m_store.Subscribers->Refresh();
            m_store.Subscribers->Locate(QStringLiteral("SubsID"), SubsID);
        }
        ShowCounts();
        ui->Label18->setText(member("ACCBAL")->asMoney().format());
    });
}

// ---------------------------------------------------------------- Rent (F7)

void counter::SpeedButton5Click(StoreContext &store, QWidget *parent)
{
    ui::runOrShowError([&] {
        const std::optional<qint32> chosen = chooseMember(store, parent);
        if (!chosen)
            return;
        const qint32 subsid = *chosen;
        // A member who cannot be found is never served as another one.
        const std::optional<MemberDates> member = readMemberDates(*store.DataConn, subsid);
        if (!member) {
            ui::messageBox(tx(QStringLiteral("Error")), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
            return;
        }
        const QDate today = QDate::currentDate();
        // The day of expiry itself already counts as expired, and an unknown date gives no
        // warning. This message and the next only inform; the rental goes on.
        if (member->cardExpiry.isValid() && member->cardExpiry <= today)
            ui::messageBox(tx(QStringLiteral("Customer credit card has expired!")), kMessageCaption,
                           ui::Icon::Warning, ui::Buttons::Ok);
        // Applies only to members whose plan value is 1, again with the date itself counted as
        // expired.
        if (member->feeDate.isValid() && member->feeDate <= today && member->plan == 1)
            ui::messageBox(tx(QStringLiteral("Customer Membership has expired!")), kMessageCaption,
                           ui::Icon::Warning, ui::Buttons::Ok);
        {
            // The inner block destroys the screen before the main window's table and the pole are
            // set for the next customer.
            TFRent screen(store, subsid, parent);
            store.ShowPoleStart();
            // Leaving with OK, after a payment or through F9, refreshes the member table; a held
            // rental closes with Cancel and skips this.
            if (ui::showModal(&screen) == ui::mrOk)
                store.Subscribers->Refresh();
        }
        // The main window stands on the member served.
        store.Subscribers->Locate(QStringLiteral("SubsID"), subsid);
        // Runs however the screen was closed, so the pole does not keep showing the last
        // customer's lines.
        store.ShowPoleIdle();
        store.NotifyStoreChanged();
    });
}
