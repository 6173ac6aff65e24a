/*
 * Turns SQL text with named parameters into text with "?" marks and a value list in the same
 * order. Setting the text parses it at once, which refills the parsed text, the distinct
 * parameters and the order list together. prepareSource and ExecSQL only read these and collect
 * the values at that moment, so a value may be set at any time between setSQL and the run.
 */
#include "storedb/query.h"

namespace storedb {

Query::Query(QObject *parent, Connection *conn) : DataSet(parent) { setConnection(conn); }

void Query::setSQL(const QString &sql)
{
    Close();
    m_sql = sql;
    parseSql();
}

// ":name" outside quotes and comments becomes "?"; a name used twice is
// bound twice with the same value.
void Query::parseSql()
{
    // The previous parameters are set aside so that a value survives a change of text when the new
    // text uses the same name. References handed out by ParamByName or Params end here.
    std::vector<Param> old = std::move(m_params);
    m_params.clear();
    m_order.clear();
    m_parsed.clear();
    const QString &s = m_sql;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < s.size()) {
                if (s[i] == c) {
                    // A doubled quote is part of the literal: in 'it''s :x' both middle quotes are
                    // skipped, so :x stays plain text.
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            m_parsed += s.mid(start, i - start);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            const int end = s.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? int(s.size()) : end;
            m_parsed += s.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? int(s.size()) : end + 2;
            m_parsed += s.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < s.size() && (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('$')))
                ++j;
            const QString name = s.mid(i + 1, j - i - 1);
            int idx = -1;
            for (size_t k = 0; k < m_params.size(); ++k)
                if (m_params[k].m_name.compare(name, Qt::CaseInsensitive) == 0)
                    idx = int(k);
            if (idx < 0) {
                Param p;
                p.m_name = name;
                for (const Param &o : old)
                    if (o.m_name.compare(name, Qt::CaseInsensitive) == 0)
                        p.m_value = o.m_value;
                m_params.push_back(p);
                idx = int(m_params.size()) - 1;
            }
            // "a = :x or b = :y or c = :X" gives the parameters x and y, three marks and the order
            // 0, 1, 0.
            m_order.push_back(idx);
            m_parsed += QLatin1Char('?');
            i = j;
            continue;
        }
        m_parsed += c;
        ++i;
    }
}

Param &Query::ParamByName(const QString &name)
{
    for (Param &p : m_params)
        if (p.m_name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw DataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param &Query::Params(int index)
{
    if (index < 0 || index >= int(m_params.size()))
        throw DataSetError(QStringLiteral("Parameter index %1 out of range").arg(index));
    return m_params[size_t(index)];
}

// Gives one value per "?" and not one per parameter, so the list can be longer than ParamCount().
QVariantList Query::boundValues() const
{
    QVariantList v;
    for (int idx : m_order)
        v.append(m_params[size_t(idx)].m_value);
    return v;
}

DataSet::Source Query::prepareSource()
{
    if (m_sql.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("%1: no SQL text to open").arg(objectName()));
    Source s;
    s.selectSql = m_parsed;
    s.params = boundValues();
    return s;
}

int Query::ExecSQL()
{
    if (!connection() || !connection()->isOpen())
        throw DataSetError(QStringLiteral("%1: the query has no open connection").arg(objectName()));
    if (m_sql.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("%1: no SQL text to run").arg(objectName()));
    return connection()->execute(m_parsed, boundValues());
}

} // namespace storedb
