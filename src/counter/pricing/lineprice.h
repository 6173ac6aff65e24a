// The prices of single lines: the category price of a rental period, the
// item's (or product's) own discount, the two taxes, and the lines that no
// offer touches (a sold rental item, a product).
#pragma once

#include <array>

#include <QString>

#include "counter/pricing/transdat.h"
#include "core/money.h"

namespace counter {

// The MEDIACATEGORY row of a rental item.
struct CategoryPrices {
    qint32 catid = 0;
    std::array<Money, 30> day{}; // DAY1 ... DAY30
    Money weekend;               // WEEKEND
    int defaultDays = 0;         // DEFAULTT
    bool offer1 = false;         // OFFER1 not 0
    bool offer3 = false;         // OFFER3 not 0
};

// The price of a period: WEEKEND for a weekend rental, else DAY<days>, and
// from 30 days on DAY30 for each day; 0 under a paid-up unlimited plan.
Money basePrice(const CategoryPrices &category, int days, bool weekend, bool unlimitedPlan);

// The discount and tax columns of an INVENTORY or PRODUCTS row.
struct ItemTerms {
    Money discountA;        // DISCOUNTA, an amount off
    double discountP = 0;   // DISCOUNTP, a percent off
    bool tax1 = false;      // TAX1 not 0
    bool tax2 = false;      // TAX2 not 0
};

// The store's two tax rates in percent; 0 is no tax.
struct TaxRates {
    double rate1 = 0;
    double rate2 = 0;
};

// A rate in percent as the money factor it acts as: rate x 0.01 to the
// nearest 1/10000 (12.34567 % acts as 0.1235).
Money rateFactor(double ratePercent);

// DISCOUNTA when it is above 0 and not above the price, else DISCOUNTP
// (price x (100 - P) / 100: the product rounded, the quotient truncated).
Money applyItemDiscount(Money price, const ItemTerms &terms);

// Sets the line's taxes on its subtotal for each rate above 0 whose flag the
// item carries; a tax whose rate or flag does not apply keeps its value.
void applyTaxes(transdat &line, const ItemTerms &terms, const TaxRates &rates);

// Discount, then taxes, of the line's subtotal.
void applyDiscountAndTaxes(transdat &line, const ItemTerms &terms, const TaxRates &rates);

// The line that sells a rental item at SELLPRICE.
transdat saleLine(qint32 filmid, const QString &ref, const QString &title, Money sellPrice,
                  const ItemTerms &terms, const TaxRates &rates);

// A product line: PRICE times the quantity, the product's discount taken
// once for the whole quantity, and taxes.
transdat productLine(qint32 prodid, qint32 qty, Money price, const ItemTerms &terms, const TaxRates &rates);

} // namespace counter
