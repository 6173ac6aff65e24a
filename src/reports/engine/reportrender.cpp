/*
 * Turns a laid-out document into output: painted to a PDF or a printer, or written out as HTML or
 * RTF text. Each output takes the pages one at a time through page and is closed by finish; replay
 * makes those calls for a whole document, and a generator passed to printOn can make them itself
 * as pages come. Files are written through OutputFile, which gathers bytes into blocks, remembers
 * why a write failed and reports it as a ReportError; a file counts as written only after commit.
 * Page positions and sizes arrive in inches, and each format converts them to its own unit.
 */
#include "reports/engine/reportrender.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include "reports/engine/reportproject.h"
#include "core/textformat.h"

namespace reports {

namespace {

// Counts print jobs that really began on a native printer; output in a printer's PDF format does
// not raise it.
int g_printJobs = 0;

// The size is in points, so Qt scales the font by the resolution of the device painted on, just as
// paintPage scales the boxes.
QFont qtFont(const FontStyle &style)
{
    QFont f(style.face);
    f.setPointSizeF(style.size);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    return f;
}

void saveBytes(const QString &path, const QByteArray &bytes)
{
    OutputFile file(path);
    file.write(bytes);
    file.commit();
}

QPageSize pageSizeOf(const Page &page, bool custom)
{
    // The exact match keeps the size as given. A looser match may settle on a standard paper of
    // nearly the same size, which would change the length of a roll page.
    if (custom)
        return QPageSize(page.size, QPageSize::Inch, QStringLiteral("Custom"), QPageSize::ExactMatch);
    return QPageSize(page.size, QPageSize::Inch);
}

} // namespace

// ---------------------------------------------------------------- files

// The writer's side of the file: what it writes is gathered into blocks,
// each written out whole.
class OutputFile::Sink : public QIODevice {
public:
    // Opened at once, because QPdfWriter can write only to an open device.
    explicit Sink(OutputFile &file) : m_file(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Reports all or nothing. A failure is not thrown from here, inside Qt's own code, but stays
    // in m_reason until check, write or commit raises it.
    qint64 writeData(const char *data, qint64 size) override { return m_file.put(data, size) ? size : -1; }

private:
    OutputFile &m_file;
};

namespace {
constexpr qsizetype kOutputBlock = 1 << 16;
}

// Throws when the file cannot be opened, so an OutputFile that exists has an open file behind it.
OutputFile::OutputFile(const QString &path) : m_path(path), m_file(path)
{
    // Unbuffered: a write the disk takes only in part is written on until
    // the system refuses it, and says why.
    if (!m_file.open()) {
        m_reason = m_file.reason();
        fail();
    }
}

OutputFile::~OutputFile() = default;

QIODevice &OutputFile::device()
{
    // Made on first use, and the same device is returned afterwards. It refers back to this
    // object, so it must not be used once the OutputFile is gone.
    if (!m_sink)
        m_sink = std::make_unique<Sink>(*this);
    return *m_sink;
}

// Adds the bytes to the pending block and writes the block out when it reaches 65536 bytes: with
// 65000 pending, 600 more make 65600 and all of them are written. m_reason doubles as the failure
// flag, so after one failure nothing more is accepted. Returns false instead of throwing, which
// lets the sink use it too.
bool OutputFile::put(const char *data, qint64 size)
{
    if (!m_reason.isEmpty())
        return false;
    m_pending.append(data, size);
    return m_pending.size() < kOutputBlock || drain();
}

// Writes until nothing is pending or the system refuses. If 70000 bytes are pending and a write
// takes 40000, the next one starts at byte 40000. After a refusal the unwritten rest stays pending
// and the result is false, as it is on every later call.
bool OutputFile::drain()
{
    qsizetype done = 0;
    while (done < m_pending.size() && m_reason.isEmpty()) {
        const qint64 n = m_file.write(m_pending.constData() + done, m_pending.size() - done);
        if (n <= 0)
            m_reason = m_file.reason();
        else
            done += n;
    }
    m_pending.remove(0, done);
    return m_reason.isEmpty();
}

// Set m_reason before calling this, since the message is built from it. It cancels the file and
// always throws, so no caller goes on after it.
void OutputFile::fail()
{
    m_file.cancel();
    throw ReportError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_reason));
}

