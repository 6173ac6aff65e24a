#include "core/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/textformat.h"

namespace {

using int128 = __int128;

// Divides with rounding to the nearest integer, ties to even.
qint64 divRoundEven(int128 num, int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int128 q = num / den;
    int128 r = num % den;
    if (r < 0)
        r = -r;
    int128 twice = r * 2;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += (num < 0) ? -1 : 1;
    return qint64(q);
}

} // namespace

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("amount is not a finite number");
    if (std::fabs(value) * double(Scale) > 9.2e18)
        throw std::overflow_error("amount out of range");
    // Amounts come from typed text and floating columns: the decimal they
    // stand for is the shortest text that reads back as the same double.
    // Rounding that decimal (not the binary value, whose error would decide
    // ties such as 0.00015 by chance) makes every decimal tie go to even.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, size_t(res.ptr - buf));
    const size_t e = text.find('e');
    std::string digits;
    bool negative = false;
    for (size_t i = 0; i < e; ++i) {
        if (text[i] == '-')
            negative = true;
        else if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
    }
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // value = 0.d1d2d3... * 10^(exponent + 1); units = value * 10^4.
    const int intDigits = exponent + 1 + 4; // digits that land left of the unit point
    int128 units = 0;
    for (int i = 0; i < intDigits; ++i)
        units = units * 10 + (i < int(digits.size()) ? digits[size_t(i)] - '0' : 0);
    if (intDigits < int(digits.size())) {
        const size_t first = size_t(std::max(intDigits, 0));
        const bool fromStart = intDigits < 0; // even the first digit is beyond
        const int dropped = fromStart ? 0 : digits[first] - '0';
        bool moreAfter = false;
        for (size_t i = first + (fromStart ? 0 : 1); i < digits.size(); ++i)
            moreAfter = moreAfter || digits[i] != '0';
        if (!fromStart && (dropped > 5 || (dropped == 5 && (moreAfter || units % 2 != 0))))
            ++units;
    }
    return fromUnits(qint64(negative ? -units : units));
}

Money Money::operator*(Money o) const
{
    return fromUnits(divRoundEven(int128(m_units) * o.m_units, Scale));
}

Money Money::operator/(Money o) const
{
    if (o.m_units == 0)
        throw std::domain_error("division by zero");
    return fromUnits(qint64(int128(m_units) * Scale / o.m_units));
}

Money Money::operator/(qint64 n) const
{
    if (n == 0)
        throw std::domain_error("division by zero");
    return fromUnits(m_units / n);
}

namespace {

struct Pattern {
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
};

Pattern parsePattern(const QString &pattern)
{
    Pattern p;
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString decPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    p.thousands = intPart.contains(QLatin1Char(','));
    // Integer zeros count from the first '0' to the point.
    const int firstZero = intPart.indexOf(QLatin1Char('0'));
    if (firstZero >= 0)
        for (int i = firstZero; i < intPart.size(); ++i)
            if (intPart[i] == QLatin1Char('0') || intPart[i] == QLatin1Char('#'))
                ++p.minIntDigits;
    for (int i = 0; i < decPart.size(); ++i) {
        if (decPart[i] == QLatin1Char('0')) {
            p.maxDecimals = i + 1;
            p.minDecimals = i + 1;
        } else if (decPart[i] == QLatin1Char('#')) {
            p.maxDecimals = i + 1;
        }
    }
    return p;
}

// Formats a non-negative integer count of 10^-decimals units.
QString formatScaled(bool negative, quint64 scaled, int decimals, const Pattern &p)
{
    quint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    QString intText = QString::number(scaled / pow);
    QString decText = decimals > 0 ? QString::number(scaled % pow).rightJustified(decimals, QLatin1Char('0')) : QString();
    while (decText.size() > p.minDecimals && decText.endsWith(QLatin1Char('0')))
        decText.chop(1);
    if (intText == QLatin1String("0") && p.minIntDigits == 0)
        intText.clear();
    while (intText.size() < p.minIntDigits)
        intText.prepend(QLatin1Char('0'));
    const FormatSettings &fs = formatSettings();
    if (p.thousands && intText.size() > 3) {
        QString grouped;
        const int n = intText.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += fs.thousandSeparator;
            grouped += intText[i];
        }
        intText = grouped;
    }
    QString out = intText;
    if (!decText.isEmpty())
        out += fs.decimalSeparator + decText;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (negative && scaled != 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString Money::format(const QString &pattern) const
{
    const Pattern p = parsePattern(pattern);
    const int decimals = std::min(p.maxDecimals, 4);
    quint64 mag = m_units < 0 ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    quint64 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    quint64 scaled = mag / div;
    if ((mag % div) * 2 >= div && div > 1)
        ++scaled; // half away from zero
    return formatScaled(m_units < 0, scaled, decimals, p);
}

QString formatFloat(double value, const QString &pattern)
{
    const Pattern p = parsePattern(pattern);
    const int decimals = std::min(p.maxDecimals, 6);
    double mag = std::fabs(value);
    double pow = std::pow(10.0, decimals);
    // Round half away from zero on the decimal digits the value was meant to
    // have: a tiny nudge absorbs binary representation error (2.675 -> 2.68).
    double scaled = std::floor(mag * pow + 0.5 + 1e-9);
    return formatScaled(value < 0, quint64(scaled), decimals, p);
}
