#include "counter/reservationlookups.h"

#include <QVariantList>

#include "core/daycount.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

bool findReservation(storedb::Connection &conn, int &id, const int *custId, double from, double &to)
{
    const QVariant refValue = conn.scalar(QStringLiteral("select ref from inventory where filmid = ?"), {id});
    const QString ref = refValue.isNull() ? QString() : refValue.toString();
    QString sql = QStringLiteral(
        "select reservations.resid, reservations.rentaldate from reservations"
        " join inventory on inventory.filmid = reservations.filmid"
        " where reservations.rentaldate >= ? and reservations.rentaldate <= ?"
        " and lower(inventory.ref) = ?");
    QVariantList params = {dateOfDayCount(from), dateOfDayCount(to), ref.toLower()};
    if (custId) {
        sql += QStringLiteral(" and reservations.custid = ?");
        params << *custId;
    }
    auto cur = conn.openCursor(sql, params);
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
    auto cur = conn.openCursor(QStringLiteral("select avail, due from inventory where filmid = ?"), {filmId});
    QVariantList row;
    if (!cur->fetch(row))
        return true; // no due date: free
    cur->close();
    if (row.value(0).toString() == QLatin1String("Available"))
        return true;
    // An empty due date is the earliest of all: such an item is free.
    const QVariant due = row.value(1);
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
