#include "reports/Repmodule.h"

#include <algorithm>

#include <QFile>
#include <QSet>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "reports/datasetview.h"
#include "reports/engine/reportrender.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"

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
    "order by trans.tdate asc";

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
}

void TReportProject::Close()
{
    m_project.reset();
    m_report = nullptr;
    m_params.clear();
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

reports::Document TReportProject::Generate()
{
    if (!m_project || !m_report)
        throw reports::ReportError(QStringLiteral("No report is selected"));
    reports::RunContext context;
    context.params = m_params;
    context.connections = Connections;
    context.hooks = Hooks;
    return reports::layOut(*m_project, *m_report, context);
}

void TReportProject::Execute()
{
    if (!Engine)
        throw reports::ReportError(QStringLiteral("The report project has no output"));
    const reports::Document document = Generate();
    Engine->Execute(document, Printer);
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
    RvSystem2.PrintJobTitle = QStringLiteral("Rave Report");
    RvSystem2.Owner = owner;
    RvProj.Engine = &RvSystem2;

    m_receiptRows = std::make_unique<reports::CustomDataView>(
        ReceiptColumns, [this] { return RvCustom1Open(); }, [this](int row) { return RvCustom1GetRow(row); });
    m_labelRows = std::make_unique<reports::CustomDataView>(
        LabelColumns, [this] { return RvCustom2Open(); }, [this](int row) { return RvCustom2GetRow(row); });
    RvProj.Connections.insert(QStringLiteral("rvcustom1"), m_receiptRows.get());
    RvProj.Connections.insert(QStringLiteral("rvcustom2"), m_labelRows.get());

    Query1 = new storedb::Query(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSQL(QString::fromLatin1(kRentalLinesSql));
    m_dataSetViews.push_back(std::make_unique<DataSetView>(Query1));
    RvProj.Connections.insert(QStringLiteral("rvdatasetconnection4"), m_dataSetViews.back().get());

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

TDataMod::~TDataMod()
{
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
    ui::guarded([&] {
        try {
            if (run.query) {
                QString sql = stored;
                const qsizetype at = sql.indexOf(QLatin1String("%s"));
                if (at >= 0)
                    sql.replace(at, 2, run.condition);
                run.query->Close();
                run.query->setConnection(m_store.DataConn);
                run.query->setSQL(sql);
            }
            RvProj.Open();
            RvProj.SelectReport(run.report);
            for (const auto &p : run.params)
                RvProj.SetParam(p.first, p.second);
            RvProj.Execute();
        } catch (...) {
            RvProj.Close();
            if (run.query) {
                run.query->Close();
                run.query->setSQL(stored);
            }
            throw;
        }
        RvProj.Close();
        if (run.query) {
            run.query->Close();
            run.query->setSQL(stored);
        }
    });
}

// ---------------------------------------------------------------- labels

void TDataMod::AppendLabels(storedb::DataSet &rows)
{
    storedb::Field *ref = rows.FieldByName(QStringLiteral("REF"));
    storedb::Field *title = rows.FieldByName(QStringLiteral("TITLE"));
    storedb::Field *location = rows.FieldByName(QStringLiteral("LOCATION"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString r = ref->asString();
        ReceiptLines << m_store.StoreName << location->asString() << r << r << title->asString();
    }
}

void TDataMod::FillBarcodeRange()
{
    ReceiptLines.clear();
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
        ReceiptLines << m_store.StoreName << l.location << l.ref << l.ref << l.title;
    return int(labels.size());
}

void TDataMod::PrintBarcodeRange()
{
    if (!ui::guarded([this] { FillBarcodeRange(); }))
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
    RunReport({kLabelReport, nullptr, QString(), {}});
}
