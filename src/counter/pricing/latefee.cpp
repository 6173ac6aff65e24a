#include "counter/pricing/latefee.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/daycount.h"

namespace counter {

namespace {
constexpr double kMsecsPerDay = 86400000.0;
}

qint32 overdueDays(double due, double now, const ClosedWeekdays &closed)
{
    // Day counts hold times to the millisecond: the difference is taken to
    // the millisecond too, so that float noise never adds a day.
    const double late = std::ceil(std::round((now - due) * kMsecsPerDay) / kMsecsPerDay);
    if (!(late == late)) // not a number: no date to count from
        return 0;
    constexpr double lo = double(std::numeric_limits<qint32>::min());
    constexpr double hi = double(std::numeric_limits<qint32>::max());
    qint32 d = qint32(std::clamp(late, lo, hi));
    if (d == 0)
        return 0;
    qint32 closedCount = 0;
    for (bool c : closed)
        closedCount += c ? 1 : 0;
    const qint32 weeks = d / 7;
    const qint32 rest = d % 7; // takes the sign of d
    d -= weeks * closedCount;
    const QDate today = dateOfDayCount(std::floor(now));
    for (qint32 i = 0; i < rest; ++i) {
        if (closed[size_t(weekdayNumber(today.addDays(-i)) - 1)])
            d -= 1;
    }
    return d;
}

Money lateFeeAmount(Money feePerDay, qint32 days)
{
    return days > 0 ? feePerDay * qint64(days) : Money();
}

LateFee lateFeeWithTaxes(Money fee, const ItemTerms &item, const TaxRates &rates, bool taxLateFees)
{
    LateFee out;
    out.fee = fee;
    if (taxLateFees && rates.rate1 != 0 && item.tax1)
        out.tax1 = fee * rateFactor(rates.rate1);
    if (taxLateFees && rates.rate2 != 0 && item.tax2)
        out.tax2 = fee * rateFactor(rates.rate2);
    return out;
}

} // namespace counter
