#include "reports/engine/reportdata.h"

#include <QLocale>

namespace reports {

double DataView::number(const QString &field) const
{
    QString t = text(field).trimmed();
    t.remove(QLatin1Char(','));
    return QLocale::c().toDouble(t);
}

CustomDataView::CustomDataView(const QStringList &columns, RowCount count, GetRow row)
    : m_rowCount(std::move(count)), m_getRow(std::move(row))
{
    for (int i = 0; i < columns.size(); ++i)
        m_columns.insert(columns.at(i).toLower(), i);
}

void CustomDataView::first()
{
    m_count = m_rowCount();
    m_row = 0;
    load();
}

void CustomDataView::next()
{
    if (m_row < m_count) {
        ++m_row;
        load();
    }
}

void CustomDataView::load()
{
    m_values = m_row < m_count ? m_getRow(m_row) : QStringList();
}

QString CustomDataView::text(const QString &field) const
{
    const int i = m_columns.value(field, -1);
    return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
}

} // namespace reports
