/*
 * Shows the saved transactions on hold, sales or rentals depending on the form's kind, and lets
 * the user pick or delete one. HeldListModel reads them in pages, continuing below the last hid it
 * has, and the grid asks for more as it scrolls. The form turns the current row into a hid: OK
 * leaves it in SelectedHid for the caller, while Delete removes that hold and starts the list
 * over.
 */
#include "counter/RecForm.h"

#include <limits>
#include <vector>

#include <QAbstractTableModel>
#include <QHeaderView>

#include "core/money.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/holds.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "ui_RecForm.h"

namespace counter {

namespace {

// Filled by position in fetchMore, so a change in the order of these fields must be made there
// too.
struct HeldRow {
    qint32 hid = 0;
    QDate tdate;
    QTime ttime;
    QString name;
    QString worker;
    Money subtotal;
};

// ColumnCount must stay last: its value is the number of columns, and the titles in headerData
// follow the same order.
enum Column { ColDate, ColTime, ColCustomer, ColWorker, ColSubtotal, ColumnCount };

} // namespace

// The listed holds, read once per opening (and after a delete).
class HeldListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts over from the newest hold; the rest come a page at a time as
    // the grid scrolls to them, so a store with many holds opens the list
    // as fast as one with a few.
    void load(storedb::Connection &conn, bool sales)
    {
        // The state changes inside the reset, so no view sees the old rows with the new connection
        // or kind. The first page is fetched after endResetModel, because a row insertion must not
        // be nested in a reset.
        beginResetModel();
        m_conn = &conn;
        m_sales = sales;
        m_rows.clear();
        m_more = true;
        endResetModel();
        fetchMore({});
    }

    // The view asks this when it nears the end of its rows, and calls fetchMore on true.
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_more; }

    void fetchMore(const QModelIndex &parent) override
    {
        // m_conn is null until load has run, so an earlier call does nothing.
        if (parent.isValid() || !m_more || !m_conn)
            return;
        const QString &sql = m_sales ? counter::sql::HeldSalesPage : counter::sql::HeldRentalsPage;
        // The next page starts from a key, not from a row count: if the last listed hid is 801,
        // 801 is the bound. Deleting a hold already listed therefore does not shift the next page.
        // The largest qint32 serves as the bound of the first page.
        const qint32 below = m_rows.empty() ? std::numeric_limits<qint32>::max() : m_rows.back().hid;
        std::vector<HeldRow> page;
        // The page size goes into the SQL text and the bound is passed as a parameter. Rows gather
        // in a local vector, because beginInsertRows needs their number in advance and an error
        // halfway then leaves the list unchanged.
        auto cur = m_conn->openCursor(sql.arg(kPage), {below});
        QVariantList r;
        // The query's columns come in another order than the fields: name, hid, date, time,
        // subtotal, worker. A null subtotal is taken as zero.
        while (cur->fetch(r))
            page.push_back({r.value(1).toInt(), r.value(2).toDate(), r.value(3).toTime(), r.value(0).toString(),
                            r.value(5).toString(),
                            r.value(4).isNull() ? Money() : storedb::moneyValue(r.value(4))});
        // A full page means there may be more. 450 holds come as 200, 200 and 50, and the 50 ends
        // it; with exactly 400 a third, empty page does.
        m_more = int(page.size()) == kPage;
        if (page.empty())
            return;
        // The last row is inclusive: 50 rows added to 200 are announced as 200 to 249. An empty
        // page has returned above, as it has no such range.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
        m_rows.insert(m_rows.end(), page.begin(), page.end());
        endInsertRows();
    }

    // Gives 0 for a row outside the list, so callers need no bounds check of their own.
    qint32 hid(int row) const { return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].hid : 0; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const HeldRow &r = m_rows[size_t(index.row())];
        // Tested before the filter on DisplayRole, which would otherwise discard the alignment.
        if (role == Qt::TextAlignmentRole && index.column() == ColSubtotal)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case ColDate:
            return QLocale().toString(r.tdate, QLocale::ShortFormat);
        case ColTime:
            return formatLongTime(r.ttime);
        case ColCustomer:
            return r.name;
        case ColWorker:
            return r.worker;
        case ColSubtotal:
            return r.subtotal.format(QStringLiteral("###,##0.00"));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char *const titles[] = {"Date", "Time", "Customer", "Worker", "Sub Total"};
        return QString::fromLatin1(titles[section]);
    }

private:
    // Both the limit in the query and the test for a full page use this value; if they differed,
    // the list could end early or ask for pages in vain.
    static constexpr int kPage = 200;
    storedb::Connection *m_conn = nullptr;
    bool m_sales = false;
    bool m_more = false;
    std::vector<HeldRow> m_rows;
};

} // namespace counter

namespace {

int say(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok)
{
    return ui::messageBox(shell::tx(text), kMessageCaption, icon, buttons);
}

} // namespace

TRecForm::TRecForm(StoreContext &store, Kind kind, QWidget *parent)
    : QDialog(parent), ui(new Ui::TRecForm), m_store(store), m_kind(kind)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_model = new counter::HeldListModel(this);
    QTableView *grid = ui->DBGrid1;
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: navy; color: white; }"));
    grid->horizontalHeader()->setStretchLastSection(true);
    // Index 2 is ColCustomer, so the list of sales does not show a customer.
    if (kind == Sales)
        grid->setColumnHidden(2, true);
    connect(ui->Button1, &QPushButton::clicked, this, &TRecForm::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TRecForm::Button3Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Loaded in the constructor, so RowCount gives the first page's rows before the dialog is
    // shown.
    Reload();
}

TRecForm::~TRecForm() = default;

QTableView *TRecForm::DBGrid1() const { return ui->DBGrid1; }

// Counts the rows fetched so far, not the holds in the database: with 450 holds it is 200 until
// the grid scrolls further.
int TRecForm::RowCount() const { return m_model->rowCount(); }

// Starts again at the first page and selects its top row, also when the user had scrolled far
// down.
void TRecForm::Reload()
{
    ui::runOrShowError([&] {
        m_model->load(*m_store.DataConn, m_kind == Sales);
        if (m_model->rowCount() > 0)
            ui->DBGrid1->selectRow(0);
    });
}

// Falls back to the first row when the grid has no current one, so the buttons check for an empty
// list before they call this.
int TRecForm::CurrentHid() const
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    return m_model->hid(current.isValid() ? current.row() : 0);
}

void TRecForm::Button1Click()
{
    if (m_model->rowCount() == 0) {
        say(QStringLiteral("No recrod selected"), ui::Icon::Warning);
        return;
    }
    // Set before done, so the caller finds the hid there when the dialog returns mrOk.
    SelectedHid = CurrentHid();
    done(ui::mrOk);
}

void TRecForm::Button3Click()
{
    if (m_model->rowCount() == 0) {
        say(QStringLiteral("No recrod selected"), ui::Icon::Warning);
        return;
    }
    if (say(QStringLiteral("Are you sure you want to delete the selected saved transaction?"), ui::Icon::Question,
            ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    const int hid = CurrentHid();
    // Separates two outcomes: an exception leaves the handler without a reload, while a plain
    // false means that nothing was deleted and gives the kHoldGone message.
    bool deleted = false;
    if (!ui::runOrShowError([&] { deleted = counter::holds::deleteHold(*m_store.DataConn, hid); }))
        return;
    say(deleted ? QStringLiteral("Deletion Complete!") : QString::fromLatin1(counter::holds::kHoldGone),
        ui::Icon::Warning);
    // Runs after either message, so a hold that was already gone also leaves the list.
    Reload();
}
