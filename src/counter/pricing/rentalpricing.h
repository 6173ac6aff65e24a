// The pricing state of one rental screen: its lines in the order they were
// added, the running totals, the prepaid-rental counts, and the special
// offers of the day (1, 3, 4, 2 and 6) that price each rental line and
// re-price the others when a line is added or removed. The screen reads the
// store and asks the clerk; this class only computes.
#pragma once

#include <array>

#include <QDate>
#include <QList>
#include <QString>

#include "counter/pricing/lineprice.h"
#include "counter/pricing/totals.h"
#include "counter/pricing/transdat.h"

namespace counter {

// The OFFERS row. Day flags are indexed by weekday number - 1 (Sunday
// first) and are true when the column is not 0.
struct OfferSettings {
    qint32 offer1Days = 0;          // OFFER1DAYS: free rental once the count reaches it
    bool offer1SameCat = false;     // OFFER1SAMECAT: count per category
    qint32 offer2Days = 0;          // OFFER2DAYS
    qint32 offer2Items = 0;         // OFFER2ITEMS
    Money offer2Amount;             // OFFER2AMOUNT
    std::array<bool, 7> offer2On{}; // OFFER2SUN ... OFFER2SAT
    std::array<bool, 7> offer3On{}; // OFFER3SUN ... OFFER3SAT
    qint32 offer3X = 0;             // OFFER3X
    qint32 offer3Y = 0;             // OFFER3Y
    qint32 offer4Active = 0;        // OFFER4ACTIVE (1 = on)
    std::array<bool, 7> offer6On{}; // OFFER6SUN ... OFFER6SAT
};

// Which of the member's POINTS counts offer 1 uses: the shared one (PTS),
// or with OFFER1SAMECAT the category's own.
struct Offer1Counter {
    bool perCategory = false;
    qint32 catid = 0;
    bool operator==(const Offer1Counter &) const = default;
};

// Where the offers stand on the rental screen: offer 1's free rental and
// the POINTS count it used, the counts offers 2 and 3 run on, and whether
// offer 4 halves the prices.
struct OfferState {
    bool offer1Applied = false;
    Offer1Counter offer1Counter; // the POINTS count of offer 1
    qint32 offer1Points = 0;
    qint32 offer3Count = 0;
    bool offer4Half = false;
    bool offer2Active = false;
    qint32 offer2Count = 0;
};

// The member's prepaid rentals on this screen.
struct PrepaidCounts {
    qint32 initial = 0; // PRERENTALS when the screen opened
    qint32 added = 0;   // bought on this screen
    qint32 used = 0;    // used by rows of this screen

    qint32 available() const { return initial + added - used; }
    // The most the member may still buy: SUBSCRIBERS.PRERENTALS is a
    // SMALLINT, and the count after the payment is at most what it holds
    // now with all this screen buys (a row that uses one may be removed).
    static constexpr qint32 kMostHeld = 32767;
    qint32 mostToBuy() const { return qMax(0, kMostHeld - qMax(0, initial + added)); }
    // n > 0 buys n; n <= 0 uses -n (TFRent::UpdatePrepaid).
    void update(qint32 n)
    {
        if (n > 0)
            added += n;
        else
            used -= n;
    }
};

// What the screen knows of a rental line when it is priced.
struct RentalLineInput {
    qint32 filmid = 0;
    QString ref;               // as the row shows it
    CategoryPrices category;   // catid and the OFFER1 and OFFER3 flags are used here
    Money price;               // basePrice(): already 0 under the unlimited plan
    int days = 0;              // as chosen, 8 for the weekend entry
    bool weekend = false;
    double duedate = 0;        // dueDate()
    ItemTerms terms;           // the item's discount and tax columns
    bool usePrepaid = false;   // the clerk chose to use a prepaid rental
    qint32 offer1Count = 0;    // the member's count in offer1Counter()
    bool offer1Accepted = false; // answer to the free-rental question
};

class RentalPricing {
public:
    RentalPricing(const OfferSettings &offers, const TaxRates &rates, const QDate &today);

