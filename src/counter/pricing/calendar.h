// The store's calendar as the counter uses it: due dates over the closed
// weekdays with each weekday's return time, the weekend rental, the rental
// period chosen in the days dialog, and the monthly renewal date of the
// unlimited plan. Dates are day counts since 30 December 1899.
#pragma once

#include <array>
#include <optional>

#include <QDate>
#include <QString>
#include <QTime>

namespace counter {

// Weekdays are numbered 1 = Sunday to 7 = Saturday.
int weekdayNumber(const QDate &date);

// Indexed by weekday number - 1 (Sunday first), as the CLOSDAYS columns SUN
// to SAT; true when the column holds exactly 1.
using ClosedWeekdays = std::array<bool, 7>;

// The calendar settings of the CLOSDAYS row.
struct StoreCalendar {
    ClosedWeekdays closed{};
    // RETSUN, RETMON ... RETSAT, Sunday first; a null time is midnight.
    std::array<QTime, 7> returnTime{};
    QString weekendStart; // START: "Fri" or "Sat"
    QString weekendEnd;   // ENDD: "Sat", "Sun" or "Mon"

    bool isClosed(const QDate &date) const { return closed[size_t(weekdayNumber(date) - 1)]; }
};

// Whether the days dialog offers and preselects "Weekend" on a given day:
// START "Fri" from Friday to Sunday, "Sat" on Saturday and Sunday, but never
// on Sunday when the weekend ends on Sunday.
bool weekendChoiceApplies(const StoreCalendar &calendar, const QDate &today);

// The due date and time of a rental taken on `today`. A weekend rental is
// due on the first day from today on whose weekday ENDD names. Otherwise each
// of `days` steps adds a day, and one more when the day reached is closed
// (that extra day is not tested again). The due day's return time is added.
double dueDate(const StoreCalendar &calendar, const QDate &today, int days, bool weekend);

// Periods are at most a year.
constexpr int kMaxRentalDays = 365;

// A period as entered: below 1 day it is refused (nullopt), above 365 it
// becomes 365.
std::optional<int> checkedRentalPeriod(qint64 days);

struct RentalPeriod {
    int days = 0;         // 8 for the weekend entry
    bool weekend = false;
};

// What the days dialog holds after OK.
struct DaysDialogChoice {
    int selectedIndex = -1; // ComboBox1: 0 is "1 day" ... 7 is "Weekend"
    bool extended = false;  // TFDays::Extended
    bool daysTyped = false; // TFDays::DaysTyped
    QString daysText;       // Edit1
    double pickedDate = 0;  // DateTimePicker1 as a day count
};

// The period the dialog's choice stands for: the list entry, or in the
// extended view the typed days or the whole days to the picked date plus
// one. Refused (nullopt) when that is below 1 day; capped at 365 days.
std::optional<RentalPeriod> periodFromDaysDialog(const DaysDialogChoice &choice, const QDate &today);

// The next fee date of the unlimited plan: the same day of the next month,
// or that month's last day when it is shorter; from today when the member
// has no fee date.
QDate planRenewalDate(const QDate &expiry, const QDate &today);
// The same rule backwards: the fee date a renewal to `feeDate` moved from,
// one plan month earlier (which a renewal moves on to `feeDate` again).
QDate planMonthBefore(const QDate &feeDate);

} // namespace counter
