/*
 * Answers two kinds of question with queries on the caller's connection: whether an item is free
 * on a date, and which reservation stands in the way of a range. Both public reservation look-ups
 * share one helper, which turns the item number into its reference and searches by that.
 */
#include "counter/reservationlookups.h"

#include <QVariantList>

#include "core/daycount.h"
#include "counter/countersql.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// `id` goes in as the item's number and comes out as the reservation's, so a caller must set it
// again before another search. A null `custId` searches the reservations of all members.
bool findReservation(storedb::Connection &conn, int &id, const int *custId, double from, double &to)
{
    const QVariant refValue = conn.scalar(sql::RefOfItem, {id});
    const QString ref = refValue.isNull() ? QString() : refValue.toString();
    QVariantList params = {ref.toLower(), dateOfDayCount(from), dateOfDayCount(to)};
    if (custId)
        params << *custId;
    auto cur = conn.openCursor(custId ? sql::ReservationOfMemberRef : sql::ReservationOfRef, params);
    QVariantList row;
    if (!cur->fetch(row))
        return false;
    cur->close();
    to = toDayCount(row.value(1).toDate());
    id = int(row.value(0).toLongLong());
    return true;
}

} // namespace

bool IsItemAvailable(storedb::Connection &conn, int filmId, double date)
{
    auto cur = conn.openCursor(sql::ItemAvailability, {filmId});
    QVariantList row;
    if (!cur->fetch(row))
        return true; // no due date: free
    cur->close();
    if (row.value(0).toString() == QLatin1String("Available"))
        return true;
    // An empty due date is the earliest of all: such an item is free.
    const QVariant due = row.value(1);
    // Whole dates are compared: an item due 10 May is free for 10 May, but not for 9 May.
    return due.isNull() || due.toDate() <= dateOfDayCount(date);
}

bool FindCustomerReservation(storedb::Connection &conn, int &id, int custId, double from, double &to)
{
    return findReservation(conn, id, &custId, from, to);
}

bool FindReservation(storedb::Connection &conn, int &id, double from, double &to)
{
    return findReservation(conn, id, nullptr, from, to);
}

} // namespace counter
