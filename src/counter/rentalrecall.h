// A held rental brought back onto the rental screen without its window: each
// held line checked against the store as it is now (its item still free, its
// product and category still there, a prepaid rental to use), given a due
// date counted from today and its offers counted again on a fresh pricing
// state of the recalled member, with the amounts it was held with. The lines
// before the first that cannot come back are recalled; that line and the
// ones after it stay held.
#pragma once

#include <memory>

#include <QDate>
#include <QList>
#include <QString>

#include "counter/holds.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/rentalpricing.h"

namespace storedb {
class Connection;
}

namespace counter {

// The texts of one recalled row of the rental screen's list.
struct RecalledRow {
    QString caption; // "Item #"
    QString title;
    QString days;
    QString due;
    QString poleName; // the name the pole shows for it
};

struct RentalRecall {
    std::unique_ptr<RentalPricing> pricing; // the recalled lines, sums and counters
    QList<RecalledRow> rows;                // one per recalled line
    int recalled = 0;                       // held lines brought back, from the first
    bool complete() const;
    int heldCount = 0;
};

struct RecallSettings {
    StoreCalendar calendar;
    OfferSettings offers;
    TaxRates rates;
    QString language; // "english" writes "3 Day(s)"
};

// Rebuilds the held lines for member `hold.subsid`, whose prepaid count is
// `prerentals`; reads only. Throws on a database error.
RentalRecall recallRental(storedb::Connection &conn, const holds::Hold &hold, const RecallSettings &settings,
                          qint32 prerentals, const QDate &today);

// A held sale brought back onto the sale screen without its window: each
// line's rental item or product read again for its reference and name, with
// the amounts, quantity and sale mark it was held with. A line whose item
// or product is gone recalls nothing: complete is then false and the hold
// stays whole. Reads only; throws on a database error.
struct SaleRecall {
    std::unique_ptr<RentalPricing> lines; // the recalled lines and their sums
    QList<RecalledRow> rows;              // caption (reference or product ID) and title (name)
    bool complete = false;
};
SaleRecall recallSale(storedb::Connection &conn, const holds::Hold &hold, const TaxRates &rates,
                      const QDate &today);

// The member's prepaid count and whether a paid-up unlimited plan covers
// today (no renewal is booked here); nothing when the member is gone.
struct RecalledMember {
    qint32 prerentals = 0;
    bool unlimitedPlan = false;
};
std::optional<RecalledMember> readRecalledMember(storedb::Connection &conn, qint32 subsid, const QDate &today);

} // namespace counter
