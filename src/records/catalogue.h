// Rules of the catalogue that need no window: the default rental price of an
// item, the titles of a disc, and the one-transaction guard the catalogue's
// multi-row changes run in.
#pragma once

#include <QString>
#include <QVariant>

namespace storedb {
class Connection;
class DataSet;
} // namespace storedb

namespace records {

// The price of a rental of the category's default number of days: null for
// no category (CATID empty or below 1), 0 for a category that no longer
// exists, DAY1 to DAY7 for a DEFAULTT of 1 to 7, null for any other period.
// Reads the categories without moving their current row.
QVariant defaultRentalPrice(storedb::DataSet &categories, const QVariant &catId);

// INVENTORY rows of the disc whose reference is ref (compared lower-cased).
int discRowCount(storedb::Connection &conn, const QString &ref);

// Rolls the connection's explicit transaction back unless commit() ran.
class TransactionGuard {
public:
    explicit TransactionGuard(storedb::Connection &conn);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    storedb::Connection &m_conn;
    bool m_done = false;
};

} // namespace records
