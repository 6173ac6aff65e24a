/*
 * Runs the renewal of one member's open rentals, from choosing the member to taking the payment.
 * Renew1Click checks the member and opens the dialog modally; its first showing loads the rentals,
 * the family box and the state of the unlimited plan. Extending changes m_rows, the list's texts
 * and the running totals in memory, and the extensions are handed over for storing when
 * Button2Click passes them to TakeRenewalPayment. List row i and m_rows[i] stand for the same
 * rental, so the two must be filled, cleared and ordered together.
 */
#include "counter/RenForm.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "core/datetext.h"
#include "core/daycount.h"
#include "core/texts.h"
#include "counter/FDays.h"
#include "counter/RetForm.h"
#include "counter/countersql.h"
#include "counter/memberpanel.h"
#include "counter/planrenewal.h"
#include "counter/pricing/renewal.h"
#include "counter/rentaldata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/codepagecheck.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/datasource.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"
#include "storedb/storeschema.h"
#include "ui_RenForm.h"

namespace {

using shell::tx;

enum Column { ColItem, ColTitle, ColRented, ColDue };

void warn(const QString &text) { ui::messageBox(tx(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok); }

// While it lives, the columns sized to their texts keep their widths, and
// they are sized again once when it ends: otherwise the list measures every
// row's texts anew after each text set on a shown list.
class ColumnsSizedOnce {
public:
    explicit ColumnsSizedOnce(QHeaderView *header) : m_header(header)
    {
        // Notes just the columns that size themselves to their texts, so the stretched title
        // column is left alone. Interactive mode keeps the width a column has at that moment.
        for (int c = 0; c < header->count(); ++c)
            if (header->sectionResizeMode(c) == QHeaderView::ResizeToContents) {
                m_columns << c;
                header->setSectionResizeMode(c, QHeaderView::Interactive);
            }
    }
    ~ColumnsSizedOnce()
    {
        // Runs when the guard goes out of scope, also after an exception, so the columns never
        // stay stuck in Interactive mode.
        for (int c : m_columns)
            m_header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // A copy would give the columns their mode back at its own end, while the first guard still
    // counts on fixed widths.
    ColumnsSizedOnce(const ColumnsSizedOnce &) = delete;
    ColumnsSizedOnce &operator=(const ColumnsSizedOnce &) = delete;

private:
    // Not owned; the header has to outlive the guard.
    QHeaderView *m_header;
    QList<int> m_columns;
};

} // namespace

// Builds the parts that need just the member's row. The rentals, family box and plan wait for
// FormShow, where an error can be shown over the open screen. The row must be read before the
// panel is bound and before ShowPhoto asks for PICFILE.
TRenForm::TRenForm(StoreContext &store, qint32 subsid, QWidget *parent)
    : QDialog(parent), SubsID(subsid), ui(new Ui::TRenForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The member's own row, read through the counter's statement as the
    // rental screen reads it.
    m_member = new storedb::Query(this, store.DataConn);
    // Statement, declared fields and parameter are all set before ReadMember opens the query.
    m_member->setSQL(counter::sql::MemberRow);
    storedb::addDeclaredFields(*m_member, QStringLiteral("SUBSCRIBERS"));
    m_member->ParamByName(QStringLiteral("subsid")).setAsInteger(SubsID);
    ReadMember();
    m_memberSource = new storedb::DataSource(this, m_member);
    counter::bindMemberPanel(this, m_memberSource);

    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3})
        e->setAlignment(Qt::AlignRight);
    QTreeWidget *list = ui->ListView1;
    list->setHeaderLabels({QStringLiteral("Item #"), QStringLiteral("Title"), QStringLiteral("Rented"),
                           QStringLiteral("Due")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line of text per row: the rows' height is measured once, not row by row.
    list->setUniformRowHeights(true);
    list->header()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    // The other columns as wide as their texts: a due date and time whole.
    for (int c : {ColItem, ColRented, ColDue})
        list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    ui->Memo1->setStyleSheet(QStringLiteral("background: #FFFFE1;"));
    ui->Memo1->installEventFilter(this);
    // Escape clicks Button3 and so ends with mrCancel; QDialog's own handling of the key would
    // call reject() instead.
    ui->Button3->setShortcut(QKeySequence(Qt::Key_Escape));

    connect(ui->Button1, &QPushButton::clicked, this, &TRenForm::Button1Click);
    connect(ui->Button10, &QPushButton::clicked, this, &TRenForm::Button10Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TRenForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // The sums are still zero here; this puts the zeros into the three boxes before the first
    // rental is loaded.
    UpdateTotals();
    ShowPhoto();
}

TRenForm::~TRenForm() = default;

QTreeWidget *TRenForm::ListView1() const { return ui->ListView1; }

// Reads from the query's current row, so ReadMember must have run first.
storedb::Field *TRenForm::member(const char *column) const
{
    return m_member->FieldByName(QString::fromLatin1(column));
}

void TRenForm::ReadMember()
{
    // Read whole within a transaction of its own, so that no cursor is left
    // open on the member's one row while the screen waits for the clerk.
    const storedb::ReadTransaction read(*m_store.DataConn);
    // The constructor's call opens the query; the later one, after a plan renewal, finds it active
    // and refreshes it in place, which keeps m_memberSource attached to the same query.
    if (m_member->Active())
        m_member->Refresh();
    else
        m_member->Open();
}

void TRenForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, for example when it is restored after being
    // minimised. Running FormShow again would reload the list and drop extensions not yet paid.
    // The flag is set first, so a FormShow that fails is not tried again either.
    if (!m_shown) {
        m_shown = true;
        ui::runOrShowError([this] { FormShow(); });
    }
}

void TRenForm::FormShow()
{
    ui->CheckBox1->setChecked(m_store.PrintReceipts);
    ui->Label35->setText(member("FIRSTNAME")->asString() + QLatin1Char(' ') + member("INITIAL")->asString()
                         + QLatin1Char(' ') + member("LASTNAME")->asString());
    ui->Label36->setText(member("ADDRESS")->asString());
    LoadRentedItems();
    FillFamily();
    // The plan has to be known before the clerk can extend anything, as ExtendSelected passes
    // UnlimitedPlan into the price of each row.
    const counter::PlanState plan =
        counter::checkUnlimitedPlan(m_store, SubsID, counter::TaxRates{m_store.TaxRate1, m_store.TaxRate2});
    // The row read in the constructor is older than the renewal just made, so it is read again for
    // the bound member panel.
    if (plan.renewed)
        ReadMember();
    UnlimitedPlan = plan.covered;
}

void TRenForm::ShowPhoto()
{
    counter::showMemberPhoto(ui->Image1, member("PICFILE")->asString(), m_store.MemberPhotoFolder);
}

void TRenForm::FillFamily()
{
    counter::fillFamilyBox(ui->ComboBox1, *m_store.DataConn, SubsID);
}

// Starts the list over: extensions not yet paid, their prices and HasRenewals are all dropped.
// Everything is emptied before the read, so a read that throws leaves an empty list with zero
// totals and not a mix of old and new.
void TRenForm::LoadRentedItems()
{
    HasRenewals = false;
    m_rows.clear();
    ui->ListView1->clear();
    Subtotal = Tax1Total = Tax2Total = Money();
    UpdateTotals();
    m_rows = counter::readOpenRentalsToRenew(*m_store.DataConn, SubsID);
    const ColumnsSizedOnce sizing(ui->ListView1->header());
    // One list row is appended for each entry of m_rows, in the same order. ExtendSelected finds a
    // row's data by its list position, so the list must not be sorted on its own.
    for (const counter::rendat &r : m_rows) {
        auto *item = new QTreeWidgetItem(ui->ListView1);
        item->setText(ColItem, r.ref);
        item->setText(ColTitle, r.title);
        item->setText(ColRented, shortDateText(r.tdate));
        // A rental without a valid due date gets an empty cell.
        item->setText(ColDue, r.duedate.isValid() ? dateTimeText(toDayCount(r.duedate)) : QString());
    }
}

void TRenForm::UpdateTotals()
{
    Total = Tax1Total + Tax2Total + Subtotal;
    const QString pattern = QStringLiteral("###,##0.00");
    ui->Edit1->setText(Subtotal.format(pattern));
    ui->Edit2->setText((Tax1Total + Tax2Total).format(pattern));
    ui->Edit3->setText(Total.format(pattern));
}

void TRenForm::Button1Click()
{
    if (ui->ListView1->selectedItems().isEmpty()) {
        ui::showMessage(tx(QStringLiteral("No item selected!")));
        return;
    }
    TFDays days(m_store, this);
    days.CheckBox1()->hide();
    days.ComboBox1()->setCurrentIndex(0);
    if (ui::showModal(&days) != ui::mrOk)
        return;
    // The dialog's choice is turned into a number of days counted with today's date; no value
    // means the choice gave no usable period, and nothing is extended.
    const std::optional<counter::RentalPeriod> period =
        counter::periodFromDaysDialog(days.choice(), QDate::currentDate());
    if (!period) {
        warn(QStringLiteral("A rental period is at least 1 day!"));
        return;
    }
    ui::runOrShowError([&] { ExtendSelected(period->days); });
}

// Works in two passes: the selected positions and film ids are gathered first, so that the terms
// of all of them are read with one call, then each row is extended and priced.
void TRenForm::ExtendSelected(int days)
{
    storedb::Connection &conn = *m_store.DataConn;
    const counter::StoreCalendar calendar = counter::readCalendar(*m_store.ClosDays);
    const counter::TaxRates rates{m_store.TaxRate1, m_store.TaxRate2};
    const QDate today = QDate::currentDate();
    QList<int> selected;
    QList<qint32> items;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        if (ui->ListView1->topLevelItem(i)->isSelected()) {
            selected << i;
            items << m_rows[size_t(i)].filmid;
        }
    const QHash<qint32, counter::ExtensionTerms> terms = counter::readExtensionTerms(conn, items);
    const ColumnsSizedOnce sizing(ui->ListView1->header());
    for (int i : selected) {
        QTreeWidgetItem *item = ui->ListView1->topLevelItem(i);
        counter::rendat &row = m_rows[size_t(i)];
        const auto found = terms.constFind(row.filmid);
        // A film without terms is reported and skipped while the others go on. With rows 0 and 2
        // selected, row 0 priced at 3.00 and row 2 without terms, the message appears once and
        // Subtotal grows by 3.00.
        if (found == terms.constEnd()) {
            ui::showMessage(tx(QStringLiteral("Rental category for one item not set")));
            continue;
        }
        const counter::Extension e = counter::extendRental(calendar, found->category, found->terms, rates,
                                                           counter::extensionStart(row, today), days, UnlimitedPlan);
        row.renewed = true;
        HasRenewals = true;
        row.newdue = e.newDue;
        item->setText(ColDue, dateTimeText(e.newDue));
        // The new due date replaces the former one, but prices add up: a row extended at 3.00 and
        // again at 2.00 ends with a cost of 5.00. The cost excludes taxes, which go to the totals
        // alone.
        row.cost += e.price;
        Subtotal += e.price;
        Tax1Total += e.tax1;
        Tax2Total += e.tax2;
    }
    UpdateTotals();
}

// The returns dialog is destroyed before the list is read again. The reload happens whatever its
// result and discards extensions not yet paid. With no rental left there is nothing to renew and
// the screen closes; a failed reload also leaves m_rows empty and closes it.
void TRenForm::Button10Click()
{
    {
        TRetForm returns(m_store, this);
        returns.LoadRentals(QString::number(SubsID));
        ui::showModal(&returns);
    }
    ui::runOrShowError([&] { LoadRentedItems(); });
    if (m_rows.empty())
        done(ui::mrCancel);
}

// Gathers the screen's state for the payment. All rows are included, extended or not; the renewed
// flag tells them apart. The family id is 0 when the box has no current entry or the entry carries
// no number.
counter::RenewalPaymentInput TRenForm::PaymentInput() const
{
    counter::RenewalPaymentInput in;
    in.subsid = SubsID;
    in.famid = ui->ComboBox1->currentData().toInt();
    in.comment = ui->Memo1->toPlainText();
    in.rows = m_rows;
    in.subtotal = Subtotal;
    in.tax1 = Tax1Total;
    in.tax2 = Tax2Total;
    in.printReceipt = ui->CheckBox1->isChecked();
    return in;
}

void TRenForm::Button2Click()
{
    // A letter the store's code page lacks would fail the payment's write.
    if (!checkStoreCodePage({ui->Memo1}, codePageRefusal(QStringLiteral("Comment"))))
        return;
    // A payment that is not taken leaves the screen open with its rows and totals as they were.
    if (counter::TakeRenewalPayment(m_store, this, PaymentInput()))
        done(ui::mrOk);
}

// Keeps the word "Comment" in the memo as a placeholder: it is cleared on entry and put back when
// the memo is left empty or with nothing but blanks. The event is still passed on, so the memo
// handles its focus as usual.
bool TRenForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Memo1) {
        if (event->type() == QEvent::FocusIn && ui->Memo1->toPlainText().trimmed() == QLatin1String("Comment"))
            ui->Memo1->clear();
        else if (event->type() == QEvent::FocusOut && ui->Memo1->toPlainText().trimmed().isEmpty())
            ui->Memo1->setPlainText(QStringLiteral("Comment"));
    }
    return QDialog::eventFilter(watched, event);
}

namespace counter {

void Renew1Click(StoreContext &store, QWidget *parent)
{
    const std::optional<qint32> chosen = chooseMember(store, parent);
    if (!chosen)
        return;
    const qint32 subsid = *chosen;
    storedb::Connection &conn = *store.DataConn;
    // A member gone since the selection stops the command.
    if (conn.scalar(sql::MemberExists, {subsid}).isNull()) {
        ui::showMessage(tx(QStringLiteral("Error")));
        return;
    }
    const RentalsOut out = readRentalsOut(conn, subsid);
    if (!out.any) {
        warn(QStringLiteral("Customer has no rental items in possession!"));
        return;
    }
    // Having nothing out ends the command above, but having nothing overdue is just a notice:
    // rentals may be extended before they are due.
    if (!out.overdue)
        warn(QStringLiteral("Customer has no overdue rental items!"));
    TRenForm screen(store, subsid, parent);
    // mrOk comes from a payment taken, so a cancelled screen sends no change notice.
    if (ui::showModal(&screen) == ui::mrOk)
        store.NotifyStoreChanged();
}

} // namespace counter
