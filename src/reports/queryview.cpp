/*
 * Walks a query's result one row at a time and turns single fields into display text or money.
 * first() opens a fresh cursor, maps each lower-cased column name to its index, notes the column
 * types and loads the first row through next(). text() and money() then look up the current row by
 * that index. After the last row and after close() the row is empty, so both return an empty value
 * instead of failing.
 */
#include "reports/queryview.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "core/textformat.h"
#include "storedb/dataset.h"
#include "storedb/query.h"

namespace {

QString keptTogether(QString text) { return text.replace(QLatin1Char(' '), QChar(reports::kKeepTogether)); }

} // namespace

// The query is not owned and is read only in first(), so it must live until then, and values bound
// up to that call count.
QueryView::QueryView(storedb::Query *query) : m_query(query) {}

QueryView::~QueryView() = default;

void QueryView::setDisplayFormat(const QString &field, const QString &format)
{
    // Lower-cased like the column names. Formats outlast close() and first(), so they need setting
    // only once.
    m_formats.insert(field.toLower(), format);
}

void QueryView::first()
{
    // Lets the same view be run again, and leaves it at eof with no row if opening throws.
    close();
    storedb::Connection *conn = m_query->connection();
    if (!conn || !conn->isOpen())
        throw storedb::DataSetError(QStringLiteral("%1: the query has no open connection").arg(m_query->objectName()));
    m_cursor = conn->openCursor(m_query->ParsedSQL(), m_query->boundValues());
    m_columns.clear();
    m_types.clear();
    const auto &columns = m_cursor->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        // The first column of a name wins, as a data set's FieldByName finds it.
        const QString name = columns[i].name.toLower();
        if (!m_columns.contains(name))
            m_columns.insert(name, int(i));
        // Added for repeated names too, so that a type's index stays the column's index in the
        // row.
        m_types.push_back(columns[i].type);
    }
    next();
}

void QueryView::next()
{
    if (!m_cursor) {
        m_eof = true;
        return;
    }
    m_eof = !m_cursor->fetch(m_row);
    if (m_eof)
        m_row.clear();
}

void QueryView::close()
{
    if (m_cursor)
        m_cursor->close();
    m_cursor.reset();
    m_row.clear();
    m_eof = true;
}

int QueryView::column(const QString &field) const { return m_columns.value(field.toLower(), -1); }

QString QueryView::text(const QString &field) const
{
    const int i = column(field);
    if (i < 0 || i >= m_row.size())
        return QString();
    const QVariant &v = m_row.at(i);
    if (v.isNull())
        return QString();
    // A display format goes before the column type: the value is then formatted as money, whatever
    // its type.
    const auto format = m_formats.constFind(field.toLower());
    if (format != m_formats.constEnd())
        return storedb::moneyValue(v).format(*format);
    switch (m_types[size_t(i)]) {
    case storedb::ColumnType::Double:
    case storedb::ColumnType::Numeric: {
        QString s = QString::number(v.toDouble(), 'g', 15);
        // Large values come out of 'g' with an exponent: 1e15 gives "1e+15" and is written again
        // as "1000000000000000.0000".
        if (s.contains(QLatin1Char('e')))
            s = QString::number(v.toDouble(), 'f', 4);
        // QString::number writes a point in every locale, so the program's own separator is put in
        // afterwards.
        if (formatSettings().decimalSeparator != QLatin1Char('.'))
            s.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
        return s;
    }
    // A date, and a time, each stay whole on a wrapped line; a date and
    // time wraps only between the two.
    case storedb::ColumnType::Date: return keptTogether(QLocale().toString(v.toDate(), QLocale::ShortFormat));
    case storedb::ColumnType::Time: return keptTogether(QLocale::c().toString(v.toTime(), QStringLiteral("h:mm AP")));
    case storedb::ColumnType::Timestamp:
        return keptTogether(QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat)) + QLatin1Char(' ')
            + keptTogether(QLocale::c().toString(v.toDateTime().time(), QStringLiteral("h:mm AP")));
    case storedb::ColumnType::BinaryBlob:
    case storedb::ColumnType::Octets:
        return QString();
    default: return v.toString();
    }
}

Money QueryView::money(const QString &field) const
{
    const int i = column(field);
    if (i < 0 || i >= m_row.size())
        return Money();
    const QVariant &v = m_row.at(i);
    switch (m_types[size_t(i)]) {
    // Amounts kept as text are parsed from their decimal digits; other types are converted by
    // moneyValue.
    case storedb::ColumnType::Text:
    case storedb::ColumnType::TextBlob:
        return reports::decimalMoney(v.toString());
    default: return storedb::moneyValue(v);
    }
}
