// A data connection of the reports over one of the data module's queries,
// read forward: opening runs the query's SQL with its bound values on a
// cursor of its own, each row is fetched when the band moves to it and the
// row before is let go, so a report of any length holds one row. Fields
// print as the data sets display them (dates in the short date format, due
// stamps with their time), an amount with its display format where one is
// set; sums read amounts exactly as money.
#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QVariantList>

#include "reports/engine/reportdata.h"
#include "storedb/fbclient.h"

namespace storedb {
class Query;
}

class QueryView : public reports::DataView {
public:
    explicit QueryView(storedb::Query *query);
    ~QueryView() override;

    // The display format of an amount field ("###,##0.00").
    void setDisplayFormat(const QString &field, const QString &format);

    void first() override;
    bool eof() const override { return m_eof; }
    void next() override;
    QString text(const QString &field) const override;
    Money money(const QString &field) const override;
    void close() override;

private:
    int column(const QString &field) const;

    storedb::Query *m_query;
    std::unique_ptr<storedb::Cursor> m_cursor;
    std::vector<storedb::ColumnType> m_types;
    QHash<QString, int> m_columns; // lower-cased names
    QHash<QString, QString> m_formats;
    QVariantList m_row;
    bool m_eof = true;
};