    // Offer 1 runs for a line of this category: the screen then reads the
    // member's count in offer1Counter() and, when offer1Qualifies(), asks
    // "Customer has qualified for 1 free rental. Apply now?".
    bool offer1Runs(const CategoryPrices &category) const;
    Offer1Counter offer1Counter(qint32 catid) const;
    bool offer1Qualifies(const CategoryPrices &category, qint32 count) const;

    // Prices a rental line and appends it; a line paid by a prepaid rental
    // uses one. Earlier rows that an offer-2 group re-prices come back in
    // `repriced` (row indexes).
    int addRentalLine(const RentalLineInput &input, QList<int> *repriced = nullptr);

    // A held rental line brought back: the offers run for it in their usual
    // order on today's price of its period (input.price, no unlimited
    // plan), offer 1 only as input.offer1Accepted says (the held line had
    // it), a prepaid rental used when input.usePrepaid; no earlier line is
    // re-priced. The line keeps its held amounts and offer marks.
    int recallRentalLine(const RentalLineInput &input, const transdat &held);

    // Appends a line priced elsewhere (a sold rental item, a product, a
    // prepaid purchase, which adds its rentals to the prepaid counts); terms
    // are those of its item or product, if any.
    int addLine(const transdat &line, const ItemTerms &terms = ItemTerms());

    enum class RemoveResult {
        Removed,
        // A prepaid purchase whose rentals are already used: the row stays
        // ("There are used prepaid rentals. Deleting this entry would create
        // a negative prepaid balance").
        PrepaidInUse,
    };
    // Removes row `index` and undoes what it did (prepaid counts, offer 1),
    // then re-prices the remaining rows of offers 3, 4 and 2. The rows whose
    // amounts were re-priced come back in `repriced` (indexes after the
    // removal).
    RemoveResult removeLine(int index, QList<int> *repriced = nullptr);

    // A price set by hand: no discount and no offer; taxes by the row's item
    // or product (none on a prepaid purchase).
    void setLinePrice(int index, Money price);

    enum class QtyResult { Changed, StockReached, MinimumReached, NotProduct };
    // "Qty +" (delta 1) and "Qty -" (delta -1) on a product row, with the
    // product's PRICE, terms and STOCKLEVEL as read now. Qty + stops when
    // the line has the whole stock or more (the stock may have fallen since
    // the line was added).
    QtyResult changeProductQty(int index, int delta, Money price, const ItemTerms &terms, qint32 stockLevel);

    int lineCount() const { return int(m_lines.size()); }
    const transdat &line(int index) const { return m_lines[index].line; }
    // Rows that sell a rental item.
    int rentalSaleCount() const;

    const RunningTotals &totals() const { return m_totals; }
    const OfferState &offerState() const { return m_state; }
    PrepaidCounts &prepaid() { return m_prepaid; }
    const PrepaidCounts &prepaid() const { return m_prepaid; }
    const OfferSettings &offers() const { return m_offers; }
    const TaxRates &taxRates() const { return m_rates; }

private:
    struct Entry {
        transdat line;
        ItemTerms terms;
    };

    int todayIndex() const;
    // The offer bookkeeping and the price of a new rental line, not yet
    // appended.
    transdat priceRentalLine(const RentalLineInput &input, bool repriceEarlier, QList<int> *repriced);
    // Takes a row's amounts out of the totals, lets `change` set them, and
    // puts the new ones in.
    template <typename Change>
    void reprice(Entry &entry, Change change);
    void repriceOffer3(QList<int> *repriced);
    void repriceOffer4(QList<int> *repriced);
    void repriceOffer2(QList<int> *repriced);

    OfferSettings m_offers;
    TaxRates m_rates;
    QDate m_today;
    OfferState m_state;
    PrepaidCounts m_prepaid;
    RunningTotals m_totals;
    QList<Entry> m_lines;
};

} // namespace counter
