// One line of the rental screen or the sale screen: the amounts, the item,
// the due date, the line kind and the offer bookkeeping that the totals, the
// removal of a line, the hold and the payment read back.
#pragma once

#include <QString>

#include "core/money.h"

namespace counter {

// Line kinds, also stored as HDETAIL ITYPE. Kinds 3 to 5 are account
// entries that no counter command creates.
enum LineKind : qint32 {
    lkRentalItem = 1,      // rented, or sold when rentalsale is set
    lkPrepaidPurchase = 2, // itemid holds the number of prepaid rentals bought
    lkProduct = 6,         // itemid holds PRODUCTS PRODID, qty the count
};

struct transdat {
    Money subtotal;       // after offers and the item's own discount
    Money tax1;
    Money tax2;
    QString name;         // title of a sold rental item (SALES PRODUCT)
    qint32 itemid = 0;    // FILMID, prepaid count, PRODID or ACCID by kind
    QString ref;          // the rental item's reference as the row shows it
    double duedate = 0;   // day count: due date and time, or day of purchase
    qint32 qty = 0;
    qint32 itype = 0;     // LineKind
    qint32 isprepaid = 0; // 1 when a prepaid rental pays for this rental
    bool rentalsale = false;
    qint32 days = 0;      // period as chosen; 8 for the weekend entry
    bool of1 = false;     // received the free rental of offer 1
    bool of4 = false;     // takes part in offer 4
    Money offer4amt;      // amount before offer 4
    bool of3 = false;     // counted toward offer 3
    Money of3amt;         // amount before offer 3
    bool of2 = false;     // counted toward offer 2
    Money offer2amt;      // amount before offer 2
    bool weekend = false; // due on the store's end-of-weekend day

    // A rental item that is rented, not sold: the only lines offers touch.
    bool isRental() const { return itype == lkRentalItem && !rentalsale; }
};

} // namespace counter
