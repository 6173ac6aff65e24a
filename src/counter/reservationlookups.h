// The reservation look-ups: whether an item is free on a date, and the
// reservations of an item (or of any title on its disc) whose reserved days
// overlap a range. Day counts are days since 30 December 1899.
#pragma once

namespace storedb {
class Connection;
}

namespace counter {

// True when the item is "Available", or due back by `date` (an item with no
// due date is free).
bool IsItemAvailable(storedb::Connection &conn, int filmId, double date);
// A reservation of the item (or of any title on its disc) whose days, from
// its required date to its due date, share a day with `from` to `to` (both
// ends counted); on a hit id becomes its RESID and to its RENTALDATE, else
// both stay as they are.
bool FindCustomerReservation(storedb::Connection &conn, int &id, int custId, double from, double &to);
bool FindReservation(storedb::Connection &conn, int &id, double from, double &to);

} // namespace counter
