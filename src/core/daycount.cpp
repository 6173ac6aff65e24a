/*
 * Converts between Qt dates and stored day counts. Reading a count goes through fromDayCount, so
 * SqlDate(double) and dateOfDayCount share its rounding and range limit, and a time within half a
 * millisecond of midnight counts as the next day.
 */
#include "core/daycount.h"

#include <cmath>

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

QString SqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString SqlDate(double dateTime)
{
    return SqlDate(dateOfDayCount(dateTime));
}

double toDayCount(const QDate &date)
{
    // QDate::daysTo gives 0 for an invalid date, so such a date becomes day zero itself.
    return double(kDayZero.daysTo(date));
}

double toDayCount(const QDateTime &dateTime)
{
    const double days = toDayCount(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDayCount(double dateTime)
{
    // Far beyond any calendar date the store can hold.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 1e9)
        return QDateTime();
    // Rounded to the millisecond first, so 23:59:59.9999 is the next day.
    const qint64 total = qint64(std::llround(dateTime * double(kMsecsPerDay)));
    const qint64 days = total / kMsecsPerDay;
    // Division truncates toward zero, so the time comes from the magnitude: -2.75 gives day -2 and
    // 64800000 ms, 28 December 1899 18:00.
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
