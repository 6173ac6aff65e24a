/*
 * Prints receipts, tabular reports and bar code labels through one shared report project, RvProj,
 * and gathers the rows and texts they show. A run opens the project, selects a report, sets its
 * parameters, lays it out and closes the project, which drops the parameters, title and row
 * sources set for that run. Report rows come from a query made for the run, while receipts and
 * labels read ReceiptLines, a flat list of texts cut into threes for a receipt and fives for a
 * label. PrepareRun turns a row of the report table into a ReportRun, and WithRun carries it out.
 * The project's engine points at the report output, RvSystem2, except while RunReceipt lends it to
 * RvSystem1.
 */
#include "reports/Repmodule.h"

#include <algorithm>
#include <stdexcept>

#include <QFile>
#include <QSet>

#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <QUrl>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "reports/queryview.h"
#include "reports/reportrows.h"
#include "platform/dialogs.h"
#include "reports/datasetview.h"
#include "reports/engine/reportrender.h"
#include "reports/labellayout.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/storeschema.h"
#include "storedb/table.h"


namespace {

const QString kReceiptReport = QStringLiteral("rec");
const QString kReceiptHeaderScript = QStringLiteral("ReceiptHeader");

const QString kBoxOfficePath = QStringLiteral("/boxoffice/rentals");

// A caption or title as the reports print it: translated.
QString cap(const char *text) { return shell::tx(QString::fromLatin1(text)); }

const QString kLabelReport = QStringLiteral("barcodes");

// The references that are all digits; which of them lie in the range is
// worked out here, on their digits, since a reference may be longer than
// any number the database can cast it to.
const char kLabelRangeSql[] = "select ref,title,location from inventory where ref similar to '[0-9]+'";

// Chosen references per statement: each is a bound parameter.
const int kReferenceBatch = 200;

// Gives a data set's SQL back when the run leaves, however it leaves.
class KeepSql {
public:
    // The SQL is copied here, so the guard has to be made before the run sets its own text; made
    // later, it would put the run's SQL back instead.
    explicit KeepSql(storedb::Query *query) : m_query(query), m_sql(query->SQL()) {}
    ~KeepSql()
    {
        // Closing comes first, so the old text is never set on an open query. Rows must therefore
        // be copied out before the guard's scope ends, as both label fillers do into a local
        // vector.
        m_query->Close();
        m_query->setSQL(m_sql);
    }
    // A copy would close the query and restore its SQL a second time, possibly in the middle of
    // another run.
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
    // The state below is reset after the load, so if the load throws, the project opened before
    // keeps its report and parameters.
    m_project = reports::Project::load(file.readAll());
    // The selected report was looked up in the former project and must not outlive it. Parameters
    // go too, so a caller sets them after Open, not before.
    m_report = nullptr;
    m_params.clear();
    m_runConnections.clear();
    Title.clear();
}

// Connections, Hooks, Engine and Printer are left alone: they belong to the module's setup and
// serve the next run as well. The run's connections must go, since they are plain pointers to
// views the caller is about to destroy.
void TReportProject::Close()
{
    m_project.reset();
    m_report = nullptr;
    m_params.clear();
    m_runConnections.clear();
    Title.clear();
}

// Needs an open project. An unknown name leaves no report selected, even if one was before, so a
// later Generate or Execute throws rather than printing the earlier choice.
void TReportProject::SelectReport(const QString &name)
{
    if (!m_project)
        throw reports::ReportError(QStringLiteral("The report project is not open"));
    m_report = m_project->report(name);
    if (!m_report)
        throw reports::ReportError(QStringLiteral("The report project has no report \"%1\"").arg(name));
}

// Names are keyed in lower case, so "Discount" and "discount" are one parameter, and the value set
// last is the one printed.
void TReportProject::SetParam(const QString &name, const QString &value) { m_params.insert(name.toLower(), value); }

// The view is not owned here. It has to live until Close or the next Open, which drop the pointer.
void TReportProject::SetConnection(const QString &name, reports::DataView *view)
{
    m_runConnections.insert(name.toLower(), view);
}

void TReportProject::Generate(reports::PageOutput &output)
{
    if (!m_project || !m_report)
        throw reports::ReportError(QStringLiteral("No report is selected"));
    reports::RunContext context;
    context.params = m_params;
    context.connections = Connections;
    // The run's own views are laid over the standing ones, so a run may replace a connection of
    // the same name for itself without changing Connections.
    for (auto it = m_runConnections.begin(); it != m_runConnections.end(); ++it)
        context.connections.insert(it.key(), it.value());
    context.hooks = Hooks;
    context.title = Title;
    reports::layOut(*m_project, *m_report, context, output);
}

// Lays the report out into memory through the other Generate. Neither Engine nor Printer is used,
// so it works with no output set.
reports::Document TReportProject::Generate()
{
    reports::DocumentCollector pages;
    Generate(pages);
    return pages.take();
}

// The engine is handed the layout as a callback instead of finished pages, so it can settle its
// output before any page is made. The project must stay open, with its report selected, until the
// engine's Execute returns.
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

// Fifteen names, label by label: storename1, location1, bar1, value1, title1, then storename2 and
// so on. RvCustom2GetRow returns its texts by position, so this order, the order in appendLabel
// and the five texts per label must change together.
const QStringList TDataMod::LabelColumns = [] {
    QStringList columns;
    for (int label = 1; label <= 3; ++label)
        for (const char *name : {"storename", "location", "bar", "value", "title"})
            columns << QString::fromLatin1(name) + QString::number(label);
    return columns;
}();

TDataMod::TDataMod(StoreContext &store, QWidget *owner, QObject *parent) : QObject(parent), m_store(store)
{
    // Has to run before the first Open, which reads the project file from these resources.
    initResources();

    // RvSystem1 serves receipts, which print without asking. RvSystem2 serves the reports and
    // shows its output dialog.
    RvSystem1.ShowOutputDialog = false;
    RvSystem1.PrintJobTitle = QStringLiteral("Tamrivest Vantorel Receipt");
    RvSystem1.MarginLeft = 0.3;
    RvSystem1.MarginTop = 6;
    RvSystem2.ShowOutputDialog = true;
    // Only a document without a title of its own falls back on this.
    RvSystem2.PrintJobTitle = QStringLiteral("Vantorel Report");
    RvSystem2.Owner = owner;
    // The resting state of the project. RunReceipt changes it for the length of a receipt and puts
    // it back on success and on failure.
    RvProj.Engine = &RvSystem2;

    // Both views call back into this object when they are read, so they show ReceiptLines as it
    // stands at print time, not as it was when they were made.
    m_receiptRows = std::make_unique<reports::CustomDataView>(
        ReceiptColumns, [this] { return RvCustom1Open(); }, [this](int row) { return RvCustom1GetRow(row); });
    m_labelRows = std::make_unique<reports::CustomDataView>(
        LabelColumns, [this] { return RvCustom2Open(); }, [this](int row) { return RvCustom2GetRow(row); });
    // The keys are written in lower case because these two go straight into Connections, past
    // SetConnection, which would have lowered them.
    RvProj.Connections.insert(QStringLiteral("rvcustom1"), m_receiptRows.get());
    RvProj.Connections.insert(QStringLiteral("rvcustom2"), m_labelRows.get());

    Query1 = new storedb::Query(this, m_store.DataConn);
    Query1->setObjectName(QStringLiteral("Query1"));

    // The receipt header prints without the logo picture, which no run sets.
    RvProj.Hooks.insert(kReceiptHeaderScript.toLower(), [](reports::BandPrint &band) {
        if (band.param(QStringLiteral("logo")).isEmpty()) {
            band.hide(QStringLiteral("Logo"));
            band.height = 1.92;
        }
    });

    // Through these two callbacks the rest of the program prints receipts without knowing this
    // class. They capture this object, so the destructor has to take them back.
    m_store.ReceiptTest = [this] { PrintTestReceipt(); };
    // The rows come flat, three texts for each receipt line in the order of ReceiptColumns, and
    // replace whatever ReceiptLines held.
    m_store.PrintPaymentReceipt = [this](const QStringList &rows, const ReceiptHeader &header) {
        ReceiptLines = rows;
        PrintReceipt(header);
    };
}

TDataMod::~TDataMod()
{
    // The store is only referenced here and may outlive the module; a callback left in it would
    // run on a destroyed object.
    m_store.ReceiptTest = nullptr;
    m_store.PrintPaymentReceipt = nullptr;
}

// ---------------------------------------------------------------- rows

int TDataMod::RvCustom1Open() const { return int(ReceiptLines.size() / 3); }

// Row 1 reads texts 3, 4 and 5. RvCustom1Open divides by three without rounding up, so 7 texts
// give 2 rows and the odd last text is not printed.
QStringList TDataMod::RvCustom1GetRow(int row) const
{
    return {ReceiptLines.value(3 * row), ReceiptLines.value(3 * row + 1), ReceiptLines.value(3 * row + 2)};
}

// One row of the sheet holds three labels of five texts, and a row that is only partly filled
// still counts: 20 texts, four labels, give 20 / 15 = 1 and one more for the remaining 5, so 2
// rows.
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
        // The first label of a row is present because RvCustom2Open counts only rows that have
        // begun. The others are tested by the length of the list: in row 0, 5 texts fail both
        // tests, 10 pass the first (10 > 6) but not the second (10 > 11), and 15 pass both.
        const bool present = label == 0 || (label == 1 && n > 15 * row + 6) || (label == 2 && n > 15 * row + 11);
        for (int i = 0; i < 5; ++i)
            values << (present ? ReceiptLines.value(first + i) : QString());
    }
    return values;
}

