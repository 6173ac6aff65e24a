// A report output setup: where an executed report goes. The receipt output
// prints straight to the selected printer; the default output asks in
// "Output Options" and then shows the preview, prints on the printer chosen
// in the system's print dialog, or writes a file.
#pragma once

#include <functional>

#include <QString>

#include "reports/engine/reportdocument.h"

class QWidget;

// What a run tells while it makes its output: the stage it has reached
// and each page as it is laid out or sent to the printer.
class ReportProgress {
public:
    enum Stage { Generating, Printing };
    virtual ~ReportProgress() = default;
    virtual void begin(Stage stage) = 0;
    virtual void page(int number) = 0; // pages done so far
    virtual void end() = 0;
};

class TReportSystem {
public:
    // True: "Output Options" is asked before each run (Cancel gives no
    // output); false: straight to the printer, nothing asked, no preview.
    bool ShowOutputDialog = true;
    QString PrintJobTitle;
    int Copies = 1;
    QString PreviewTitle = QStringLiteral("Report Preview");
    // Margins a setup is given (the receipt's); nothing reads them: the
    // stored layouts place every item on the page themselves.
    double MarginLeft = 0;
    double MarginTop = 0;
    QWidget *Owner = nullptr;

    // Lays a report out into the output it is given, page by page.
    using Generate = std::function<void(reports::PageOutput &)>;

    // Asks where the report goes (when it asks), then lays it out straight
    // into that output, printing on the printer of that name (empty: the
    // system's default printer). The print job bears the report's title,
    // or PrintJobTitle when it has none. Once the output is chosen, the
    // progress (when given) is told of every page until the output is
    // done. Throws ReportError.
    void Execute(const Generate &generate, const QString &printer, const QString &title = QString(),
                 ReportProgress *progress = nullptr) const;
    // The same for a report already laid out.
    void Execute(const reports::Document &document, const QString &printer) const;

    // The system's print dialog with the printer of that name (empty: the
    // system's default) and the copies preselected; prints on the printer
    // the worker chooses there, nothing when the dialog is cancelled.
    void ChoosePrinterAndPrint(const Generate &generate, const QString &printer, int copies,
                               const QString &title = QString(), ReportProgress *progress = nullptr) const;

    // The preview, modal and maximised; printing and saving are offered from
    // it. The only output that keeps the pages.
    void Preview(const reports::Document &document, const QString &printer, const QString &title = QString()) const;
};
