#include "pdfread.h"

#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

namespace pdfread {

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("pdftotext failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<Word> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    static const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF from(m.captured(1).toDouble() / 72, m.captured(2).toDouble() / 72);
        const QPointF to(m.captured(3).toDouble() / 72, m.captured(4).toDouble() / 72);
        words.append({m.captured(5), QRectF(from, to)});
    }
    return words;
}

// The rows (inches from the top) of the first page's horizontal rules: the
// page drawn at 100 dots per inch, a rule being a row dark across more than
// 7 of its 8.5 inches.
QList<double> pdfRules(const QString &pdf)
{
    QProcess p;
    p.start("pdftoppm", {"-r", "100", "-gray", "-singlefile", "-f", "1", "-l", "1", pdf});
    p.waitForFinished(60000);
    const QImage page = QImage::fromData(p.readAllStandardOutput()).convertToFormat(QImage::Format_Grayscale8);
    QList<double> rules;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *row = page.constScanLine(y);
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += row[x] < 160;
        if (dark > 700 && (rules.isEmpty() || y / 100.0 - rules.back() > 0.03))
            rules << y / 100.0;
    }
    return rules;
}

// The non-empty lines of a text, trimmed and with runs of blanks made one.
QStringList lines(const QString &text)
{
    QStringList out;
    for (QString line : text.split('\n')) {
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QString shortDate(const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); }

// The line that starts with the text; empty when none does.
QString lineStarting(const QStringList &all, const QString &start)
{
    for (const QString &l : all)
        if (l.startsWith(start))
            return l;
    return QString();
}

} // namespace pdfread