void OutputFile::write(const QByteArray &bytes)
{
    if (!put(bytes.constData(), bytes.size()))
        fail();
}

// For those who write through device(), where a failure cannot be thrown at the moment it happens.
void OutputFile::check()
{
    if (!m_reason.isEmpty())
        fail();
}

// Must be the last call. The final block is usually shorter than 65536 bytes and is still pending
// here, and the destructor does not write it out.
void OutputFile::commit()
{
    if (!drain())
        fail();
    // Every write and the flush to disk succeeded, or the file of that name
    // stays as it was.
    if (!m_file.commit()) {
        m_reason = m_file.reason();
        fail();
    }
}

// ---------------------------------------------------------------- painting

void paintPage(QPainter &painter, const Document &document, int index)
{
    paintPage(painter, document, document.pages.at(size_t(index)));
}

// Scales inches by the device's logical resolution, separately across and down: at 600 dots to the
// inch, x = 1.5 becomes 900. The painter's own state is saved first and restored at the end, so
// one page's pen and font do not leak into the next.
void paintPage(QPainter &painter, const Document &document, const Page &page)
{
    const double dx = painter.device()->logicalDpiX();
    const double dy = painter.device()->logicalDpiY();
    auto rect = [dx, dy](const QRectF &r) { return QRectF(r.x() * dx, r.y() * dy, r.width() * dx, r.height() * dy); };
    std::vector<QFont> fonts;
    fonts.reserve(document.fonts.size());
    for (const FontStyle &f : document.fonts)
        fonts.push_back(qtFont(f));
    // The font and pen last set for text, so that a run of texts in one style does not set them
    // again each time. -1 and an invalid colour mean that nothing is set yet.
    int currentFont = -1;
    QColor currentColor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Primitive &p : page.items) {
        switch (p.kind) {
        case Primitive::Text: {
            if (p.font != currentFont) {
                painter.setFont(fonts.at(size_t(p.font)));
                currentFont = p.font;
            }
            if (p.color != currentColor || painter.pen().style() == Qt::NoPen) {
                painter.setPen(p.color);
                currentColor = p.color;
            }
            // Wrapped text breaks at words inside its box. Single-line text may run past its box
            // without being clipped.
            const int flags = int(p.align) | Qt::AlignTop | (p.wrap ? Qt::TextWordWrap : Qt::TextSingleLine | Qt::TextDontClip);
            painter.drawText(rect(p.box), flags, p.text);
            break;
        }
        case Primitive::Line: {
            QPen pen(p.color);
            // Pen widths are in points, 72 to the inch: one point at 600 dots to the inch is about
            // 8.3 device units.
            pen.setWidthF(p.penWidth / 72.0 * dy);
            painter.setPen(pen);
            // The pen now belongs to the line. Forgetting the text colour makes the next text set
            // its pen again, even when its colour is the same as before; otherwise it would be
            // drawn with the line's pen.
            currentColor = QColor();
            const QRectF r = rect(p.box);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case Primitive::Rect: {
            const QRectF r = rect(p.box);
            // The fill goes first so that the border is drawn over its edge. A rectangle with only
            // a fill leaves the pen alone, so the text colour stays valid.
            if (p.fill.isValid())
                painter.fillRect(r, p.fill);
            if (p.border) {
                QPen pen(p.color);
                pen.setWidthF(p.penWidth / 72.0 * dy);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                currentColor = QColor();
            }
            break;
        }
        case Primitive::Image: painter.drawImage(rect(p.box), p.image); break;
        }
    }
    painter.restore();
}

