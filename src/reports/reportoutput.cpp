#include "reports/reportoutput.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/dialogs.h"
#include "reports/engine/reportproject.h"
#include "reports/engine/reportrender.h"
#include "reports/outputoptions.h"

namespace {

QString printerOrDefault(const QString &printer)
{
    return printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer;
}

} // namespace

void TReportSystem::Execute(const reports::Document &document, const QString &printer) const
{
    Execute([&document](reports::PageOutput &out) { reports::replay(document, out); }, printer, document.title);
}

void TReportSystem::Execute(const Generate &generate, const QString &printer, const QString &title) const
{
    const QString jobTitle = title.isEmpty() ? PrintJobTitle : title;
    if (!ShowOutputDialog) {
        reports::printOn(generate, printerOrDefault(printer), PrintJobTitle, Copies);
        return;
    }
    TOutputOptions options(Owner);
    if (ui::showModal(&options) != ui::mrOk)
        return;
    switch (options.destination()) {
    case TOutputOptions::ToPreview: {
        reports::DocumentCollector pages;
        generate(pages);
        Preview(pages.take(), printer, jobTitle);
        break;
    }
    case TOutputOptions::ToPrinter: ChoosePrinterAndPrint(generate, printer, options.copies(), jobTitle); break;
    case TOutputOptions::ToFile:
        switch (options.format()) {
        case TOutputOptions::Pdf: {
            reports::PdfOutput out(options.fileName());
            generate(out);
            break;
        }
        case TOutputOptions::Html: {
            reports::HtmlOutput out(options.fileName());
            generate(out);
            break;
        }
        case TOutputOptions::Rtf: {
            reports::RtfOutput out(options.fileName());
            generate(out);
            break;
        }
        }
        break;
    }
}

void TReportSystem::ChoosePrinterAndPrint(const Generate &generate, const QString &printer, int copies,
                                          const QString &title) const
{
    QPrinter device(QPrinter::HighResolution);
    const QString preset = reports::installedPrinter(printerOrDefault(printer));
    if (!preset.isEmpty())
        device.setPrinterName(preset);
    device.setDocName(title.isEmpty() ? PrintJobTitle : title);
    device.setCopyCount(qMax(1, copies));
    QPrintDialog dialog(&device, Owner);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    reports::PrinterOutput out(device);
    generate(out);
}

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
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    if (auto *view = preview.findChild<QPrintPreviewWidget *>())
        view->setZoomFactor(1.0);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *p) {
                         // Nothing may leave a slot: a failed page is shown and the preview stays.
                         try {
                             reports::printDocument(document, *p);
                         } catch (const reports::ReportError &e) {
                             ui::showError(e.message());
                         }
                     });
    ui::showModal(&preview);
}
