#include "reports/Repmodule.h"

#include <algorithm>
#include <stdexcept>

#include <QFile>
#include <QSet>

#include <QDateTime>
#include <QDesktopServices>
#include <QLocale>
#include <QSettings>
#include <QUrl>

#include "core/daycount.h"
#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "reports/FormLateRange.h"
#include "reports/queryview.h"
#include "reports/reportstatus.h"
#include "platform/dialogs.h"
#include "reports/datasetview.h"
#include "reports/engine/reportrender.h"
#include "reports/labellayout.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/storeschema.h"
#include "storedb/table.h"

TDataMod *DataMod = nullptr;

namespace {

const QString kReceiptReport = QStringLiteral("rec");
const QString kReceiptHeaderScript = QStringLiteral("ReceiptHeader");

// The stored SQL of the rental lines; "%s" is where a routine's condition goes.
const char kRentalLinesSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.returned from \n"
    "subscribers, inventory,filmlog,trans\n"
    "where \n"
    "subscribers.subsid= trans.subsid and trans.transid=filmlog.transid\n"
    "and filmlog.filmid = inventory.filmid \n"
    "%s\n"
    "order by trans.tdate asc, trans.transid asc, filmlog.logid asc";

// The same lines over a range of days, read from the range's transactions
// by their date and then each one's lines by its index: the outer join
// keeps the engine from starting at every rental line of the store when the
// index statistics are stale. A transaction without lines finds no item, so
// the rows are those of the plain joins.
const char kRangeRentalLinesSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.returned from \n"
    "trans left join filmlog on filmlog.transid = trans.transid\n"
    "join inventory on inventory.filmid = filmlog.filmid\n"
    "join subscribers on subscribers.subsid = trans.subsid\n"
    "where 1=1\n"
    "%s\n"
    "order by trans.tdate asc, trans.transid asc, filmlog.logid asc";

// The lists read only the columns they print: no card number, SSN or
// password ever enters a report's data.
const char kItemListSql[] = "select ref,title,location,lastrented from inventory order by title asc";
const char kCustomerListSql[] =
    "select id,firstname,lastname,tel,address,accbal from subscribers order by firstname asc, lastname asc";
const char kProductListSql[] = "select id,name,price,stocklevel,reorderlevel from products";

const char kRankedTitlesSql[] =
    "select count (title) as rentals,title,genre from filmlog,inventory,trans where filmlog.filmid = inventory.filmid and \n"
    "trans.transid = filmlog.transid \n"
    "%s \n"
    "group by title,genre order by rentals desc,title asc \n";

const char kReservationsSql[] =
    "select inventory.ref, inventory.title, subscribers.id,subscribers.firstname,\n"
    "subscribers.lastname, reservations.rentaldate,reservations.duedate\n"
    "  from reservations,subscribers,inventory where \n"
    "reservations.custId = subscribers.subsid and\n"
    "reservations.filmid = inventory.filmid\n"
    "and reservations.rentaldate=CURRENT_DATE\n"
    "order by subscribers.id";

const char kItemRentalsSql[] =
    "select count(*) as num , inventory.title, inventory.lastrented, inventory.ref ,mediacategory.name from "
    "filmlog,trans,mediacategory,inventory where filmlog.transid=trans.transid and filmlog.filmid = "
    "inventory.filmid and inventory.catid = mediacategory.catid \n"
    "%s\n"
    "group by inventory.ref,inventory.title,inventory.lastrented,mediacategory.name  order by name asc, num desc\n";

const char kItemsNotRentedSql[] =
    "select inventory.title, inventory.filmid as num ,  inventory.lastrented, inventory.filmid  ,mediacategory.name "
    "from inventory left join mediacategory on mediacategory.catid=inventory.catid where %s order by "
    "inventory.title asc";

// Member balances; the amount without its sign is "bal".
const char kDebtorsSql[] = "select id,firstname,lastname,accbal,abs(accbal) as bal from subscribers where accbal<0 "
                           "ORDER BY LASTNAME ASC, FIRSTNAME ASC";
const char kCreditSql[] = "select id,firstname,lastname,accbal,abs(accbal) as bal from subscribers where accbal>0 "
                          "ORDER BY LASTNAME ASC, FIRSTNAME ASC";

const char kPrepaidSql[] =
    "select trans.transid,subscribers.firstname,trans.tdate,subscribers.lastname,subscribers.tel,subscribers.id\n"
    ",prepaid.amount,prepaid.pts from trans,subscribers,prepaid\n"
    " where subscribers.subsid = trans.subsid \n"
    " and trans.transid = prepaid.transid\n"
    "%s\n"
    "order by trans.transid\n";

const char kRenewalsSql[] =
    "select subscribers.id,subscribers.firstname,subscribers.lastname, trans.transid,\n"
    "trans.tdate, trans.total,inventory.ref,inventory.title,renewals.rented,renewals.olddue,\n"
    "renewals.newdue from inventory,subscribers,trans, renewals where \n"
    "renewals.transid =trans.transid and subscribers.subsid = trans.subsid and\n"
    "inventory.filmid = renewals.filmid \n"
    "%s\n"
    "order by transid asc,title asc";

// The returned lines; the range condition follows the stored text.
const char kReturnsSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.retdate  from \n"
    "subscribers, inventory,filmlog,trans\n"
    "where filmlog.returned = 1  and\n"
    "subscribers.subsid= trans.subsid and trans.transid=filmlog.transid\n"
    "and filmlog.filmid = inventory.filmid \n"
    "%s";
// The last day ends at the next midnight: a return at 23:59:59.5 is in.
const char kReturnsCondition[] =
    " and filmlog.retDATE>=:firstmoment and filmlog.retDATE<:daybeyond order by filmlog.retdate asc, "
    "filmlog.logid asc";

// The sale lines, each naming what it sold in the same query: a sold rental
// item by its title and reference (the name stored with the line and no
// reference when the item is gone), a product by its name and number (both
// empty when it is gone).
const char kSaleLinesSql[] =
    "select trans.tdate, sales.subtotal, sales.total,sales.tax1,sales.tax2,sales.qty,\n"
    "sales.prodid,SALES.PRODUCT,sales.rentalsale,\n"
    "case when sales.rentalsale = 1 then (case when inventory.filmid is not null then inventory.title "
    "else sales.product end) else products.name end as item,\n"
    "case when sales.rentalsale = 1 then inventory.ref else products.id end as itemnum\n"
    "from sales join trans on trans.Transid = sales.transref\n"
    "left join inventory on sales.rentalsale = 1 and inventory.filmid = sales.prodid\n"
    "left join products on coalesce(sales.rentalsale, 0) <> 1 and products.prodid = sales.prodid\n"
    "where 1=1\n"
    "%s\n"
    "order by trans.tdate asc, sales.salesid asc\n";

// The voided transactions with their member and both workers named in the
// same query; one that is gone leaves its name empty.
const char kVoidedSql[] =
    "select deltrans.*,\n"
    "case when subscribers.subsid is not null then coalesce(subscribers.firstname,'') || ' ' || "
    "coalesce(subscribers.lastname,'') end as cname, subscribers.id as cid,\n"
    "case when dw.wid is not null then coalesce(dw.firstname,'') || ' ' || coalesce(dw.lastname,'') end as dworker,\n"
    "case when ew.wid is not null then coalesce(ew.firstname,'') || ' ' || coalesce(ew.lastname,'') end as eworker\n"
    "from deltrans\n"
    "left join subscribers on subscribers.subsid = deltrans.subsid\n"
    "left join workers dw on dw.wid = deltrans.dwid\n"
    "left join workers ew on ew.wid = deltrans.wid\n"
    "where %s\n"
    "order by deltrans.ddate asc, deltrans.dtid asc\n";
const char kVoidedCondition[] = " deltrans.dDATE>=:datefrom and deltrans.dDATE<=:dateto";

// The conditions: fixed texts whose values are bound.
const char kRangeCondition[] = " and TRANS.TDATE>=:datefrom and TRANS.TDATE<=:dateto";
const char kLateCondition[] =
    " and (filmlog.duedate+cast(:days as integer))<CURRENT_TIMESTAMP and filmlog.returned = 0";
const char kNotRentedCondition[] = "( inventory.lastrented<:datefrom or inventory.lastrented is null)";

const QString kBoxOfficePath = QStringLiteral("/boxoffice/rentals");

// A caption as the reports print it: translated, and with a colon or cut
// to its first characters where the layout wants it.
QString cap(const char *text) { return shell::tx(QString::fromLatin1(text)); }
QString colon(const char *text) { return cap(text) + QLatin1Char(':'); }
QString firstOf(const char *text, int n) { return cap(text).left(n); }

const QString kLabelReport = QStringLiteral("barcodes");

// The references that are all digits, as numbers; any other reference is
// never cast, so one "A1" in the store does not stop the run.
const char kLabelRangeSql[] =
    "select ref,title,location from inventory\n"
    "where (case when ref similar to '[0-9]{1,18}' then cast(ref as bigint) end) between :first and :last\n"
    "order by (case when ref similar to '[0-9]{1,18}' then cast(ref as bigint) end), ref";

// Chosen references per statement: each is a bound parameter.
const int kReferenceBatch = 200;

// Gives a data set's SQL back when the run leaves, however it leaves.
class KeepSql {
public:
    explicit KeepSql(storedb::Query *query) : m_query(query), m_sql(query->SQL()) {}
    ~KeepSql()
    {
        m_query->Close();
        m_query->setSQL(m_sql);
    }
    KeepSql(const KeepSql &) = delete;
    KeepSql &operator=(const KeepSql &) = delete;

private:
    storedb::Query *m_query;
    QString m_sql;
};

} // namespace