// Pages go out in the document's order. If an output throws on a page, finish is not called, and a
// file output is then never committed. A document without pages still reaches finish, and each
// output decides there what that means.
void replay(const Document &document, PageOutput &output)
{
    for (const Page &page : document.pages)
        output.page(document, page);
    output.finish(document);
}

// The order of the members matters: the writer is built on the file's device, and destruction runs
// backwards, so the painter goes before the writer and the writer before the file.
struct PdfOutput::State {
    explicit State(const QString &path) : file(path), writer(&file.device()) {}
    OutputFile file;
    QPdfWriter writer;
    QPainter painter;
};

PdfOutput::PdfOutput(const QString &path) : m_path(path) {}

// Reached with an active painter when a run broke off before finish. The painter is ended while
// its writer still exists, and no commit follows.
PdfOutput::~PdfOutput()
{
    if (m_state && m_state->painter.isActive())
        m_state->painter.end();
}

void PdfOutput::page(const Document &document, const Page &page)
{
    // The file is opened with the first page, not in the constructor. The page size and margins
    // must be set before the painter begins, as that starts the first page.
    if (!m_state) {
        m_state = std::make_unique<State>(m_path);
        QPdfWriter &writer = m_state->writer;
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Vantorel"));
        // 600 units to the inch makes a page of 8.5 by 11 inches 5100 by 6600 units.
        writer.setResolution(600);
        writer.setPageSize(pageSizeOf(page, true));
        // Without margins, position 0,0 is the corner of the paper, which is where page positions
        // are measured from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!m_state->painter.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write %1").arg(m_path));
    } else {
        // The size has to come before newPage, so that it applies to the page about to start and
        // not to the one after.
        m_state->writer.setPageSize(pageSizeOf(page, true));
        m_state->writer.newPage();
    }
    paintPage(m_state->painter, document, page);
    // A long run stops at the page the disk refused.
    m_state->file.check();
}

void PdfOutput::finish(const Document &)
{
    // A PDF needs at least one page, so an empty report is an error here, while the HTML and RTF
    // outputs write an empty document.
    if (!m_state)
        throw ReportError(QStringLiteral("The report has no page"));
    // Ending the painter makes the writer send the closing parts of the PDF through the device.
    // Committing before that would leave them out of the file.
    if (!m_state->painter.end())
        throw ReportError(QStringLiteral("Cannot write %1").arg(m_path));
    m_state->file.commit();
}

void writePdf(const Document &document, const QString &path)
{
    PdfOutput out(path);
    replay(document, out);
}

// A printer set to print to a named PDF file is bypassed: its pages go to a PdfOutput, with the
// same handling of write errors as any other PDF, and no painter is opened on the printer.
PrinterOutput::PrinterOutput(QPrinter &printer) : m_printer(printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        m_file = std::make_unique<PdfOutput>(printer.outputFileName());
}

PrinterOutput::~PrinterOutput()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void PrinterOutput::page(const Document &document, const Page &page)
{
    if (m_file) {
        m_file->page(document, page);
        return;
    }
    if (!m_painter) {
        // Measures from the corner of the paper instead of the printable area, to match the page
        // positions. This and the page size are set before the painter begins the job.
        m_printer.setFullPage(true);
        // Only custom paper overrides the size; otherwise the printer keeps the paper it is set
        // to.
        if (document.customPaper)
            m_printer.setPageSize(pageSizeOf(page, true));
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_printer))
            throw ReportError(QStringLiteral("Cannot print on %1").arg(m_printer.printerName()));
        // Counted after begin succeeded, once per job and not per page or copy.
        if (m_printer.outputFormat() == QPrinter::NativeFormat)
            ++g_printJobs;
    } else {
        // Roll paper: each page is as long as its content.
        if (document.customPaper)
            m_printer.setPageSize(pageSizeOf(page, true));
        if (!m_printer.newPage())
            throw ReportError(QStringLiteral("Cannot print on %1").arg(m_printer.printerName()));
    }
    paintPage(*m_painter, document, page);
}