// ---------------------------------------------------------------- receipt

void TDataMod::SetReceiptCaptions()
{
    // Pairs each caption's parameter with its English text. The colon is added after translation,
    // so the translated texts are looked up without one; the three column headings take none.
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

// Runs one receipt from ReceiptLines and lends the shared project to the receipt output meanwhile.
// The parameters come as a callback because they can be set only after Open, which clears them.
void TDataMod::RunReceipt(const std::function<void()> &setParams)
{
    // Tested before anything is touched, so a store without a receipt printer leaves the project
    // as it was.
    if (m_store.ReceiptPrinter.trimmed().isEmpty())
        throw NoReceiptPrinter();
    // Reports use the same Printer field; without this copy the next report would inherit the
    // receipt printer.
    const QString remembered = RvProj.Printer;
    // Stands outside the try block because nothing needs undoing if it throws: engine and printer
    // are changed later.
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
        // The setting is held between 1 and 5: 0 or a negative number still prints one receipt,
        // and 9 prints five. Each is a run of its own with Copies at 1, so the two counts do not
        // multiply.
        const int times = qBound(1, m_store.PrintTimes, 5);
        for (int i = 0; i < times; ++i)
            RvProj.Execute();
    } catch (...) {
        // The same three steps follow the normal path below; a change to one must be made to the
        // other, or a failed receipt would leave the reports on the receipt output.
        RvProj.Engine = &RvSystem2;
        RvProj.Close();
        RvProj.Printer = remembered;
        throw;
    }
    RvProj.Engine = &RvSystem2;
    RvProj.Close();
    RvProj.Printer = remembered;
}

