/*
 * Prices rental lines by running the offers in a fixed order, then the item's discount and taxes,
 * and keeps the running totals in step with the list of rows. A new or recalled rental goes
 * through priceRentalLine, which moves the offer counts in m_state, and then through addLine,
 * which books the amounts and the prepaid use. Rows already on the screen change their amounts
 * through reprice, which swaps old for new in the totals. Removing a row replays offers 3, 4 and 2
 * over the rest, starting from the amounts before the offer that each row keeps.
 */
#include "counter/pricing/rentalpricing.h"

#include <algorithm>
#include <cmath>

#include "counter/pricing/calendar.h"
#include "core/daycount.h"

namespace counter {

RentalPricing::RentalPricing(const OfferSettings &offers, const TaxRates &rates, const QDate &today)
    : m_offers(offers), m_rates(rates), m_today(today)
{
}

int RentalPricing::todayIndex() const
{
    // Turns a weekday number from 1 (Sunday) to 7 into 0 to 6, the index of the offers' day flags.
    return weekdayNumber(m_today) - 1;
}

bool RentalPricing::offer1Runs(const CategoryPrices &category) const
{
    // False once the free rental has been given, so a screen gives it to one line at a time;
    // removeLine clears the mark when that line goes.
    return m_offers.offer1Days > 0 && !m_state.offer1Applied && category.offer1;
}

Offer1Counter RentalPricing::offer1Counter(qint32 catid) const
{
    return m_offers.offer1SameCat ? Offer1Counter{true, catid} : Offer1Counter{};
}

bool RentalPricing::offer1Qualifies(const CategoryPrices &category, qint32 count) const
{
    return offer1Runs(category) && count >= m_offers.offer1Days;
}

int RentalPricing::addRentalLine(const RentalLineInput &input, QList<int> *repriced)
{
    return addLine(priceRentalLine(input, true, repriced), input.terms);
}

int RentalPricing::recallRentalLine(const RentalLineInput &input, const transdat &held)
{
    // The offers count the line as if it were added now; its amounts and
    // offer marks stay those it was held with.
    transdat line = priceRentalLine(input, false, nullptr);
    // Overwrites whatever price the offers just worked out. Only the counts that pricing moved in
    // m_state remain, so lines added later see this one as counted.
    line.subtotal = held.subtotal;
    line.tax1 = held.tax1;
    line.tax2 = held.tax2;
    line.of1 = held.of1;
    line.of2 = held.of2;
    line.of3 = held.of3;
    line.of4 = held.of4;
    line.of3amt = held.of3amt;
    line.offer4amt = held.offer4amt;
    line.offer2amt = held.offer2amt;
    return addLine(line, input.terms);
}

transdat RentalPricing::priceRentalLine(const RentalLineInput &input, bool repriceEarlier, QList<int> *repriced)
{
    const size_t today = size_t(todayIndex());
    // Read once because offer 6 matters twice: it halves the price, and on its days it keeps offer
    // 4 from running.
    const bool offer6Today = m_offers.offer6On[today];
    transdat line;
    line.itype = lkRentalItem;
    line.itemid = input.filmid;
    line.ref = input.ref.trimmed();
    line.duedate = input.duedate;
    line.qty = 1;
    line.days = input.days;
    line.weekend = input.weekend;
    Money price = input.price;

    // Offer 1: one free rental per screen once the member's count is reached.
    if (offer1Runs(input.category)) {
        m_state.offer1Counter = offer1Counter(input.category.catid);
        if (input.offer1Count >= m_offers.offer1Days && input.offer1Accepted) {
            // A price of 0 here does not end the pricing: the line still passes through the counts
            // of offers 3, 4 and 2 below.
            price = Money();
            m_state.offer1Points = input.offer1Count;
            m_state.offer1Applied = true;
            line.of1 = true;
        }
    }

    // A prepaid rental pays for the whole line.
    if (input.usePrepaid)
        price = Money();

    // Offer 6: half price on the flagged weekdays.
    if (price > Money() && offer6Today)
        price = price / 2;

    // Offer 3 (rent x, get y free) rules out offer 4 on its days.
    if (m_offers.offer3X > 0 && m_offers.offer3Y > 0 && m_offers.offer3On[today]) {
        if (input.category.offer3) {
            ++m_state.offer3Count;
            line.of3 = true;
            // Kept after offers 1 and 6 and the prepaid rental have had their say, so
            // repriceOffer3 can charge the line again without repeating them.
            line.of3amt = price;
            // With x = 2 and y = 1, counts 1 and 2 pay, and count 3 is free and sets the count
            // back to 0. With y = 2, counts 3 and 4 are both free and the reset comes at 4.
            if (m_state.offer3Count >= m_offers.offer3X + 1) {
                price = Money();
                if (m_state.offer3Count == m_offers.offer3X + m_offers.offer3Y)
                    m_state.offer3Count = 0;
            }
        }
    } else if (!m_state.offer2Active && !offer6Today && m_offers.offer4Active == 1) {
        // Offer 4: every second line at half price.
        line.of4 = true;
        // The full price is kept before the halving, because a removal may turn a half-price line
        // into a full-price one.
        line.offer4amt = price;
        if (m_state.offer4Half)
            price = price / 2;
        // The first line pays in full, the second half, the third in full again.
        m_state.offer4Half = !m_state.offer4Half;
    }

    // Offer 2: every x lines of the offer's period together cost its amount.
    // A weekend line counts the whole days to its due date.
    const qint64 dayCount = input.weekend
                                ? qint64(std::trunc(input.duedate - toDayCount(m_today)))
                                : qint64(input.days);
    // A line marked for offer 4 stays out of offer 2, so the two never both set one price.
    if (!line.of4 && m_offers.offer2Items > 0 && m_offers.offer2Days == dayCount
        && m_offers.offer2On[today]) {
        m_state.offer2Active = true;
        // An amount of 10.00 for 4 lines makes 2.50 a line.
        const Money unit = m_offers.offer2Amount / qint64(m_offers.offer2Items);
        ++m_state.offer2Count;
        line.of2 = true;
        line.offer2amt = price;
        // With groups of 3, the first two lines keep their own price; the third completes the
        // group and takes the unit price, and the loop brings the earlier marked rows down to it.
        // The new line is not in m_lines yet, so its own price is set separately.
        if (m_state.offer2Count % m_offers.offer2Items == 0) {
            price = unit;
            for (int i = 0; repriceEarlier && i < m_lines.size(); ++i) {
                Entry &earlier = m_lines[i];
                if (!earlier.line.isRental() || !earlier.line.of2)
                    continue;
                reprice(earlier, [&](transdat &l) {
                    l.subtotal = unit;
                    applyDiscountAndTaxes(l, earlier.terms, m_rates);
                });
                if (repriced)
                    repriced->append(i);
            }
        }
    }

    // The amounts kept for the offers were taken before the item's discount, so a later replay
    // starts from them and discounts once.
    line.subtotal = price;
    applyDiscountAndTaxes(line, input.terms, m_rates);
    if (input.usePrepaid)
        line.isprepaid = 1;
    return line;
}

int RentalPricing::addLine(const transdat &line, const ItemTerms &terms)
{
    m_totals.add(line.subtotal, line.tax1, line.tax2); // first: an overflow leaves the screen as it was
    // A purchase adds the number held in itemid; a rental paid by a prepaid one passes -1, which
    // raises the used count by one.
    if (line.itype == lkPrepaidPurchase)
        m_prepaid.update(line.itemid);
    else if (line.isprepaid == 1)
        m_prepaid.update(-1);
    m_lines.append(Entry{line, terms});
    return int(m_lines.size()) - 1;
}

template <typename Change>
void RentalPricing::reprice(Entry &entry, Change change)
{
    // Worked on copies, so that an amount out of range changes neither the
    // row nor the sums.
    transdat l = entry.line;
    RunningTotals totals = m_totals;
    // The old amounts leave first, so the limit check on the next add sees the total without this
    // row.
    totals.add(-l.subtotal, -l.tax1, -l.tax2);
    change(l);
    totals.add(l.subtotal, l.tax1, l.tax2);
    entry.line = l;
    m_totals = totals;
}

RentalPricing::RemoveResult RentalPricing::removeLine(int index, QList<int> *repriced)
{
    if (index < 0 || index >= m_lines.size())
        return RemoveResult::Removed; // nothing selected: nothing happens
    // A copy, because removeAt below destroys the row while its marks are still needed.
    const transdat removed = m_lines[index].line;
    if (removed.itype == lkPrepaidPurchase) {
        // With none at the start, 5 bought and 3 used, 2 are available; taking back 5 would leave
        // -3, so the row stays. This test comes before anything is changed.
        if (m_prepaid.available() - removed.itemid < 0)
            return RemoveResult::PrepaidInUse;
        m_prepaid.added -= removed.itemid;
    }
    m_totals.add(-removed.subtotal, -removed.tax1, -removed.tax2);
    if (removed.isprepaid == 1)
        m_prepaid.used -= 1;
    if (removed.of1) {
        // The payment writes nothing back to POINTS, and a later line may
        // receive the free rental.
        m_state.offer1Applied = false;
        m_state.offer1Points = 0;
        m_state.offer1Counter = Offer1Counter();
    }
    m_lines.removeAt(index);

    m_state.offer3Count = 0;
    if (m_offers.offer3X > 0 && m_offers.offer3Y > 0 && removed.of3)
        repriceOffer3(repriced);
    if (m_offers.offer4Active == 1)
        repriceOffer4(repriced);
    if (removed.of2)
        repriceOffer2(repriced);
    if (repriced) {
        // A row can carry the marks of both offer 3 and offer 2 and so be reported twice; the
        // caller gets each index once, in order.
        std::sort(repriced->begin(), repriced->end());
        repriced->erase(std::unique(repriced->begin(), repriced->end()), repriced->end());
    }
    return RemoveResult::Removed;
}

// Counts the marked rows afresh in screen order and expects removeLine to have set the count to 0.
// The count it ends on is where the next new line carries on.
void RentalPricing::repriceOffer3(QList<int> *repriced)
{
    const qint32 x = m_offers.offer3X;
    const qint32 y = m_offers.offer3Y;
    for (int i = 0; i < m_lines.size(); ++i) {
        Entry &e = m_lines[i];
        if (!e.line.isRental() || !e.line.of3)
            continue;
        ++m_state.offer3Count;
        reprice(e, [&](transdat &l) {
            // With x = 2 and y = 1, removing one of three rows leaves counts 1 and 2, so a row
            // that had been free goes back to its kept amount.
            if (m_state.offer3Count <= x) {
                l.subtotal = l.of3amt;
                applyDiscountAndTaxes(l, e.terms, m_rates);
            } else {
                l.subtotal = l.tax1 = l.tax2 = Money();
                if (m_state.offer3Count == x + y)
                    m_state.offer3Count = 0;
            }
        });
        if (repriced)
            repriced->append(i);
    }
}

void RentalPricing::repriceOffer4(QList<int> *repriced)
{
    // Starts again at full price: if a full-price row is removed and its half-price neighbour
    // stays, that one becomes full price and the next new line gets the half.
    m_state.offer4Half = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        Entry &e = m_lines[i];
        if (!e.line.isRental() || !e.line.of4)
            continue;
        reprice(e, [&](transdat &l) {
            l.subtotal = m_state.offer4Half ? l.offer4amt / 2 : l.offer4amt;
            m_state.offer4Half = !m_state.offer4Half;
            applyDiscountAndTaxes(l, e.terms, m_rates);
        });
        if (repriced)
            repriced->append(i);
    }
}

