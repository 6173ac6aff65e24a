/*
 * Sends a report to a printer, a preview window or a PDF, HTML or RTF file. Execute takes a
 * generator, a function that lays pages out into whatever PageOutput it is given, so one report
 * serves each destination. Without the output dialog it prints at once; otherwise the clerk's
 * choice selects the output and generateInto runs the generator, with progress if wanted. The
 * preview differs in that it collects the whole document first, because it may have to paint the
 * pages more than once.
 */
#include "reports/reportoutput.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include "platform/dialogs.h"
#include "reports/engine/reportproject.h"
#include "reports/engine/reportrender.h"
#include "reports/outputoptions.h"

namespace {

// What a window manager's frame takes around a window, at most.
const QSize kFrameRoom(16, 48);

QString printerOrDefault(const QString &printer)
{
    return printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer;
}

// Hands each page on and tells the progress of it.
class CountedOutput : public reports::PageOutput {
public:
    // Holds references only, so the output and the progress must outlive it.
    CountedOutput(reports::PageOutput &out, ReportProgress &progress) : m_out(out), m_progress(progress) {}
    void page(const reports::Document &document, const reports::Page &page) override
    {
        m_out.page(document, page);
        // Counted after the page was handed on, so a page whose output throws is not reported; the
        // first page reports 1.
        m_progress.page(++m_pages);
    }
    void finish(const reports::Document &document) override { m_out.finish(document); }

private:
    reports::PageOutput &m_out;
    ReportProgress &m_progress;
    int m_pages = 0;
};

// Lays the report out into the output with the progress shown from the
// start to the end, however it ends.
void generateInto(const TReportSystem::Generate &generate, reports::PageOutput &out, ReportProgress *progress,
                  ReportProgress::Stage stage)
{
    if (!progress) {
        generate(out);
        return;
    }
    // The destructor calls end() when generate returns and also when it throws, so the progress
    // cannot stay on screen after a failed run.
    struct Shown {
        ReportProgress &progress;
        ~Shown() { progress.end(); }
    } shown{*progress};
    progress->begin(stage);
    CountedOutput counted(out, *progress);
    generate(counted);
}

} // namespace

// Wraps a finished document as a generator that replays its pages. Capturing it by reference is
// enough, since the run is over before this call returns.
void TReportSystem::Execute(const reports::Document &document, const QString &printer) const
{
    Execute([&document](reports::PageOutput &out) { reports::replay(document, out); }, printer, document.title);
}

void TReportSystem::Execute(const Generate &generate, const QString &printer, const QString &title,
                            ReportProgress *progress) const
{
    const QString jobTitle = title.isEmpty() ? PrintJobTitle : title;
    // Without the dialog nobody is asked for a number of copies, so the Copies member gives it.
    if (!ShowOutputDialog) {
        reports::printOn(generate, printerOrDefault(printer), PrintJobTitle, Copies);
        return;
    }
    // Copied out while the dialog still exists, because its getters read the widgets.
    TOutputOptions::Destination destination;
    TOutputOptions::Format format;
    QString fileName;
    int copies;
    {
        // The dialog is gone before the run starts.
        TOutputOptions options(Owner);
        // Cancelling ends here, before the generator has run or a file output has been created.
        if (ui::showModal(&options) != ui::mrOk)
            return;
        destination = options.destination();
        format = options.format();
        fileName = options.fileName();
        copies = options.copies();
    }
    switch (destination) {
    case TOutputOptions::ToPreview: {
        // generateInto returns before the preview opens, so the progress has already ended when
        // the window appears.
        reports::DocumentCollector pages;
        generateInto(generate, pages, progress, ReportProgress::Generating);
        Preview(pages.take(), printer, jobTitle);
        break;
    }
    case TOutputOptions::ToPrinter: ChoosePrinterAndPrint(generate, printer, copies, jobTitle, progress); break;
    case TOutputOptions::ToFile:
        // Each output lives in a block of its own and is destroyed as soon as its run ends.
        switch (format) {
        case TOutputOptions::Pdf: {
            reports::PdfOutput out(fileName);
            generateInto(generate, out, progress, ReportProgress::Generating);
            break;
        }
        case TOutputOptions::Html: {
            reports::HtmlOutput out(fileName);
            generateInto(generate, out, progress, ReportProgress::Generating);
            break;
        }
        case TOutputOptions::Rtf: {
            reports::RtfOutput out(fileName);
            generateInto(generate, out, progress, ReportProgress::Generating);
            break;
        }
        }
        break;
    }
}

// Asks for the printer first and generates afterwards, so cancelling the print dialog costs no
// layout work. The given printer and copy count are only what the dialog starts with.
void TReportSystem::ChoosePrinterAndPrint(const Generate &generate, const QString &printer, int copies,
                                          const QString &title, ReportProgress *progress) const
{
    QPrinter device(QPrinter::HighResolution);
    const QString preset = reports::installedPrinter(printerOrDefault(printer));
    // With an empty name the device keeps the printer QPrinter picked itself.
    if (!preset.isEmpty())
        device.setPrinterName(preset);
    device.setDocName(title.isEmpty() ? PrintJobTitle : title);
    // A count of zero or less is raised to one copy.
    device.setCopyCount(qMax(1, copies));
    // The dialog edits the device itself, so the printer and settings the clerk chooses there are
    // the ones PrinterOutput prints with.
    QPrintDialog dialog(&device, Owner);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    reports::PrinterOutput out(device);
    generateInto(generate, out, progress, ReportProgress::Printing);
}

// Shows the document in a modal window. The paint handler keeps a reference to it, so it must stay
// alive until the window closes, which the blocking showModal below ensures.
void TReportSystem::Preview(const reports::Document &document, const QString &printer, const QString &title) const
{
    const QString installed = reports::installedPrinter(printerOrDefault(printer));
    QPrinter device(QPrinter::HighResolution);
    if (!installed.isEmpty())
        device.setPrinterName(installed);
    device.setDocName(title.isEmpty() ? PrintJobTitle : title);
    QPrintPreviewDialog preview(&device, Owner);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(PreviewTitle);
    // Where no window manager maximises it, the preview still opens over
    // the screen's free area, less room for its frame, so that a page and
    // every command of its tool bar show.
    const QScreen *screen = Owner ? Owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // A free area of 1920 by 1040 gives a window of 1904 by 992 at the area's top left corner.
        const QRect free = screen->availableGeometry();
        const QRect inside = free.adjusted(0, 0, -kFrameRoom.width(), -kFrameRoom.height());
        preview.resize(inside.size());
        preview.move(inside.topLeft());
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    // A zoom factor of 1.0 shows the pages at their full size instead of fitting them to the
    // window.
    if (auto *view = preview.findChild<QPrintPreviewWidget *>())
        view->setZoomFactor(1.0);
    // The signal comes whenever the dialog needs its pages, on opening and again after a change of
    // page setup or on printing from it. Each time the whole document is drawn onto the printer
    // handed in.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *p) {
                         // Nothing may leave a slot: a failed page is shown and the preview stays.
                         try {
                             reports::printDocument(document, *p);
                         } catch (const reports::ReportError &e) {
                             // Only the message of the error is shown; the handler then returns
                             // normally and the dialog goes on running.
                             ui::showError(e.message());
                         }
                     });
    ui::showModal(&preview);
}