// Prints the lines already in ReceiptLines, so the caller fills them first. The header can be
// captured by reference because RunReceipt calls the function before it returns.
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
    // Holds pointers to the header's own texts, not copies; the list is used up within this call,
    // while the header is still there.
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

// Prints invented figures under the store's real address, telephone and tax layout, replacing the
// current ReceiptLines. The sample sums agree: 1.00 + 0.05 + 0.10 = 1.15, and 2.00 tendered leaves
// 0.85 change.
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

void TDataMod::Run(const reports::ReportRow &row, const ReportRange &range)
{
    // The box office page and the charts return here because they do not use the report project. A
    // summary has its figures computed first; a layout goes on below to PrepareRun.
    switch (row.kind) {
    case reports::ReportKind::BoxOffice:
        OpenBoxOfficeChart();
        return;
    case reports::ReportKind::Chart:
        row.chart(m_store, range, RvSystem2.Owner);
        return;
    case reports::ReportKind::Summary:
        // RunReport guards the printing itself. This outer guard covers ComputeRevenue and the
        // preparation, which are evaluated before RunReport is entered.
        ui::runOrShowError([&] {
            RunReport(RevenueSummaryRun(range, ComputeRevenue(range)));
        });
        return;
    case reports::ReportKind::Layout:
        break;
    }
    if (row.asksLateDays) {
        // Cancel still runs the report, with every late rental.
        const int days = Windows.lateDays ? Windows.lateDays() : 0;
        RunReport(PrepareRun(row, range, {{QStringLiteral("days"), days}}));
        return;
    }
    RunReport(PrepareRun(row, range));
}

