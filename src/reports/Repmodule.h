// The reports data module: the stored report project, the report outputs,
// the data sets and connections the reports read, the receipt and label
// rows, and the report runs. One long-lived instance, DataMod, created at
// start-up after the main form on the main window's store context.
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
#include "shell/receiptheader.h"

class QUrl;
class QWidget;
class StoreContext;

namespace storedb {
class DataSet;
class Query;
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

    // The report range, set by the report tree before every run.
    double DateFrom = 0;
    double DateTo = 0;
    // Receipt rows (three texts each) or labels (five texts each).
    QStringList ReceiptLines;

    TReportProject RvProj;
    TReportSystem RvSystem1; // the receipt printer, straight
    TReportSystem RvSystem2; // the default output, with "Output Options"

    // The data sets the reports read, each holding its stored SQL; "%s" in
    // it is where a routine's condition goes. Query1 also serves the label
    // runs as their scratch query.
    storedb::Query *tblInv = nullptr;  // rental items by title
    storedb::Query *tblSubs = nullptr; // customers by first then last name
    storedb::Query *tblProd = nullptr; // products
    storedb::Query *Query1 = nullptr;  // rental lines
    storedb::Query *Query2 = nullptr;  // rentals counted by title
    storedb::Query *Query3 = nullptr;  // today's reservations
    storedb::Query *Query9 = nullptr;  // rentals counted by item, or items not rented
    storedb::Query *Query6 = nullptr;  // member balances
    storedb::Query *Query7 = nullptr;  // prepaid rental purchases
    storedb::Query *Query10 = nullptr; // renewals
    storedb::Query *ZQuery1 = nullptr; // returned rental lines
    storedb::Query *Query4 = nullptr;  // sale lines, each naming what it sold
    storedb::Query *Query8 = nullptr;  // voided transactions with member and workers named

    // The late-rentals range dialog, made with the module and kept, so its
    // last choice stays selected.
    class TFormLateRange *FormLateRange = nullptr;

    // The report routines; the range ones read DateFrom and DateTo.
    void RentalsOverPeriod();
    void TodaysRentals();
    void CurrentRentals();
    void LateRentals();
    void RentalsDueToday();
    void RentalItemList();
    void CustomerList();
    void ProductList();
    void TodaysReservations();
    void Top20RentalItems();
    void ItemPerformance();
    void ItemsNotRented();
    void CustomersInDebt();
    void CustomersWithCredit();
    void PrepaidRentalSales();
    void RentalRenewals();
    void ItemsReturned();
    void SaleRevenue();
    void VoidedTransactions();
    void RevenueSummary();
    // The summary's figures over the range (first and last day included).
    RevenueFigures ComputeRevenue(double from, double to) const;
    // The store's name of tax 1 or 2.
    QString TaxName(int which) const;
    // The film site's box-office rentals page in the browser (http and
    // https only); OpenUrl hands it over, and tests replace it.
    void OpenBoxOfficeChart();
    static std::function<bool(const QUrl &)> OpenUrl;
    // The late rentals over a threshold in days, without the dialog.
    void LateRentalsOver(int days);
    // "From <first day> To <last day>" in the short date format.
    QString DateRangeText(double from, double to) const;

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

    // The common report run: the data set's stored SQL formatted with the
    // condition in place of its "%s", the report selected and given its
    // parameters in order, executed on the default output, and the stored
    // SQL given back. A failure is shown and the program goes on.
    // The condition is fixed text whose values are named markers (":datefrom"),
    // bound from `values`; no value is ever spliced into the SQL. The title
    // names the print job and the file.
    struct ReportRun {
        QString report;
        storedb::Query *query = nullptr;
        QString condition;
        QList<QPair<QString, QString>> params;
        QList<QPair<QString, QVariant>> values;
        QString title;
        // Replaces the query's stored SQL for this run ("%s" for the condition).
        QString sqlTemplate;
    };
    void RunReport(const ReportRun &run);
    // The runs of the two revenue reports over DateFrom..DateTo, as
    // SaleRevenue and RevenueSummary hand them to RunReport.
    ReportRun SaleRevenueRun() const;
    // The run of "Rentals Over Period", likewise.
    ReportRun RentalsOverPeriodRun() const;
    // The run of "Current Rentals": every line still out.
    ReportRun CurrentRentalsRun() const;
    ReportRun RevenueSummaryRun(const RevenueFigures &figures) const;

    // Labels. The range run: the first and last reference, both included.
    qint64 BarcodeFrom = 0;
    qint64 BarcodeTo = 0;
    // The range dialog's hidden box; only items the store holds are printed
    // whatever it says.
    bool OnlyItemsInDatabase = false;
    // Fills ReceiptLines with the labels of the items whose reference is all
    // digits and, as a number, lies in BarcodeFrom..BarcodeTo, in number
    // order. Throws on a database error; Query1's SQL is given back.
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
    // One label entry per row of the open data set, in its order.
    void AppendLabels(storedb::DataSet &rows);
    void RunReceipt(const std::function<void()> &setParams);

    StoreContext &m_store;
    std::unique_ptr<reports::CustomDataView> m_receiptRows;
    std::unique_ptr<reports::CustomDataView> m_labelRows;
    std::vector<std::unique_ptr<reports::DataView>> m_dataSetViews;
    storedb::Query *reportQuery(const char *name, const char *sql, const char *connection,
                                const QHash<QString, QString> &formats = {});
    void BalanceReport(const QString &title, const QString &sql);
    void RentalReport(const QString &type, const QString &title, const QString &condition,
                      const QList<QPair<QString, QVariant>> &values, bool withRange);
    ReportRun RentalReportRun(const QString &type, const QString &title, const QString &condition,
                              const QList<QPair<QString, QVariant>> &values, bool withRange) const;
};

extern TDataMod *DataMod;
