// The reports data module: the stored report project, the report outputs,
// the receipt and label rows, and the one runner of the report rows
// (reportrows.h), each run reading on a query of its own over the range it
// is handed. The program makes one at start-up on the main window's store
// context and hands it to the report tree and the label commands.
#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include "core/money.h"
#include "reports/engine/reportdata.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportproject.h"
#include "reports/reportoutput.h"
#include "reports/reportwindows.h"
#include "shell/receiptheader.h"
#include "shell/reportrange.h"

class QUrl;
class QWidget;
class StoreContext;

namespace storedb {
class DataSet;
class Query;
}

namespace reports {
struct ReportRow;
}

// The stored report project: opened afresh from the program's copy for
// every run, one report selected by name, named text parameters, executed
// on its output setup, closed.
class TReportProject {
public:
    // The program's own copy; tests may point it elsewhere.
    QString ProjectFile = QStringLiteral(":/reports/vantorel-reports.json");
    // The output an execution uses.
    TReportSystem *Engine = nullptr;
    // The printer reports print on; empty for the system's default.
    QString Printer;
    // Data connections and scripts the layouts name (lower-cased names).
    QHash<QString, reports::DataView *> Connections;
    QHash<QString, reports::BandHook> Hooks;

    void Open();
    void Close();
    bool Active() const { return m_project != nullptr; }
    // Without regard to case; throws when the project has no such report.
    void SelectReport(const QString &name);
    void SetParam(const QString &name, const QString &value);
    // A data connection of this run only, over those of the project, until
    // it closes.
    void SetConnection(const QString &name, reports::DataView *view);
    // The title of the run's output (print job, PDF); the report's name
    // when empty. Cleared when the project opens or closes.
    QString Title;
    // Lays out the selected report, page by page into the output or kept whole.
    void Generate(reports::PageOutput &output);
    reports::Document Generate();
    // Lays it out and sends it to Engine, telling the progress (when
    // given) of every page.
    void Execute(ReportProgress *progress = nullptr);

private:
    std::shared_ptr<const reports::Project> m_project;
    const reports::ReportDef *m_report = nullptr;
    QHash<QString, QString> m_params;
    QHash<QString, reports::DataView *> m_runConnections;
};

// The figures of the revenue summary, each an exact sum of stored amounts.
struct RevenueFigures {
    Money totalrevenue, tax1val, tax2val, discount, rstotal, cash, checks, creditcards, debitcards, gift;
    Money totalpayments, caccounts, raccounts, psumtotal, totalsales, rentalrevenue, prepaidrentals, latefees;
};

class TDataMod : public QObject {
    Q_OBJECT
public:
    // The module works on the store and fills its receipt hooks; the
    // output dialogs and the preview open over the owner window.
    explicit TDataMod(StoreContext &store, QWidget *owner = nullptr, QObject *parent = nullptr);
    ~TDataMod() override;

    // Receipt rows (three texts each) or labels (five texts each).
    QStringList ReceiptLines;

    TReportProject RvProj;
    TReportSystem RvSystem1; // the receipt printer, straight
    TReportSystem RvSystem2; // the default output, with "Output Options"

    // The label runs' scratch query; the reports read each on a query of
    // their own.
    storedb::Query *Query1 = nullptr;

    // The windows a run shows besides its output (the late rentals' days,
    // "Report Status", the browser), handed in by whoever makes the module;
    // none until then.
    reports::ReportWindows Windows;

    // A report run, as the runner hands it to the report project: the layout,
    // its parameters in order, the title that names the print job and the
    // file, and the rows it reads: the SQL (its condition in place, every
    // value a named marker such as ":datefrom", bound from `values`; no value
    // is ever spliced into the SQL) under the data connection the layout
    // names, with the display formats of its amounts. No SQL for a layout
    // that reads no query.
    struct ReportRun {
        QString report;
        QList<QPair<QString, QString>> params = {};
        QString title = {};
        QString connection = {};
        QString sql = {};
        QList<QPair<QString, QVariant>> values = {};
        QHash<QString, QString> formats = {};
    };
    using Values = QList<QPair<QString, QVariant>>;

