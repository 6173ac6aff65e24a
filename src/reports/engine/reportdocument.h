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

} // namespace reports
