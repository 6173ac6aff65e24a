// Held (parked) transactions: one HTABLE row and its HDETAIL lines sharing
// HID. The rental screen parks under its member's SUBSID (above 0), the sale
// screen under SUBSID 0. A hold is written in one transaction; a recall reads
// it, lets the screen check and rebuild its lines, and then takes the lines
// it brought back out of the store in one transaction that finds the hold
// still whole, so that two counters never recall the same lines. Every value
// reaches SQL as a bound parameter.
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/money.h"
#include "counter/pricing/transdat.h"

namespace storedb {
class Connection;
}

namespace counter::holds {

struct HeldLine {
    qint32 hdid = 0;
    transdat line; // the amounts as held, to 1/10000; days 8 and weekend set for DAYS 0
};

struct Hold {
    qint32 hid = 0;
    qint32 subsid = 0;
    qint32 famid = 0;
    QString comment;
    double discountPercent = 0; // 0 to 100
    Money subtotal;
    QList<HeldLine> lines;      // in the order they were held
};

// What a screen parks.
struct HoldInput {
    qint32 subsid = 0;     // the member; 0 for a sale
    qint32 famid = 0;
    int wid = 0;
    Money subtotal;        // before the transaction discount
    QString comment;
    Money discountPercent; // as typed, 0 to 100
    QList<transdat> lines; // in list order
    bool rentalColumns = true; // the offer columns, days and prepaid flag (the rental screen)
};

// Writes the hold in one transaction; returns its HID. Throws with nothing
// written.
qint32 writeHold(storedb::Connection &conn, const HoldInput &input, const QDateTime &now);

// The hold as it is stored now, or nothing when it is gone.
std::optional<Hold> readHold(storedb::Connection &conn, qint32 hid);

// Whether any hold of that kind exists (sales: SUBSID 0, rentals: above 0).
bool anyHold(storedb::Connection &conn, bool sales);

// Takes the first `count` lines of the hold out of the store, and the hold
// itself when they are all its lines, in one transaction. False, with
// nothing taken, when the hold or one of those lines is gone meanwhile.
bool takeLines(storedb::Connection &conn, const Hold &hold, int count);

// The held list's Delete: the hold and its lines in one transaction. False,
// with nothing deleted, when the hold is gone meanwhile.
bool deleteHold(storedb::Connection &conn, qint32 hid);

// What the clerk is told when a hold is gone before it could be recalled or
// deleted.
inline constexpr char kHoldGone[] = "This held transaction has already been recalled or deleted at another counter.";

} // namespace counter::holds
