/*
 * Edits one product in a modal form whose boxes are bound to the current row of the shared
 * Products table, and runs the commands that add, change and delete products. A command first puts
 * the table in Insert or Edit, then shows the form, and posts the row itself once the form closes
 * with Ok; otherwise it cancels the row. The form only checks and completes the fields. Leaving a
 * cost, price or discount box works out the field that depends on it, and Ok repeats the range
 * checks on the fields before it lets the form close.
 */
#include "records/formprod.h"

#include <QIntValidator>

#include "core/countrange.h"
#include "platform/dbcontrols.h"
#include "records/records.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "records/catalogue.h"
#include "shell/storecontext.h"
#include "core/amounttext.h"
#include "core/helpers.h"
#include "storedb/dataset.h"
#include "ui_formprod.h"

using storedb::DataSetState;

namespace {

storedb::Table *prods(StoreContext &store) { return store.Products; }
storedb::Field *prodField(StoreContext &store, const char *column)
{
    return prods(store)->FieldByName(QString::fromLatin1(column));
}

// The commands ask this again once the form has closed, so that Post is tried only on a row still
// being edited.
bool pending(StoreContext &store)
{
    return prods(store)->State() == DataSetState::Edit || prods(store)->State() == DataSetState::Insert;
}

void box(const char *text, ui::Icon icon)
{
    ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, icon, ui::Buttons::Ok);
}

// Yes alone counts as consent; closing the question in some other way is a no.
bool askYes(const char *text)
{
    return ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Question,
                          ui::Buttons::YesNo)
        == ui::mrYes;
}

// The stock and order levels as their fields hold them once typed: a level
// its 16-bit column cannot hold is refused naming its box, which gets the
// focus, so that nothing is stored and the editor keeps what was typed.
bool levelsFit(StoreContext &store, std::initializer_list<ui::DBEdit *> boxes)
{
    for (ui::DBEdit *level : boxes) {
        const storedb::Field *field = prods(store)->FieldByName(level->dataField());
        // Reads the field, not the box, so the boxes must have been written to the row first. An
        // empty level passes. 40000 has only five digits and can be typed, yet no 16-bit column
        // holds it, so it is refused here.
        if (field->isNull() || fitsCountColumn(field->asInteger()))
            continue;
        ui::messageBox(shell::tx(QStringLiteral("\"%1\" takes %2.").arg(ui::boxCaption(level), countRangeText())),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        level->setFocus();
        level->selectAll();
        return false;
    }
    return true;
}

} // namespace

TProdForm::TProdForm(StoreContext &store, QWidget *parent) : QDialog(parent), m_store(store), ui(new Ui::TProdForm)
{
    ui->setupUi(this);
    records::tabOutOfMemos(this);
    for (auto *e : findChildren<ui::DBEdit *>())
        e->setDataSource(store.ProdSource);
    for (auto *c : findChildren<ui::DBCheckBox *>())
        c->setDataSource(store.ProdSource);
    ui->DBComboBox1->setDataSource(store.ProdSource);
    ui->DBMemo1->setDataSource(store.ProdSource);
    // The stock levels are 16-bit columns: a box takes no letter and no
    // sixth digit, and Ok refuses a level past the range (levelsFit).
    for (QLineEdit *e : {static_cast<QLineEdit *>(ui->DBEdit7), static_cast<QLineEdit *>(ui->DBEdit8),
                         static_cast<QLineEdit *>(ui->DBEdit9)})
        e->setValidator(new QIntValidator(int(kLeastCount), int(kMostCount), e));
    connect(ui->Button1, &QPushButton::clicked, this, &TProdForm::Button1Click);
    // Leaves the row as it is: the command that opened the form sees a result other than mrOk and
    // cancels the edit.
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // Enter in the box raises editingFinished as well as leaving it. A text set by code does not,
    // so the handlers below can fill each other's boxes without calling one another in a circle.
    connect(ui->DBEdit3, &QLineEdit::editingFinished, this, &TProdForm::DBEdit3Exit);
    connect(ui->DBEdit4, &QLineEdit::editingFinished, this, &TProdForm::DBEdit4Exit);
    connect(ui->DBEdit6, &QLineEdit::editingFinished, this, &TProdForm::DBEdit6Exit);
    connect(ui->DBEdit22, &QLineEdit::editingFinished, this, &TProdForm::DBEdit22Exit);
    connect(ui->DBEdit23, &QLineEdit::editingFinished, this, &TProdForm::DBEdit23Exit);
}

