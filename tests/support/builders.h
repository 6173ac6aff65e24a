// Test rows, written the way the program writes them, through one small set
// of builders instead of each test's own INSERTs: a member (with the POINTS
// row a new customer gets), a rental category (with its POINTS column), a
// rental item, a product and a rental (a TRANS row with its FILMLOG lines).
// Every field has the value most tests want; a test names only what matters
// to it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "core/money.h"
#include "storedb/fbclient.h"

namespace rows {

struct Member {
    qint32 subsid = 1;
    QString id = QStringLiteral("100");
    QString firstName = QStringLiteral("Ann");
    QString initial{};
    QString lastName = QStringLiteral("Lee");
    QString address{};
    QString tel{};
    QString email{};
    Money balance{};
    qint32 prepaidRentals = 0;
    qint32 plan = 0;
    qint32 points = 0; // PTS of the member's POINTS row
    QDate dob{};       // none when null
};
void insert(storedb::Connection &conn, const Member &m);

struct Category {
    qint32 catid = 1;
    QString name = QStringLiteral("New");
    Money day1 = Money::fromInt(1);
    Money day2 = Money::fromInt(2);
    Money day3 = Money::fromInt(3);
    Money day30{}; // per day beyond the table
    Money weekend{};
    Money lateFee{};
    qint32 defaultDays = 3;
    qint32 offer1 = 0;
    qint32 offer3 = 0;
};
// The row and its POINTS column (added when the store has none yet), with
// every member's count at 0, as the category screen does.
void insert(storedb::Connection &conn, const Category &c);

struct Item {
    qint32 filmid = 1;
    QString ref = QStringLiteral("A1");
    QString title = QStringLiteral("Alpha");
    qint32 catid = 1;
    QString avail = QStringLiteral("Available");
    qint32 state = 0; // 1: for sale
    Money sellPrice{};
    Money discountAmount{};
    double discountPercent = 0;
    qint32 tax1 = 1;
    qint32 tax2 = 0;
    QString genre{};
    QString location{};
    QDate lastRented{}; // none when null
};
void insert(storedb::Connection &conn, const Item &i);

struct Product {
    qint32 prodid = 1;
    QString id = QStringLiteral("POP");
    QString name = QStringLiteral("Popcorn");
    Money price = Money::fromDouble(2.50);
    qint32 stock = 3;
    qint32 reorderLevel = 0;
    Money discountAmount{};
    double discountPercent = 0;
    qint32 tax1 = 1;
    qint32 tax2 = 0;
};
void insert(storedb::Connection &conn, const Product &p);

// One line of a rental: the item, its due time and whether it came back.
struct RentalLine {
    qint32 filmid = 1;
    QDateTime due{};
    bool returned = false;
    Money subtotal{};
};

struct Rental {
    qint32 transid = 1;
    qint32 subsid = 1;
    QDate date = QDate::currentDate();
    Money subtotal{};
    Money total{};
    QList<RentalLine> lines{};
};
// The TRANS row and a FILMLOG row per line; a line not returned marks its
// item "Rented".
void insert(storedb::Connection &conn, const Rental &r);
// One more FILMLOG row of a transaction already written.
void insert(storedb::Connection &conn, qint32 transid, const RentalLine &line);

} // namespace rows
