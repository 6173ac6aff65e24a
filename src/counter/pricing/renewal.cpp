/*
 * Works out an extension with the same due date and price rules as a new rental, with the weekend
 * choice switched off.
 */
#include "counter/pricing/renewal.h"

#include "core/daycount.h"

namespace counter {

Extension extendRental(const StoreCalendar &calendar, const CategoryPrices &category, const ItemTerms &terms,
                       const TaxRates &rates, double from, int days, bool unlimitedPlan)
{
    Extension e;
    e.newDue = dueDate(calendar, dateOfDayCount(from), days, false);
    // The taxes below read this price, so it must be set first.
    e.price = applyItemDiscount(basePrice(category, days, false, unlimitedPlan), terms);
    if (rates.rate1 > 0 && terms.tax1)
        e.tax1 = e.price * rateFactor(rates.rate1);
    if (rates.rate2 > 0 && terms.tax2)
        e.tax2 = e.price * rateFactor(rates.rate2);
    return e;
}

} // namespace counter