TProdForm::~TProdForm() = default;

// The choices are the distinct categories that products already carry. The text shown comes from
// the current row, so call this after the table stands on the right one.
void TProdForm::FillCategories()
{
    ui::runOrShowError([this] {
        auto cur = m_store.DataConn->openCursor(
            QStringLiteral("select distinct category from products order by category asc"));
        // Adding to an emptied combo box makes its first entry current; without the blocker that
        // would be signalled as if the user had picked that category.
        const QSignalBlocker block(ui->DBComboBox1);
        ui->DBComboBox1->clear();
        QVariantList row;
        while (cur->fetch(row))
            ui->DBComboBox1->addItem(row.at(0).toString());
        // Filling the list disturbed the text shown, so it is put back from the row; no field is
        // read while the table is closed.
        ui->DBComboBox1->setCurrentText(prods(m_store)->Active() ? prodField(m_store, "CATEGORY")->asString() : QString());
    });
}

void TProdForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when the window is restored;
    // going on would pull the focus back to the first box in the middle of typing.
    if (event->spontaneous())
        return;
    ui::runOrShowError([this] {
        ui->DBCheckBox1->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX1"))->asString());
        ui->DBCheckBox2->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX2"))->asString());
    });
    // Hiding the box does not change TAX2 in the row: a new product keeps the 1 that
    // ProductsAfterInsert gives it.
    ui->DBCheckBox2->setVisible(m_store.TaxRate2 != 0);
    ui->DBEdit1->setFocus();
}

// Runs the checks in order; the first refusal returns and leaves the form open with what was
// typed. Closing is the last step, so an error thrown on the way keeps the form open too.
void TProdForm::Button1Click()
{
    if (!records::checkEditorBoxes(this))
        return;
    ui::runOrShowError([this] {
        // Has the bound boxes write their contents to the row. It must come first, because the
        // level and amount checks below read the fields.
        emit prods(m_store)->updateRecord();
        const QString ref = ui->DBEdit1->text().trimmed();
        const QString name = ui->DBEdit2->text().trimmed();
        // The trimmed text goes to the box as well as the field, so that a later update from the
        // box cannot bring the spaces back: " A12 " becomes "A12" in both.
        ui->DBEdit1->setText(ref);
        ui->DBEdit2->setText(name);
        if (pending(m_store)) {
            prodField(m_store, "ID")->setAsString(ref);
            prodField(m_store, "NAME")->setAsString(name);
        }
        if (ref.isEmpty()) {
            box("The reference field is blank", ui::Icon::None);
            return;
        }
        if (name.isEmpty()) {
            box("The name field is blank", ui::Icon::None);
            return;
        }
        // Only the stock level is required; the other two may stay empty, and levelsFit lets them
        // through.
        if (ui->DBEdit7->text().trimmed().isEmpty()) {
            box("Current Stock level field cannot be blank", ui::Icon::Warning);
            return;
        }
        if (!levelsFit(m_store, {ui->DBEdit7, ui->DBEdit8, ui->DBEdit9}))
            return;
        // Every box's own check again: a refusal shown on leaving a box must
        // not let its value be stored by Ok.
        if (!checkAmounts())
            return;
        // Numbers are unique without regard to letter case, as the counter
        // looks them up.
        if (prods(m_store)->State() == DataSetState::Insert) {
            // The new row is not stored yet, so one match is enough to refuse: "ab1" clashes with
            // a stored "AB1".
            if (m_store.DataConn->scalar(QStringLiteral("select count(*) from products where lower(id) = ?"),
                                       {ref.toLower()})
                    .toInt()
                > 0) {
                box("The Reference field already exists!", ui::Icon::None);
                return;
            }
        } else if (prods(m_store)->State() == DataSetState::Edit) {
            // The stored copy of this product would match its own reference, so its PRODID is left
            // out of the count.
            if (m_store.DataConn
                    ->scalar(QStringLiteral("select count(*) from products where lower(id) = ? and prodid <> ?"),
                             {ref.toLower(), prodField(m_store, "PRODID")->asInteger()})
                    .toInt()
                > 0) {
                box("The reference field already exists!", ui::Icon::None);
                return;
            }
        }
        done(ui::mrOk);
    });
}

// ---------------------------------------------------------------- cost and discount rules

