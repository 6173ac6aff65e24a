#include "core/money.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/textformat.h"

namespace {

using int128 = __int128;

// The 128-bit result as 64-bit units, or MoneyOverflow.
qint64 narrowed(int128 v)
{
    if (v > int128(std::numeric_limits<qint64>::max()) || v < int128(std::numeric_limits<qint64>::min()))
        throw MoneyOverflow();
    return qint64(v);
}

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
    return narrowed(q);
}

} // namespace

MoneyOverflow::MoneyOverflow()
    : std::overflow_error("The amount is out of range: money figures cannot go beyond 922,337,203,685,477.58"
                          " either way.")
{
}

void Money::overflow() { throw MoneyOverflow(); }

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("amount is not a finite number");
    if (std::fabs(value) * double(Scale) > 9.2e18)
        throw MoneyOverflow();
    // The amount is the double's exact binary value times 10000, rounded to
    // the nearest unit; only an exact tie (such as 1/32) goes to even. A
    // double is mant x 2^exp with a 53-bit integer mant, so the product
    // mant x 10000 (below 2^67) and the power of two are held exactly.
    int exp2 = 0;
    const double frac = std::frexp(value, &exp2); // value = frac x 2^exp2, 0.5 <= |frac| < 1
    const int128 mant = int128(std::ldexp(frac, 53)); // exact: frac has 53 significant bits
    exp2 -= 53;
    const int128 scaled = mant * Scale;
    if (exp2 >= 0)
        return fromUnits(qint64(scaled << exp2)); // below 9.2e18 by the check above
    if (exp2 < -120)
        return fromUnits(0); // far below half a unit
    return fromUnits(divRoundEven(scaled, int128(1) << -exp2));
}

Money Money::operator*(Money o) const
{
    return fromUnits(divRoundEven(int128(m_units) * o.m_units, Scale));
}

Money Money::operator/(Money o) const
{
    if (o.m_units == 0)
        throw std::domain_error("division by zero");
    return fromUnits(narrowed(int128(m_units) * Scale / o.m_units));
}

Money Money::operator/(qint64 n) const
{
    if (n == 0)
        throw std::domain_error("division by zero");
    return fromUnits(narrowed(int128(m_units) / n));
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

namespace {

// 10^(4 - decimals): the units in the last place kept.
quint64 placeUnits(int decimals)
{
    quint64 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    return div;
}

// The amount's magnitude in 10^-decimals, the last place rounded half away
// from zero.
quint64 scaledMagnitude(qint64 units, int decimals)
{
    const quint64 mag = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    const quint64 div = placeUnits(decimals);
    quint64 scaled = mag / div;
    if ((mag % div) * 2 >= div && div > 1)
        ++scaled;
    return scaled;
}

} // namespace

QString Money::format(const QString &pattern) const
{
    const Pattern p = parsePattern(pattern);
    const int decimals = std::min(p.maxDecimals, 4);
    return formatScaled(m_units < 0, scaledMagnitude(m_units, decimals), decimals, p);
}

Money Money::shownAs(const QString &pattern) const
{
    const int decimals = std::min(parsePattern(pattern).maxDecimals, 4);
    qint64 units = 0;
    if (__builtin_mul_overflow(scaledMagnitude(m_units, decimals), placeUnits(decimals), &units))
        overflow();
    return fromUnits(m_units < 0 ? -units : units);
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
