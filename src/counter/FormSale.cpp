/*
 * Runs a sale from the first line to payment, hold or recall. Each line exists twice, as a
 * transdat in m_lines and as a row in ListView1, and the two are tied only by position: row i
 * shows line i, so whatever adds or removes one must do the same to the other. After such a change
 * the pole text is set or cleared and RefreshTotals() is called. CounterTotals works on the same
 * lines through a callback, and SpeedButton7Click at the end opens the screen and acts on its
 * result.
 */
#include "counter/FormSale.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "core/amounttext.h"
#include "core/texts.h"
#include "counter/RecForm.h"
#include "counter/counter.h"
#include "counter/countersql.h"
#include "counter/countertotals.h"
#include "counter/holds.h"
#include "counter/nomember.h"
#include "counter/pricing/totals.h"
#include "counter/rentaldata.h"
#include "counter/rentalpayment.h"
#include "counter/rentalrecall.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "platform/dbcontrols.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_FormSale.h"

using counter::transdat;

namespace {

// The order matches the header labels set in the constructor. Two columns are read back as data:
// ColId to find a product already on the list, ColItem for the names given to the payment.
enum Column { ColId, ColItem, ColQty, ColExtended, ColTax };

using shell::tx;

int say(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok)
{
    return ui::messageBox(tx(text), kMessageCaption, icon, buttons);
}

QString amount(Money m) { return m.format(); }


} // namespace

// NewLines() reads the tax rates from m_store, so m_store must stay declared before m_lines in the
// class: members are initialised in the order of their declaration.
TSaleForm::TSaleForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), ui(new Ui::TSaleForm), m_store(store), m_lines(NewLines())
{
    ui->setupUi(this);
    // The callback looks up m_lines at each call instead of holding a reference to the object,
    // because a recall replaces that object and destroys the old one.
    m_totals = new counter::CounterTotals(store, {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Label34, ui->Memo1},
                                          [this]() -> const counter::RentalPricing & { return *m_lines; }, this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5})
        e->setAlignment(Qt::AlignRight);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a box would then
    // press one of them.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    QTreeWidget *list = ui->ListView1;
    list->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Item"), QStringLiteral("Qty"),
                           QStringLiteral("Extended"), QStringLiteral("Tax")});
    list->headerItem()->setTextAlignment(ColExtended, Qt::AlignRight);
    list->headerItem()->setTextAlignment(ColTax, Qt::AlignRight);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(ColId, 100);
    list->header()->resizeSection(ColItem, 300);
    list->header()->resizeSection(ColExtended, 120);
    list->header()->resizeSection(ColTax, 60);

    PopupMenu1 = new QMenu(this);
    QAction *product = PopupMenu1->addAction(QStringLiteral("&Search and Add Product"));
    product->setObjectName(QStringLiteral("SearchandAddProduct1"));
    QAction *item = PopupMenu1->addAction(QStringLiteral("Search and Add &Rental Item"));
    item->setObjectName(QStringLiteral("SearchandAddRentalItem1"));
    connect(product, &QAction::triggered, this, &TSaleForm::Button1Click);
    connect(item, &QAction::triggered, this, &TSaleForm::Button3Click);

    const struct {
        QWidget *control;
        const char *tip;
    } tips[] = {{ui->ListView1, "Double click an item to edit its price"},
                {ui->ListView1->header(), "Double click item to edit it's price"}, // its second entry
                {ui->Button2, "Delete the selected item"},
                {ui->BitBtn5, "Process transaction"},
                {ui->BitBtn3, "Place current transaction on hold so you can process other transactions. Later you can"
                              " recall this transaction by clicking on the recall button."},
                {ui->BitBtn1, "Load and process an uncompleted transaction"}};
    for (const auto &t : tips) {
        t.control->setToolTip(QString::fromLatin1(t.tip));
        t.control->setToolTipDuration(5000);
    }

    const struct {
        QPushButton *button;
        int key;
    } keys[] = {{ui->BitBtn4, Qt::Key_F10}, {ui->BitBtn3, Qt::Key_F3}, {ui->BitBtn1, Qt::Key_F4},
                {ui->BitBtn5, Qt::Key_F5},  {ui->BitBtn2, Qt::Key_F6}};
    for (const auto &k : keys)
        k.button->setShortcut(QKeySequence(k.key));

    // These dialogs are callbacks that may be unset. The button and the menu entry for the same
    // action are switched together, and the click handlers test the callback again before they
    // call it.
    const shell::RecordsDialogs &records = m_store.Records;
    ui->Button1->setEnabled(bool(records.chooseProduct));
    product->setEnabled(bool(records.chooseProduct));
    ui->Button3->setEnabled(bool(records.selectSaleItem));
    item->setEnabled(bool(records.selectSaleItem));

    connect(ui->Button1, &QPushButton::clicked, this, &TSaleForm::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TSaleForm::Button3Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TSaleForm::Button2Click);
    connect(ui->Button3x, &QPushButton::clicked, this, &TSaleForm::Button3xClick);
    connect(ui->Button1x, &QPushButton::clicked, this, &TSaleForm::Button1xClick);
    // The handlers are not named after their buttons: BitBtn3 (F3) leads to Button11Click, which
    // holds; BitBtn1 (F4) to Button5Click, which recalls; and BitBtn5 (F5) to BitBtn1Click, which
    // takes the payment.
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TSaleForm::BitBtn4Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSaleForm::Button11Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSaleForm::Button5Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TSaleForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSaleForm::BitBtn2Click);
    ui->ListView1->installEventFilter(this);
    ui->ListView1->setFocus();
}

