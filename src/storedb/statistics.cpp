/*
 * Lists the active indexes that are not the engine's own from the system catalogue, then has
 * Firebird recompute each one's selectivity with a separate statement.
 */
#include "storedb/statistics.h"

#include <QStringList>
#include <QVariantList>

#include "storedb/fbclient.h"

namespace storedb {

int recountIndexStatistics(Connection &conn)
{
    // The names are collected first so that the cursor is gone before the first statistics
    // statement runs.
    QStringList names;
    {
        auto cur = conn.openCursor(QStringLiteral(
            "select trim(rdb$index_name) from rdb$indices"
            " where coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$index_inactive, 0) = 0"));
        QVariantList row;
        while (cur->fetch(row))
            names << row.at(0).toString();
    }
    for (QString name : names) {
        // A name read from the catalogue, quoted as an identifier.
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        conn.execute(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(name));
    }
    return int(names.size());
}

} // namespace storedb