// The project file is compiled into this library, whose resources a static
// link registers only when asked; outside any namespace, as the macro needs.
static void initResources() { Q_INIT_RESOURCE(reports); }

// ---------------------------------------------------------------- project

void TReportProject::Open()
{
    QFile file(ProjectFile);
    if (!file.open(QIODevice::ReadOnly))
        throw reports::ReportError(QStringLiteral("Cannot open the report project %1").arg(ProjectFile));
    m_project = reports::Project::load(file.readAll());
    m_report = nullptr;
    m_params.clear();
    Title.clear();
}

void TReportProject::Close()
{
    m_project.reset();
    m_report = nullptr;
    m_params.clear();
    Title.clear();
}

void TReportProject::SelectReport(const QString &name)
{
    if (!m_project)
        throw reports::ReportError(QStringLiteral("The report project is not open"));
    m_report = m_project->report(name);
    if (!m_report)
        throw reports::ReportError(QStringLiteral("The report project has no report \"%1\"").arg(name));
}

void TReportProject::SetParam(const QString &name, const QString &value) { m_params.insert(name.toLower(), value); }

void TReportProject::Generate(reports::PageOutput &output)
{
    if (!m_project || !m_report)
        throw reports::ReportError(QStringLiteral("No report is selected"));
    reports::RunContext context;
    context.params = m_params;
    context.connections = Connections;
    context.hooks = Hooks;
    context.title = Title;
    reports::layOut(*m_project, *m_report, context, output);
}

reports::Document TReportProject::Generate()
{
    reports::DocumentCollector pages;
    Generate(pages);
    return pages.take();
}