TSaleForm::~TSaleForm() = default;

QTreeWidget *TSaleForm::ListView1() const { return ui->ListView1; }
QLineEdit *TSaleForm::Edit2() const { return ui->Edit2; }
QLineEdit *TSaleForm::Edit3() const { return ui->Edit3; }

std::unique_ptr<counter::RentalPricing> TSaleForm::NewLines() const
{
    // No offer touches a sale: the core keeps the lines and their sums.
    return std::make_unique<counter::RentalPricing>(counter::OfferSettings(),
                                                    counter::TaxRates{m_store.TaxRate1, m_store.TaxRate2},
                                                    QDate::currentDate());
}

void TSaleForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing takes the receipt setting from the store; a later one would otherwise
    // overwrite what the clerk has ticked since.
    if (!m_shown) {
        m_shown = true;
        ui->CheckBox2->setChecked(m_store.PrintReceipts);
        RefreshTotals();
    }
}

// ---------------------------------------------------------------- totals and pole

void TSaleForm::RefreshTotals() { m_totals->refresh(); }

void TSaleForm::LinePoleTexts(const QString &name, const transdat &line)
{
    using Detail = counter::CounterTotals::PoleDetail;
    // A rental item for sale is a single piece and shows a fixed "1"; a product shows its
    // quantity, so a line of three reads "3".
    m_totals->setLinePole(name, line.subtotal,
                          line.rentalsale ? Detail{QStringLiteral("1"), 5} : Detail{QString::number(line.qty), 10});
}

void TSaleForm::Edit2Exit() { m_totals->percentLeft(); }

void TSaleForm::Edit3Exit() { m_totals->amountLeft(); }