// Collects all that a run needs without opening the project or a query, so a run can be prepared
// and then either printed or laid out. The names in the values must be those of the parameters in
// the row's SQL, as WithRun binds them by name.
TDataMod::ReportRun TDataMod::PrepareRun(const reports::ReportRow &row, const ReportRange &range,
                                         const Values &values) const
{
    using reports::RangeUse;
    ReportRun run;
    run.report = QString::fromLatin1(row.layout);
    run.title = cap(row.title);
    if (row.type)
        run.params << qMakePair(QStringLiteral("Type"), QString::fromLatin1(row.type));
    if (row.taxNames)
        run.params << qMakePair(QStringLiteral("tax1"), TaxName(1)) << qMakePair(QStringLiteral("tax2"), TaxName(2));
    if (row.range != RangeUse::None) {
        // A report that runs from a first day onwards has no last day in its query, so its heading
        // shows today instead of the range's end.
        const QDate last = row.range == RangeUse::SinceFirstDay ? QDate::currentDate() : range.to;
        run.params << qMakePair(QStringLiteral("DateRange"), DateRangeText(range.from, last));
    }
    run.params << qMakePair(QString::fromLatin1(row.titleParam), run.title);
    for (const reports::ReportCaption &c : row.captions) {
        QString text = cap(c.text);
        // Both styles act on the translated text, so the cut to c.length characters holds in every
        // language.
        if (c.style == reports::ReportCaption::Colon)
            text += QLatin1Char(':');
        else if (c.style == reports::ReportCaption::FirstOf)
            text = text.left(c.length);
        run.params << qMakePair(QString::fromLatin1(c.param), text);
    }
    // A row without SQL is finished here, with parameters but no connection, and WithRun then
    // makes no query for it.
    if (!row.sql)
        return run;
    run.connection = QString::fromLatin1(row.connection);
    run.sql = QString::fromLatin1(row.sql);
    // The row's condition takes the place of the first "%s", which lets several reports share one
    // statement. It becomes part of the SQL text and is not bound as a value.
    const qsizetype at = run.sql.indexOf(QLatin1String("%s"));
    if (at >= 0)
        run.sql.replace(at, 2, QString::fromLatin1(row.condition));
    run.formats = row.formats;
    switch (row.range) {
    case RangeUse::None:
        break;
    case RangeUse::Days:
        run.values << qMakePair(QStringLiteral("datefrom"), QVariant(range.from))
                   << qMakePair(QStringLiteral("dateto"), QVariant(range.to));
        break;
    case RangeUse::SinceFirstDay:
        run.values << qMakePair(QStringLiteral("datefrom"), QVariant(range.from));
        break;
    case RangeUse::Moments:
        // The last day ends at the next midnight: a return at 23:59:59.5 is in.
        run.values << qMakePair(QStringLiteral("firstmoment"), QVariant(QDateTime(range.from, QTime(0, 0))))
                   << qMakePair(QStringLiteral("daybeyond"), QVariant(QDateTime(range.to.addDays(1), QTime(0, 0))));
        break;
    }
    // Values from the caller, such as the days of a late rentals run, join those of the range.
    run.values += values;
    return run;
}

