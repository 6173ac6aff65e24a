/*
 * Shows one customer's rentals by joining transactions, their film log rows and the inventory in a
 * single query behind a grid. Each film log row gives one grid row, so a transaction of three
 * items appears three times with the same TRANSID. The constructor does all its set-up while the
 * query is still closed. Once rows arrive, Query1CalcFields fills the calculated field that tells
 * whether the item came back.
 */
#include "records/FHist.h"

#include <algorithm>

#include <QHeaderView>
#include <QStyle>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_FHist.h"

using F = storedb::FieldType;

TFHist::TFHist(StoreContext &store, QWidget *parent)
    : QDialog(parent), Query1(new storedb::Query(this, store.DataConn)), ui(new Ui::TFHist),
      DataSource1(new storedb::DataSource(this, Query1))
{
    ui->setupUi(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    records::fixDialog(this, width(), height()); // the size of its layout file
    // TRANS, FILMLOG and INVENTORY share column names: each is named with
    // its table.
    Query1->setSQL(QStringLiteral(
        "select trans.transid, trans.tdate, inventory.ref, inventory.title, filmlog.returned, filmlog.retdate"
        " from trans, filmlog, inventory where filmlog.transid = trans.transid and filmlog.filmid = inventory.filmid"
        "\n and trans.subsid = :id order by trans.tdate desc"));
    // Declared before the query is opened, so that FieldByName below finds TDATE and RETDATE and
    // can format sample dates with them. The names must match the columns of the select.
    Query1->addField(QStringLiteral("TRANSID"), F::Integer);
    Query1->addField(QStringLiteral("TDATE"), F::Date);
    Query1->addField(QStringLiteral("REF"), F::String, 60);
    Query1->addField(QStringLiteral("TITLE"), F::String, 150);
    Query1->addField(QStringLiteral("RETURNED"), F::Integer);
    Query1->addField(QStringLiteral("RETDATE"), F::DateTime);
    // No column of the select: the handler set next supplies its value for each row.
    Query1->addCalcField(QStringLiteral("theret"), F::String, 10);
    Query1->OnCalcFields = [this](storedb::DataSet &ds) { Query1CalcFields(ds); };
    ui->DBGrid1->setDataSource(DataSource1);
    // The dates as wide as the widest of a year (a return in the morning or
    // in the evening), the title taking the rest of the grid.
    const QFontMetrics fm(ui->DBGrid1->font());
    // Room for the cell margins on both sides and one digit more: with a margin of 2 and a digit
    // of 7 pixels, 2 * (2 + 1) + 7 = 13.
    const int pad = 2 * (ui->DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->DBGrid1) + 1)
        + fm.horizontalAdvance(QLatin1Char('0'));
    const storedb::Field *rented = Query1->FieldByName(QStringLiteral("TDATE"));
    const storedb::Field *returned = Query1->FieldByName(QStringLiteral("RETDATE"));
    // Both times have two digits in every part, and the wider of the two results counts.
    int returnedWidth = 0;
    for (const QTime time : {QTime(10, 59, 59), QTime(22, 59, 59)})
        returnedWidth = std::max(returnedWidth, ui::widestDateWidth(fm, [returned, time](const QDate &d) {
                                     return returned->formatValue(QDateTime(d, time));
                                 }));
    const int rentedWidth = ui::widestDateWidth(fm, [rented](const QDate &d) { return rented->formatValue(d); });
    ui->DBGrid1->addColumn(QStringLiteral("TRANSID"), QStringLiteral("Trans Ref"));
    ui->DBGrid1->addColumn(QStringLiteral("TDATE"), QStringLiteral("RENTED ON "), std::max(80, rentedWidth + pad));
    ui->DBGrid1->addColumn(QStringLiteral("REF"), QStringLiteral("Item Ref"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TITLE"), QStringLiteral("TITLE"), 150);
    ui->DBGrid1->addColumn(QStringLiteral("theret"), QStringLiteral("RETURNED"), 80);
    ui->DBGrid1->addColumn(QStringLiteral("RETDATE"), QStringLiteral("Date Returned"), returnedWidth + pad);
    // Columns count from 0, so 3 is TITLE; inserting a column before it means changing this index.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    ui->DBGrid1->verticalHeader()->hide();
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

// Defined here, where Ui::TFHist is complete, because the unique_ptr needs the full type to delete
// it.
TFHist::~TFHist() = default;

void TFHist::Query1CalcFields(storedb::DataSet &ds)
{
    // Exactly 1 counts as returned; 0 or another number shows as No.
    const bool returned = ds.FieldByName(QStringLiteral("RETURNED"))->asInteger() == 1;
    const QString text = returned ? QStringLiteral("Yes") : QStringLiteral("No");
    ds.FieldByName(QStringLiteral("theret"))->setAsString(shell::tx(text));
}
