// Reservations without a window: the due day of a reserved period, a new
// RESERVATIONS row, the rows whose required date lies in a range (the
// database applies the range), and the delete of one row. Every value
// reaches SQL as a bound parameter.
#pragma once

#include <vector>

#include <QDate>
#include <QString>

#include "counter/pricing/calendar.h"

namespace storedb {
class Connection;
}

namespace counter {

// The days list of the reservation dialog: index 0 to 6 is 1 to 7 days,
// 7 the weekend.
constexpr int kWeekendIndex = 7;

// The last day of a reservation required on `required`: the rental due
// date without its time, so a weekend runs to the day ENDD names and the
// days step over closed weekdays as rentals do.
QDate reservationDueDay(const StoreCalendar &calendar, const QDate &required, int daysIndex);

// Whether a date change selects the weekend entry: START "Fri" from Friday
// to Sunday, "Sat" on Saturday and Sunday.
bool reservationWeekendDay(const StoreCalendar &calendar, const QDate &date);

struct NewReservation {
    qint32 custid = 0;
    qint32 filmid = 0;
    QDate rentalDate;
    QDate dueDate;
};
// Inserts the row with a RESID drawn from its generator; returns it.
qint32 insertReservation(storedb::Connection &conn, const NewReservation &row);

// One row of the reservation list.
struct ReservationRow {
    qint32 resid = 0;
    qint32 custid = 0;
    QDate rentalDate;
    QDate dueDate;
    QString ref;
    QString title;
    QString memberId;
    QString firstName;
    QString lastName;
};
// The reservations required from `from` to `to`, both days counted, by
// required date.
std::vector<ReservationRow> readReservations(storedb::Connection &conn, const QDate &from, const QDate &to);

void deleteReservation(storedb::Connection &conn, qint32 resid);

} // namespace counter
