// What the rental screen reads from and writes to the store, without a
// window: the settings rows as the pricing core takes them, a rental item,
// its category, a product, the member's counts, and the monthly renewal of
// the unlimited plan in one transaction. Every value reaches SQL as a bound
// parameter.
#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/lineprice.h"
#include "counter/pricing/rentalpricing.h"

namespace storedb {
class Connection;
class DataSet;
} // namespace storedb

namespace counter {

// The CLOSDAYS row (its first seven fields are SUN to SAT).
StoreCalendar readCalendar(storedb::DataSet &closDays);
// The OFFERS row.
OfferSettings readOffers(storedb::DataSet &offers);

// The first INVENTORY row of a reference (compared lower-cased) and whether
// the disc holds more titles.
struct RentalItem {
    qint32 filmid = 0;
    QString title;
    qint32 catid = 0;
    QString avail;
    qint32 state = 0;
    Money sellPrice;
    ItemTerms terms;
    bool moreTitles = false;
};
std::optional<RentalItem> findRentalItem(storedb::Connection &conn, const QString &ref);

// The MEDIACATEGORY row, or nothing when the category does not exist.
std::optional<CategoryPrices> readCategory(storedb::Connection &conn, qint32 catid);

// Whether the member rented a title of that name before, or else this disc.
enum class EarlierRental { None, SameTitle, SameDisc };
EarlierRental findEarlierRental(storedb::Connection &conn, qint32 subsid, const QString &title, const QString &ref);

// The member's offer-1 count (0 when null or no row).
qint32 readOffer1Count(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter);

// What Rent checks of the member before the screen opens: the credit card's
// expiry, the plan and its fee date. Nothing when the member is not in the
// store.
struct MemberDates {
    QDate cardExpiry; // CCEXPIRY, null when none
    QDate feeDate;    // "EXPIRY DATE", null when none
    qint32 plan = 0;  // RPLAN
};
std::optional<MemberDates> readMemberDates(storedb::Connection &conn, qint32 subsid);

// A PRODUCTS row by its ID, both trimmed and lower-cased.
struct Product {
    qint32 prodid = 0;
    QString name;
    Money price;
    qint32 stockLevel = 0;
    ItemTerms terms;
};
std::optional<Product> findProduct(storedb::Connection &conn, const QString &id);

// Qty + or - on a product line of either counter screen: the product read
// again for its price and stock, then the line changed. `product` is set
// when the line changed; otherwise `warning` holds what to tell the clerk
// (empty when there is nothing to say).
struct QtyChange {
    std::optional<Product> product;
    QString warning;
};
QtyChange changeProductLineQty(storedb::Connection &conn, RentalPricing &lines, int row, const QString &productId,
                               int delta);

// Rentals not returned, and of those the ones due by now.
struct RentalCounts {
    qint64 out = 0;
    qint64 due = 0;
};
RentalCounts readRentalCounts(storedb::Connection &conn, qint32 subsid);

// Titles of the member's reservations required today, in the order they
// were taken; "The customer has 'A', 'B' and 'C' reserved for today!".
QStringList reservedTodayTitles(storedb::Connection &conn, qint32 subsid);
QString reservedTodayText(const QStringList &titles);

// The monthly plan fee and its taxes (no item flag applies).
struct PlanCharge {
    Money fee;
    Money tax1;
    Money tax2;
    Money total() const { return fee + tax1 + tax2; }
};
PlanCharge planCharge(Money fee, const TaxRates &rates);

// Books one month of the unlimited plan: the member's new fee date, a plan
// payment TRANS row, an ACCOUNTS debit row and the lowered balance, in one
// transaction that leaves nothing behind when any step fails (it throws).
// Returns the new fee date.
QDate renewUnlimitedPlan(storedb::Connection &conn, qint32 subsid, const QDate &expiry, const QDate &today,
                         int wid, const PlanCharge &charge);

} // namespace counter
