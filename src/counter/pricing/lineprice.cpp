/*
 * Prices single lines in a fixed order: a base amount, the item's own discount, then the taxes.
 * The line builders fill in the subtotal first and hand the line to one shared step, which
 * replaces that subtotal with the discounted one and taxes the result.
 */
#include "counter/pricing/lineprice.h"

#include <algorithm>

namespace counter {

Money basePrice(const CategoryPrices &category, int days, bool weekend, bool unlimitedPlan)
{
    if (unlimitedPlan)
        return Money();
    if (weekend)
        return category.weekend;
    if (days < 1)
        return Money(); // refused before pricing; no column stands for it
    const Money column = category.day[size_t(std::min(days, 30) - 1)];
    // A 29-day rental costs its column once, while 45 days cost 45 times the last column.
    return days >= 30 ? column * qint64(days) : column;
}

Money rateFactor(double ratePercent)
{
    return Money::fromDouble(ratePercent * 0.01);
}

Money applyItemDiscount(Money price, const ItemTerms &terms)
{
    // An amount equal to the price brings it to 0; a larger one is passed over and the percentage
    // is tried instead.
    if (terms.discountA > Money() && price >= terms.discountA)
        return price - terms.discountA;
    if (terms.discountP > 0)
        return price * Money::fromDouble(100.0 - terms.discountP) / 100;
    return price;
}

void applyTaxes(transdat &line, const ItemTerms &terms, const TaxRates &rates)
{
    if (rates.rate1 > 0 && terms.tax1)
        line.tax1 = line.subtotal * rateFactor(rates.rate1);
    if (rates.rate2 > 0 && terms.tax2)
        line.tax2 = line.subtotal * rateFactor(rates.rate2);
}

void applyDiscountAndTaxes(transdat &line, const ItemTerms &terms, const TaxRates &rates)
{
    // This overwrites the subtotal, so a second call on the same line would discount it again.
    line.subtotal = applyItemDiscount(line.subtotal, terms);
    applyTaxes(line, terms, rates);
}

transdat saleLine(qint32 filmid, const QString &ref, const QString &title, Money sellPrice,
                  const ItemTerms &terms, const TaxRates &rates)
{
    transdat line;
    line.itype = lkRentalItem;
    line.rentalsale = true;
    line.itemid = filmid;
    line.ref = ref;
    line.name = title;
    line.qty = 1;
    line.subtotal = sellPrice;
    applyDiscountAndTaxes(line, terms, rates);
    return line;
}

transdat productLine(qint32 prodid, qint32 qty, Money price, const ItemTerms &terms, const TaxRates &rates)
{
    transdat line;
    line.itype = lkProduct;
    line.itemid = prodid;
    line.qty = qty;
    line.subtotal = price * qint64(qty);
    applyDiscountAndTaxes(line, terms, rates);
    return line;
}

} // namespace counter
