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

#include "reports/engine/reportdata.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportproject.h"
#include "reports/reportoutput.h"
#include "shell/receiptheader.h"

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
    // Lays out the selected report.
    reports::Document Generate();
    // Lays it out and sends it to Engine.
    void Execute();

private:
    std::shared_ptr<const reports::Project> m_project;
    const reports::ReportDef *m_report = nullptr;
    QHash<QString, QString> m_params;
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

    // The rental lines of the rental reports.
    storedb::Query *Query1 = nullptr;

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
    struct ReportRun {
        QString report;
        storedb::Query *query = nullptr;
        QString condition;
        QList<QPair<QString, QString>> params;
    };
    void RunReport(const ReportRun &run);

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
    // Fills ReceiptLines with the labels of the items of these references,
    // ordered by title; gives the count of labels. Throws likewise.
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
};

extern TDataMod *DataMod;
