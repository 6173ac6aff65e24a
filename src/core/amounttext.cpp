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

QString TrimText(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

double ParseAmount(const QString &text)
{
    const QChar sep = formatSettings().decimalSeparator;
    QString kept;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == sep || c == QLatin1Char('-'))
            kept.append(c);
    }
    const auto fail = [&kept]() {
        return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(kept));
    };
    if (kept.size() > kMaxAmountLength)
        throw fail();

    // An optional leading minus, digits, at most one separator, and at least
    // one digit somewhere.
    QByteArray number;
    bool digits = false;
    bool point = false;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        if (c == QLatin1Char('-')) {
            if (i != 0)
                throw fail();
            number.append('-');
        } else if (c == sep) {
            if (point)
                throw fail();
            point = true;
            number.append('.');
        } else {
            digits = true;
            number.append(char(c.unicode()));
        }
    }
    if (!digits)
        throw fail();

    double value = 0;
    const char *begin = number.constData();
    const char *end = begin + number.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        throw fail();
    return value;
}

QString QuoteSql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