    // The one runner: a report of the tree over the range. A layout runs on
    // the default output (the late rentals ask their days first, through
    // Windows), the
    // revenue summary with its figures summed over the range, the charts and
    // the box-office page open their windows.
    void Run(const reports::ReportRow &row, const ReportRange &range);
    // The report routines by name, each its row on the runner.
    void Top20RentalItems(const ReportRange &range);
    void ItemPerformance(const ReportRange &range);
    void RentalsOverPeriod(const ReportRange &range);
    void CurrentRentals();
    void ItemsNotRented(const ReportRange &range);
    void LateRentals();
    void RentalsDueToday();
    void TodaysRentals();
    void TodaysReservations();
    void CustomerList();
    void RentalItemList();
    void ProductList();
    void CustomersInDebt();
    void CustomersWithCredit();
    void PrepaidRentalSales(const ReportRange &range);
    void RentalRenewals(const ReportRange &range);
    void ItemsReturned(const ReportRange &range);
    void SaleRevenue(const ReportRange &range);
    void VoidedTransactions(const ReportRange &range);
    void RevenueSummary(const ReportRange &range);
    // The run of a layout row over the range; `values` are bound besides the
    // range's.
    ReportRun PrepareRun(const reports::ReportRow &row, const ReportRange &range, const Values &values = {}) const;
    // The revenue summary's run with its figures.
    ReportRun RevenueSummaryRun(const ReportRange &range, const RevenueFigures &figures) const;
    // The run itself: the rows read on a query of the run's own, the report
    // selected and given its parameters, executed on the default output
    // under the status Windows hands in. A failure is shown and the program
    // goes on.
    void RunReport(const ReportRun &run);
    // The run's report laid out whole, without an output (benchmarks).
    reports::Document LayOut(const ReportRun &run);

    // The summary's figures over the range (first and last day included).
    RevenueFigures ComputeRevenue(const ReportRange &range) const;
    // The store's name of tax 1 or 2.
    QString TaxName(int which) const;
    // The film site's box-office rentals page in the browser (http and
    // https only), handed over through Windows.
    void OpenBoxOfficeChart();
    // The late rentals over a threshold in days, without the dialog.
    void LateRentalsOver(int days);
    // "From <first day> To <last day>" in the short date format.
    static QString DateRangeText(const QDate &from, const QDate &to);

    // The receipt rows and label rows as the reports read them.
    static const QStringList ReceiptColumns;
    static const QStringList LabelColumns;
    int RvCustom1Open() const;
    QStringList RvCustom1GetRow(int row) const;
    int RvCustom2Open() const;
    QStringList RvCustom2GetRow(int row) const;

    // Prints the receipt of the rows in ReceiptLines on the receipt printer,
    // PrintTimes one-copy runs. Throws when it cannot be printed,
    // and then nothing has been printed anywhere else.
    void PrintReceipt(const ReceiptHeader &header);
    // The receipt's store, transaction and caption parameters, set on the
    // open project with "rec" selected.
    void SetReceiptParams(const ReceiptHeader &header);
    // The Options dialog's receipt-printer test: a sample receipt the same
    // way; throws likewise.
    void PrintTestReceipt();

    // Labels. The range run: the first and last reference, both included,
    // as whole numbers of any length in decimal digits.
    QString BarcodeFrom = QStringLiteral("0");
    QString BarcodeTo = QStringLiteral("0");
    // The range dialog's hidden box; only items the store holds are printed
    // whatever it says.
    bool OnlyItemsInDatabase = false;
    // Fills ReceiptLines with the labels of the items whose reference is all
    // digits and, as a number, lies in BarcodeFrom..BarcodeTo, in number
    // order (none when either is no whole number). Throws on a database
    // error; Query1's SQL is given back.
    void FillBarcodeRange();
    // What the last fill left out: one line per label whose reference cannot
    // be printed as its bar code, saying why.
    QStringList LabelsLeftOut;
    // Fills ReceiptLines with the labels of the items of these references,
    // ordered by title; gives the count of items found, those left out
    // included. Throws likewise.
    int FillItemBarcodes(const QStringList &refs);
    // The two runs: fill, then "barcodes" on the default output. A failure
    // is shown and the program goes on.
    void PrintBarcodeRange();
    void PrintItemBarcodes(const QStringList &refs);

private:
    void SetReceiptCaptions();
    void RunReceipt(const std::function<void()> &setParams);

    StoreContext &m_store;
    std::unique_ptr<reports::CustomDataView> m_receiptRows;
    std::unique_ptr<reports::CustomDataView> m_labelRows;
    // Opens the run's rows and the project with its report selected, does
    // the work, and closes both however it leaves.
    void WithRun(const ReportRun &run, const std::function<void()> &work);
};

