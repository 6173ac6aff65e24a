// Outputs of a laid-out report: drawn with QPainter on any paint device (the
// preview, a printer, a PDF file), or written as HTML (every text absolutely
// positioned and escaped) or RTF (positioned frames).
#pragma once

#include <QByteArray>
#include <QString>

#include "reports/engine/reportdocument.h"

class QPainter;
class QPrinter;

namespace reports {

// Draws one page with the painter's origin at the page's top left corner.
void paintPage(QPainter &painter, const Document &document, int page);

// Each throws ReportError when the output cannot be made.
void writePdf(const Document &document, const QString &path);
void writeHtml(const Document &document, const QString &path);
void writeRtf(const Document &document, const QString &path);
QString toHtml(const Document &document);
QByteArray toRtf(const Document &document);

// Draws every page on a printer already set up (name, copies, job title).
void printDocument(const Document &document, QPrinter &printer);

// The installed printer that the name means: the printer of that name, or
// "<printer> on <port>"; empty when no installed printer matches.
QString installedPrinter(const QString &name);

// Prints on the named printer; throws ReportError, sending nothing, when no
// installed printer has that name.
void printOn(const Document &document, const QString &printerName, const QString &jobTitle, int copies);

// Print jobs started by this process, for checks that nothing was printed.
int printJobsStarted();

} // namespace reports
