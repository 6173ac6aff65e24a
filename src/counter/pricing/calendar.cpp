/*
 * Turns the store's calendar settings and the days dialog's choice into due dates and rental
 * periods. Everything rests on one weekday numbering, which indexes both the closed days and the
 * return times. A dialog choice is first reduced to a 64-bit day count and then passes one range
 * check, so typed, picked and listed periods obey the same limits.
 */
#include "counter/pricing/calendar.h"

#include <cmath>
#include <limits>

#include "core/daycount.h"

namespace counter {

namespace {

constexpr double kMsecsPerDay = 86400000.0;

std::optional<int> weekdayNamed(const QString &name)
{
    if (name == QLatin1String("Sat"))
        return 7;
    if (name == QLatin1String("Sun"))
        return 1;
    if (name == QLatin1String("Mon"))
        return 2;
    return std::nullopt;
}

} // namespace

int weekdayNumber(const QDate &date)
{
    // Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday 1 ... Sunday 7
}

bool weekendChoiceApplies(const StoreCalendar &calendar, const QDate &today)
{
    const int w = weekdayNumber(today);
    bool applies = false;
    if (calendar.weekendStart == QLatin1String("Fri"))
        applies = w == 6 || w == 7 || w == 1;
    else if (calendar.weekendStart == QLatin1String("Sat"))
        applies = w == 7 || w == 1;
    // On that Sunday a weekend rental would be due the same day, since dueDate stops at once.
    if (w == 1 && calendar.weekendEnd == QLatin1String("Sun"))
        applies = false;
    return applies;
}

double dueDate(const StoreCalendar &calendar, const QDate &today, int days, bool weekend)
{
    QDate due = today;
    if (weekend) {
        // An ENDD the settings never write leaves the rental due today
        // rather than searching for a day that never comes.
        if (const std::optional<int> end = weekdayNamed(calendar.weekendEnd)) {
            // Today is tested before any step, so at most six days are added.
            while (weekdayNumber(due) != *end)
                due = due.addDays(1);
        }
    } else {
        for (int i = 0; i < days; ++i) {
            // With Sunday closed, two days from Friday reach Saturday, then Sunday, which moves on
            // to Monday.
            due = due.addDays(1);
            if (calendar.isClosed(due))
                due = due.addDays(1);
        }
    }
    const QTime back = calendar.returnTime[size_t(weekdayNumber(due) - 1)];
    // A return time of 18:00 adds 64800000 / 86400000 = 0.75 of a day.
    const double fraction = back.isValid() ? double(back.msecsSinceStartOfDay()) / kMsecsPerDay : 0.0;
    return toDayCount(due) + fraction;
}

std::optional<int> checkedRentalPeriod(qint64 days)
{
    if (days < 1)
        return std::nullopt;
    // The cap is applied in 64 bits, so a huge count cannot wrap when narrowed to int.
    return int(std::min<qint64>(days, kMaxRentalDays));
}

std::optional<RentalPeriod> periodFromDaysDialog(const DaysDialogChoice &choice, const QDate &today)
{
    // No selection (-1) becomes 0 days, which the check below refuses.
    qint64 days = qint64(choice.selectedIndex) + 1;
    bool weekend = days == 8;
    if (choice.extended) {
        weekend = false;
        const QString typed = choice.daysText.trimmed();
        if (choice.daysTyped && !typed.isEmpty()) {
            bool ok = false;
            days = typed.toLongLong(&ok);
            if (!ok) {
                // The box takes digits only: a count too long to read is
                // simply more than a year.
                bool digits = true;
                for (QChar c : typed)
                    digits = digits && c.isDigit();
                if (!digits)
                    return std::nullopt;
                days = std::numeric_limits<qint64>::max();
            }
        } else {
            const double span = std::trunc(choice.pickedDate - toDayCount(today));
            // These limits keep the cast to an integer in range.
            if (!std::isfinite(span) || std::fabs(span) > 1e9)
                return std::nullopt;
            days = qint64(span) + 1;
        }
    }
    const std::optional<int> checked = checkedRentalPeriod(days);
    if (!checked)
        return std::nullopt;
    return RentalPeriod{*checked, weekend};
}

QDate planRenewalDate(const QDate &expiry, const QDate &today)
{
    return (expiry.isValid() ? expiry : today).addMonths(1);
}

QDate planMonthBefore(const QDate &feeDate) { return feeDate.addMonths(-1); }

} // namespace counter