bool TProdForm::checkAmounts()
{
    // Ties a column to its box, so that a refusal can name the box and move the focus there.
    struct Amount {
        const char *column;
        QLineEdit *box;
    };
    // Prices and costs are never below nothing.
    for (const Amount &a : {Amount{"PRICE", ui->DBEdit3}, Amount{"UNITCOST", ui->DBEdit6},
                            Amount{"OUNITCOST", ui->DBEdit4}}) {
        if (prodField(m_store, a.column)->asMoney() < Money()) {
            ui::messageBox(shell::tx(negativeAmountText(ui::boxCaption(a.box))), kMessageCaption, ui::Icon::Warning,
                           ui::Buttons::Ok);
            a.box->setFocus();
            return false;
        }
    }
    // Both ends are allowed: 0 is no discount and 100 is the whole price.
    const Money percent = prodField(m_store, "DISCOUNTP")->asMoney();
    if (percent < Money() || percent > Money::fromInt(100)) {
        box("Invalid discount percent entered!", ui::Icon::Warning);
        ui->DBEdit22->setFocus();
        return false;
    }
    const Money amount = prodField(m_store, "DISCOUNTA")->asMoney();
    if (amount < Money()) {
        box("The discount amount cannot be negative.", ui::Icon::Warning);
        ui->DBEdit23->setFocus();
        return false;
    }
    // Checked again here because the price may have changed after the discount was typed. A
    // discount equal to the price passes: with a price of 10.00, 10.00 is accepted and 10.01
    // refused.
    if (amount > prodField(m_store, "PRICE")->asMoney()) {
        box("Discount amount cannot be more than the selling price.", ui::Icon::Warning);
        ui->DBEdit23->setFocus();
        return false;
    }
    return true;
}

// Works out the order cost from the unit cost: 2.50 with a count of 12 gives 30.00.
void TProdForm::DBEdit6Exit()
{
    ui::runOrShowError([this] {
        emit prods(m_store)->updateRecord();
        prodField(m_store, "OUNITCOST")->setAsMoney(prodField(m_store, "UNITCOST")->asMoney() * prodField(m_store, "OUNITCOUNT")->asInteger());
    });
}

// The reverse of DBEdit6Exit: an order cost of 30.00 with a count of 12 gives a unit cost of 2.50.
void TProdForm::DBEdit4Exit()
{
    ui::runOrShowError([this] {
        emit prods(m_store)->updateRecord();
        const qint64 count = prodField(m_store, "OUNITCOUNT")->asInteger();
        // A count of 0 cannot divide, so the unit cost then stays as it was.
        if (count != 0)
            prodField(m_store, "UNITCOST")->setAsMoney(prodField(m_store, "OUNITCOST")->asMoney() / count);
    });
}

// A new price keeps the percent and moves the amount: at 15 percent, a price of 80.00 gives a
// discount of 12.00. Without a percent the amount is left alone.
void TProdForm::DBEdit3Exit()
{
    ui::runOrShowError([this] {
        emit prods(m_store)->updateRecord();
        const Money percent = prodField(m_store, "DISCOUNTP")->asMoney();
        if (percent != Money())
            prodField(m_store, "DISCOUNTA")->setAsMoney(prodField(m_store, "PRICE")->asMoney() * percent / 100);
    });
}

void TProdForm::DBEdit22Exit()
{
    // The box is read once, as its field reads it, so that the percent
    // shown, the percent stored and the amount worked from it agree.
    const QString text = ui->DBEdit22->text().trimmed();
    Money percent;
    bool ok = true;
    // Text that is no amount ends in the same message as a percent out of range, and an empty box
    // reads as 0.
    try {
        percent = text.isEmpty() ? Money() : typedAmount(text);
    } catch (const ConvertError &) {
        ok = false;
    }
    // Refused before updateRecord is emitted, so this handler does not send a bad percent on to
    // the row.
    if (!ok || percent < Money() || percent > Money::fromInt(100)) {
        box("Invalid discount percent entered!", ui::Icon::Warning);
        ui->DBEdit22->setFocus();
        return;
    }
    if (percent == Money())
        return;
    ui::runOrShowError([this] {
        emit prods(m_store)->updateRecord();
        // Read back from the field, so the amount is worked from the percent the row really holds.
        const Money stored = prodField(m_store, "DISCOUNTP")->asMoney();
        prodField(m_store, "DISCOUNTA")->setAsMoney(prodField(m_store, "PRICE")->asMoney() * stored / 100);
    });
}

