/*
 * Works out the dates of a reservation and stores, lists and deletes its row. The date functions
 * only calculate, from the store calendar passed in; the others each run their statements on the
 * caller's connection and open no transaction of their own.
 */
#include "counter/reservations.h"

#include <QVariantList>

#include "core/daycount.h"
#include "counter/countersql.h"
#include "storedb/fbclient.h"

namespace counter {

QDate reservationDueDay(const StoreCalendar &calendar, const QDate &required, int daysIndex)
{
    const bool weekend = daysIndex == kWeekendIndex;
    // The list index is one less than the days: index 0 asks for 1 day, index 6 for 7. Index 7
    // passes 0 days and lets the weekend flag decide.
    return dateOfDayCount(dueDate(calendar, required, weekend ? 0 : daysIndex + 1, weekend));
}

bool reservationWeekendDay(const StoreCalendar &calendar, const QDate &date)
{
    // Sunday is 1 and Saturday 7, so a weekend wraps round the end of the numbering and cannot be
    // tested as one range.
    const int d = weekdayNumber(date);
    if (calendar.weekendStart == QLatin1String("Fri"))
        return d == 6 || d == 7 || d == 1;
    if (calendar.weekendStart == QLatin1String("Sat"))
        return d == 7 || d == 1;
    return false;
}

qint32 insertReservation(storedb::Connection &conn, const NewReservation &row)
{
    const qint32 resid = sql::nextNumber(conn, sql::NextReservationNumber);
    conn.execute(sql::InsertReservation, {resid, row.custid, row.filmid, row.rentalDate, row.dueDate});
    return resid;
}

std::vector<ReservationRow> readReservations(storedb::Connection &conn, const QDate &from, const QDate &to)
{
    std::vector<ReservationRow> rows;
    auto cur = conn.openCursor(sql::ReservationsInRange, {from, to});
    QVariantList r;
    while (cur->fetch(r))
        rows.push_back({qint32(r.value(0).toLongLong()), qint32(r.value(1).toLongLong()), r.value(2).toDate(),
                        r.value(3).toDate(), r.value(4).toString(), r.value(5).toString(), r.value(6).toString(),
                        r.value(7).toString(), r.value(8).toString()});
    return rows;
}

void deleteReservation(storedb::Connection &conn, qint32 resid) { conn.execute(sql::DeleteReservation, {resid}); }

} // namespace counter
