#include "records/FormCat.h"

#include <QHeaderView>

#include "platform/dbcontrols.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "records/NCatForm.h"
#include "records/catalogue.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "ui_FormCat.h"

namespace {

QString errorText(const std::exception &e)
{
    if (auto *d = dynamic_cast<const storedb::DataSetError *>(&e))
        return d->message();
    if (auto *f = dynamic_cast<const storedb::FbError *>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TCatForm::TCatForm(QWidget *parent)
    : QDialog(parent), ui(new Ui::TCatForm), Query1(new storedb::Query(this, Main->DataConn))
{
    ui->setupUi(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->DBGrid1->setDataSource(Main->CatSource);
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
    const bool started = ui::guarded([this] {
        CategoryTable->Insert();
        for (int d = 1; d <= 30; ++d)
            CategoryTable->FieldByName(QStringLiteral("DAY%1").arg(d))->setAsFloat(0);
        CategoryTable->FieldByName(QStringLiteral("WEEKEND"))->setAsFloat(0);
    });
    if (!started) {
        ui::guarded([this] { CategoryTable->Cancel(); });
        return;
    }
    TNCatForm dialog(this);
    if (ui::showModal(&dialog) != ui::mrOk) {
        // Nothing was written: no key drawn, no column added.
        ui::guarded([this] { CategoryTable->Cancel(); });
        return;
    }
    // The row, its key and its POINTS column are saved together or not at
    // all: the column is added in the row's transaction.
    qint64 key = -1;
    try {
        storedb::TransactionGuard transaction(*Main->DataConn);
        CategoryTable->FieldByName(QStringLiteral("SCHEME"))->setAsInteger(2);
        Query1->Close();
        Query1->setSQL(QStringLiteral("SELECT Gen_ID(GEN_MEDIACATEGORY_ID,1) as id FROM RDB$DATABASE"));
        Query1->Open();
        key = Query1->FieldByName(QStringLiteral("ID"))->asInteger();
        Query1->Close();
        CategoryTable->FieldByName(QStringLiteral("CATID"))->setAsInteger(key);
        CategoryTable->Post();
        Main->DataConn->execute(QStringLiteral("alter table points add a%1 INTEGER DEFAULT 0").arg(key));
        transaction.commit();
    } catch (const std::exception &e) {
        Query1->Close();
        ui::guarded([this] {
            CategoryTable->Cancel();
            // A row posted in the rolled-back transaction is gone again.
            CategoryTable->Refresh();
        });
        ui::messageBox(Main->TranslateText(QStringLiteral("The rental category was not saved: ")) + errorText(e),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // Rows of members made before the column hold 0 in it, not NULL.
    ui::guarded([key] { Main->DataConn->execute(QStringLiteral("update points set a%1 =0").arg(key)); });
}

void TCatForm::EditClick()
{
    // An empty list has no category to edit.
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (!ui::guarded([this] { CategoryTable->Edit(); }))
        return;
    TNCatForm dialog(this);
    if (ui::showModal(&dialog) == ui::mrOk) {
        if (ui::guarded([this] { CategoryTable->Post(); }))
            return;
    }
    // A refused post does not leave the shared table in edit state.
    ui::guarded([this] { CategoryTable->Cancel(); });
}

void TCatForm::Button4Click()
{
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (ui::messageBox(Main->TranslateText(QStringLiteral("Deleting Selected Rental Category!")), kMessageCaption,
                       ui::Icon::Question, ui::Buttons::OkCancel)
        != ui::mrOk)
        return;
    try {
        storedb::TransactionGuard transaction(*Main->DataConn);
        const qint64 catId = CategoryTable->FieldByName(QStringLiteral("CATID"))->asInteger();
        Main->DataConn->execute(QStringLiteral("alter table points drop  a%1").arg(catId));
        CategoryTable->Delete();
        transaction.commit();
    } catch (const std::exception &e) {
        // The row the data set let go of is still stored.
        ui::guarded([this] { CategoryTable->Refresh(); });
        ui::showError(errorText(e));
    }
}

void TCatForm::Button2Click()
{
    // An empty list has no category to assign.
    if (!CategoryTable || CategoryTable->IsEmpty())
        return;
    if (ui::messageBox(Main->TranslateText(QStringLiteral(
                           "Are you sure you want to assign this rental category to all items without a rental category?")),
                       kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    ui::guarded([this] {
        Query1->Close();
        Query1->setSQL(QStringLiteral("update inventory set catid=:catid where catid is null or catid<0 "));
        Query1->ParamByName(QStringLiteral("catid")).setAsInteger(
            CategoryTable->FieldByName(QStringLiteral("CATID"))->asInteger());
        Query1->ExecSQL();
        Main->Inventory->Refresh();
    });
}

// ---------------------------------------------------------------- main form

void TMain::Categories1Click() { ShowRentalCategories(); }

int TMain::ShowRentalCategories()
{
    if (!Allowed(GuardedAction::RentalCategories))
        return ui::mrCancel;
    TCatForm form(this);
    form.CategoryTable = MediaCategory;
    return ui::showModal(&form);
}

void TMain::MediaCategoryAfterInsert(storedb::DataSet &set)
{
    set.FieldByName(QStringLiteral("CATID"))->setAsInteger(0);
}