void TReportProject::Execute(ReportProgress *progress)
{
    if (!Engine)
        throw reports::ReportError(QStringLiteral("The report project has no output"));
    if (!m_project || !m_report)
        throw reports::ReportError(QStringLiteral("No report is selected"));
    // The print job is named as the document is: the run's title, or the
    // report's own name.
    Engine->Execute([this](reports::PageOutput &out) { Generate(out); }, Printer,
                    Title.isEmpty() ? m_report->name : Title, progress);
}

// ---------------------------------------------------------------- module

const QStringList TDataMod::ReceiptColumns = {QStringLiteral("due"), QStringLiteral("item"), QStringLiteral("price")};

const QStringList TDataMod::LabelColumns = [] {
    QStringList columns;
    for (int label = 1; label <= 3; ++label)
        for (const char *name : {"storename", "location", "bar", "value", "title"})
            columns << QString::fromLatin1(name) + QString::number(label);
    return columns;
}();

TDataMod::TDataMod(StoreContext &store, QWidget *owner, QObject *parent) : QObject(parent), m_store(store)
{
    initResources();
    DataMod = this;

    RvSystem1.ShowOutputDialog = false;
    RvSystem1.PrintJobTitle = QStringLiteral("Tamrivest Vantorel Receipt");
    RvSystem1.MarginLeft = 0.3;
    RvSystem1.MarginTop = 6;
    RvSystem2.ShowOutputDialog = true;
    // Only a document without a title of its own falls back on this.
    RvSystem2.PrintJobTitle = QStringLiteral("Vantorel Report");
    RvSystem2.Owner = owner;
    RvProj.Engine = &RvSystem2;

    m_receiptRows = std::make_unique<reports::CustomDataView>(
        ReceiptColumns, [this] { return RvCustom1Open(); }, [this](int row) { return RvCustom1GetRow(row); });
    m_labelRows = std::make_unique<reports::CustomDataView>(
        LabelColumns, [this] { return RvCustom2Open(); }, [this](int row) { return RvCustom2GetRow(row); });
    RvProj.Connections.insert(QStringLiteral("rvcustom1"), m_receiptRows.get());
    RvProj.Connections.insert(QStringLiteral("rvcustom2"), m_labelRows.get());

    tblInv = reportQuery("tblInv", kItemListSql, "RvDataSetConnection1");
    tblSubs = reportQuery("tblSubs", kCustomerListSql, "RvDataSetConnection2",
                          {{QStringLiteral("ACCBAL"), QStringLiteral("###,##0.00")}});
    tblProd = reportQuery("tblProd", kProductListSql, "RvDataSetConnection3",
                          {{QStringLiteral("PRICE"), QStringLiteral("#,##0.00")}});
    Query1 = reportQuery("Query1", kRentalLinesSql, "RvDataSetConnection4");
    Query2 = reportQuery("Query2", kRankedTitlesSql, "RvDataSetConnection5");
    Query3 = reportQuery("Query3", kReservationsSql, "RvDataSetConnection6");
    Query9 = reportQuery("Query9", kItemRentalsSql, "RvDataSetConnection11");
    Query6 = reportQuery("Query6", kDebtorsSql, "RvDataSetConnection8",
                         {{QStringLiteral("ACCBAL"), QStringLiteral("#,##0.00")}, {QStringLiteral("bal"), QStringLiteral("#,##0.00")}});
    Query7 = reportQuery("Query7", kPrepaidSql, "RvDataSetConnection9",
                         {{QStringLiteral("AMOUNT"), QStringLiteral("#,##0.00")}});
    Query10 = reportQuery("Query10", kRenewalsSql, "RvDataSetConnection12",
                          {{QStringLiteral("TOTAL"), QStringLiteral("#,##0.00")}});
    ZQuery1 = reportQuery("ZQuery1", kReturnsSql, "RvDataSetConnection13");
    const QHash<QString, QString> amounts = {{QStringLiteral("SUBTOTAL"), QStringLiteral("#,##0.00")},
                                             {QStringLiteral("TOTAL"), QStringLiteral("#,##0.00")},
                                             {QStringLiteral("TAX1"), QStringLiteral("#,##0.00")},
                                             {QStringLiteral("TAX2"), QStringLiteral("#,##0.00")}};
    Query4 = reportQuery("Query4", kSaleLinesSql, "RvDataSetConnection7", amounts);
    Query8 = reportQuery("Query8", kVoidedSql, "RvDataSetConnection10", amounts);

    FormLateRange = new TFormLateRange(owner);

    // The receipt header prints without the logo picture, which no run sets.
    RvProj.Hooks.insert(kReceiptHeaderScript.toLower(), [](reports::BandPrint &band) {
        if (band.param(QStringLiteral("logo")).isEmpty()) {
            band.hide(QStringLiteral("Logo"));
            band.height = 1.92;
        }
    });

    m_store.ReceiptTest = [this] { PrintTestReceipt(); };
    m_store.PrintPaymentReceipt = [this](const QStringList &rows, const ReceiptHeader &header) {
        ReceiptLines = rows;
        PrintReceipt(header);
    };
}

storedb::Query *TDataMod::reportQuery(const char *name, const char *sql, const char *connection,
                                      const QHash<QString, QString> &formats)
{
    auto *query = new storedb::Query(this, m_store.DataConn);
    query->setObjectName(QString::fromLatin1(name));
    query->setSQL(QString::fromLatin1(sql));
    auto view = std::make_unique<QueryView>(query);
    for (auto it = formats.begin(); it != formats.end(); ++it)
        view->setDisplayFormat(it.key(), it.value());
    RvProj.Connections.insert(QString::fromLatin1(connection).toLower(), view.get());
    m_dataSetViews.push_back(std::move(view));
    return query;
}

TDataMod::~TDataMod()
{
    // The dialog has the owner window as parent when there is one.
    if (FormLateRange && !FormLateRange->parent())
        delete FormLateRange;
    m_store.ReceiptTest = nullptr;
    m_store.PrintPaymentReceipt = nullptr;
    if (DataMod == this)
        DataMod = nullptr;
}

