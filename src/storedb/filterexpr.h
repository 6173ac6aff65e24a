// The filter text of a data set: comparisons of fields with numbers, quoted
// texts or null, joined by and/or/not with brackets ("SubsID=12",
// "State<1000 and Name<>'It''s'"). A parsed filter is rendered as an SQL
// condition for the database to apply, or tested against one row at a time
// where a field it names has no stored column.
#pragma once

#include <memory>

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace storedb {

// What a filter sees of the data it tests: its fields by name, the stored
// column behind each, and their values in the row being tested.
class FilterFields {
public:
    virtual ~FilterFields() = default;
    // The index of the field of that name in any case, -1 when there is none.
    virtual int filterFieldIndex(const QString &name) const = 0;
    // The stored column behind a field; empty when it has none (calculated
    // and look-up fields), so the filter must be tested row by row.
    virtual QString filterFieldColumn(int field) const = 0;
    // The field's value in the row being tested.
    virtual QVariant filterFieldValue(int field) const = 0;
};

class FilterExpr {
public:
    // No filter: every row passes.
    FilterExpr() = default;
    // Parses the text, naming fields through fields; blank text gives no
    // filter. Malformed text or an unknown field throws DataSetError.
    static FilterExpr parse(const QString &text, const FilterFields &fields);

    bool isEmpty() const { return !m_root; }
    // True when the row that fields shows now passes.
    bool matches(const FilterFields &fields) const;
    // The filter as an SQL condition with "?" marks whose values are added
    // to params, or an empty text (params untouched) when a field it names
    // has no stored column.
    QString toSql(const FilterFields &fields, QVariantList &params) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace storedb
