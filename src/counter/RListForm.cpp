/*
 * Lists the reservations of a date range and lets the user add or delete them. The form owns the
 * rows and the grid's model reads them by reference, so Reload swaps in a fresh result and then
 * resets the model. The first load waits for the first show; after that date changes, inserts and
 * deletes lead back to Reload. Changes are written to the database as they are made, and closing
 * the dialog refreshes the store's own reservations table.
 */
#include "counter/RListForm.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QTableView>

#include "core/texts.h"
#include "counter/NResForm.h"
#include "counter/rentaldata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "ui_RListForm.h"

namespace {

using shell::tx;

// Grid columns.
enum Column { ColDate, ColReturn, ColRef, ColTitle, ColCustId, ColFirst, ColLast };

} // namespace

// The grid's rows: the list's reservations as the grid shows them.
class TRListForm::Model : public QAbstractTableModel {
public:
    // Keeps a reference to the form's vector, not a copy. The form may replace the contents but
    // must then call reset().
    explicit Model(const std::vector<counter::ReservationRow> &rows, QObject *parent)
        : QAbstractTableModel(parent), m_rows(rows)
    {
    }
    // Called once the form has changed the rows: the views drop their indexes and selection and
    // read everything again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Used for the cells and also for measuring the date columns, so the widths match the text
    // that is really shown.
    QString dateText(const QDate &date) const { return m_locale.toString(date, QLocale::ShortFormat); }
    // A table has no child rows, so a valid parent has to report zero.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const counter::ReservationRow &r = m_rows[size_t(index.row())];
        switch (index.column()) {
        case ColDate:
            return dateText(r.rentalDate);
        case ColReturn:
            return dateText(r.dueDate);
        case ColRef:
            return r.ref;
        case ColTitle:
            return r.title;
        case ColCustId:
            return r.memberId;
        case ColFirst:
            return r.firstName;
        // Covers ColLast, the one column without a case of its own.
        default:
            return r.lastName;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The order must follow the Column enum, as must the widths in the constructor; a new
        // column also changes the 7 in columnCount and the limit of 6 below.
        static const char *const titles[] = {"Date", "Return Date", "Item Ref", "Title", "Cust ID#", "Firstname",
                                             "lastname"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 6)
            return QAbstractTableModel::headerData(section, orientation, role);
        return shell::tx(QString::fromLatin1(titles[section]));
    }

private:
    const std::vector<counter::ReservationRow> &m_rows;
    const QLocale m_locale;
};

TRListForm::TRListForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), ui(new Ui::TRListForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The model is a child of the dialog, which deletes it.
    m_model = new Model(m_rows, this);
    QTableView *grid = ui->DBGrid1;
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // Rows follow the font: a font 16 pixels high gives rows of 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: white; background: #004B97; }"));
    // Each column at least as wide as its widest value: the widest date of
    // a year, item and member numbers of eight digits; the window grows to
    // hold them. The pickers show every date of a year whole.
    {
        const QFontMetrics fm(grid->font());
        // Room around the text: the style's focus margin plus one pixel on both sides, and one
        // digit more. With a margin of 2 and a digit 7 pixels wide that is 2 * 3 + 7 = 13.
        const int pad = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1)
            + fm.horizontalAdvance(QLatin1Char('0'));
        const int date = ui::widestDateWidth(fm, [this](const QDate &d) { return m_model->dateText(d); }) + pad;
        const int number = fm.horizontalAdvance(ui::kWidestNumber) + pad;
        // The fixed numbers are lower limits for the measured columns: a date needing 84 pixels
        // still gets 90, one needing 104 gets 104. Title and names have fixed widths, as their
        // text has no widest value to measure.
        const int widths[] = {std::max(90, date), std::max(90, date), std::max(60, number), 170, std::max(60, number),
                              120, 120};
        // Starts with the frame on both sides and a vertical scroll bar, so that the columns still
        // fit when the bar appears. At their lower limits the columns add 710 pixels.
        int needed = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        for (int c = 0; c < 7; ++c) {
            grid->horizontalHeader()->resizeSection(c, widths[c]);
            needed += widths[c];
        }
        grid->setMinimumWidth(needed);
        for (QDateEdit *picker : {ui->Date1, ui->Date2})
            ui::fitWidestDate(picker);
    }
    const QDate today = QDate::currentDate();
    // Set before the signals are connected, so neither call starts a load; showEvent does the
    // first one.
    ui->Date1->setDate(today);
    ui->Date2->setDate(today);
    connect(ui->Button1, &QPushButton::clicked, this, &TRListForm::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TRListForm::Button3Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    connect(ui->Date1, &QDateEdit::dateChanged, this, &TRListForm::Date1Change);
    connect(ui->Date2, &QDateEdit::dateChanged, this, &TRListForm::Date1Change);
}

