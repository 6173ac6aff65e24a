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
    if (!ShowOutputDialog) {
        reports::printOn(document, printerOrDefault(printer), PrintJobTitle, Copies);
        return;
    }
    TOutputOptions options(Owner);
    if (ui::showModal(&options) != ui::mrOk)
        return;
    switch (options.destination()) {
    case TOutputOptions::ToPreview: Preview(document, printer); break;
    case TOutputOptions::ToPrinter: ChoosePrinterAndPrint(document, printer, options.copies()); break;
    case TOutputOptions::ToFile:
        switch (options.format()) {
        case TOutputOptions::Pdf: reports::writePdf(document, options.fileName()); break;
        case TOutputOptions::Html: reports::writeHtml(document, options.fileName()); break;
        case TOutputOptions::Rtf: reports::writeRtf(document, options.fileName()); break;
        }
        break;
    }
}

void TReportSystem::ChoosePrinterAndPrint(const reports::Document &document, const QString &printer, int copies) const
{
    QPrinter device(QPrinter::HighResolution);
    const QString preset = reports::installedPrinter(printerOrDefault(printer));
    if (!preset.isEmpty())
        device.setPrinterName(preset);
    device.setDocName(PrintJobTitle);
    device.setCopyCount(qMax(1, copies));
    QPrintDialog dialog(&device, Owner);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    reports::printDocument(document, device);
}

void TReportSystem::Preview(const reports::Document &document, const QString &printer) const
{
    const QString installed = reports::installedPrinter(printerOrDefault(printer));
    QPrinter device(QPrinter::HighResolution);
    if (!installed.isEmpty())
        device.setPrinterName(installed);
    device.setDocName(PrintJobTitle);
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
