// The extension of a rental that is already out: its new due date and its
// price. It counts from the stored due date (or the new one of an earlier
// extension), never from today; only whole days, no weekend, no offers and
// no prepaid rentals; a paid-up unlimited plan makes it cost 0 while the
// date still moves.
#pragma once

#include "core/money.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/lineprice.h"

namespace counter {

struct Extension {
    double newDue = 0; // day count with the return time
    Money price;       // after the item's discount, before taxes
    Money tax1;
    Money tax2;
};

// `from` is the due date (day count) the extension starts from; its time
// of day is dropped. `days` is at least 1.
Extension extendRental(const StoreCalendar &calendar, const CategoryPrices &category, const ItemTerms &terms,
                       const TaxRates &rates, double from, int days, bool unlimitedPlan);

} // namespace counter
