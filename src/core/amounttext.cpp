/*
 * Pads, trims and quotes texts, and turns typed amounts into a double or into exact Money. Typed
 * text comes in by two ways: keptNumber drops foreign characters and checks what is left, for
 * ParseAmount and ParseMoney, while typedAmount strips the blanks at the ends and lets any other
 * stray character fail. Both hand on a number with "." as its point, whatever separator
 * formatSettings() gives. moneyFromNumber then builds whole 1/10000 units digit by digit, never
 * through a double, and holds them to typedAmountLimit(); ParseAmount has no such limit. Refusals
 * are thrown as ConvertError.
 */
#include "core/amounttext.h"

#include <charconv>
#include <cmath>

#include "core/textformat.h"

namespace {

constexpr int kMaxAmountLength = 99;

} // namespace

ConvertError::ConvertError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString PadRight(const QString &text, int width)
{
    // QString::left gives back the whole text for a negative width, so that case has to end here.
    if (width <= 0)
        return QString();
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString PadLeft(const QString &text, int width)
{
    if (width <= 0)
        return QString();
    return text.left(width).rightJustified(width, QLatin1Char(' '));
}

QString ZeroPad8(const QString &text)
{
    return text.rightJustified(8, QLatin1Char('0'));
}

// Unlike QString::trimmed, this keeps a no-break space (160). In a text of blanks alone the first
// loop meets last, and the result is empty.
QString TrimText(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

namespace {

ConvertError notANumber(const QString &shown)
{
    return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(shown));
}

// ParseAmount's kept characters as a plain number ("-1234.50"), checked:
// an optional leading minus, digits, at most one separator, at least one
// digit. `kept` receives what was kept, for the error text.
QByteArray keptNumber(const QString &text, QString *kept)
{
    const QChar sep = formatSettings().decimalSeparator;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == sep || c == QLatin1Char('-'))
            kept->append(c);
    }
    if (kept->size() > kMaxAmountLength)
        throw notANumber(*kept);

    QByteArray number;
    bool digits = false;
    bool point = false;
    for (qsizetype i = 0; i < kept->size(); ++i) {
        const QChar c = kept->at(i);
        // The place is counted among the kept characters, so "$-5" passes as "-5" while "5-" is
        // refused.
        if (c == QLatin1Char('-')) {
            if (i != 0)
                throw notANumber(*kept);
            number.append('-');
        } else if (c == sep) {
            if (point)
                throw notANumber(*kept);
            point = true;
            number.append('.');
        } else {
            digits = true;
            number.append(char(c.unicode()));
        }
    }
    if (!digits)
        throw notANumber(*kept);
    return number;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double ParseAmount(const QString &text)
{
    QString kept;
    const QByteArray number = keptNumber(text, &kept);
    double value = 0;
    const char *begin = number.constData();
    const char *end = begin + number.size();
    // from_chars knows no locale and reads "." alone as the point, which is why keptNumber
    // translates the separator.
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        throw notANumber(kept);
    return value;
}

Money typedAmountLimit() { return Money::fromInt(100'000'000); }

// One arg call fills both places, so a "%2" inside the typed text stays as it is. A handler for
// this type must stand before one for ConvertError, its base.
AmountTooLarge::AmountTooLarge(const QString &text)
    : ConvertError(QStringLiteral("'%1' is too large an amount: no amount above %2 is accepted.")
                       .arg(text, typedAmountLimit().format()))
{
}

QString amountTooLargeText(const QString &box)
{
    return QStringLiteral("The amount in \"%1\" is too large: no amount above %2 is accepted.")
        .arg(box, typedAmountLimit().format());
}

QString negativeAmountText(const QString &box)
{
    return QStringLiteral("The amount in \"%1\" cannot be negative.").arg(box);
}

Money moneyFromNumber(const QByteArray &number, const QString &shown)
{
    const qsizetype n = number.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (number[i] == '-' || number[i] == '+'))
        negative = number[i++] == '-';
    // The digits without the point, and the power of ten they are scaled by.
    QByteArray digits;
    qint64 exponent = 0;
    while (i < n && isDigit(number[i]))
        digits.append(number[i++]);
    if (i < n && number[i] == '.') {
        ++i;
        while (i < n && isDigit(number[i])) {
            digits.append(number[i++]);
            --exponent;
        }
    }
    if (digits.isEmpty())
        throw notANumber(shown);
    if (i < n && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < n && (number[i] == '-' || number[i] == '+'))
            down = number[i++] == '-';
        if (i == n)
            throw notANumber(shown);
        qint64 e = 0;
        while (i < n && isDigit(number[i])) {
            // Stops growing at seven digits, so a long exponent cannot overflow; the digits after
            // that are still consumed.
            if (e < 1'000'000)
                e = e * 10 + (number[i] - '0');
            ++i;
        }
        exponent += down ? -e : e;
    }
    if (i != n)
        throw notANumber(shown);

    // units = digits x 10^(exponent + 4): the digits before `whole` make the
    // whole units, the rest decides the rounding.
    const qint64 shift = exponent + 4;
    const __int128 cap = typedAmountLimit().units();
    const auto tooLarge = [&] { return AmountTooLarge(shown); };
    const qint64 size = digits.size();
    // "1234.5" has digits 12345 and shift 3: all five are whole, then three zeros make 12345000
    // units. "0.00015" has digits 000015 and shift -1: whole is 5, giving 1 unit and a 5 to round
    // by.
    const qint64 whole = shift >= 0 ? size : size + shift;
    __int128 units = 0;
    for (qint64 k = 0; k < whole; ++k) {
        units = units * 10 + (digits[k] - '0');
        if (units > cap)
            throw tooLarge();
    }
    // Stopping at zero units spares "0e9999999" millions of turns; any other value soon passes the
    // cap.
    for (qint64 k = 0; k < shift && units != 0; ++k) {
        units *= 10;
        if (units > cap)
            throw tooLarge();
    }
    // A negative whole, as in "1e-9", means less than a tenth of a unit, which stays 0.
    if (whole >= 0 && whole < size) {
        const char first = digits[whole];
        bool above = first > '5';
        if (first == '5') {
            bool beyond = false;
            for (qint64 k = whole + 1; k < size && !beyond; ++k)
                beyond = digits[k] != '0';
            // "0.00015" is a tie on 1 unit and becomes 2; "0.00025" stays at 2.
            above = beyond || units % 2 != 0; // an exact tie goes to even
        }
        // Rounding up can itself pass the cap: 100000000.00006 is refused here.
        if (above && ++units > cap)
            throw tooLarge();
    }
    return Money::fromUnits(qint64(negative ? -units : units));
}

Money typedAmount(const QString &text)
{
    QString plain = text.trimmed();
    const QChar sep = formatSettings().decimalSeparator;
    if (sep != QLatin1Char('.')) {
        // With a comma in force, "1.234" is refused rather than taken as a decimal point.
        if (plain.contains(QLatin1Char('.')))
            throw notANumber(text);
        plain.replace(sep, QLatin1Char('.'));
    }
    return moneyFromNumber(plain.toLatin1(), text);
}

// The letter of an exponent is dropped before reading, so "2e1" gives 21 here but 20 in
// typedAmount.
Money ParseMoney(const QString &text)
{
    QString kept;
    const QByteArray number = keptNumber(text, &kept);
    return moneyFromNumber(number, kept);
}

QString QuoteSql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

