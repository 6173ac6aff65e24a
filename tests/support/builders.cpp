/*
 * Writes the test row structs to the store with bound parameters, on the caller's connection and
 * without beginning or ending a transaction. Some rows reach into a second table: a member also
 * gets a points row, a category a points column, and an open rental line changes its item. Items
 * therefore have to be inserted before the rentals that name them.
 */
#include "builders.h"

#include <QVariant>

#include "storedb/storeschema.h"

namespace rows {

namespace {

// Keeps the amount as a Money inside the variant, so it is not turned into a double on its way to
// the connection.
QVariant money(Money m) { return QVariant::fromValue(m); }

} // namespace

void insert(storedb::Connection &conn, const Member &m)
{
    conn.execute(QStringLiteral("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, INITIAL, LASTNAME, ADDRESS, TEL, EMAIL,"
                                " ACCBAL, PRERENTALS, RPLAN, DOB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {m.subsid, m.id, m.firstName, m.initial, m.lastName, m.address, m.tel, m.email, money(m.balance),
                  m.prepaidRentals, m.plan, m.dob.isValid() ? QVariant(m.dob) : QVariant()});
    conn.execute(QStringLiteral("INSERT INTO POINTS (SUBSID, PTS) VALUES (?, ?)"), {m.subsid, m.points});
}

void insert(storedb::Connection &conn, const Category &c)
{
    // SCHEME is the constant 2 in the statement, so eleven bound values fill the twelve columns.
    conn.execute(QStringLiteral("INSERT INTO MEDIACATEGORY (CATID, NAME, DAY1, DAY2, DAY3, DAY30, WEEKEND, LATEFEE,"
                                " DEFAULTT, SCHEME, OFFER1, OFFER3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 2, ?, ?)"),
                 {c.catid, c.name, money(c.day1), money(c.day2), money(c.day3), money(c.day30), money(c.weekend),
                  money(c.lateFee), c.defaultDays, c.offer1, c.offer3});
    const QString column = storedb::schema::pointsColumn(c.catid);
    // Adding a column that exists would fail, so the system table is asked first. Firebird pads
    // the names there with blanks, hence the TRIM.
    const bool present = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS"
                                                    " WHERE RDB$RELATION_NAME = 'POINTS' AND TRIM(RDB$FIELD_NAME) = ?"),
                                     {column})
                             .toLongLong()
        > 0;
    // A column name cannot be a bound parameter, so it is put into the statement's text.
    if (!present)
        conn.execute(QStringLiteral("ALTER TABLE POINTS ADD %1 INTEGER DEFAULT 0").arg(column));
    // The DEFAULT serves later inserts only; member rows already there would hold NULL in a new
    // column. With a column already present, this also wipes any counts the test had set.
    conn.execute(QStringLiteral("UPDATE POINTS SET %1 = 0").arg(column));
}

void insert(storedb::Connection &conn, const Item &i)
{
    conn.execute(QStringLiteral("INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA,"
                                " DISCOUNTP, TAX1, TAX2, GENRE, LOCATION, LASTRENTED)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {i.filmid, i.ref, i.title, i.catid, i.avail, i.state, money(i.sellPrice), money(i.discountAmount),
                  i.discountPercent, i.tax1, i.tax2, i.genre.isEmpty() ? QVariant() : QVariant(i.genre),
                  i.location.isEmpty() ? QVariant() : QVariant(i.location),
                  i.lastRented.isValid() ? QVariant(i.lastRented) : QVariant()});
}

void insert(storedb::Connection &conn, const Product &p)
{
    conn.execute(QStringLiteral("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, STOCKLEVEL, REORDERLEVEL, DISCOUNTA,"
                                " DISCOUNTP, TAX1, TAX2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {p.prodid, p.id, p.name, money(p.price), p.stock, p.reorderLevel, money(p.discountAmount),
                  p.discountPercent, p.tax1, p.tax2});
}

void insert(storedb::Connection &conn, const Rental &r)
{
    // The totals come from the struct and are not added up from the lines: a rental whose lines
    // cost 2 and 3 still has a total of 0 unless the test sets it.
    conn.execute(QStringLiteral("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, SUBTOTAL, TOTAL) VALUES (?, ?, ?, ?, ?)"),
                 {r.transid, r.subsid, r.date, money(r.subtotal), money(r.total)});
    for (const RentalLine &line : r.lines)
        insert(conn, r.transid, line);
}

void insert(storedb::Connection &conn, qint32 transid, const RentalLine &line)
{
    // SUBTOTAL and TOTAL both get the line's subtotal, so a line built here carries no difference
    // between the two.
    conn.execute(QStringLiteral("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED, DUEDATE, SUBTOTAL, TOTAL)"
                                " VALUES (?, ?, ?, ?, ?, ?)"),
                 {transid, line.filmid, line.returned ? 1 : 0, line.due.isValid() ? QVariant(line.due) : QVariant(),
                  money(line.subtotal), money(line.subtotal)});
    // A returned line leaves AVAIL as it was; it does not set the item back to "Available".
    if (!line.returned)
        conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = 'Rented' WHERE FILMID = ?"), {line.filmid});
}

} // namespace rows