// ---------------------------------------------------------------- rows

int TDataMod::RvCustom1Open() const { return int(ReceiptLines.size() / 3); }

QStringList TDataMod::RvCustom1GetRow(int row) const
{
    return {ReceiptLines.value(3 * row), ReceiptLines.value(3 * row + 1), ReceiptLines.value(3 * row + 2)};
}

int TDataMod::RvCustom2Open() const
{
    const int n = int(ReceiptLines.size());
    return n / 15 + (n % 15 > 0 ? 1 : 0);
}

QStringList TDataMod::RvCustom2GetRow(int row) const
{
    // A label takes its five texts where the list holds them; a list that
    // ends inside a label gives empty texts, never a read past its end.
    const int n = int(ReceiptLines.size());
    QStringList values;
    for (int label = 0; label < 3; ++label) {
        const int first = 15 * row + 5 * label;
        const bool present = label == 0 || (label == 1 && n > 15 * row + 6) || (label == 2 && n > 15 * row + 11);
        for (int i = 0; i < 5; ++i)
            values << (present ? ReceiptLines.value(first + i) : QString());
    }
    return values;
}

// ---------------------------------------------------------------- receipt

void TDataMod::SetReceiptCaptions()
{
    const struct {
        const char *param;
        const char *text;
        bool colon;
    } captions[] = {
        {"dis", "Discount", true},   {"IDL", "Cust #", true},     {"Sig", "Signature", true},
        {"WID", "Worker ID", true},  {"Pre", "Prepaid", true},    {"Acc", "Account", true},
        {"ch", "Change", true},      {"ten", "Tendered", true},   {"tot", "Total", true},
        {"sub", "Sub Total", true},  {"nameL", "Name", true},     {"rec", "Receipt #", true},
        {"item", "Item", false},     {"due", "Due", false},       {"price", "Price", false},
    };
    for (const auto &c : captions) {
        QString text = shell::tx(QString::fromLatin1(c.text));
        if (c.colon)
            text += QLatin1Char(':');
        RvProj.SetParam(QString::fromLatin1(c.param), text);
    }
}

void TDataMod::RunReceipt(const std::function<void()> &setParams)
{
    const QString remembered = RvProj.Printer;
    RvProj.Open();
    try {
        RvProj.SelectReport(kReceiptReport);
        setParams();
        RvProj.Engine = &RvSystem1;
        RvSystem1.Copies = 1;
        // A receipt goes to the receipt printer or nowhere: a name that no
        // installed printer has is an error, not a print on another one.
        const QString printer = reports::installedPrinter(m_store.ReceiptPrinter);
        if (printer.isEmpty())
            throw reports::ReportError(
                QStringLiteral("The receipt printer \"%1\" is not installed.").arg(m_store.ReceiptPrinter));
        RvProj.Printer = printer;
        const int times = qBound(1, m_store.PrintTimes, 5);
        for (int i = 0; i < times; ++i)
            RvProj.Execute();
    } catch (...) {
        RvProj.Engine = &RvSystem2;
        RvProj.Close();
        RvProj.Printer = remembered;
        throw;
    }
    RvProj.Engine = &RvSystem2;
    RvProj.Close();
    RvProj.Printer = remembered;
}

void TDataMod::PrintReceipt(const ReceiptHeader &header)
{
    RunReceipt([this, &header] { SetReceiptParams(header); });
}

void TDataMod::SetReceiptParams(const ReceiptHeader &h)
{
    RvProj.SetParam(QStringLiteral("storename"), m_store.StoreName);
    RvProj.SetParam(QStringLiteral("add1"), m_store.StoreAddress1);
    RvProj.SetParam(QStringLiteral("add2"), m_store.StoreAddress2);
    RvProj.SetParam(QStringLiteral("add3"), m_store.StoreCityState + QStringLiteral("  ") + m_store.StoreZip);
    RvProj.SetParam(QStringLiteral("tel"), m_store.StoreTel);
    RvProj.SetParam(QStringLiteral("footertext"), m_store.ReceiptFooter);
    const QList<QPair<const char *, const QString *>> values = {
        {"id", &h.id},           {"name", &h.name},       {"receiptnum", &h.receiptnum},
        {"subtotal", &h.subtotal}, {"Discount", &h.Discount}, {"tax1val", &h.tax1val},
        {"tax2val", &h.tax2val}, {"total", &h.total},     {"tax1", &h.tax1},
        {"tax2", &h.tax2},       {"tendered", &h.tendered}, {"change", &h.change},
        {"paid", &h.paid},       {"accbal", &h.accbal},   {"paidby", &h.paidby},
        {"prepaid", &h.prepaid}, {"salesid", &h.salesid},
    };
    for (const auto &v : values)
        RvProj.SetParam(QString::fromLatin1(v.first), *v.second);
    SetReceiptCaptions();
}

