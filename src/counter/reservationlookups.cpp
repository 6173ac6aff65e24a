// The reservation look-ups of the main form: whether an item is free on a
// date, and the reservations of an item (or of any title on its disc) whose
// required date falls in a range.
#include "core/daycount.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"

namespace {

bool findReservation(storedb::Query &query, int &id, const int *custId, double from, double &to)
{
    query.Close();
    query.setSQL(QStringLiteral("select ref from inventory where filmid = :filmid"));
    query.ParamByName(QStringLiteral("filmid")).setAsInteger(id);
    query.Open();
    const QString ref = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("ref"))->asString();
    query.Close();
    QString sql = QStringLiteral(
        "select reservations.resid, reservations.rentaldate, inventory.ref from reservations"
        " join inventory on inventory.filmid = reservations.filmid"
        " where reservations.rentaldate >= :dfrom and reservations.rentaldate <= :dto"
        " and lower(inventory.ref) = :ref");
    if (custId)
        sql += QStringLiteral(" and reservations.custid = :custid");
    query.setSQL(sql);
    query.ParamByName(QStringLiteral("dfrom")).setAsDate(dateOfDayCount(from));
    query.ParamByName(QStringLiteral("dto")).setAsDate(dateOfDayCount(to));
    query.ParamByName(QStringLiteral("ref")).setAsString(ref.toLower());
    if (custId)
        query.ParamByName(QStringLiteral("custid")).setAsInteger(*custId);
    query.Open();
    if (query.IsEmpty())
        return false;
    to = toDayCount(query.FieldByName(QStringLiteral("rentalDate"))->asDate());
    id = int(query.FieldByName(QStringLiteral("resID"))->asInteger());
    return true;
}

} // namespace

bool TMain::IsItemAvailable(int filmId, double date)
{
    Query1->Close();
    Query1->setSQL(QStringLiteral("Select * from inventory where FilmID = :filmid"));
    Query1->ParamByName(QStringLiteral("filmid")).setAsInteger(filmId);
    Query1->Open();
    if (Query1->FieldByName(QStringLiteral("Avail"))->asString() == QLatin1String("Available"))
        return true;
    // An empty due date is the earliest of all: such an item is free.
    storedb::Field *due = Query1->FieldByName(QStringLiteral("Due"));
    return due->isNull() || due->asDate() <= dateOfDayCount(date);
}

bool TMain::FindCustomerReservation(int &id, int custId, double from, double &to)
{
    return findReservation(*Query1, id, &custId, from, to);
}

bool TMain::FindReservation(int &id, double from, double &to)
{
    return findReservation(*Query1, id, nullptr, from, to);
}
