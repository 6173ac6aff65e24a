/*
 * Pads and trims texts, reads typed amounts, and converts dates between calendar values, day
 * counts and SQL text. The day-count routines rest on toDayCount and fromDayCount, which must stay
 * exact opposites, including for days before the zero day.
 */
#include "shell/helpers.h"

#include <charconv>
#include <cmath>

#include "storedb/textformat.h"

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;
constexpr int kMaxAmountLength = 99;

} // namespace

// The base class holds the message as UTF-8 for what(); the QString copy serves message().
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
    // The cut takes the end here too: "12345" at width 3 gives "123", not "345".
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

// Other characters are dropped, not refused: "12 abc 3" reads as 123.
double ParseAmount(const QString &text)
{
    const QChar sep = formatSettings().decimalSeparator;
    QString kept;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == sep || c == QLatin1Char('-'))
            kept.append(c);
    }
    const auto fail = [&kept]() {
        // Names the kept characters, not the text as typed.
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
            // The position counts in the kept text: "$-5" is -5 because the "$" is gone, while
            // "5-" fails.
            if (i != 0)
                throw fail();
            number.append('-');
        } else if (c == sep) {
            if (point)
                throw fail();
            point = true;
            // from_chars knows just "." as the decimal point, whatever the format settings use.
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

QString SqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString SqlDate(double dateTime)
{
    // Rounding in fromDayCount can move a time just before midnight to the next date; a count it
    // rejects gives an empty text.
    return SqlDate(dateOfDayCount(dateTime));
}

QString QuoteSql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

double toDayCount(const QDate &date)
{
    // An invalid date gives 0, the same as the zero day itself.
    return double(kDayZero.daysTo(date));
}

double toDayCount(const QDateTime &dateTime)
{
    const double days = toDayCount(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before the zero day the fraction is taken away: 28 December 1899 12:00 is -2 - 0.5 = -2.5.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDayCount(double dateTime)
{
    // Far beyond any calendar date the store can hold.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 1e9)
        return QDateTime();
    // Rounded to the millisecond first, so 23:59:59.9999 is the next day.
    const qint64 total = qint64(std::llround(dateTime * double(kMsecsPerDay)));
    // Division cuts towards zero, which suits the counts below zero: -2.5 is -216000000 ms, giving
    // day -2 and, from the positive remainder 43200000, 12:00.
    const qint64 days = total / kMsecsPerDay;
    const qint64 msecs = (total < 0 ? -total : total) % kMsecsPerDay;
    return QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QDate dateOfDayCount(double dateTime)
{
    return fromDayCount(dateTime).date();
}

double todayDayCount()
{
    return toDayCount(QDate::currentDate());
}

double nowDayCount()
{
    return toDayCount(QDateTime::currentDateTime());
}