void TDataMod::PrintTestReceipt()
{
    ReceiptLines.clear();
    ReceiptLines << QStringLiteral("6/2/2008") << QStringLiteral("The Long Summer (DVD)") << QStringLiteral("$1.50");
    RunReceipt([this] {
        const QList<QPair<const char *, QString>> values = {
            {"storename", QStringLiteral("Vantorel Store")},
            {"add1", m_store.StoreAddress1},
            {"add2", m_store.StoreAddress2},
            {"add3", m_store.StoreCityState + QStringLiteral("  ") + m_store.StoreZip},
            {"tel", m_store.StoreTel},
            {"id", QStringLiteral("23")},
            {"name", QStringLiteral("Jane Sample")},
            {"receiptnum", QStringLiteral("45")},
            {"subtotal", QStringLiteral("$1.00")},
            {"Discount", QStringLiteral("0.00")},
            {"tax1val", QStringLiteral("$0.05")},
            {"tax2val", QStringLiteral("$0.10")},
            {"total", QStringLiteral("$1.15")},
            {"tax1", QStringLiteral("Tax1")},
            {"tax2", QStringLiteral("Tax2")},
            {"tendered", QStringLiteral("$2.00")},
            {"change", QStringLiteral("$0.85")},
            {"paid", QStringLiteral("$1.15")},
            {"accbal", QStringLiteral("0.00")},
            {"paidby", QStringLiteral("Cash:")},
            {"prepaid", QStringLiteral("0")},
            {"salesid", QStringLiteral("Admin")},
            {"footertext", QStringLiteral("Have a blessed day!")},
        };
        for (const auto &v : values)
            RvProj.SetParam(QString::fromLatin1(v.first), v.second);
        SetReceiptCaptions();
    });
}

// ---------------------------------------------------------------- report run

void TDataMod::RunReport(const ReportRun &run)
{
    const QString stored = run.query ? run.query->SQL() : QString();
    auto giveBack = [&] {
        RvProj.Close();
        if (run.query) {
            run.query->Close();
            run.query->setSQL(stored);
        }
    };
    ui::guarded([&] {
        try {
            if (run.query) {
                QString sql = run.sqlTemplate.isEmpty() ? stored : run.sqlTemplate;
                const qsizetype at = sql.indexOf(QLatin1String("%s"));
                if (at >= 0)
                    sql.replace(at, 2, run.condition);
                run.query->Close();
                run.query->setConnection(m_store.DataConn);
                run.query->setSQL(sql);
                for (const auto &v : run.values)
                    run.query->ParamByName(v.first).setValue(v.second);
            }
            RvProj.Open();
            RvProj.SelectReport(run.report);
            RvProj.Title = run.title;
            for (const auto &p : run.params)
                RvProj.SetParam(p.first, p.second);
            // "Report Status" counts the pages once the output is chosen.
            TReportStatus status(RvSystem2.Owner);
            RvProj.Execute(&status);
        } catch (...) {
            giveBack();
            throw;
        }
        giveBack();
    });
}

QString TDataMod::DateRangeText(double from, double to) const
{
    return cap("From") + QLatin1Char(' ') + QLocale().toString(dateOfDayCount(from), QLocale::ShortFormat)
        + QLatin1Char(' ') + cap("To") + QLatin1Char(' ')
        + QLocale().toString(dateOfDayCount(to), QLocale::ShortFormat);
}

// ---------------------------------------------------------------- rental reports

void TDataMod::RentalReport(const QString &type, const QString &title, const QString &condition,
                            const QList<QPair<QString, QVariant>> &values, bool withRange)
{
    RunReport(RentalReportRun(type, title, condition, values, withRange));
}

TDataMod::ReportRun TDataMod::RentalReportRun(const QString &type, const QString &title, const QString &condition,
                                              const QList<QPair<QString, QVariant>> &values, bool withRange) const
{
    ReportRun run{QStringLiteral("RentalReports"), Query1, condition, {}, values, title, {}};
    run.params << qMakePair(QStringLiteral("Type"), type) << qMakePair(QStringLiteral("Tit"), title);
    if (withRange)
        run.params << qMakePair(QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo));
    const char *captions[] = {"Name", "Tel", "ID", "Invoice #", "Ref #", "Title", "Rented", "Due"};
    for (int i = 0; i < 8; ++i)
        run.params << qMakePair(QStringLiteral("P%1").arg(i + 1), colon(captions[i]));
    return run;
}

void TDataMod::RentalsOverPeriod()
{
    RunReport(RentalsOverPeriodRun());
}

TDataMod::ReportRun TDataMod::RentalsOverPeriodRun() const
{
    ReportRun run = RentalReportRun(
        QStringLiteral("TR"), cap("Rentals Report"), QString::fromLatin1(kRangeCondition),
        {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}}, true);
    run.sqlTemplate = QString::fromLatin1(kRangeRentalLinesSql);
    return run;
}

void TDataMod::TodaysRentals()
{
    RentalReport(QStringLiteral("TT"), cap("Today's Rentals"), QStringLiteral(" and TRANS.TDATE=CURRENT_DATE "), {},
                 false);
}

void TDataMod::CurrentRentals()
{
    RunReport(CurrentRentalsRun());
}

TDataMod::ReportRun TDataMod::CurrentRentalsRun() const
{
    // The open lines are found by their index (IDX_FILMLOG_OUT_...).
    return RentalReportRun(QStringLiteral("TC"), cap("Current Rentals"), QStringLiteral(" and filmlog.returned = 0"),
                           {}, false);
}

void TDataMod::LateRentals()
{
    // Cancel still runs the report, with every late rental.
    const int days = ui::showModal(FormLateRange) == ui::mrOk ? FormLateRange->Days() : 0;
    LateRentalsOver(days);
}

void TDataMod::LateRentalsOver(int days)
{
    RentalReport(QStringLiteral("TL"), cap("Late Rentals"), QString::fromLatin1(kLateCondition),
                 {{QStringLiteral("days"), days}}, false);
}

void TDataMod::RentalsDueToday()
{
    RentalReport(QStringLiteral("TD"), cap("Rentals Due Today"),
                 QStringLiteral(" and CAST(FILMLOG.DUEDATE AS DATE)=CURRENT_DATE and filmlog.returned = 0"), {},
                 false);
}

// ---------------------------------------------------------------- lists

void TDataMod::RentalItemList()
{
    const QString title = cap("Rental Items");
    RunReport({QStringLiteral("RentItems"), nullptr, QString(),
               {{QStringLiteral("P1"), title},
                {QStringLiteral("P2"), firstOf("Ref #", 3)},
                {QStringLiteral("P3"), cap("Title")},
                {QStringLiteral("P4"), cap("Location")},
                {QStringLiteral("P5"), cap("Last Rented")},
                {QStringLiteral("P6"), colon("Total Number")}},
               {}, title, {}});
}

