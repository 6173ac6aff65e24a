/*
 * Reads and writes the label layout in the BARCODE table, turns inches into preview pixels, and
 * checks which references fit a label's bar code. Reading and writing both go by row position: the
 * first row is the bar, the next four are the info lines. The whole number helpers work on text,
 * so a long reference cannot overflow a type, and the comparison expects the form that wholeNumber
 * returns.
 */
#include "reports/labellayout.h"

#include <cmath>
#include <stdexcept>

#include <QRegularExpression>
#include <QVariantList>

#include "reports/engine/barcode128.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

namespace reports {

namespace {

const int kRows = 5;

// The n-th row in the table's own order (1-based), the same order a plain
// SELECT returns; the table has no key to name a row by.
QString rowClause(int n) { return QStringLiteral(" ROWS %1 TO %1").arg(n); }

} // namespace

LabelLayout readLabelLayout(storedb::Connection &conn)
{
    LabelLayout layout;
    auto cur = conn.openCursor(QStringLiteral(
        "SELECT ALIGNMENT, HEIGHT, YPOS, LABELHEIGHT, FONTSIZE, INFOSHOW, VISIBLE, BOLD FROM BARCODE ROWS 5"));
    QVariantList r;
    for (int n = 0; n < kRows && cur->fetch(r); ++n) {
        if (n == 0) {
            layout.bar.alignment = r[0].toInt();
            layout.bar.height = r[1].toInt();
            layout.bar.top = r[2].toDouble();
            layout.bar.labelHeight = r[3].toDouble();
            continue;
        }
        // The bar took n = 0, so n = 1 fills info[0] and n = 4 fills info[3]. HEIGHT and
        // LABELHEIGHT are used from the bar's row alone.
        LabelInfoLine &line = layout.info[size_t(n - 1)];
        line.alignment = r[0].toInt();
        line.top = r[2].toDouble();
        line.fontSize = r[4].toInt();
        line.infoShow = r[5].toInt();
        line.visible = r[6].toInt() != 0;
        line.bold = r[7].toInt() != 0;
    }
    return layout;
}

void writeLabelLayout(storedb::Connection &conn, const LabelLayout &layout)
{
    bool finite = std::isfinite(layout.bar.top) && std::isfinite(layout.bar.labelHeight);
    for (const LabelInfoLine &line : layout.info)
        finite = finite && std::isfinite(line.top);
    if (!finite)
        throw std::invalid_argument("A label position or height is not a finite number.");
    storedb::TransactionGuard write(conn);
    const int present = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM BARCODE")).toInt();
    // With 3 rows present two are added, with five or more none. A new row gets just VISIBLE here;
    // the updates below fill in the rest of the layout, so they must come after.
    for (int n = present; n < kRows; ++n)
        conn.execute(QStringLiteral("INSERT INTO BARCODE (VISIBLE) VALUES (1)"));
    // The bar's row keeps its FONTSIZE, INFOSHOW, VISIBLE and BOLD, for which LabelBar has no
    // fields.
    conn.execute(QStringLiteral("UPDATE BARCODE SET ALIGNMENT = ?, HEIGHT = ?, YPOS = ?, LABELHEIGHT = ?") + rowClause(1),
                 {layout.bar.alignment, layout.bar.height, layout.bar.top, layout.bar.labelHeight});
    // Row clauses count from 1 and the bar has row 1, hence i + 2: info[0] goes to row 2, info[3]
    // to row 5.
    for (int i = 0; i < 4; ++i) {
        const LabelInfoLine &line = layout.info[size_t(i)];
        conn.execute(QStringLiteral("UPDATE BARCODE SET ALIGNMENT = ?, YPOS = ?, FONTSIZE = ?, INFOSHOW = ?,"
                                    " VISIBLE = ?, BOLD = ?")
                         + rowClause(i + 2),
                     {line.alignment, line.top, line.fontSize, line.infoShow, line.visible ? 1 : 0,
                      line.bold ? 1 : 0});
    }
    write.commit();
}

// One inch comes to 95.97 and gives 95; 0.35 inch comes to 33.59 and gives 33. Not a number gives
// 0.
int previewPixels(double inches, int cap)
{
    const float pixels = float(inches) * (1.0f / 0.521f) * 50.0f;
    if (std::isnan(pixels))
        return 0;
    // The limits are tested while the value is still a double, because converting one outside the
    // range of int is undefined. An infinite value thus ends at cap or at -1000000000.
    const double whole = std::trunc(double(pixels));
    if (whole >= cap)
        return cap;
    return whole < -1e9 ? -1000000000 : int(whole);
}

QString labelCodeProblem(const QString &reference)
{
    // Code 128 carries Latin-1 only; another character would scan as some
    // other reference.
    QString refused;
    for (const QChar c : reference)
        if (c.unicode() > 0xFF && !refused.contains(c))
            refused += c;
    if (!refused.isEmpty())
        return shell::tx(QStringLiteral("The reference \"%1\" cannot be printed as a bar code: Code 128 cannot carry "
                                        "\"%2\"."))
            .arg(reference, refused);
    const double width = code128(reference, kLabelCodeModule, 0.25).width;
    // The tiny allowance lets a code of exactly the greatest width pass when rounding puts it a
    // hair above 2.4.
    if (width > kLabelCodeMaxWidth + 1e-9)
        return shell::tx(QStringLiteral("The bar code of the reference \"%1\" would be %2 in wide; a label holds "
                                        "at most %3 in."))
            .arg(reference, QString::number(width, 'f', 2), QString::number(kLabelCodeMaxWidth, 'f', 1));
    return QString();
}

std::optional<QString> wholeNumber(const QString &text)
{
    // The last group needs at least one digit, so the zeros before it give one back when nothing
    // else is left: "000" yields "0", "+007" yields "7".
    static const QRegularExpression form(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString digits = m.captured(2);
    // Minus zero loses its sign, so zero has one spelling and compareWholeNumbers can tell the
    // sign from the first character.
    const bool negative = m.captured(1) == QLatin1String("-") && digits != QLatin1String("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

int compareWholeNumbers(const QString &a, const QString &b)
{
    const bool belowA = a.startsWith(QLatin1Char('-'));
    const bool belowB = b.startsWith(QLatin1Char('-'));
    if (belowA != belowB)
        return belowA ? -1 : 1;
    // Of the same sign: the digits, the more the farther from zero.
    const QString digitsA = belowA ? a.mid(1) : a;
    const QString digitsB = belowB ? b.mid(1) : b;
    int byDigits = 0;
    // Without leading zeros more digits mean a larger number: "9" is below "10" although it sorts
    // after it as text. At equal length both orders agree.
    if (digitsA.size() != digitsB.size())
        byDigits = digitsA.size() < digitsB.size() ? -1 : 1;
    else
        byDigits = QString::compare(digitsA, digitsB);
    // Below zero the order turns round: for -12 and -7 the digits give 1, so the result is -1.
    return belowA ? -byDigits : byDigits;
}

} // namespace reports
