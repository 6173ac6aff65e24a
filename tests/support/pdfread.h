// A written PDF read back as the clerk would read it: its text laid out as
// pdftotext lays it out, its title, page count and page size, the words of
// its pages with their boxes, the rows of its first page's rules, the bar
// codes of its first page; and small helpers on the text's lines.
#pragma once

#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace pdfread {

// The whole text, or only the page numbered from 1.
QString pdfText(const QString &pdf, int page = 0);

// The document's title, its number of pages (-1 when the file cannot be
// read) and the size of its first page in points.
struct PdfInfo {
    QString title;
    int pages = -1;
    QSizeF pageSize;
};
PdfInfo pdfInfo(const QString &pdf);

// The number of pages; -1 when the file cannot be read.
int pdfPages(const QString &pdf);

// A word with its box, and the page it is on, numbered from 1.
struct Word {
    QString text;
    QRectF box;
    int page = 1;
};

// The words of every page with their boxes in points from each page's top
// left corner, as pdftotext places them, and the pages' sizes in points.
struct PdfWords {
    QList<QSizeF> pages;
    QList<Word> words;
};
PdfWords pdfAllWords(const QString &pdf);

// The words of a PDF's first page with their boxes, in inches from the
// page's top left corner.
QList<Word> pdfWords(const QString &pdf);

// The rows (inches from the top) of the first page's horizontal rules: the
// page drawn at 100 dots per inch, a rule being a row dark across more than
// 7 of its 8.5 inches.
QList<double> pdfRules(const QString &pdf);

// Whether a text aligned left prints whole, on one line or wrapped in its
// column: from a word it starts with, down the lines that start at that
// word's left edge, each within a line or so of the one above; a line's
// words are read rightwards while no more than a blank parts them, and the
// lines are joined as the text goes on (a word broken across lines, or a
// blank between them).
bool printsWhole(const PdfWords &pdf, const QString &text);
// The bar codes of the first page drawn at 300 dots per inch, as zbarimg
// decodes them ("CODE-128:A1001"), sorted.
QStringList pdfBarcodes(const QString &pdf);

// The non-empty lines of a text, trimmed and with runs of blanks made one.
QStringList lines(const QString &text);

QString shortDate(const QDate &d);

// The line that starts with the text; empty when none does.
QString lineStarting(const QStringList &all, const QString &start);

} // namespace pdfread