void RentalPricing::repriceOffer2(QList<int> *repriced)
{
    const qint32 x = m_offers.offer2Items;
    const Money share = (m_offers.offer2Amount > Money() && x > 0) ? m_offers.offer2Amount / qint64(x) : Money();
    m_state.offer2Count -= 1;
    const qint32 n = m_state.offer2Count;
    // The marked rows that still fill complete groups. With x = 3 and 5 rows left, 5 - 5 % 3 = 3:
    // the first three keep the share and the last two return to their amount before the offer. The
    // test on x avoids a division by zero.
    const qint32 whole = x > 0 ? n - n % x : 0;
    int k = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        Entry &e = m_lines[i];
        if (!e.line.isRental() || !e.line.of2)
            continue;
        ++k;
        reprice(e, [&](transdat &l) {
            l.subtotal = k <= whole ? share : l.offer2amt;
            applyDiscountAndTaxes(l, e.terms, m_rates);
        });
        if (repriced)
            repriced->append(i);
    }
}

void RentalPricing::setLinePrice(int index, Money price)
{
    // The index must be that of an existing row; unlike removeLine, this does not check it.
    Entry &e = m_lines[index];
    reprice(e, [&](transdat &l) {
        l.tax1 = l.tax2 = Money();
        l.subtotal = price;
        applyTaxes(l, e.terms, m_rates);
    });
}

RentalPricing::QtyResult RentalPricing::changeProductQty(int index, int delta, Money price,
                                                          const ItemTerms &terms, qint32 stockLevel)
{
    Entry &e = m_lines[index];
    if (e.line.itype != lkProduct)
        return QtyResult::NotProduct;
    if (delta > 0 && e.line.qty >= stockLevel)
        return QtyResult::StockReached;
    // A count of 1 is the floor; taking the product off the screen is removeLine's work.
    if (delta < 0 && e.line.qty == 1)
        return QtyResult::MinimumReached;
    e.terms = terms;
    reprice(e, [&](transdat &l) {
        l.qty += delta;
        // Worked out from the whole new count, so a price that has changed since applies to all
        // pieces: from 2 to 3 at 1.50 gives 4.50.
        l.subtotal = price * qint64(l.qty);
        applyDiscountAndTaxes(l, terms, m_rates);
    });
    return QtyResult::Changed;
}

int RentalPricing::rentalSaleCount() const
{
    int n = 0;
    for (const Entry &e : m_lines)
        n += e.line.rentalsale ? 1 : 0;
    return n;
}

} // namespace counter