void TDataMod::CustomerList()
{
    const QString title = cap("Customers");
    RunReport({QStringLiteral("memlist"), nullptr, QString(),
               {{QStringLiteral("P1"), title},
                {QStringLiteral("P2"), firstOf("ID", 3)},
                {QStringLiteral("P3"), cap("Name")},
                {QStringLiteral("P4"), cap("Tel")},
                {QStringLiteral("P5"), cap("Address")},
                {QStringLiteral("P6"), cap("On Account")},
                {QStringLiteral("P7"), colon("Total Number")}},
               {}, title, {}});
}

void TDataMod::ProductList()
{
    const QString title = cap("Products");
    RunReport({QStringLiteral("prodlist"), nullptr, QString(),
               {{QStringLiteral("P1"), title},
                {QStringLiteral("P2"), firstOf("ID", 3)},
                {QStringLiteral("P3"), cap("Name")},
                {QStringLiteral("P4"), cap("Price")},
                {QStringLiteral("P5"), cap("Stock Level")},
                {QStringLiteral("P6"), cap("Reorder Level")},
                {QStringLiteral("P7"), colon("Total Number")}},
               {}, title, {}});
}

void TDataMod::TodaysReservations()
{
    const QString title = cap("Today's Reservations");
    RunReport({QStringLiteral("reservations"), nullptr, QString(),
               {{QStringLiteral("P1"), title},
                {QStringLiteral("P2"), firstOf("Ref #", 3)},
                {QStringLiteral("P3"), cap("Title")},
                {QStringLiteral("P4"), firstOf("Cust #", 3)},
                {QStringLiteral("P5"), cap("Name")},
                {QStringLiteral("P6"), cap("Date Out")},
                {QStringLiteral("P7"), cap("Date In")},
                {QStringLiteral("P8"), colon("Total Number")}},
               {}, title, {}});
}

// ---------------------------------------------------------------- item performance

