#include "records/itemhistory.h"

#include <algorithm>

#include <QHeaderView>
#include <QStyle>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "shell/storecontext.h"
#include "storedb/datasource.h"
#include "ui_itemhistory.h"

// From the reference's items by their index, then their lines: the outer
// joins keep the engine from reading every rental line of the store first
// while the index statistics are still those of an empty store (seconds on
// a grown store); the conditions keep only lines whose transaction and
// member exist, as inner joins would.
const QString TFItemHistory::kHistorySql = QStringLiteral(
    "select t.tdate, s.id, trim(coalesce(s.firstname, '') || ' ' || coalesce(s.lastname, '')) as name, s.tel,"
    " f.retdate"
    " from inventory i left join filmlog f on f.filmid = i.filmid"
    " left join trans t on t.transid = f.transid left join subscribers s on s.subsid = t.subsid"
    " where i.ref = :ref and t.transid is not null and s.subsid is not null order by t.tdate desc, t.transid desc");

TFItemHistory::TFItemHistory(StoreContext &store, QWidget *parent)
    : QDialog(parent), Query1(new storedb::Query(this, store.DataConn)), ui(new Ui::TFItemHistory)
{
    ui->setupUi(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // Every rental of every title that carries the reference, newest first.
    Query1->setSQL(kHistorySql);
    using F = storedb::FieldType;
    Query1->addField(QStringLiteral("TDATE"), F::Date);
    Query1->addField(QStringLiteral("ID"), F::String, 60);
    Query1->addField(QStringLiteral("NAME"), F::String, 81);
    Query1->addField(QStringLiteral("TEL"), F::String, 30);
    Query1->addField(QStringLiteral("RETDATE"), F::DateTime);
    auto *source = new storedb::DataSource(this, Query1);
    ui->DBGrid1->setDataSource(source);
    // The return as wide as the widest date and time of a year (in the
    // morning or in the evening), the name taking the rest of the grid.
    const QFontMetrics fm(ui->DBGrid1->font());
    const int pad = 2 * (ui->DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->DBGrid1) + 1)
        + fm.horizontalAdvance(QLatin1Char('0'));
    const storedb::Field *returned = Query1->FieldByName(QStringLiteral("RETDATE"));
    int returnedWidth = 0;
    for (const QTime time : {QTime(10, 59, 59), QTime(22, 59, 59)})
        returnedWidth = std::max(returnedWidth, ui::widestDateWidth(fm, [returned, time](const QDate &d) {
                                     return returned->formatValue(QDateTime(d, time));
                                 }));
    ui->DBGrid1->addColumn(QStringLiteral("TDATE"), QStringLiteral("Date"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("ID"), QStringLiteral("Customer ID"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 200);
    ui->DBGrid1->addColumn(QStringLiteral("TEL"), QStringLiteral("Tel"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("RETDATE"), QStringLiteral("Date Returned"), returnedWidth + pad);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TFItemHistory::~TFItemHistory() = default;

void TFItemHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}
