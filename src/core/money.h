// The program's money amount: a signed 64-bit count of 1/10000 units.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>

#include <QMetaType>
#include <QString>

// A money figure beyond what Money holds: the arithmetic that would wrap
// around throws this instead.
class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow();
};

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(qint64 whole) { return fromUnits(checkedMul(whole, Scale)); }
    // Nearest 1/10000 of the double's exact binary value; ties (exact ones
    // only, such as 1/32) to even.
    static Money fromDouble(double value);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    constexpr bool isZero() const { return m_units == 0; }

    // Sums, differences and products never wrap: a result beyond the range
    // of 64-bit units throws MoneyOverflow.
    constexpr Money operator+(Money o) const { return fromUnits(checkedAdd(m_units, o.m_units)); }
    constexpr Money operator-(Money o) const { return fromUnits(checkedSub(m_units, o.m_units)); }
    constexpr Money operator-() const { return fromUnits(checkedSub(0, m_units)); }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Product rounded to the nearest unit, ties to even.
    Money operator*(Money o) const;
    constexpr Money operator*(qint64 n) const { return fromUnits(checkedMul(m_units, n)); }
    // Quotient truncated toward zero; division by zero throws.
    Money operator/(Money o) const;
    Money operator/(qint64 n) const;

    constexpr auto operator<=>(const Money &) const = default;

    // Formats with a display pattern of digits, "#", "0", "," and "." such as
    // "###,##0.00"; the last kept digit is rounded half away from zero.
    QString format(const QString &pattern = QStringLiteral("###,##0.00")) const;
    // The amount as format(pattern) shows it: to the pattern's decimal
    // places, the last rounded half away from zero.
    Money shownAs(const QString &pattern) const;

private:
    [[noreturn]] static void overflow();
    static constexpr qint64 checkedAdd(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr qint64 checkedSub(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr qint64 checkedMul(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            overflow();
        return r;
    }

    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)

// Formats a floating value with a display pattern, as Money::format does.
QString formatFloat(double value, const QString &pattern);
