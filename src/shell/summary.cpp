#include "shell/summary.h"

#include <QVariantList>

#include "storedb/fbclient.h"

namespace shell {

SummaryFigures readSummary(storedb::Connection &conn)
{
    // The item counts are read in one pass over the items without fetching
    // their rows; today's rentals join by hashing, since FILMLOG has no index
    // on TRANSID.
    SummaryFigures f;
    auto cur = conn.openCursor(QStringLiteral(
        "select count(distinct ref), count(distinct title) + coalesce(max(iif(title is null, 1, 0)), 0),"
        " count(distinct iif(avail = 'Available', ref, null)) from inventory"));
    QVariantList row;
    if (cur->fetch(row)) {
        f.items = row.at(0).toLongLong();
        f.titles = row.at(1).toLongLong();
        f.available = row.at(2).toLongLong();
    }
    cur.reset();
    f.customers = conn.scalar(QStringLiteral("select count(*) from subscribers")).toLongLong();
    f.rentedToday = conn.scalar(QStringLiteral("select count(*) from filmlog, trans where filmlog.transid = trans.transid"
                                               " and trans.tdate = CURRENT_DATE plan hash (filmlog natural, trans natural)"))
                        .toLongLong();
    f.revenueToday = storedb::moneyValue(conn.scalar(QStringLiteral("select sum(Total) from trans where tdate = CURRENT_DATE")));
    return f;
}

} // namespace shell
