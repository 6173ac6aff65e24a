// The keyset page window of a data set: the rows held around the current
// one, the key bounds of what was read, pages read forward and backward from
// those bounds, and trimming so that memory stays bounded. A query without a
// key reads its rows forward only, from one cursor.
#include "storedb/dataset.h"

#include <algorithm>

namespace storedb {

QString DataSet::orderSql(bool descending) const
{
    QStringList parts;
    for (const QString &k : m_keyColumns)
        parts.append(quoteIdentifier(k) + (descending ? QLatin1String(" DESC") : QLatin1String(" ASC")));
    return QLatin1String(" ORDER BY ") + parts.join(QLatin1String(", "));
}

// "key op values" for a key of one or more columns, as an SQL condition.
QString DataSet::keyCompareSql(const QString &op, const QVariantList &keyValues, QVariantList &params) const
{
    const int n = int(m_keyColumns.size());
    if (op == QLatin1String("=")) {
        QStringList parts;
        for (int i = 0; i < n; ++i) {
            parts.append(quoteIdentifier(m_keyColumns[i]) + QLatin1String(" = ?"));
            params.append(keyValues.value(i));
        }
        return QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
    }
    // Lexicographic order: (k1 > a) OR (k1 = a AND k2 > b) ...; the last
    // column takes the operator as given (>= keeps the row itself).
    const QString strict = op.left(1);
    QStringList alts;
    for (int i = 0; i < n; ++i) {
        QStringList parts;
        for (int j = 0; j < i; ++j) {
            parts.append(quoteIdentifier(m_keyColumns[j]) + QLatin1String(" = ?"));
            params.append(keyValues.value(j));
        }
        parts.append(quoteIdentifier(m_keyColumns[i]) + QLatin1Char(' ') + (i == n - 1 ? op : strict)
                     + QLatin1String(" ?"));
        params.append(keyValues.value(i));
        alts.append(QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alts.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

// One page of a keyed table, in key order (or reversed), rows that the
// record filter refuses left out. The last key read is kept so paging goes
// on past refused rows.
std::vector<DataSet::Row> DataSet::readPage(const QString &extraWhere, const QVariantList &extraParams,
                                            bool descending, int limit)
{
    QVariantList params;
    QString where = whereSql(params, extraWhere);
    params += extraParams;
    const QString sql = QStringLiteral("SELECT FIRST %1 ").arg(limit) + columnListSql() + QLatin1String(" FROM ")
        + quoteIdentifier(m_source.table) + where + orderSql(descending);
    auto cur = openRows(sql, params);
    std::vector<Row> rows;
    QVariantList values;
    int raw = 0;
    QVariantList lastKey;
    while (cur->fetch(values)) {
        ++raw;
        ++m_rowsFetched;
        Row r = makeRow(values);
        lastKey = keyOf(r);
        if (acceptRow(r))
            rows.push_back(std::move(r));
    }
    m_pageRaw = raw;
    m_pageLastKey = lastKey;
    return rows;
}

bool DataSet::appendPage()
{
    if (m_atEnd)
        return false;
    const int before = int(m_rows.size());
    std::vector<Row> collected;
    for (;;) {
        QVariantList params;
        QString extra;
        if (!m_backKey.isEmpty())
            extra = keyCompareSql(QStringLiteral(">"), m_backKey, params);
        std::vector<Row> page = readPage(extra, params, false, m_pageSize);
        if (m_pageRaw < m_pageSize)
            m_atEnd = true;
        if (m_pageRaw > 0)
            m_backKey = m_pageLastKey;
        if (m_frontKey.isEmpty() && !page.empty() && m_atStart)
            m_frontKey = keyOf(page.front());
        for (Row &r : page)
            collected.push_back(std::move(r));
        if (!collected.empty() || m_atEnd)
            break;
    }
    const int added = int(collected.size());
    if (added > 0 && !m_quiet)
        emit rowsAboutToBeAppended(before, before + added - 1);
    for (Row &r : collected)
        m_rows.push_back(std::move(r));
    if (added > 0 && !m_quiet)
        emit rowsAppended(before, before + added - 1);
    trimFront();
    return added > 0;
}

bool DataSet::prependPage()
{
    if (m_atStart)
        return false;
    const int before = int(m_rows.size());
    std::vector<Row> collected; // in descending key order
    for (;;) {
        QVariantList params;
        QString extra;
        if (!m_frontKey.isEmpty())
            extra = keyCompareSql(QStringLiteral("<"), m_frontKey, params);
        std::vector<Row> page = readPage(extra, params, true, m_pageSize);
        if (m_pageRaw < m_pageSize)
            m_atStart = true;
        if (m_pageRaw > 0)
            m_frontKey = m_pageLastKey;
        if (m_backKey.isEmpty() && !page.empty() && m_atEnd)
            m_backKey = keyOf(page.front());
        for (Row &r : page)
            collected.push_back(std::move(r));
        if (!collected.empty() || m_atStart)
            break;
    }
    const int added = int(collected.size());
    if (added > 0) {
        if (!m_quiet)
            emit rowsAboutToBePrepended(added);
        for (Row &r : collected)
            m_rows.push_front(std::move(r));
        if (m_pos >= 0 || before > 0)
            m_pos += added;
        if (!m_quiet)
            emit rowsPrepended(added);
    }
    trimBack();
    return added > 0;
}

// Keeps memory bounded: rows far behind the current one are let go and read
// again from the database when the user comes back to them.
void DataSet::trimFront()
{
    const int excess = int(m_rows.size()) - m_maxRows;
    if (excess <= 0 || !m_source.paged)
        return;
    const int drop = std::min(excess, m_pos - m_pageSize);
    if (drop <= 0)
        return;
    if (!m_quiet)
        emit rowsAboutToBeDropped(0, drop);
    m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
    m_pos -= drop;
    m_atStart = false;
    m_frontKey = keyOf(m_rows.front());
    if (!m_quiet)
        emit rowsDropped(0, drop);
}

void DataSet::trimBack()
{
    const int excess = int(m_rows.size()) - m_maxRows;
    if (excess <= 0 || !m_source.paged)
        return;
    const int keep = std::max(m_pos + m_pageSize + 1, m_maxRows);
    const int drop = int(m_rows.size()) - keep;
    if (drop <= 0)
        return;
    const int first = int(m_rows.size()) - drop;
    if (!m_quiet)
        emit rowsAboutToBeDropped(first, drop);
    m_rows.erase(m_rows.begin() + first, m_rows.end());
    m_atEnd = false;
    m_backKey = keyOf(m_rows.back());
    if (!m_quiet)
        emit rowsDropped(first, drop);
}

void DataSet::loadFromStart()
{
    QuietRows quiet(this);
    resetRows();
    m_frontKey.clear();
    m_backKey.clear();
    m_atStart = true;
    m_atEnd = false;
    appendPage();
    m_pos = m_rows.empty() ? -1 : 0;
}

void DataSet::loadAtKey(const QVariantList &key)
{
    QuietRows quiet(this);
    resetRows();
    m_frontKey = key;   // rows before the key are read when asked for
    m_backKey.clear();
    m_atStart = false;
    m_atEnd = false;
    QVariantList params;
    const QString extra = keyCompareSql(QStringLiteral(">="), key, params);
    std::vector<Row> page = readPage(extra, params, false, m_pageSize);
    if (m_pageRaw < m_pageSize)
        m_atEnd = true;
    if (m_pageRaw > 0)
        m_backKey = m_pageLastKey;
    for (Row &r : page)
        m_rows.push_back(std::move(r));
    if (m_rows.empty() && !m_atEnd)
        appendPage();
    if (m_rows.empty()) {
        // Nothing at or after the key: stand on the last row instead.
        loadLast();
        return;
    }
    m_pos = 0;
}

void DataSet::loadLast()
{
    QuietRows quiet(this);
    resetRows();
    m_frontKey.clear();
    m_backKey.clear();
    m_atStart = false;
    m_atEnd = true;
    prependPage();
    m_pos = m_rows.empty() ? -1 : int(m_rows.size()) - 1;
}

bool DataSet::fetchQueryRows(int count)
{
    if (!m_cursor)
        return false;
    const int before = int(m_rows.size());
    std::vector<Row> collected;
    QVariantList values;
    while (count > 0) {
        if (!m_cursor->fetch(values)) {
            m_cursor.reset();
            m_atEnd = true;
            break;
        }
        ++m_rowsFetched;
        Row r = makeRow(values);
        if (acceptRow(r)) {
            collected.push_back(std::move(r));
            --count;
        }
    }
    const int added = int(collected.size());
    const bool tell = added > 0 && !m_quiet && Active();
    if (tell)
        emit rowsAboutToBeAppended(before, before + added - 1);
    for (Row &r : collected)
        m_rows.push_back(std::move(r));
    if (tell)
        emit rowsAppended(before, before + added - 1);
    return added > 0;
}

bool DataSet::canFetchForward() const { return Active() && !m_atEnd; }

void DataSet::fetchForward()
{
    if (!canFetchForward())
        return;
    if (m_source.paged)
        appendPage();
    else
        fetchQueryRows(m_pageSize);
}

bool DataSet::canFetchBackward() const { return Active() && m_source.paged && !m_atStart; }

void DataSet::fetchBackward()
{
    if (canFetchBackward())
        prependPage();
}

} // namespace storedb