void PrinterOutput::finish(const Document &document)
{
    if (m_file) {
        m_file->finish(document);
        return;
    }
    // With no page there is no painter, so nothing is printed and no error is raised.
    if (m_painter)
        m_painter->end();
}

void printDocument(const Document &document, QPrinter &printer)
{
    PrinterOutput out(printer);
    replay(document, out);
}

// Finds the installed printer a stored name stands for, or returns a null string. The name may
// carry a port after " on ": "Receipts on Ne01:" finds the installed printer "Receipts". The
// result is the installed spelling, which printOn needs for its later comparison.
QString installedPrinter(const QString &name)
{
    if (name.isEmpty())
        return QString();
    for (const QString &printer : QPrinterInfo::availablePrinterNames())
        if (name == printer || name.startsWith(printer + QStringLiteral(" on ")))
            return printer;
    return QString();
}

void printOn(const Document &document, const QString &printerName, const QString &jobTitle, int copies)
{
    // Capturing the document by reference is sound because the pages are generated before this
    // call returns.
    printOn([&document](PageOutput &out) { replay(document, out); }, printerName, jobTitle, copies);
}

void printOn(const std::function<void(PageOutput &)> &generate, const QString &printerName, const QString &jobTitle,
             int copies)
{
    // The name is checked before a QPrinter is made, so a missing printer gets its own message.
    const QString installed = installedPrinter(printerName);
    if (installed.isEmpty())
        throw ReportError(QStringLiteral("The printer \"%1\" is not installed.").arg(printerName));
    QPrinter printer(QPrinterInfo::printerInfo(installed), QPrinter::HighResolution);
    // Qt falls back to the default printer for a name it cannot open; a
    // receipt must never come out of another printer.
    if (!printer.isValid() || printer.printerName() != installed)
        throw ReportError(QStringLiteral("The printer \"%1\" cannot be opened.").arg(printerName));
    printer.setDocName(jobTitle);
    // Zero or a negative number of copies prints one.
    printer.setCopyCount(qMax(1, copies));
    // Declared after the printer, so it is destroyed first. If generate throws, its destructor
    // ends the painter while the printer still exists.
    PrinterOutput out(printer);
    generate(out);
}

int printJobsStarted() { return g_printJobs; }

// ---------------------------------------------------------------- HTML

