// The store's late-fee rule: how many days an open rental counts as overdue
// over the closed weekdays, and what that costs with its taxes.
#pragma once

#include "counter/pricing/calendar.h"
#include "counter/pricing/lineprice.h"
#include "core/money.h"

namespace counter {

// Late days of a rental due at `due`, returned at `now` (both day counts):
// whole days late rounded up; each full week loses its closed weekdays, and
// each of the remaining days, counted back from today, is dropped when its
// weekday is closed. 0 or less means not late.
qint32 overdueDays(double due, double now, const ClosedWeekdays &closed);

struct LateFee {
    Money fee;  // before taxes
    Money tax1;
    Money tax2;
    Money total() const { return fee + tax1 + tax2; }
};

// The category's LATEFEE per day for `days` late days (none when not late).
Money lateFeeAmount(Money feePerDay, qint32 days);

// A fee with its taxes: each rate that is not 0 applies when late fees carry
// the taxes (TaxLateFees) and the item carries that tax.
LateFee lateFeeWithTaxes(Money fee, const ItemTerms &item, const TaxRates &rates, bool taxLateFees);

} // namespace counter