// Opens the project, applies the run and calls the work while all of it is in place. The order
// matters: Open clears parameters, title and run connections, so these are set after it.
void TDataMod::WithRun(const ReportRun &run, const std::function<void()> &work)
{
    // The rows are read on a query of the run's own, gone with the run: no
    // other run ever finds its SQL or its values.
    std::unique_ptr<storedb::Query> rows;
    // Declared after the query it wraps, so it is destroyed before it.
    std::unique_ptr<QueryView> view;
    if (!run.sql.isEmpty()) {
        rows = std::make_unique<storedb::Query>(this, m_store.DataConn);
        rows->setObjectName(run.report);
        // The SQL goes in before the values, since ParamByName looks up parameters that the
        // statement names.
        rows->setSQL(run.sql);
        for (const auto &v : run.values)
            rows->ParamByName(v.first).setValue(v.second);
        view = std::make_unique<QueryView>(rows.get());
        for (auto it = run.formats.begin(); it != run.formats.end(); ++it)
            view->setDisplayFormat(it.key(), it.value());
    }
    RvProj.Open();
    try {
        RvProj.SelectReport(run.report);
        RvProj.Title = run.title;
        for (const auto &p : run.params)
            RvProj.SetParam(p.first, p.second);
        if (view)
            RvProj.SetConnection(run.connection, view.get());
        work();
    } catch (...) {
        // Closing here, before the exception leaves, drops the project's pointer to the view while
        // the view still exists.
        RvProj.Close();
        throw;
    }
    RvProj.Close();
}

void TDataMod::RunReport(const ReportRun &run)
{
    ui::runOrShowError([&] {
        WithRun(run, [this] {
            // The status counts the pages once the output is chosen.
            const std::unique_ptr<ReportProgress> status = Windows.status ? Windows.status() : nullptr;
            // The progress object is optional: with no Windows.status, Execute gets a null
            // pointer. It is freed as this function ends, before WithRun closes the project.
            RvProj.Execute(status.get());
        });
    });
}

// Unlike RunReport it shows no error itself: an exception passes to the caller, after WithRun has
// closed the project.
reports::Document TDataMod::LayOut(const ReportRun &run)
{
    reports::Document doc;
    WithRun(run, [&] { doc = RvProj.Generate(); });
    return doc;
}

QString TDataMod::DateRangeText(const QDate &from, const QDate &to)
{
    return cap("From") + QLatin1Char(' ') + QLocale().toString(from, QLocale::ShortFormat) + QLatin1Char(' ')
        + cap("To") + QLatin1Char(' ') + QLocale().toString(to, QLocale::ShortFormat);
}

namespace {

// The name is the key of the report table and must match a row there letter by letter, since the
// result is dereferenced at once. Rewording a title below without changing the table breaks the
// call.
const reports::ReportRow &row(const char *name) { return *reports::reportRow(QLatin1String(name)); }

} // namespace

void TDataMod::Top20RentalItems(const ReportRange &range) { Run(row("Top 20 Rental Items"), range); }
void TDataMod::ItemPerformance(const ReportRange &range) { Run(row("Rental Item Performance Over Time"), range); }
void TDataMod::RentalsOverPeriod(const ReportRange &range) { Run(row("Rentals Over Period"), range); }
// Runs that take no dates pass an empty range, which PrepareRun does not read when the row's range
// use is None.
void TDataMod::CurrentRentals() { Run(row("Current Rentals"), {}); }
void TDataMod::ItemsNotRented(const ReportRange &range) { Run(row("Items not Rented"), range); }
void TDataMod::LateRentals() { Run(row("Late Rentals"), {}); }
void TDataMod::RentalsDueToday() { Run(row("Rentals Due Today"), {}); }
void TDataMod::TodaysRentals() { Run(row("Today's Rentals"), {}); }
void TDataMod::TodaysReservations() { Run(row("Today's Reservations"), {}); }
void TDataMod::CustomerList() { Run(row("List of Customers"), {}); }
void TDataMod::RentalItemList() { Run(row("List of Rental items"), {}); }
void TDataMod::ProductList() { Run(row("List of Products"), {}); }
void TDataMod::CustomersInDebt() { Run(row("Customer's in Debt"), {}); }
void TDataMod::CustomersWithCredit() { Run(row("Customer's with Credit on Account"), {}); }
void TDataMod::PrepaidRentalSales(const ReportRange &range) { Run(row("Prepaid Rental Sales"), range); }
void TDataMod::RentalRenewals(const ReportRange &range) { Run(row("Rental Renewal Report"), range); }
void TDataMod::ItemsReturned(const ReportRange &range) { Run(row("Items Returned over period"), range); }
void TDataMod::SaleRevenue(const ReportRange &range) { Run(row("Sale Revenue"), range); }
void TDataMod::VoidedTransactions(const ReportRange &range) { Run(row("Voided Transactions"), range); }
void TDataMod::RevenueSummary(const ReportRange &range) { Run(row("Revenue Summary"), range); }

