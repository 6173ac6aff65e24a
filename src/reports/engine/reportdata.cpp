/*
 * Reads decimal texts as money and walks the rows of a custom connection. The parser gathers
 * digits into one integer, pads it to four decimals, rounds, then applies the sign. The view holds
 * only the current row's texts: first() and next() load them, text() and, through it, money() read
 * them.
 */
#include "reports/engine/reportdata.h"

#include <limits>

namespace reports {

Money decimalMoney(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool negative = false;
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        negative = t.at(i++) == QLatin1Char('-');
    qint64 units = 0;
    int decimals = -1; // -1: before the point
    bool digits = false;
    bool roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.') && decimals < 0) {
            decimals = 0;
            continue;
        }
        // isDigit() also accepts digits of other scripts; the upper limit keeps d within 0 to 9. A
        // second point ends here too and gives zero.
        if (!c.isDigit() || c.unicode() > '9')
            return Money();
        digits = true;
        const int d = c.unicode() - '0';
        if (decimals >= 4) {
            // The fifth decimal rounds half away from zero; later ones do not count.
            if (decimals == 4)
                roundUp = d >= 5;
            ++decimals;
            continue;
        }
        if (units > (std::numeric_limits<qint64>::max() / 10 - 9) / Money::Scale)
            return Money(); // beyond any amount the store holds
        units = units * 10 + d;
        if (decimals >= 0)
            ++decimals;
    }
    if (!digits)
        return Money();
    // "1,234.5" arrives as 12345 with one decimal, so three more zeros make 12345000 units.
    for (int k = qMax(decimals, 0); k < 4; ++k)
        units *= 10;
    if (roundUp)
        ++units;
    return Money::fromUnits(negative ? -units : units);
}

Money DataView::money(const QString &field) const { return decimalMoney(text(field)); }

CustomDataView::CustomDataView(const QStringList &columns, RowCount count, GetRow row)
    : m_rowCount(std::move(count)), m_getRow(std::move(row))
{
    // Keys are lower-case because text() looks names up as given; of two equal names the later
    // column wins.
    for (int i = 0; i < columns.size(); ++i)
        m_columns.insert(columns.at(i).toLower(), i);
}

void CustomDataView::first()
{
    m_count = m_rowCount();
    m_row = 0;
    load();
}

void CustomDataView::next()
{
    if (m_row < m_count) {
        ++m_row;
        load();
    }
}

void CustomDataView::load()
{
    // Past the last row the values are emptied, so text() returns empty strings.
    m_values = m_row < m_count ? m_getRow(m_row) : QStringList();
}

QString CustomDataView::text(const QString &field) const
{
    const int i = m_columns.value(field, -1);
    return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
}

} // namespace reports
