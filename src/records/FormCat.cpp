/*
 * Maintains the rental categories, each of which has a row in the category table and a column of
 * its own in POINTS. Adding and deleting change both within one transaction, so that neither
 * exists without the other. The table belongs to the store and is shared, so each path that starts
 * an insert or edit ends it with a post or a cancel. Errors inside the transactions are caught
 * here and turned into text by errorText. A further button gives the selected category to items
 * that have none, and the functions at the end open the dialog from elsewhere.
 */
#include "records/FormCat.h"

#include <QHeaderView>

#include "platform/dbcontrols.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "records/NCatForm.h"
#include "records/catalogue.h"
#include "shell/storecontext.h"
#include "storedb/storeschema.h"
#include "storedb/dataset.h"
#include "ui_FormCat.h"

namespace {

// Tries the two database error types first, because they carry their message as a QString; other
// exceptions have what() read as UTF-8.
QString errorText(const std::exception &e)
{
    if (auto *d = dynamic_cast<const storedb::DataSetError *>(&e))
        return d->message();
    if (auto *f = dynamic_cast<const storedb::FbError *>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TCatForm::TCatForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), CategoryTable(store.MediaCategory), m_store(store), ui(new Ui::TCatForm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->DBGrid1->setDataSource(m_store.CatSource);
    ui->DBGrid1->addColumn(QStringLiteral("NAME"), QStringLiteral("Rental Category"), 200);
    ui->DBGrid1->addColumn(QStringLiteral("LATEFEE"), QStringLiteral("Late Fee per day"), 100);
    ui->DBGrid1->verticalHeader()->hide();
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(ui->Insert, &QPushButton::clicked, this, &TCatForm::InsertClick);
    connect(ui->Edit, &QPushButton::clicked, this, &TCatForm::EditClick);
    connect(ui->Button4, &QPushButton::clicked, this, &TCatForm::Button4Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TCatForm::Button2Click);
}

TCatForm::~TCatForm() = default;

void TCatForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void TCatForm::InsertClick()
{
    if (!CategoryTable)
        return;
    const bool started = ui::runOrShowError([this] {
        CategoryTable->Insert();
        // DAY1 to DAY30 and WEEKEND start at 0, so a value the worker leaves alone is stored as 0
        // and not as NULL.
        for (int d = 1; d <= 30; ++d)
            CategoryTable->FieldByName(QStringLiteral("DAY%1").arg(d))->setAsFloat(0);
        CategoryTable->FieldByName(QStringLiteral("WEEKEND"))->setAsFloat(0);
    });
    if (!started) {
        // Insert may have succeeded before a field failed, so the half-started row is dropped.
        ui::runOrShowError([this] { CategoryTable->Cancel(); });
        return;
    }
    TNCatForm dialog(m_store, this);
    if (ui::showModal(&dialog) != ui::mrOk) {
        // Nothing was written: no key drawn, no column added.
        ui::runOrShowError([this] { CategoryTable->Cancel(); });
        return;
    }
    // The row, its key and its POINTS column are saved together or not at
    // all: the column is added in the row's transaction.
    qint64 key = -1;
    try {
        // Leaving the block without commit, by an exception, rolls the work back. The guard is
        // destroyed before the catch body runs, so Cancel and Refresh there already see the
        // restored state.
        storedb::TransactionGuard transaction(*m_store.DataConn);
        CategoryTable->FieldByName(QStringLiteral("SCHEME"))->setAsInteger(2);
        // The generator is not rolled back with the transaction: if a later step fails, the drawn
        // key stays used and the next category takes a higher one.
        key = m_store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_MEDIACATEGORY_ID,1) as id FROM RDB$DATABASE"))
                  .toLongLong();
        CategoryTable->FieldByName(QStringLiteral("CATID"))->setAsInteger(key);
        CategoryTable->Post();
        // The column name is derived from the key by pointsColumn; the update below and the
        // deletion in Button4Click rely on the same function to find it again.
        m_store.DataConn->execute(QStringLiteral("alter table points add %1 INTEGER DEFAULT 0")
                                      .arg(storedb::schema::pointsColumn(key)));
        transaction.commit();
    } catch (const std::exception &e) {
        ui::runOrShowError([this] {
            CategoryTable->Cancel();
            // A row posted in the rolled-back transaction is gone again.
            CategoryTable->Refresh();
        });
        ui::messageBox(shell::tx(QStringLiteral("The rental category was not saved: ")) + errorText(e),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // Rows of members made before the column hold 0 in it, not NULL.
    ui::runOrShowError([this, key] {
        // Runs after the commit, since Firebird makes an added column usable only once its
        // transaction is committed. If this fails, an error is shown but the category stays saved.
        m_store.DataConn->execute(QStringLiteral("update points set %1 =0").arg(storedb::schema::pointsColumn(key)));
    });
}

void TCatForm::EditClick()
{
    // An empty list has no category to edit.
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (!ui::runOrShowError([this] { CategoryTable->Edit(); }))
        return;
    TNCatForm dialog(m_store, this);
    if (ui::showModal(&dialog) == ui::mrOk) {
        // Only a successful post returns here; a cancelled dialog and a failed post both go on to
        // the Cancel below.
        if (ui::runOrShowError([this] { CategoryTable->Post(); }))
            return;
    }
    // A refused post does not leave the shared table in edit state.
    ui::runOrShowError([this] { CategoryTable->Cancel(); });
}

void TCatForm::Button4Click()
{
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (ui::messageBox(shell::tx(QStringLiteral("Deleting Selected Rental Category!")), kMessageCaption,
                       ui::Icon::Question, ui::Buttons::OkCancel)
        != ui::mrOk)
        return;
    try {
        storedb::TransactionGuard transaction(*m_store.DataConn);
        // The key is read before Delete, while the row is still the current one. Dropping the
        // column discards the points of all members in this category, unless the transaction fails
        // and both steps are undone.
        const qint64 catId = CategoryTable->FieldByName(QStringLiteral("CATID"))->asInteger();
        m_store.DataConn->execute(QStringLiteral("alter table points drop  %1").arg(storedb::schema::pointsColumn(catId)));
        CategoryTable->Delete();
        transaction.commit();
    } catch (const std::exception &e) {
        // The row the data set let go of is still stored.
        ui::runOrShowError([this] { CategoryTable->Refresh(); });
        ui::showError(errorText(e));
    }
}

void TCatForm::Button2Click()
{
    // An empty list has no category to assign.
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (ui::messageBox(shell::tx(QStringLiteral(
                           "Are you sure you want to assign this rental category to all items without a rental category?")),
                       kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    ui::runOrShowError([this] {
        // Items with NULL or a negative catid, such as -1, take the selected key; an item with 5
        // keeps it.
        m_store.DataConn->execute(QStringLiteral("update inventory set catid=? where catid is null or catid<0 "),
                                  {CategoryTable->FieldByName(QStringLiteral("CATID"))->asInteger()});
        // The statement went past the inventory data set, which must be read again to show the new
        // categories.
        m_store.Inventory->Refresh();
    });
}

// ---------------------------------------------------------------- main form

namespace records {

namespace {

int showCategoryList(StoreContext &store, QWidget *parent)
{
    TCatForm form(store, parent);
    return ui::showModal(&form);
}

} // namespace

void Categories1Click(StoreContext &store, QWidget *parent) { showCategoryList(store, parent); }

int ShowRentalCategories(StoreContext &store, QWidget *parent)
{
    // Asked before the dialog is built: a refusal returns mrCancel and shows no list. Otherwise
    // the caller gets the dialog's own result, mrOk after Button1.
    if (!store.Allowed(GuardedAction::RentalCategories))
        return ui::mrCancel;
    return showCategoryList(store, parent);
}

void MediaCategoryAfterInsert(storedb::DataSet &set)
{
    // Only a first value: InsertClick writes the generated key over it before the row is posted.
    set.FieldByName(QStringLiteral("CATID"))->setAsInteger(0);
}

} // namespace records