// The late rentals report for a number of days already known; Run would ask for it through
// Windows.lateDays when the row says so.
void TDataMod::LateRentalsOver(int days)
{
    RunReport(PrepareRun(row("Late Rentals"), {}, {{QStringLiteral("days"), days}}));
}

// Reads the name from the store's ClosDays data set but does not open it: a missing or inactive
// set, or a missing field, gives an empty text. 1 means TAX1 and any other number TAX2.
QString TDataMod::TaxName(int which) const
{
    storedb::Field *f = m_store.ClosDays && m_store.ClosDays->Active()
        ? m_store.ClosDays->FindField(which == 1 ? QStringLiteral("TAX1") : QStringLiteral("TAX2"))
        : nullptr;
    return f ? shell::tx(f->asString()) : QString();
}

TDataMod::ReportRun TDataMod::RevenueSummaryRun(const ReportRange &range, const RevenueFigures &f) const
{
    ReportRun run = PrepareRun(row("Revenue Summary"), range);
    // Appended after the parameters PrepareRun made. WithRun sets them in order, so these names
    // with a colon replace plain ones it may have put in under tax1 and tax2.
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
    // The figures are printed as ready-made texts, so they reach the layout as parameters and not
    // as rows of a connection.
    for (const auto &v : figures)
        run.params << qMakePair(QString::fromLatin1(v.first), v.second);
    return run;
}

void TDataMod::OpenBoxOfficeChart()
{
    // The default stands in only when the setting is absent; one that is there but blank gives an
    // address without a host, and nothing opens.
    const QString site =
        QSettings(m_store.SettingsPath, QSettings::IniFormat).value(QStringLiteral("general/FilmSite"), kDefaultFilmSite).toString();
    QUrl url(site.trimmed());
    QString base = url.path();
    // Trailing slashes go before the fixed path is added, so "/films/" becomes
    // "/films/boxoffice/rentals" without a double slash, and a bare "/" becomes
    // "/boxoffice/rentals".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + kBoxOfficePath);
    // Only a web page is ever opened; a failure is not reported.
    const QString scheme = url.scheme().toLower();
    // A site typed without its scheme is parsed as a path and has no host, so it is passed over
    // here as well.
    if (Windows.openUrl && url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        Windows.openUrl(url);
}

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
    // Five texts or none: the label rows are cut by position, so a single missing text would shift
    // every label after it. The reference goes in twice, once for the bar column and once for the
    // value column.
    lines << store << location << ref << ref << title;
}

// Named before the output is chosen; false when nothing is left to print.
bool reportLeftOut(const QStringList &leftOut, const QStringList &lines)
{
    // True here says nothing about lines being there, so callers deal with an empty result before
    // they ask.
    if (leftOut.isEmpty())
        return true;
    ui::messageBox(shell::tx(QStringLiteral("These labels are left out:")) + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n')),
                   kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    return !lines.isEmpty();
}

} // namespace

