/*
 * Reads a finished PDF by running command-line tools (pdftotext, pdfinfo, pdftoppm, zbarimg) and
 * parsing what they print. A tool's failure does not stop the caller: it shows as empty or default
 * results. pdfAllWords holds the one parse of word boxes, in points; pdfWords narrows it to the
 * first page in inches, and printsWhole follows the same boxes from word to word and line to line
 * to rebuild wrapped text.
 */
#include "pdfread.h"

#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdfread {

namespace {

// Runs a command-line tool and gives its standard output; a tool that fails
// is reported as a warning.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is false when the tool could not start or ran past 60 seconds. After the
    // warning, whatever was printed so far is still returned.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &pdf, int page)
{
    QStringList args{"-layout"};
    // Page 3 gives "-f 3 -l 3"; zero or less leaves the range out and reads the whole document.
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", args << pdf << "-");
}

PdfInfo pdfInfo(const QString &pdf)
{
    const QString text = run("pdfinfo", {pdf});
    // MultilineOption lets ^ match at each line, not just at the start of the output. The name
    // goes into the pattern unescaped, so it must hold no special characters; a field that is
    // absent gives an empty string.
    auto field = [&text](const QString &name) {
        const QRegularExpression line("^" + name + ":\\s+(.*)$", QRegularExpression::MultilineOption);
        return line.match(text).captured(1).trimmed();
    };
    PdfInfo info;
    info.title = field("Title");
    const QString pages = field("Pages");
    // Converted only when present: toInt() on an empty string gives 0 and would overwrite the -1
    // that marks an unreadable file.
    if (!pages.isEmpty())
        info.pages = pages.toInt();
    // Takes the two leading numbers of a value such as "612 x 792 pts (letter)".
    const QRegularExpressionMatch size = QRegularExpression(R"(^([\d.]+) x ([\d.]+))").match(field("Page size"));
    if (size.hasMatch())
        info.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

int pdfPages(const QString &pdf) { return pdfInfo(pdf).pages; }

PdfWords pdfAllWords(const QString &pdf)
{
    PdfWords out;
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression page(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // Finds whichever tag comes next, so pages and words are met in document order; a word's page
    // number depends on that.
    static const QRegularExpression any(R"(<page |<word )");
    qsizetype at = 0;
    while (true) {
        const QRegularExpressionMatch next = any.match(html, at);
        if (!next.hasMatch())
            break;
        at = next.capturedStart();
        if (next.captured(0) == "<page ") {
            // Anchored at the tag just found: an unanchored match could skip a tag that does not
            // fit and take the numbers of a later one.
            const QRegularExpressionMatch m = page.match(html, at, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
            out.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        } else {
            const QRegularExpressionMatch m = word.match(html, at, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
            Word w;
            w.text = m.captured(5);
            w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            // The pages met so far, this one included, so words of the first page get 1.
            w.page = int(out.pages.size());
            out.words << w;
        }
        at = next.capturedEnd();
    }
    return out;
}

QList<Word> pdfWords(const QString &pdf)
{
    QList<Word> words;
    for (Word w : pdfAllWords(pdf).words)
        if (w.page == 1) {
            // Both corners are divided by 72 points to the inch, so a corner at (36, 144) becomes
            // (0.5, 2).
            w.box = QRectF(w.box.topLeft() / 72, w.box.bottomRight() / 72);
            words << w;
        }
    return words;
}

QList<double> pdfRules(const QString &pdf)
{
    QProcess p;
    p.start("pdftoppm", {"-r", "100", "-gray", "-singlefile", "-f", "1", "-l", "1", pdf});
    p.waitForFinished(60000);
    // Without an output name pdftoppm writes the image to standard output. If no image comes back,
    // the height is 0 and the list stays empty.
    const QImage page = QImage::fromData(p.readAllStandardOutput()).convertToFormat(QImage::Format_Grayscale8);
    QList<double> rules;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *row = page.constScanLine(y);
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += row[x] < 160;
        // At 100 dots per inch 700 pixels are 7 inches. A rule several pixels thick is recorded
        // once, by its top row: rows 200, 201 and 202 give only 2.0, as the later ones lie within
        // 0.03 of the last entry.
        if (dark > 700 && (rules.isEmpty() || y / 100.0 - rules.back() > 0.03))
            rules << y / 100.0;
    }
    return rules;
}

namespace {

// The words of a line from the given one rightwards, while each follows
// the one before with no more than a blank between.
QString lineFrom(const PdfWords &pdf, const Word &first)
{
    QString out = first.text;
    QRectF last = first.box;
    while (true) {
        // Picks the nearest word to the right, with limits scaled by the height of the last word
        // taken. For a height of 10 and a right edge at 100, the left edge must lie between 99.9
        // and 105 and the tops differ by less than 2.5.
        const Word *next = nullptr;
        for (const Word &w : pdf.words)
            if (w.page == first.page && qAbs(w.box.top() - last.top()) < 0.25 * last.height()
                && w.box.left() > last.right() - 0.1 && w.box.left() - last.right() < 0.5 * last.height()
                && (!next || w.box.left() < next->box.left()))
                next = &w;
        if (!next)
            return out;
        out += ' ' + next->text;
        last = next->box;
    }
}

// The line that starts at the left edge of the one above, right under it.
const Word *lineBelow(const PdfWords &pdf, const Word &above)
{
    const Word *below = nullptr;
    // For a word 10 high with its top at 100, the line below must have its top between 105 and
    // 116; the highest such word wins.
    const double step = above.box.height();
    for (const Word &w : pdf.words)
        if (w.page == above.page && qAbs(w.box.left() - above.box.left()) < 0.5
            && w.box.top() > above.box.top() + 0.5 * step && w.box.top() < above.box.top() + 1.6 * step
            && (!below || w.box.top() < below->box.top()))
            below = &w;
    return below;
}

} // namespace

// Tries every word the text begins with, since the same word may stand in several places, and
// succeeds at the first one from which the whole text can be read. An empty text is never found.
bool printsWhole(const PdfWords &pdf, const QString &text)
{
    for (const Word &start : pdf.words) {
        // An empty word is a prefix of any text and would start a useless search.
        if (start.text.isEmpty() || !text.startsWith(start.text))
            continue;
        QString read = lineFrom(pdf, start);
        // Also rejects a line that runs on past the text: "Late fee 5.00" does not count as "Late
        // fee".
        if (!text.startsWith(read))
            continue;
        for (const Word *line = &start; read != text;) {
            line = lineBelow(pdf, *line);
            if (!line)
                break;
            // The join without a blank is tried first. "agree" above "ment" gives "agreement";
            // "Late" above "fee" fails as "Latefee" and then fits with the blank.
            const QString more = lineFrom(pdf, *line);
            if (text.startsWith(read + more))
                read += more;
            else if (text.startsWith(read + ' ' + more))
                read += ' ' + more;
            else
                break;
        }
        if (read == text)
            return true;
    }
    return false;
}

QStringList pdfBarcodes(const QString &pdf)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page");
    // With -singlefile the tool adds only ".png" to the given name, with no page number, which is
    // the name zbarimg is handed next.
    run("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, page});
    QStringList decoded = run("zbarimg", {"-q", page + ".png"}).split('\n', Qt::SkipEmptyParts);
    // Sorted so that comparisons do not depend on the order in which the codes were found.
    decoded.sort();
    return decoded;
}

QStringList lines(const QString &text)
{
    QStringList out;
    for (QString line : text.split('\n')) {
        // Simplified before the test for emptiness, so a line of nothing but blanks is dropped
        // too.
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// Uses the default locale, so the result changes with it.
QString shortDate(const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); }

QString lineStarting(const QStringList &all, const QString &start)
{
    for (const QString &l : all)
        if (l.startsWith(start))
            return l;
    return QString();
}

} // namespace pdfread