void TDataMod::Top20RentalItems()
{
    const QString title = cap("Top 20 Rental Items");
    RunReport({QStringLiteral("Top20"), Query2, QString::fromLatin1(kRangeCondition) + QLatin1Char(' '),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("P1"), title},
                {QStringLiteral("P2"), firstOf("Position", 8)},
                {QStringLiteral("P3"), cap("Title")},
                {QStringLiteral("P4"), cap("Genre")},
                {QStringLiteral("P5"), cap("Rentals")},
                {QStringLiteral("P6"), colon("Total Number")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::ItemPerformance()
{
    const QString title = cap("Movie Performance Report");
    RunReport({QStringLiteral("movieperformance"), Query9, QString::fromLatin1(kRangeCondition),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), cap("Ref #")},
                {QStringLiteral("P2"), cap("Title")},
                {QStringLiteral("P3"), cap("Last Rented")},
                {QStringLiteral("P4"), cap("Rentals")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::ItemsNotRented()
{
    // Not rented from the first day of the range up to today.
    const QString title = cap("Items not Rented");
    RunReport({QStringLiteral("Undermovie"), Query9, QString::fromLatin1(kNotRentedCondition),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, todayDayCount())},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P2"), cap("Title")},
                {QStringLiteral("P3"), cap("Last Rented")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}},
               title, QString::fromLatin1(kItemsNotRentedSql)});
}

// ---------------------------------------------------------------- balances, prepaid, renewals, returns

void TDataMod::CustomersInDebt() { BalanceReport(cap("Customers in Debt"), QString()); }

void TDataMod::CustomersWithCredit() { BalanceReport(cap("Customers with Credit"), QString::fromLatin1(kCreditSql)); }

void TDataMod::BalanceReport(const QString &title, const QString &sql)
{
    RunReport({QStringLiteral("debtors"), Query6, QString(),
               {{QStringLiteral("title"), title},
                {QStringLiteral("P1"), firstOf("ID", 2)},
                {QStringLiteral("P2"), cap("Name")},
                {QStringLiteral("P3"), cap("Amount")},
                {QStringLiteral("P5"), colon("Total")},
                {QStringLiteral("P4"), colon("Total Number")}},
               {}, title, sql});
}

void TDataMod::PrepaidRentalSales()
{
    const QString title = cap("Prepaid Rentals Report");
    RunReport({QStringLiteral("PREPAID"), Query7, QString::fromLatin1(kRangeCondition),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), colon("Name")},
                {QStringLiteral("P2"), colon("Tel")},
                {QStringLiteral("P3"), colon("ID")},
                {QStringLiteral("P4"), colon("Invoice #")},
                {QStringLiteral("P5"), cap("Date")},
                {QStringLiteral("P6"), cap("Prepaid Rentals")},
                {QStringLiteral("P7"), cap("Amount")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::RentalRenewals()
{
    const QString title = cap("Renewed Rentals Report");
    RunReport({QStringLiteral("renreport"), Query10, QString::fromLatin1(kRangeCondition) + QLatin1Char(' '),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), colon("ID")},
                {QStringLiteral("P2"), colon("Name")},
                {QStringLiteral("P3"), colon("Renewed")},
                {QStringLiteral("P5"), colon("Invoice #")},
                {QStringLiteral("P4"), colon("Total")},
                {QStringLiteral("P6"), cap("Ref")},
                {QStringLiteral("P7"), cap("Title")},
                {QStringLiteral("P8"), cap("Rented")},
                {QStringLiteral("P9"), cap("Old Due Date")},
                {QStringLiteral("P10"), cap("New Due Date")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::ItemsReturned()
{
    const QString title = cap("Items Returned");
    const QDate first = dateOfDayCount(DateFrom);
    const QDate last = dateOfDayCount(DateTo);
    RunReport({QStringLiteral("Returns"), ZQuery1, QString::fromLatin1(kReturnsCondition),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), colon("Name")},
                {QStringLiteral("P2"), colon("Tel")},
                {QStringLiteral("P3"), colon("ID")},
                {QStringLiteral("P4"), colon("Invoice #")},
                {QStringLiteral("P5"), colon("Ref #")},
                {QStringLiteral("P6"), colon("Title")},
                {QStringLiteral("P7"), colon("Rented")},
                {QStringLiteral("P8"), colon("Returned")}},
               {{QStringLiteral("firstmoment"), QDateTime(first, QTime(0, 0))},
                {QStringLiteral("daybeyond"), QDateTime(last.addDays(1), QTime(0, 0))}},
               title, {}});
}

QString TDataMod::TaxName(int which) const
{
    storedb::Field *f = m_store.ClosDays && m_store.ClosDays->Active()
        ? m_store.ClosDays->FindField(which == 1 ? QStringLiteral("TAX1") : QStringLiteral("TAX2"))
        : nullptr;
    return f ? shell::tx(f->asString()) : QString();
}

void TDataMod::SaleRevenue()
{
    RunReport(SaleRevenueRun());
}

TDataMod::ReportRun TDataMod::SaleRevenueRun() const
{
    const QString title = cap("Sales Revenue");
    return ReportRun({QStringLiteral("salesrep"), Query4, QString::fromLatin1(kRangeCondition),
               {{QStringLiteral("tax1"), TaxName(1)},
                {QStringLiteral("tax2"), TaxName(2)},
                {QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), cap("Date")},
                {QStringLiteral("P2"), cap("Item #")},
                {QStringLiteral("P3"), cap("Item")},
                {QStringLiteral("P4"), cap("Qty")},
                {QStringLiteral("P5"), cap("Sub Total")},
                {QStringLiteral("P6"), cap("Total")},
                {QStringLiteral("P7"), colon("Total")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::VoidedTransactions()
{
    const QString title = cap("Voided Transactions Report");
    RunReport({QStringLiteral("voidtrans"), Query8, QString::fromLatin1(kVoidedCondition),
               {{QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo)},
                {QStringLiteral("tax1"), TaxName(1)},
                {QStringLiteral("tax2"), TaxName(2)},
                {QStringLiteral("Tit"), title},
                {QStringLiteral("P1"), colon("Invoice #")},
                {QStringLiteral("P2"), colon("Date")},
                {QStringLiteral("P3"), colon("Date Voided")},
                {QStringLiteral("P4"), colon("Entered by")},
                {QStringLiteral("P5"), colon("Voided by")},
                {QStringLiteral("P6"), colon("Cust #")},
                {QStringLiteral("P7"), colon("Cust. name")},
                {QStringLiteral("P8"), colon("Sub Total")},
                {QStringLiteral("P9"), colon("Total")}},
               {{QStringLiteral("datefrom"), dateOfDayCount(DateFrom)}, {QStringLiteral("dateto"), dateOfDayCount(DateTo)}},
               title, {}});
}

void TDataMod::RevenueSummary()
{
    ui::guarded([this] { RunReport(RevenueSummaryRun(ComputeRevenue(DateFrom, DateTo))); });
}

TDataMod::ReportRun TDataMod::RevenueSummaryRun(const RevenueFigures &f) const
{
    const QString title = cap("Revenue Summary");
    ReportRun run{QStringLiteral("revreport"), nullptr, QString(), {}, {}, title, {}};
    run.params << qMakePair(QStringLiteral("DateRange"), DateRangeText(DateFrom, DateTo))
               << qMakePair(QStringLiteral("Title"), title);
    const QList<QPair<const char *, const char *>> captions = {
        {"P1", "Payments Received"}, {"P2", "Cash"},          {"P3", "Debit Card"},
        {"P4", "Credit Card"},       {"P5", "Checks"},        {"P22", "Gift Certificates"},
        {"P6", "Total Payments Received"}, {"P7", "Revenue Received"}, {"P8", "Total Sales"},
        {"P9", "Rental Revenue"},    {"P10", "Prepaid Rentals"}, {"P11", "Late Fees"},
        {"P12", "Total Revenue Received"}, {"P13", "Payments Summary"}, {"P14", "Total Payments"},
        {"P15", "Debited From Account"}, {"P16", "Credited To Account"}, {"P17", "Total"},
        {"P18", "Revenue Summary"},  {"P19", "Total Revenue"}, {"P20", "Total"},
        {"P21", "Gross Discount"},
    };
    for (const auto &c : captions)
        run.params << qMakePair(QString::fromLatin1(c.first), colon(c.second));
    run.params << qMakePair(QStringLiteral("tax1"), TaxName(1) + QLatin1Char(':'))
               << qMakePair(QStringLiteral("tax2"), TaxName(2) + QLatin1Char(':'));
    const QString total = QStringLiteral("#,##0.00"), amount = QStringLiteral("###,##0.00");
    const QList<QPair<const char *, QString>> figures = {
        {"totalrevenue", f.totalrevenue.format(total)}, {"tax1val", f.tax1val.format(amount)},
        {"tax2val", f.tax2val.format(amount)},           {"discount", f.discount.format(amount)},
        {"rstotal", f.rstotal.format(amount)},           {"cash", f.cash.format(amount)},
        {"checks", f.checks.format(amount)},             {"creditcards", f.creditcards.format(amount)},
        {"debitcards", f.debitcards.format(amount)},     {"gift", f.gift.format(amount)},
        {"totalpayments", f.totalpayments.format(amount)}, {"caccounts", f.caccounts.format(amount)},
        {"raccounts", f.raccounts.format(amount)},       {"psumtotal", f.psumtotal.format(amount)},
        {"totalsales", f.totalsales.format(amount)},     {"rentalrevenue", f.rentalrevenue.format(amount)},
        {"prepaidrentals", f.prepaidrentals.format(amount)}, {"latefees", f.latefees.format(amount)},
    };
    for (const auto &v : figures)
        run.params << qMakePair(QString::fromLatin1(v.first), v.second);
    return run;
}

void TDataMod::OpenBoxOfficeChart()
{
    const QString site =
        QSettings(m_store.SettingsPath, QSettings::IniFormat).value(QStringLiteral("general/FilmSite"), kDefaultFilmSite).toString();
    QUrl url(site.trimmed());
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + kBoxOfficePath);
    // Only a web page is ever opened; a failure is not reported.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        OpenUrl(url);
}

std::function<bool(const QUrl &)> TDataMod::OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

// ---------------------------------------------------------------- labels

namespace {

// A reference whose bar code the sheet cannot print would stop the whole
// run, or print over its neighbour: it is left out, and said why.
void appendLabel(QStringList &lines, QStringList &leftOut, const QString &store, const QString &location,
                 const QString &ref, const QString &title)
{
    if (const QString problem = reports::labelCodeProblem(ref); !problem.isEmpty()) {
        leftOut << problem;
        return;
    }
    lines << store << location << ref << ref << title;
}

// Named before the output is chosen; false when nothing is left to print.
bool reportLeftOut(const QStringList &leftOut, const QStringList &lines)
{
    if (leftOut.isEmpty())
        return true;
    ui::messageBox(shell::tx(QStringLiteral("These labels are left out:")) + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n')),
                   kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    return !lines.isEmpty();
}

} // namespace

void TDataMod::AppendLabels(storedb::DataSet &rows)
{
    storedb::Field *ref = rows.FieldByName(QStringLiteral("REF"));
    storedb::Field *title = rows.FieldByName(QStringLiteral("TITLE"));
    storedb::Field *location = rows.FieldByName(QStringLiteral("LOCATION"));
    for (rows.First(); !rows.Eof(); rows.Next())
        appendLabel(ReceiptLines, LabelsLeftOut, m_store.StoreName, location->asString(), ref->asString(),
                    title->asString());
}

void TDataMod::FillBarcodeRange()
{
    ReceiptLines.clear();
    LabelsLeftOut.clear();
    KeepSql keep(Query1);
    Query1->Close();
    Query1->setConnection(m_store.DataConn);
    Query1->setSQL(QString::fromLatin1(kLabelRangeSql));
    Query1->ParamByName(QStringLiteral("first")).setAsInteger(BarcodeFrom);
    Query1->ParamByName(QStringLiteral("last")).setAsInteger(BarcodeTo);
    Query1->Open();
    AppendLabels(*Query1);
}

int TDataMod::FillItemBarcodes(const QStringList &chosen)
{
    ReceiptLines.clear();
    LabelsLeftOut.clear();
    QStringList refs = chosen;
    refs.removeDuplicates();
    struct Label {
        QString ref, title, location;
    };
    std::vector<Label> labels;
    {
        KeepSql keep(Query1);
        Query1->Close();
        Query1->setConnection(m_store.DataConn);
        for (qsizetype first = 0; first < refs.size(); first += kReferenceBatch) {
            const qsizetype count = std::min<qsizetype>(kReferenceBatch, refs.size() - first);
            QStringList marks;
            for (qsizetype i = 0; i < count; ++i)
                marks << QStringLiteral("lower(:r%1)").arg(i);
            Query1->Close();
            // Found through the index of lower-cased references, then only
            // the exact references kept.
            Query1->setSQL(QStringLiteral("select ref,title,location from inventory where lower(ref) in (%1)")
                               .arg(marks.join(QLatin1Char(','))));
            for (qsizetype i = 0; i < count; ++i)
                Query1->ParamByName(QStringLiteral("r%1").arg(i)).setAsString(refs[first + i]);
            Query1->Open();
            storedb::Field *ref = Query1->FieldByName(QStringLiteral("REF"));
            storedb::Field *title = Query1->FieldByName(QStringLiteral("TITLE"));
            storedb::Field *location = Query1->FieldByName(QStringLiteral("LOCATION"));
            const QSet<QString> batch(refs.begin() + first, refs.begin() + first + count);
            for (Query1->First(); !Query1->Eof(); Query1->Next())
                if (batch.contains(ref->asString()))
                    labels.push_back({ref->asString(), title->asString(), location->asString()});
        }
    }
    // By title across the batches, then by reference.
    std::stable_sort(labels.begin(), labels.end(), [](const Label &a, const Label &b) {
        const int byTitle = QString::compare(a.title, b.title);
        return byTitle != 0 ? byTitle < 0 : QString::compare(a.ref, b.ref) < 0;
    });
    for (const Label &l : labels)
        appendLabel(ReceiptLines, LabelsLeftOut, m_store.StoreName, l.location, l.ref, l.title);
    return int(labels.size());
}

void TDataMod::PrintBarcodeRange()
{
    if (!ui::guarded([this] { FillBarcodeRange(); }))
        return;
    if (!reportLeftOut(LabelsLeftOut, ReceiptLines))
        return;
    RunReport({kLabelReport, nullptr, QString(), {}});
}

void TDataMod::PrintItemBarcodes(const QStringList &refs)
{
    int count = 0;
    if (!ui::guarded([&] { count = FillItemBarcodes(refs); }))
        return;
    if (count == 0) {
        ui::showMessage(shell::tx(QStringLiteral("No item found in database")));
        return;
    }
    if (!reportLeftOut(LabelsLeftOut, ReceiptLines))
        return;
    RunReport({kLabelReport, nullptr, QString(), {}});
}