namespace {

// Always a decimal point and four places, whatever the locale: 1.25 becomes "1.2500in".
QString inches(double v) { return QString::number(v, 'f', 4) + QStringLiteral("in"); }

// Builds the CSS font shorthand, where style and weight must precede the size and the face comes
// last: bold 10 point Arial gives "bold 10pt 'Arial'". Apostrophes are removed from the face
// because they would end its quoted name, and the rest is escaped because the text stands inside
// an HTML attribute.
QString cssFont(const FontStyle &f)
{
    return QStringLiteral("%1%2%3pt '%4'")
        .arg(f.italic ? QStringLiteral("italic ") : QString(), f.bold ? QStringLiteral("bold ") : QString())
        .arg(f.size)
        .arg(QString(f.face).remove(QLatin1Char('\'')).toHtmlEscaped());
}

// The picture is embedded in the page itself, so the HTML needs no other files beside it.
QString pngDataUrl(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

namespace {

QString htmlHead(const Document &document)
{
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
               .arg(document.title.toHtmlEscaped());
    // Each page is a positioned box and everything directly in it is placed absolutely, so left
    // and top count from that page's corner. Class t keeps a text on its line, class m lets it
    // wrap, and both keep its blanks.
    out += QStringLiteral("<style>\nbody{background:#808080;margin:0}\n"
                          ".page{position:relative;overflow:hidden;background:#fff;margin:0.2in auto}\n"
                          ".page>*{position:absolute;margin:0;padding:0}\n"
                          ".t{white-space:pre;overflow:hidden;line-height:1.2}\n.m{white-space:pre-wrap;overflow:hidden;line-height:1.2}\n"
                          "</style>\n</head>\n<body>\n");
    return out;
}

QString htmlTail() { return QStringLiteral("</body>\n</html>\n"); }

QString htmlPage(const Document &document, const Page &page)
{
    QString out;
    out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
               .arg(inches(page.size.width()), inches(page.size.height()));
    for (const Primitive &p : page.items) {
        const QRectF &b = p.box;
        switch (p.kind) {
        case Primitive::Text: {
            const char *align = p.align & Qt::AlignHCenter ? "center" : p.align & Qt::AlignRight ? "right" : "left";
            // The nine values are filled in by a single call, so a "%1" inside the report's own
            // text is printed as it stands and not taken for a placeholder.
            out += QStringLiteral("<div class=\"%1\" style=\"left:%2;top:%3;width:%4;%5text-align:%6;font:%7;color:%8\">%9</div>\n")
                       .arg(p.wrap ? QStringLiteral("m") : QStringLiteral("t"), inches(b.x()), inches(b.y()),
                            inches(b.width()),
                            QStringLiteral("height:%1;").arg(inches(b.height())),
                            QLatin1String(align), cssFont(document.fonts.at(size_t(p.font))), p.color.name(),
                            p.text.toHtmlEscaped());
            break;
        }
        case Primitive::Line: {
            // A line is an empty box with one visible border. With a width of 0 it uses the left
            // border and its height; otherwise the top border and its width, with a height of 0.
            const bool vertical = b.width() == 0;
            out += QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;border-%5:%6pt solid %7\"></div>\n")
                       .arg(inches(b.x()), inches(b.y()), inches(vertical ? 0 : b.width()),
                            inches(vertical ? b.height() : 0), vertical ? QStringLiteral("left") : QStringLiteral("top"))
                       .arg(p.penWidth)
                       .arg(p.color.name());
            break;
        }
        case Primitive::Rect:
            // With border-box the border lies inside the given width and height, so a bordered
            // rectangle does not grow by its pen width.
            out += QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;box-sizing:border-box;%5%6\"></div>\n")
                       .arg(inches(b.x()), inches(b.y()), inches(b.width()), inches(b.height()),
                            p.fill.isValid() ? QStringLiteral("background:%1;").arg(p.fill.name()) : QString(),
                            p.border ? QStringLiteral("border:%1pt solid %2").arg(p.penWidth).arg(p.color.name())
                                     : QString());
            break;
        case Primitive::Image:
            out += QStringLiteral("<img style=\"left:%1;top:%2;width:%3;height:%4\" src=\"%5\" alt=\"\">\n")
                       .arg(inches(b.x()), inches(b.y()), inches(b.width()), inches(b.height()),
                            pngDataUrl(p.image));
            break;
        }
    }
    out += QStringLiteral("</div>\n");
    return out;
}

} // namespace

QString toHtml(const Document &document)
{
    QString out = htmlHead(document);
    for (const Page &page : document.pages)
        out += htmlPage(document, page);
    return out + htmlTail();
}

struct HtmlOutput::State {
    explicit State(const QString &path) : file(path) {}
    OutputFile file;
};

HtmlOutput::HtmlOutput(const QString &path) : m_path(path) {}
HtmlOutput::~HtmlOutput() = default;

void HtmlOutput::page(const Document &document, const Page &page)
{
    // The head goes out once, before the first page, with the title the document has at that
    // moment.
    if (!m_state) {
        m_state = std::make_unique<State>(m_path);
        m_state->file.write(htmlHead(document).toUtf8());
    }
    m_state->file.write(htmlPage(document, page).toUtf8());
}

void HtmlOutput::finish(const Document &document)
{
    // No page came, so no file was opened; a head and tail alone make an empty but complete
    // document.
    if (!m_state) {
        saveBytes(m_path, (htmlHead(document) + htmlTail()).toUtf8());
        return;
    }
    m_state->file.write(htmlTail().toUtf8());
    m_state->file.commit();
}

