/*
 * Lets the user pick a product from a filtered grid and leaves its ID text in SelectedProductID.
 * The constructor ties one query to the grid, the navigator and the filter panel. Showing the
 * dialog sets the filter fields, runs the panel and focuses Edit1. Button1 ends with mrOk once
 * there is a row to take, and TFRISelect then copies the ID into its own box.
 */
#include "records/pitemselect.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/threefiltersearch.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_pitemselect.h"

// Members are built in the order the class declares them, so Item exists when DataSource1 takes
// it; keep Item declared first.
TFProds::TFProds(StoreContext &store, QWidget *parent)
    : QDialog(parent), Item(new storedb::Query(this, store.DataConn)), ui(new Ui::TFProds),
      DataSource1(new storedb::DataSource(this, Item))
{
    ui->setupUi(this);
    Item->setObjectName(QStringLiteral("Item"));
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("ID"), QStringLiteral("Item #"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("NAME"), QStringLiteral("Product Name"), 170);
    ui->DBGrid1->addColumn(QStringLiteral("CATEGORY"), QString(), 100);
    ui->DBGrid1->addColumn(QStringLiteral("SUPPLIER"), QString(), 100);
    ui->DBGrid1->addColumn(QStringLiteral("STOCKLEVEL"), QStringLiteral("Stock"));
    ui->DBNavigator1->setDataSource(DataSource1);
    m_filters = new records::FilterPanel(this, Item, ui->Button1, ui->Button2);
    m_filters->setSearch(records::ThreeFilterSearch(
        QStringLiteral("id,name,prodid,category,supplier,stocklevel"), QStringLiteral("products"),
        {QStringLiteral("NAME"), QStringLiteral("CATEGORY"), QStringLiteral("SUPPLIER"), QStringLiteral("ID")}));
    connect(ui->Button1, &QPushButton::clicked, this, &TFProds::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TFProds::~TFProds() = default;

void TFProds::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // skipping them keeps the user's filters.
    if (!event->spontaneous())
        FormShow();
}

void TFProds::FormShow()
{
    m_filters->setFields(0, 3, 1);
    m_filters->run();
    ui->Edit1->setFocus();
}

void TFProds::Button1Click()
{
    // With no row to read, the dialog stays open and SelectedProductID keeps its value.
    if (!Item->Active() || Item->IsEmpty()) {
        ui::messageBox(shell::tx(QStringLiteral("No item Selected")), QStringLiteral("item"),
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    SelectedProductID = Item->FieldByName(QStringLiteral("ID"))->asString();
    done(ui::mrOk);
}
