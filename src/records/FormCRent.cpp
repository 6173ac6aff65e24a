/*
 * Lists the items one customer still has out, taken from film log rows whose returned is 0 and
 * joined to their inventory and transaction rows. The constructor declares the fields, measures
 * the date columns with them and connects the grid, all before the query is opened. There is no
 * further logic: the dialog only displays, and its one button closes it.
 */
#include "records/FormCRent.h"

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
    // The fields must exist before the widths are measured, since TDATE and DUEDATE format the
    // sample dates below. SUBSID is declared too but gets no grid column.
    Query2->addField(QStringLiteral("REF"), F::String, 60);
    Query2->addField(QStringLiteral("TITLE"), F::String, 150);
    Query2->addField(QStringLiteral("TDATE"), F::Date);
    Query2->addField(QStringLiteral("SUBSID"), F::Integer);
    Query2->addField(QStringLiteral("DUEDATE"), F::DateTime);
    ui->DBGrid1->setDataSource(DataSource1);
    // The dates as wide as the widest of a year (a due time of the morning
    // or of the evening), the title taking the rest of the grid.
    const QFontMetrics fm(ui->DBGrid1->font());
    // Added to each measured text width for the cell margins and one spare digit: a margin of 3
    // and a digit of 8 pixels give 2 * (3 + 1) + 8 = 16.
    const int pad = 2 * (ui->DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->DBGrid1) + 1)
        + fm.horizontalAdvance(QLatin1Char('0'));
    const storedb::Field *rented = Query2->FieldByName(QStringLiteral("TDATE"));
    const storedb::Field *due = Query2->FieldByName(QStringLiteral("DUEDATE"));
    // Grows to the wider of the two sample times, so neither half of the day is cut off.
    int dueWidth = 0;
    for (const QTime time : {QTime(10, 0), QTime(22, 0)})
        dueWidth = std::max(dueWidth, ui::widestDateWidth(fm, [due, time](const QDate &d) {
                                return due->formatValue(QDateTime(d, time));
                            }));
    ui->DBGrid1->addColumn(QStringLiteral("REF"), QStringLiteral("REF"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TITLE"), QStringLiteral("TITLE"), 300);
    ui->DBGrid1->addColumn(QStringLiteral("TDATE"), QStringLiteral("Date Rented"),
                           ui::widestDateWidth(fm, [rented](const QDate &d) { return rented->formatValue(d); }) + pad);
    ui->DBGrid1->addColumn(QStringLiteral("DUEDATE"), QStringLiteral("Due"), dueWidth + pad);
    // Counting from 0, section 1 is TITLE; stretching replaces the 300 pixels given above.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->DBGrid1->verticalHeader()->hide();
    connect(ui->OK, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

// The unique_ptr deletes Ui::TFormCRent here, where ui_FormCRent.h has made the type complete.
TFormCRent::~TFormCRent() = default;
