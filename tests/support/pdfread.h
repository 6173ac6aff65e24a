// A written PDF read back as the clerk would read it: its text laid out as
// pdftotext lays it out, the words of its first page with their boxes, the
// rows of its first page's rules; and small helpers on the text's lines.
#pragma once

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace pdfread {

QString pdfText(const QString &pdf);

// The words of a PDF's first page with their boxes, in inches from the
// page's top left corner, as pdftotext places them.
struct Word {
    QString text;
    QRectF box;
};
QList<Word> pdfWords(const QString &pdf);

// The rows (inches from the top) of the first page's horizontal rules: the
// page drawn at 100 dots per inch, a rule being a row dark across more than
// 7 of its 8.5 inches.
QList<double> pdfRules(const QString &pdf);

// The non-empty lines of a text, trimmed and with runs of blanks made one.
QStringList lines(const QString &text);

QString shortDate(const QDate &d);

// The line that starts with the text; empty when none does.
QString lineStarting(const QStringList &all, const QString &start);

} // namespace pdfread