// Fills ReceiptLines with the labels of the references from BarcodeFrom to BarcodeTo, and
// LabelsLeftOut with the reasons for those that cannot be printed. Both lists are emptied first,
// so nothing of an earlier run remains if this one ends early.
void TDataMod::FillBarcodeRange()
{
    ReceiptLines.clear();
    LabelsLeftOut.clear();
    KeepSql keep(Query1);
    Query1->Close();
    Query1->setConnection(m_store.DataConn);
    Query1->setSQL(QString::fromLatin1(kLabelRangeSql));
    Query1->Open();
    const std::optional<QString> first = reports::wholeNumber(BarcodeFrom);
    const std::optional<QString> last = reports::wholeNumber(BarcodeTo);
    // A bound that is no whole number, or a first bound above the last, leaves both lists empty,
    // and PrintBarcodeRange reports that as nothing found.
    if (!first || !last || reports::compareWholeNumbers(*first, *last) > 0)
        return;
    // The number serves for comparing and sorting, while ref keeps the stored spelling, which is
    // what gets printed.
    struct Label {
        QString number, ref, title, location;
    };
    std::vector<Label> labels;
    storedb::Field *ref = Query1->FieldByName(QStringLiteral("REF"));
    storedb::Field *title = Query1->FieldByName(QStringLiteral("TITLE"));
    storedb::Field *location = Query1->FieldByName(QStringLiteral("LOCATION"));
    // Compared as numbers and not as texts: in a range of 5 to 20, "100" is out, though as text it
    // would sort before "20".
    for (Query1->First(); !Query1->Eof(); Query1->Next()) {
        const QString number = reports::wholeNumber(ref->asString()).value_or(QString());
        if (!number.isEmpty() && reports::compareWholeNumbers(number, *first) >= 0
            && reports::compareWholeNumbers(number, *last) <= 0)
            labels.push_back({number, ref->asString(), title->asString(), location->asString()});
    }
    // In number order, then by reference ("007" before "7").
    std::sort(labels.begin(), labels.end(), [](const Label &a, const Label &b) {
        const int byNumber = reports::compareWholeNumbers(a.number, b.number);
        return byNumber != 0 ? byNumber < 0 : QString::compare(a.ref, b.ref) < 0;
    });
    for (const Label &l : labels)
        appendLabel(ReceiptLines, LabelsLeftOut, m_store.StoreName, l.location, l.ref, l.title);
}

// Returns how many of the chosen items were found, including those whose code cannot be printed,
// so the caller can tell "not found" from "all left out".
int TDataMod::FillItemBarcodes(const QStringList &chosen)
{
    ReceiptLines.clear();
    LabelsLeftOut.clear();
    QStringList refs = chosen;
    // A reference chosen twice gets one label.
    refs.removeDuplicates();
    struct Label {
        QString ref, title, location;
    };
    std::vector<Label> labels;
    {
        // The inner block ends the guard's life as soon as the rows are copied, before sorting and
        // label making.
        KeepSql keep(Query1);
        Query1->Close();
        Query1->setConnection(m_store.DataConn);
        // With 450 references the batches are 200, 200 and 50.
        for (qsizetype first = 0; first < refs.size(); first += kReferenceBatch) {
            const qsizetype count = std::min<qsizetype>(kReferenceBatch, refs.size() - first);
            QStringList marks;
            // Builds "lower(:r0),lower(:r1)" and so on. The numbering restarts with each batch and
            // must match the names bound below.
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
            // Looked up again for every batch, because the query has been closed and given new SQL
            // since the last one.
            storedb::Field *ref = Query1->FieldByName(QStringLiteral("REF"));
            storedb::Field *title = Query1->FieldByName(QStringLiteral("TITLE"));
            storedb::Field *location = Query1->FieldByName(QStringLiteral("LOCATION"));
            // The query ignores case, so choosing "AB1" also brings up "ab1", which this set
            // drops. Holding just the batch's own references also keeps an item from being taken
            // twice when both spellings are chosen but fall in different batches.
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
    // The labels are gathered before the project is opened, so an error or an empty result ends
    // here without an output dialog.
    if (!ui::runOrShowError([this] { FillBarcodeRange(); }))
        return;
    // An empty range prints no blank sheet.
    if (ReceiptLines.isEmpty() && LabelsLeftOut.isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("No item found in the range %1 to %2.")).arg(BarcodeFrom, BarcodeTo));
        return;
    }
    if (!reportLeftOut(LabelsLeftOut, ReceiptLines))
        return;
    // The run has no SQL and no parameters: its rows come from the standing connection rvcustom2,
    // which reads the ReceiptLines just filled.
    RunReport({kLabelReport, {}});
}

void TDataMod::PrintItemBarcodes(const QStringList &refs)
{
    int count = 0;
    if (!ui::runOrShowError([&] { count = FillItemBarcodes(refs); }))
        return;
    // Tests the count and not ReceiptLines, which is also empty when every item found was left
    // out; that case goes on to reportLeftOut, which gives the reasons.
    if (count == 0) {
        ui::showMessage(shell::tx(QStringLiteral("No item found in database")));
        return;
    }
    if (!reportLeftOut(LabelsLeftOut, ReceiptLines))
        return;
    RunReport({kLabelReport, {}});
}