// The reverse of DBEdit22Exit: 12.00 off a price of 80.00 gives 15 percent. The typed amount is
// not recalculated from that percent, so 1.00 off 3.00 stays 1.00.
void TProdForm::DBEdit23Exit()
{
    ui::runOrShowError([this] {
        emit prods(m_store)->updateRecord();
        const Money amount = prodField(m_store, "DISCOUNTA")->asMoney();
        if (amount == Money())
            return;
        if (amount < Money()) {
            box("The discount amount cannot be negative.", ui::Icon::Warning);
            ui->DBEdit23->setFocus();
            return;
        }
        const Money price = prodField(m_store, "PRICE")->asMoney();
        // A price of 0 cannot divide; 101 stands for "over 100", so that a discount on a free
        // product is refused by the test below.
        const float percent = price == Money() ? 101.0f : float(amount.toDouble() * 100 / price.toDouble());
        if (percent > 100) {
            box("Discount amount cannot be more than the selling price.", ui::Icon::Warning);
            ui->DBEdit23->setFocus();
            return;
        }
        prodField(m_store, "DISCOUNTP")->setAsFloat(percent);
    });
}

// ---------------------------------------------------------------- commands

namespace records {

// Does nothing when the product is not found or the row cannot be put in Edit.
void editProduct(StoreContext &store, QWidget *parent, int prodId)
{
    TProdForm editor(store, parent);
    editor.FillCategories();
    if (!prods(store)->Locate(QStringLiteral("PRODID"), prodId))
        return;
    if (!ui::runOrShowError([&store] { prods(store)->Edit(); }))
        return;
    // The row has changed since the first filling, so the category shown must be taken from it
    // again.
    editor.FillCategories();
    if (ui::showModal(&editor) == ui::mrOk && pending(store)) {
        if (ui::runOrShowError([&store] { prods(store)->Post(); }))
            return;
    }
    // Reached when the form was not confirmed or Post failed; the shared table must not be left in
    // Edit for its other users.
    ui::runOrShowError([&store] { prods(store)->Cancel(); });
}

// Delete acts on the current row, so the product is located first; an unknown prodId ends here
// without a question.
void deleteProduct(StoreContext &store, int prodId)
{
    if (!prods(store)->Locate(QStringLiteral("PRODID"), prodId))
        return;
    if (askYes("Are you sure you want to delete the selected product?"))
        ui::runOrShowError([&store] { prods(store)->Delete(); });
}

// Adds products one after another until the user stops, with a fresh form for each.
void NewProduct1Click(StoreContext &store, QWidget *parent)
{
    storedb::Table *products = store.Products;
    for (;;) {
        const bool ready = ui::runOrShowError([&] {
            // A step of 0 reads the generator without moving it, so a cancelled form uses up no
            // key. With the generator at 41, the suggested reference is made from 42; the user may
            // change it.
            const qint64 key =
                store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_PRODUCTS_ID,0) as id FROM RDB$DATABASE"))
                    .toLongLong();
            products->Insert();
            // These zeros also give the stock level a value, which Ok would refuse if blank.
            for (const char *column : {"PRICE", "STOCKLEVEL", "REORDERLEVEL", "ORDERLEVEL"})
                products->FieldByName(QString::fromLatin1(column))->setAsInteger(0);
            products->FieldByName(QStringLiteral("ID"))->setAsString(ZeroPad8(QString::number(key + 1)));
        });
        if (!ready)
            break;
        TProdForm editor(store, parent);
        editor.FillCategories();
        if (ui::showModal(&editor) != ui::mrOk || !pending(store))
            break;
        // The real key is drawn only after Ok. It can differ from the suggested reference if
        // another key was drawn meanwhile; the reference stays as typed.
        const bool posted = ui::runOrShowError([&] {
            products->FieldByName(QStringLiteral("PRODID"))
                ->setAsInteger(
                    store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_PRODUCTS_ID,1) as id FROM RDB$DATABASE"))
                        .toLongLong());
            products->Post();
        });
        if (!posted)
            break;
        // The row is already posted, so a no returns directly, past the Cancel that the other ways
        // out of the loop need.
        if (!askYes("Add another product?"))
            return;
    }
    ui::runOrShowError([products] { products->Cancel(); });
}

// Gives a new row its starting values: both tax flags at 1 and no discount, so the discount checks
// have zeros to work on.
void ProductsAfterInsert(storedb::DataSet &set)
{
    set.FieldByName(QStringLiteral("TAX1"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("TAX2"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("DISCOUNTA"))->setAsFloat(0);
    set.FieldByName(QStringLiteral("DISCOUNTP"))->setAsFloat(0);
}

} // namespace records