bool TSaleForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the key before the list does, and returning true keeps the list from
    // handling it as well. Delete pressed in another box is left alone and still edits text there.
    if (watched == ui->ListView1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Button2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSaleForm::keyPressEvent(QKeyEvent *event)
{
    // Enter in a box is not the dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- rows

int TSaleForm::SelectedRow() const
{
    // The result is also the index of the line in m_lines. It is -1 when the list has no current
    // row, as on an empty list.
    QTreeWidgetItem *item = ui->ListView1->currentItem();
    return item ? ui->ListView1->indexOfTopLevelItem(item) : -1;
}

// Rewrites the cells that depend on quantity and price; caption and name stay. The tax cell shows
// both taxes as one sum, so 0.60 and 0.30 read as 0.90. The row must already exist, since
// topLevelItem() gives null for an index outside the list.
void TSaleForm::ShowAmounts(int index)
{
    QTreeWidgetItem *row = ui->ListView1->topLevelItem(index);
    const transdat &line = m_lines->line(index);
    row->setText(ColQty, QString::number(line.qty));
    row->setText(ColExtended, amount(line.subtotal));
    row->setText(ColTax, amount(line.tax1 + line.tax2));
}

void TSaleForm::AppendRow(int index, const QString &caption, const QString &name)
{
    // Creating the item with the list as its parent appends it at the end and gives it to the list
    // to delete. The index passed in must therefore be that of the line just added, and the line
    // has to be in m_lines before this call.
    auto *row = new QTreeWidgetItem(ui->ListView1);
    row->setText(ColId, caption);
    row->setText(ColItem, name);
    row->setTextAlignment(ColExtended, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(ColTax, Qt::AlignRight | Qt::AlignVCenter);
    ShowAmounts(index);
}

void TSaleForm::Button1Click()
{
    const auto &choose = m_store.Records.chooseProduct;
    if (!choose)
        return;
    if (const std::optional<shell::ProductChoice> choice = choose(m_store, this))
        AddProduct(choice->productId, choice->qty);
}

void TSaleForm::AddProduct(const QString &id, int qty)
{
    ui::runOrShowError([&] {
        // A product already on the list is only selected: adding it again with quantity 3 leaves
        // the line's quantity as it was. Rental lines are passed over because their ColId holds an
        // item reference, which could read the same as a product id.
        for (int i = 0; i < m_lines->lineCount(); ++i) {
            QTreeWidgetItem *row = ui->ListView1->topLevelItem(i);
            if (!m_lines->line(i).rentalsale && row->text(ColId) == id) {
                ui->ListView1->setCurrentItem(row);
                return;
            }
        }
        const std::optional<counter::Product> product = counter::findProduct(*m_store.DataConn, id);
        if (!product) {
            say(QStringLiteral("The id you have entered does not exist!"), ui::Icon::Warning);
            return;
        }
        const transdat line = counter::productLine(product->prodid, qty, product->price, product->terms,
                                                   m_lines->taxRates());
        const int index = m_lines->addLine(line, product->terms);
        AppendRow(index, id, product->name);
        LinePoleTexts(product->name, line);
        RefreshTotals();
    });
}

void TSaleForm::Button3Click()
{
    const auto &select = m_store.Records.selectSaleItem;
    if (!select)
        return;
    ui::runOrShowError([&] {
        const int filmid = select(m_store, this);
        // A negative id stands for no selection and ends the action without a message. Otherwise
        // the id is turned into the item's reference, because AddRentalItem looks items up by
        // that.
        if (filmid < 0)
            return;
        const QVariant ref = m_store.DataConn->scalar(counter::sql::RefOfItem, {filmid});
        if (!ref.isNull())
            AddRentalItem(ref.toString());
    });
}

void TSaleForm::AddRentalItem(const QString &ref)
{
    ui::runOrShowError([&] {
        const std::optional<counter::RentalItem> item = counter::findRentalItem(*m_store.DataConn, ref);
        // A rental item for sale reads "For Sale" until it is sold.
        if (!item || (item->avail != QLatin1String("Available") && item->avail != QLatin1String("For Sale"))) {
            say(QStringLiteral("Item is currently unavailable."), ui::Icon::Warning);
            return;
        }
        // The same piece cannot be sold twice in one sale. It is recognised by its id or by its
        // reference, compared without outer spaces and case, so " ab12" matches "AB12". Product
        // lines are not compared.
        for (int i = 0; i < m_lines->lineCount(); ++i) {
            const transdat &l = m_lines->line(i);
            if (l.rentalsale && (l.itemid == item->filmid || l.ref.trimmed().compare(ref.trimmed(), Qt::CaseInsensitive) == 0)) {
                say(QStringLiteral("This item has already been added!"), ui::Icon::Warning);
                return;
            }
        }
        const transdat line = counter::saleLine(item->filmid, ref, item->title, item->sellPrice, item->terms,
                                                m_lines->taxRates());
        const int index = m_lines->addLine(line, item->terms);
        AppendRow(index, ref, item->title);
        LinePoleTexts(item->title, line);
        RefreshTotals();
    });
}

void TSaleForm::Button3xClick() { ChangeQty(1); }

void TSaleForm::Button1xClick() { ChangeQty(-1); }

void TSaleForm::ChangeQty(int delta)
{
    // CounterTotals makes the change on the lines themselves; the callback then brings the row's
    // cells and the pole text into step with the changed line.
    m_totals->changeQty(*m_lines, ui->ListView1, ColId, delta, [this](int row, const counter::Product &product) {
        ShowAmounts(row);
        LinePoleTexts(product.name, m_lines->line(row));
    });
}

void TSaleForm::Button2Click()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Line and row go at the same index, so the later ones move up together: of A, B and C,
    // removing index 1 leaves C at index 1 in both. The pole lines are emptied before the refresh
    // so that they do not keep naming a removed item. takeTopLevelItem() gives up ownership of the
    // row, hence the delete.
    m_lines->removeLine(row);
    m_totals->PoleLine1.clear();
    m_totals->PoleLine2.clear();
    delete ui->ListView1->takeTopLevelItem(row);
    RefreshTotals();
}

void TSaleForm::BitBtn4Click() { PopupMenu1->popup(ui->BitBtn4->mapToGlobal(ui->BitBtn4->rect().bottomLeft())); }

void TSaleForm::BitBtn2Click() { done(ui::mrCancel); }

// ---------------------------------------------------------------- payment

void TSaleForm::BitBtn1Click()
{
    // Collects each line with the name shown in its row, then the sums. intoPayment() adds what
    // the totals boxes hold, and when it returns false the payment is not started.
    counter::SalePaymentInput in;
    for (int i = 0; i < m_lines->lineCount(); ++i)
        in.lines << counter::PaymentLine{m_lines->line(i), ui->ListView1->topLevelItem(i)->text(ColItem)};
    in.totals = m_lines->totals();
    if (!m_totals->intoPayment(in))
        return;
    in.printReceipt = ui->CheckBox2->isChecked();
    // Stays false when TakeSalePayment throws, since the assignment is then never reached. The
    // error is shown and the screen stays open with its lines, so the clerk can try again.
    bool paid = false;
    ui::runOrShowError([&] { paid = counter::TakeSalePayment(m_store, this, in); });
    if (paid)
        done(ui::mrOk);
}

// ---------------------------------------------------------------- hold and recall

void TSaleForm::Button11Click()
{
    // A successful hold closes with mrCancel, not mrOk, because SpeedButton7Click takes mrOk as a
    // completed sale and may open the cash drawer for it. When the hold fails the screen stays
    // open.
    if (m_totals->hold(counter::kNoMember, counter::kNoMember, false))
        done(ui::mrCancel);
}

void TSaleForm::Button5Click()
{
    ui::runOrShowError([&] {
        storedb::Connection &conn = *m_store.DataConn;
        // A yes here clears nothing yet. The current lines are replaced only in ReplaceLines at
        // the very end, so leaving the list of holds or failing at a later step keeps the
        // transaction on screen as it was.
        if (m_lines->lineCount() > 0
            && say(QStringLiteral("Do you want to clear current transaction?"), ui::Icon::Question,
                   ui::Buttons::YesNo)
                   != ui::mrYes)
            return;
        if (!counter::holds::anyHold(conn, true)) {
            say(QStringLiteral("No transactions available!"), ui::Icon::Warning);
            return;
        }
        int hid = 0;
        {
            // The list lives in its own block, so the dialog is destroyed before the hold is read
            // and the lines are worked out; only the chosen id outlives it.
            TRecForm list(m_store, TRecForm::Sales, this);
            if (ui::showModal(&list) != ui::mrOk)
                return;
            hid = list.SelectedHid;
        }
        // The hold is read anew by its id, because it can disappear between the showing of the
        // list and the choice.
        const std::optional<counter::holds::Hold> hold = counter::holds::readHold(conn, hid);
        if (!hold) {
            say(QString::fromLatin1(counter::holds::kHoldGone), ui::Icon::Warning);
            return;
        }
        // Every line is checked before anything changes: a line whose
        // product or item is gone keeps the hold whole.
        counter::SaleRecall recall = counter::recallSale(conn, *hold, m_lines->taxRates(), QDate::currentDate());
        if (!recall.complete) {
            say(QStringLiteral("Error recalling transaction"), ui::Icon::Warning);
            return;
        }
        // Takes the lines out of the hold before the screen changes. If that fails the recalled
        // lines are dropped, so the same hold does not end up on two screens.
        if (!counter::holds::takeLines(conn, *hold, int(hold->lines.size()))) {
            say(QString::fromLatin1(counter::holds::kHoldGone), ui::Icon::Warning);
            return;
        }
        // The held comment and discount are handed over first, so that the RefreshTotals() at the
        // end of ReplaceLines runs with them in place.
        m_totals->showRecalled(hold->comment, hold->discountPercent);
        ReplaceLines(std::move(recall.lines), recall.rows);
    });
}

void TSaleForm::ReplaceLines(std::unique_ptr<counter::RentalPricing> lines, const QList<counter::RecalledRow> &rows)
{
    // Rows and lines are exchanged together, and the assignment destroys the old lines, so no
    // reference from an earlier m_lines->line() may be used past it. Should rows be shorter than
    // lines, value(i) gives an empty caption and title instead of reading outside the list. The
    // pole text is set for each line in turn, the last line coming last.
    ui->ListView1->clear();
    m_lines = std::move(lines);
    m_totals->PoleLine1.clear();
    m_totals->PoleLine2.clear();
    for (int i = 0; i < m_lines->lineCount(); ++i) {
        AppendRow(i, rows.value(i).caption, rows.value(i).title);
        LinePoleTexts(rows.value(i).title, m_lines->line(i));
    }
    RefreshTotals();
}

// ---------------------------------------------------------------- Sell (F9)

void counter::SpeedButton7Click(StoreContext &store, QWidget *parent)
{
    ui::runOrShowError([&] {
        TSaleForm screen(store, parent);
        store.ShowPoleStart();
        // The payment opened the drawer once; the completed sale opens it again.
        if (ui::showModal(&screen) == ui::mrOk && store.PoleDrawerSettings().drwConnected == 1)
            store.OpenCashDrawer();
    });
    // Placed outside the guarded block so that the pole returns to its idle text and the store's
    // listeners are told after a sale, a hold, an exit or an error that was shown.
    store.ShowPoleIdle();
    store.NotifyStoreChanged();
}