TRListForm::~TRListForm() = default;

QDateEdit *TRListForm::Date1() const { return ui->Date1; }
QDateEdit *TRListForm::Date2() const { return ui->Date2; }
QTableView *TRListForm::DBGrid1() const { return ui->DBGrid1; }

// Loads the rows on the first show. m_shown stops later show events, such as a restore after
// minimizing, from querying again.
void TRListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        Date1Change();
    }
}

// QDialog sends accept and reject through done, so the refresh happens whichever way the dialog is
// closed. An error in it is handled on the spot, and the base call below still closes the dialog.
void TRListForm::done(int result)
{
    // The main window and the rental screen see the list's changes.
    if (m_store.Reservations && m_store.Reservations->Active())
        ui::runOrShowError([&] { m_store.Reservations->Refresh(); });
    QDialog::done(result);
}

// Serves both pickers. Equal dates are a valid range of one day; a reversed range is reported and
// the grid keeps its rows.
void TRListForm::Date1Change()
{
    if (ui->Date1->date() > ui->Date2->date()) {
        ui::messageBox(tx(QStringLiteral("The date range is incorrect!")), kMessageCaption, ui::Icon::None,
                       ui::Buttons::Ok);
        return;
    }
    Reload();
}

void TRListForm::Reload()
{
    ui::runOrShowError([&] {
        // Read into a local vector first: if the query throws, m_rows and the grid still hold the
        // previous result.
        std::vector<counter::ReservationRow> rows =
            counter::readReservations(*m_store.DataConn, ui->Date1->date(), ui->Date2->date());
        m_rows.swap(rows);
        m_model->reset();
        // The reset has dropped the selection, so the first row is chosen again and Delete has a
        // row to work on.
        if (!m_rows.empty())
            ui->DBGrid1->selectRow(0);
    });
}

// Takes one reservation after another for the same member. A new dialog is built for each pass, so
// the item and the period start fresh while the member number and key are carried over. Cancel, a
// failed insert or a No ends the loop.
void TRListForm::Button1Click()
{
    // Stays at -1 until a reservation has been accepted, so the first dialog opens without a
    // member.
    qint32 member = -1;
    QString memberText;
    for (;;) {
        TNResForm dialog(m_store, this);
        if (member > 0)
            dialog.SetMember(member, memberText);
        dialog.SetRequiredDate(QDate::currentDate());
        if (ui::showModal(&dialog) != ui::mrOk)
            break;
        // Copied now, because the dialog is destroyed at the end of the pass.
        memberText = dialog.Edit1()->text();
        member = dialog.Reservation.custid;
        if (!ui::runOrShowError([&] { counter::insertReservation(*m_store.DataConn, dialog.Reservation); }))
            break;
        // Done before the question, so the new row is already in the grid if its date lies in the
        // range.
        Reload();
        if (ui::messageBox(QStringLiteral("Do you want to reserve another movie for this customer?"), kMessageCaption,
                           ui::Icon::Question, ui::Buttons::YesNo)
            != ui::mrYes)
            break;
    }
}

void TRListForm::Button3Click()
{
    // Without a current row the index is -1 and the click does nothing.
    const int index = ui->DBGrid1->currentIndex().isValid() ? ui->DBGrid1->currentIndex().row() : -1;
    if (index < 0 || index >= int(m_rows.size()))
        return;
    if (ui::messageBox(tx(QStringLiteral("Are you sure you want to delete the selected reservation?")),
                       kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    // Deletes by the reservation's key, not by its place in the grid. The reload below follows
    // even after an error, so the grid shows what the database holds.
    ui::runOrShowError([&] { counter::deleteReservation(*m_store.DataConn, m_rows[size_t(index)].resid); });
    Reload();
}

namespace counter {

void SpeedButton1Click(StoreContext &store, QWidget *parent)
{
    TRListForm list(store, parent);
    // The result is not needed, since the list has already written its changes.
    ui::showModal(&list);
}

} // namespace counter
