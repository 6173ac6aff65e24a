/*
 * Stands in for the user at the program's dialogs and draws a finished layout directly. A PdfClerk
 * registers itself as the answerer for as long as it lives, and its path must be set before the
 * output dialog comes up. writeReference reads its whole query and checks the row count, then
 * passes a document laid out beforehand to drawPdf, so nothing drawn comes from the rows just
 * read.
 */
#include "reportpdf.h"

#include <stdexcept>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>

#include "storedb/fbclient.h"

namespace bench {

PdfClerk::PdfClerk() { ui::setAnswerer(this); }
// Null is registered, not the answerer from before, so clerks cannot be nested.
PdfClerk::~PdfClerk() { ui::setAnswerer(nullptr); }

int PdfClerk::answerMessage(const ui::MessageRecord &message)
{
    messages << message.text;
    return ui::mrOk;
}

int PdfClerk::answerDialog(QDialog *d)
{
    if (d->objectName() != QLatin1String("TOutputOptions"))
        return ui::mrCancel;
    d->findChild<QRadioButton *>(QStringLiteral("File"))->setChecked(true);
    d->findChild<QComboBox *>(QStringLiteral("Format"))->setCurrentIndex(0);
    d->findChild<QLineEdit *>(QStringLiteral("FileName"))->setText(path);
    d->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
    return d->result();
}

reports::Document layOut(TDataMod &mod, const TDataMod::ReportRun &run) { return mod.LayOut(run); }

void drawPdf(const reports::Document &doc, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    // Every page takes the first one's size, so the document needs at least one page. ExactMatch
    // keeps Qt from swapping in a standard size that is merely close.
    writer.setPageSize(QPageSize(doc.pages.front().size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dpi = writer.resolution();
    // Boxes are in inches: at 600 dpi a box at x = 0.5 starts at 300.
    auto scaled = [dpi](const QRectF &r) { return QRectF(r.x() * dpi, r.y() * dpi, r.width() * dpi, r.height() * dpi); };
    // Built once, in the order of doc.fonts, because a text item names its font by index; at()
    // below throws on an index out of range.
    std::vector<QFont> fonts;
    for (const reports::FontStyle &f : doc.fonts) {
        QFont font(f.face);
        font.setPointSizeF(f.size);
        font.setBold(f.bold);
        fonts.push_back(font);
    }
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        // The writer already stands on its first page, so a new one is begun only between pages.
        if (i > 0)
            writer.newPage();
        for (const reports::Primitive &p : doc.pages[i].items) {
            switch (p.kind) {
            case reports::Primitive::Text:
                painter.setFont(fonts.at(size_t(p.font)));
                painter.setPen(p.color);
                painter.drawText(scaled(p.box), int(p.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                                 p.text);
                break;
            case reports::Primitive::Rect:
                if (p.fill.isValid())
                    painter.fillRect(scaled(p.box), p.fill);
                break;
            case reports::Primitive::Line: {
                QPen pen(p.color);
                // Pen widths are in points, 72 to the inch: 1.5 becomes 12.5 units at 600 dpi.
                pen.setWidthF(p.penWidth / 72.0 * dpi);
                painter.setPen(pen);
                const QRectF r = scaled(p.box);
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            }
            case reports::Primitive::Image: break;
            }
        }
    }
}

void writeReference(storedb::Connection &conn, const QString &sql, const QVariantList &params,
                    const reports::Document &doc, const QString &path, int expectedRows, bool scaledAsMoney)
{
    int rows = 0;
    {
        auto cur = conn.openCursor(sql, params);
        cur->setScaledAsMoney(scaledAsMoney);
        QVariantList row;
        QStringList texts;
        while (cur->fetch(row)) {
            for (const QVariant &v : row)
                texts << v.toString();
            texts.clear();
            ++rows;
        }
    }
    // Checked before drawing, so a wrong count leaves no PDF from this call.
    if (rows != expectedRows)
        throw std::runtime_error("the reference read " + std::to_string(rows) + " rows");
    drawPdf(doc, path);
}

} // namespace bench
