// A laid-out report: pages of drawing primitives placed in inches from the
// page's top left corner. The layout fills it; every output (screen,
// printer, PDF, HTML, RTF) draws or writes it as it stands.
#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace reports {

struct FontStyle {
    QString face = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontStyle &) const = default;
};

struct Primitive {
    enum Kind { Text, Line, Rect, Image };
    Kind kind = Text;
    // Text: the box the text is aligned in (top aligned; it may overflow the
    // box sideways unless it wraps). Line: from the top left corner to the
    // bottom right one (a zero width or height is a straight line). Rect and
    // Image: the area covered.
    QRectF box;
    QString text;
    int font = 0; // index into Document::fonts
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    QColor color = Qt::black;
    double penWidth = 1; // points, lines and rectangle borders
    QColor fill;         // rectangles; invalid for none
    bool border = false; // rectangles
    QImage image;
};

struct Page {
    QSizeF size; // inches
    std::vector<Primitive> items;
};

struct Document {
    QString title;
    bool customPaper = false; // a roll or other paper the printer has no name for
    std::vector<FontStyle> fonts;
    std::vector<Page> pages;

    // Index of the font, added when new.
    int fontIndex(const FontStyle &font);
};

// Where a report goes while it is laid out: each page as soon as it is
// finished, with the document it belongs to (its title, paper and the fonts
// so far; its page list stays empty), then the end. An output that writes a
// page lets it go, so a report of any length holds one page at a time.
class PageOutput {
public:
    virtual ~PageOutput() = default;
    virtual void page(const Document &document, const Page &page) = 0;
    // After the last page; throws when the output cannot be finished.
    virtual void finish(const Document &document) { (void)document; }
};

// Keeps every page: for the preview, which pages back and forth.
class DocumentCollector : public PageOutput {
public:
    void page(const Document &document, const Page &page) override;
    void finish(const Document &document) override;
    Document take() { return std::move(m_document); }

private:
    Document m_document;
};

} // namespace reports