void writeHtml(const Document &document, const QString &path)
{
    HtmlOutput out(path);
    replay(document, out);
}

// ---------------------------------------------------------------- RTF

namespace {

// RTF measures in twips, 1440 to the inch: half an inch is 720. Rounding to the nearest keeps a
// value such as 719.9999 from losing a twip.
int twips(double inches) { return int(std::lround(inches * 1440)); }

// RTF text: the control characters escaped, code page characters as \'hh,
// anything else as a Unicode escape with "?" for readers that lack it.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // These three come before the plain character test, which would otherwise let them through
        // and upset the group structure of the RTF.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c < 0x20) {
            // Tabs, carriage returns and other control characters become a blank; the newline was
            // dealt with above.
            out += ' ';
        } else if (fitsWin1252(QString(ch))) {
            out += QByteArrayLiteral("\\'") + toWin1252(QString(ch)).toHex();
        } else {
            // The escape takes a signed 16-bit number, so codes from 0x8000 up turn negative:
            // U+FB01 is 64257 and is written as -1279. A character outside the basic plane is two
            // units in the string and gets one escape for each.
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
    return out;
}

QByteArray number(qint64 v) { return QByteArray::number(v); }

// A colour as the shape properties take it: red + green * 256 + blue * 65536.
QByteArray shapeColor(const QColor &c) { return number(c.red() + c.green() * 256 + c.blue() * 65536); }

QByteArray shapeProperty(const char *name, const QByteArray &value)
{
    return QByteArrayLiteral("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
}

// A line or rectangle as a drawing shape anchored to the page, below the
// text frames: readers draw its fill and its line from the shape properties
// (fFilled and fillColor, fLine, lineColor and lineWidth in EMU, 12700 to
// the point). The older drawing-object words follow as the shape's result
// for readers that know no shapes.
QByteArray rtfShape(const Primitive &p, int id)
{
    const QRectF &b = p.box;
    const bool line = p.kind == Primitive::Line;
    const bool filled = !line && p.fill.isValid();
    const bool outlined = line || p.border;
    QByteArray out = "{\\shp{\\*\\shpinst\\shpleft" + number(twips(b.x())) + "\\shptop" + number(twips(b.y()))
        + "\\shpright" + number(twips(b.x() + b.width())) + "\\shpbottom" + number(twips(b.y() + b.height()))
        + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz"
        + number(id) + "\\shplid" + number(1024 + id);
    out += shapeProperty("shapeType", line ? "20" : "1");
    out += shapeProperty("fFilled", filled ? "1" : "0");
    if (filled) {
        out += shapeProperty("fillType", "0");
        out += shapeProperty("fillColor", shapeColor(p.fill));
        out += shapeProperty("fillOpacity", "65536");
    }
    out += shapeProperty("fLine", outlined ? "1" : "0");
    if (outlined) {
        out += shapeProperty("lineColor", shapeColor(p.color));
        // Half a point is 6350 here, while the older words further down take the same width in
        // twips, 20 to the point, and get 10.
        out += shapeProperty("lineWidth", number(std::lround(p.penWidth * 12700)));
    }
    out += shapeProperty("fLayoutInCell", "1");
    out += "}{\\shprslt{\\*\\do\\dobxpage\\dobypage\\dodhgt" + number(id);
    out += line ? "\\dpline\\dpptx0\\dppty0\\dpptx" + number(twips(b.width())) + "\\dppty" + number(twips(b.height()))
                : QByteArray("\\dprect");
    out += "\\dpx" + number(twips(b.x())) + "\\dpy" + number(twips(b.y())) + "\\dpxsize" + number(twips(b.width()))
        + "\\dpysize" + number(twips(b.height()));
    if (filled)
        out += "\\dpfillfgcr" + number(p.fill.red()) + "\\dpfillfgcg" + number(p.fill.green()) + "\\dpfillfgcb"
            + number(p.fill.blue()) + "\\dpfillbgcr" + number(p.fill.red()) + "\\dpfillbgcg" + number(p.fill.green())
            + "\\dpfillbgcb" + number(p.fill.blue()) + "\\dpfillpat1";
    if (outlined)
        out += "\\dplinew" + number(int(std::lround(p.penWidth * 20))) + "\\dplinecor" + number(p.color.red())
            + "\\dplinecog" + number(p.color.green()) + "\\dplinecob" + number(p.color.blue()) + "\\dplinesolid";
    else
        out += "\\dplinehollow";
    out += "}}}\n";
    return out;
}

} // namespace

