/*
 * Keeps a table name as given and turns it into its stored spelling only when the source is
 * prepared, so an empty name is refused there, not when set.
 */
#include "storedb/table.h"

namespace storedb {

Table::Table(QObject *parent, Connection *conn) : DataSet(parent) { setConnection(conn); }

void Table::setTableName(const QString &name)
{
    // Closed while the old name still stands, even when the new name is the same.
    Close();
    m_table = name;
}

DataSet::Source Table::prepareSource()
{
    if (m_table.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("%1: no table name").arg(objectName()));
    Source s;
    // Names are stored upper case unless they were created quoted.
    QString stored = m_table.trimmed();
    // "Films" in quotes gives Films, while plain films gives FILMS; the size test stops a lone
    // quote from counting as both ends.
    if (stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')) && stored.size() > 1)
        stored = stored.mid(1, stored.size() - 2);
    else
        stored = stored.toUpper();
    s.table = stored;
    return s;
}

} // namespace storedb
