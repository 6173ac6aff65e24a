// Outputs of a laid-out report: drawn with QPainter on any paint device (the
// preview, a printer, a PDF file), or written as HTML (every text absolutely
// positioned and escaped) or RTF (positioned frames).
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include "core/workingfile.h"
#include "reports/engine/reportdocument.h"

class QPainter;
class QPrinter;

namespace reports {

// Draws one page with the painter's origin at the page's top left corner.
void paintPage(QPainter &painter, const Document &document, int page);
void paintPage(QPainter &painter, const Document &document, const Page &page);

// A file written beside its name and renamed into place only when every
// byte is out and flushed to disk. Each failure throws ReportError naming the file and the
// system's reason ("No space left on device"); a file not committed leaves
// nothing behind, neither the name nor the scratch file beside it.
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    ~OutputFile();
    // Where a writer that takes a device (QPdfWriter) writes the file.
    QIODevice &device();
    void write(const QByteArray &bytes);
    // Throws when a write so far failed.
    void check();
    void commit();

private:
    class Sink;
    friend class Sink;
    bool put(const char *data, qint64 size);
    bool drain();
    [[noreturn]] void fail();

    QString m_path;
    core::WorkingFile m_file;
    std::unique_ptr<Sink> m_sink;
    QByteArray m_pending;
    QString m_reason; // of the first write that failed
};

// The outputs page by page: each writes a page as it comes and keeps
// nothing of it. Each throws ReportError when the output cannot be made;
// a file is written whole or not at all.
class PdfOutput : public PageOutput {
public:
    explicit PdfOutput(const QString &path);
    ~PdfOutput() override;
    void page(const Document &document, const Page &page) override;
    void finish(const Document &document) override;

private:
    struct State;
    QString m_path;
    std::unique_ptr<State> m_state;
};

class HtmlOutput : public PageOutput {
public:
    explicit HtmlOutput(const QString &path);
    ~HtmlOutput() override;
    void page(const Document &document, const Page &page) override;
    void finish(const Document &document) override;

private:
    struct State;
    QString m_path;
    std::unique_ptr<State> m_state;
};

class RtfOutput : public PageOutput {
public:
    explicit RtfOutput(const QString &path);
    ~RtfOutput() override;
    void page(const Document &document, const Page &page) override;
    void finish(const Document &document) override;

private:
    struct State;
    QString m_path;
    std::unique_ptr<State> m_state;
};

// Draws on a printer already set up (name, copies, job title); a printer
// that prints to a PDF file writes it as PdfOutput does.
class PrinterOutput : public PageOutput {
public:
    explicit PrinterOutput(QPrinter &printer);
    ~PrinterOutput() override;
    void page(const Document &document, const Page &page) override;
    void finish(const Document &document) override;

private:
    QPrinter &m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<PdfOutput> m_file;
};

// Hands every page of a laid-out document to an output.
void replay(const Document &document, PageOutput &output);

// A whole laid-out document written at once. The program itself writes its
// files page by page through the outputs above; these are kept for the
// tests and the benchmarks, which read a document back whole. Each throws
// ReportError when the output cannot be made.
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
// The same for a report laid out while it prints.
void printOn(const std::function<void(PageOutput &)> &generate, const QString &printerName, const QString &jobTitle,
             int copies);

// Print jobs started by this process, for checks that nothing was printed.
int printJobsStarted();

} // namespace reports
