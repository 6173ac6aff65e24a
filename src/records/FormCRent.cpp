#include "records/FormCRent.h"

#include <QHeaderView>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_FormCRent.h"

using F = storedb::FieldType;

TFormCRent::TFormCRent(StoreContext &store, QWidget *parent)
    : QDialog(parent), Query2(new storedb::Query(this, store.DataConn)), ui(new Ui::TFormCRent),
      DataSource1(new storedb::DataSource(this, Query2))
{
    ui->setupUi(this);
    Query2->setObjectName(QStringLiteral("Query2"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    records::fixDialog(this, 688, 291);
    Query2->setSQL(QStringLiteral("select inventory.ref, inventory.title, filmlog.duedate,trans.tdate,trans.subsid from\n"
                                  "filmlog, inventory, trans where filmlog.returned =0 and trans.subsid=:d1\n"
                                  "and inventory.filmid = filmlog.filmid and filmlog.transid = trans.transid\n"
                                  "order by trans.tdate desc"));
    Query2->addField(QStringLiteral("REF"), F::String, 60);
    Query2->addField(QStringLiteral("TITLE"), F::String, 150);
    Query2->addField(QStringLiteral("TDATE"), F::Date);
    Query2->addField(QStringLiteral("SUBSID"), F::Integer);
    Query2->addField(QStringLiteral("DUEDATE"), F::DateTime);
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("REF"), QStringLiteral("REF"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TITLE"), QStringLiteral("TITLE"), 300);
    ui->DBGrid1->addColumn(QStringLiteral("TDATE"), QStringLiteral("Date Rented"));
    ui->DBGrid1->addColumn(QStringLiteral("DUEDATE"), QStringLiteral("Due"), 107);
    ui->DBGrid1->verticalHeader()->hide();
    connect(ui->OK, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TFormCRent::~TFormCRent() = default;