namespace {

// What the pages written so far need in the RTF header: the font faces and
// colours in the order the body numbers them, and the paper.
struct RtfTables {
    QStringList faces;
    // Starts with black, which therefore is colour 1 in the body; the first other colour used
    // becomes 2.
    QList<QColor> colors{Qt::black};
    int shapes = 0;
    int pages = 0;
    // The size of the first page, which the header gives as the paper of the whole file.
    QSizeF paper;

    int faceIndex(const QString &face)
    {
        int i = int(faces.indexOf(face));
        if (i < 0) {
            faces << face;
            i = int(faces.size() - 1);
        }
        return i;
    }
    int colorIndex(const QColor &c)
    {
        int i = int(colors.indexOf(c));
        if (i < 0) {
            colors << c;
            i = int(colors.size() - 1);
        }
        return i + 1; // entry 0 of the table is the automatic colour
    }
};

QByteArray rtfPage(RtfTables &tables, const Document &document, const Page &page)
{
    QByteArray body;
    // The break goes before every page but the first, so the file does not end in a blank page.
    // The count lives in the tables because the pages come in separate calls.
    if (tables.pages++ > 0)
        body += "{\\pard\\plain\\page\\par}\n";
    else
        tables.paper = page.size;
    for (const Primitive &p : page.items) {
        const QRectF &b = p.box;
        switch (p.kind) {
        case Primitive::Text: {
            // Each text becomes a frame placed from the page's corner. Its width and height are at
            // least one twip, since a zero would not stand for a fixed size.
            const FontStyle &f = document.fonts.at(size_t(p.font));
            body += "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(b.x())) + "\\posy"
                + QByteArray::number(twips(b.y())) + "\\absw" + QByteArray::number(qMax(1, twips(b.width())));
            // An exact height: a reader whose font runs wider than ours
            // hides what it would wrap instead of printing it over the
            // text below.
            body += "\\absh-" + QByteArray::number(qMax(1, twips(b.height())));
            body += p.align & Qt::AlignHCenter ? "\\qc" : p.align & Qt::AlignRight ? "\\qr" : "\\ql";
            // Font sizes are in half points, so 10.5 is written as 21.
            body += "\\f" + QByteArray::number(tables.faceIndex(f.face)) + "\\fs"
                + QByteArray::number(int(std::lround(f.size * 2))) + "\\cf"
                + QByteArray::number(tables.colorIndex(p.color));
            if (f.bold)
                body += "\\b";
            if (f.italic)
                body += "\\i";
            if (f.underline)
                body += "\\ul";
            // The blank ends the last control word. Without it a text "5" after \cf2 would be read
            // as colour 25.
            body += ' ' + rtfText(p.text) + "\\par}\n";
            break;
        }
        case Primitive::Line:
        case Primitive::Rect: body += rtfShape(p, ++tables.shapes); break;
        case Primitive::Image: {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            p.image.save(&buffer, "PNG");
            body += "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(b.x())) + "\\posy"
                + QByteArray::number(twips(b.y())) + "{\\pict\\pngblip\\picwgoal"
                + QByteArray::number(twips(b.width())) + "\\pichgoal" + QByteArray::number(twips(b.height()))
                + ' ' + png.toHex() + "}\\par}\n";
            break;
        }
        }
    }
    return body;
}

// Call this only after the last page has been through rtfPage, as the tables are complete only
// then. It opens the outermost group, which the caller has to close with "}" after the body.
QByteArray rtfHead(RtfTables &tables)
{
    // The header names font 0 as the default, so the table needs at least one entry.
    if (tables.faces.isEmpty())
        tables.faces << QStringLiteral("Arial");
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (int i = 0; i < tables.faces.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fswiss " + rtfText(tables.faces.at(i)) + ";}";
    // The lone semicolon is the empty entry 0, the automatic colour, which is why colorIndex adds
    // one.
    out += "}\n{\\colortbl;";
    for (const QColor &c : tables.colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
            + QByteArray::number(c.blue()) + ';';
    out += "}\n";
    // Without pages there is no paper size to give. The zero margins go with frames measured from
    // the paper's corner.
    if (tables.pages > 0)
        out += "\\paperw" + QByteArray::number(twips(tables.paper.width())) + "\\paperh"
            + QByteArray::number(twips(tables.paper.height())) + "\\margl0\\margr0\\margt0\\margb0\n";
    return out;
}

} // namespace

QByteArray toRtf(const Document &document)
{
    RtfTables tables;
    // Faces in the order the document's fonts name them.
    for (const FontStyle &f : document.fonts)
        tables.faceIndex(f.face);
    QByteArray body;
    for (const Page &page : document.pages)
        body += rtfPage(tables, document, page);
    // The header is built here, after the loop, because writing the pages added their colours to
    // the tables.
    return rtfHead(tables) + body + "}\n";
}

// The body is written to a scratch file as the pages come, since the header
// that lists the fonts and colours is known only at the end.
// The scratch file unbuffered, so that a write the disk refuses says why
// when it is made.
class ScratchFile : public QTemporaryFile {
public:
    bool openUnbuffered() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

struct RtfOutput::State {
    RtfTables tables;
    ScratchFile body;
};

RtfOutput::RtfOutput(const QString &path) : m_path(path) {}
RtfOutput::~RtfOutput() = default;

void RtfOutput::page(const Document &document, const Page &page)
{
    if (!m_state) {
        m_state = std::make_unique<State>();
        if (!m_state->body.openUnbuffered())
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_state->body.errorString()));
    }
    // Run for every page, since the document may have gained fonts since the last one. Known faces
    // keep their number and new ones go to the end, so pages already written stay right.
    for (const FontStyle &f : document.fonts)
        m_state->tables.faceIndex(f.face);
    const QByteArray bytes = rtfPage(m_state->tables, document, page);
    // Written on until the system refuses a write, and says why.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = m_state->body.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_state->body.errorString()));
        done += n;
    }
}

void RtfOutput::finish(const Document &document)
{
    // No page came, so there is no scratch file, and the document is converted in memory instead.
    if (!m_state) {
        saveBytes(m_path, toRtf(document));
        return;
    }
    for (const FontStyle &f : document.fonts)
        m_state->tables.faceIndex(f.face);
    // The target file is opened only now, so a run that fails while its pages are being made has
    // not touched it.
    OutputFile file(m_path);
    file.write(rtfHead(m_state->tables));
    // The scratch file still stands at its end after the last page and has to be read from the
    // start.
    if (!m_state->body.seek(0))
        throw ReportError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_state->body.errorString()));
    while (!m_state->body.atEnd()) {
        // Copied a mebibyte at a time, so a long report's body is never held whole in memory. An
        // empty block before the end is a read error and would otherwise keep the loop running
        // forever.
        const QByteArray block = m_state->body.read(1 << 20);
        if (block.isEmpty())
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_state->body.errorString()));
        file.write(block);
    }
    // Closes the group that rtfHead opened.
    file.write("}\n");
    file.commit();
}

void writeRtf(const Document &document, const QString &path)
{
    RtfOutput out(path);
    replay(document, out);
}

} // namespace reports
