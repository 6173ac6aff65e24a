// What a band reads: a data view walks the rows of one data connection and
// gives each field of the current row as the text it prints and, for sums,
// as an amount of money.
#pragma once

#include <functional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/money.h"

namespace reports {

// Joins the parts of one printed value that a wrapped text must keep on
// one line (a date's day, month and year; a time and its AM or PM). The
// layout breaks lines only at plain blanks and prints this as a blank.
inline constexpr char16_t kKeepTogether = u'\u00A0';

class DataView {
public:
    virtual ~DataView() = default;
    // Opens the connection (runs its query) and stands on the first row.
    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // The field of the current row as printed; empty for an unknown field.
    // Names are lower-cased.
    virtual QString text(const QString &field) const = 0;
    // The field as an amount for sums: by default the text read as a
    // decimal number (thousands separators ignored), exactly to 1/10000;
    // zero when it is not one.
    virtual Money money(const QString &field) const;
    // Called once the report has read what it needs.
    virtual void close() {}
};

// A decimal text ("1,234.5", "-0.75") as money, exactly to 1/10000 (a fifth
// decimal rounds half away from zero); zero for a text that is not one.
Money decimalMoney(const QString &text);

// A custom connection: a count of rows and a function that fills row i with
// the texts of the declared columns, in their order.
class CustomDataView : public DataView {
public:
    using RowCount = std::function<int()>;
    using GetRow = std::function<QStringList(int row)>;

    CustomDataView(const QStringList &columns, RowCount count, GetRow row);

    void first() override;
    bool eof() const override { return m_row >= m_count; }
    void next() override;
    QString text(const QString &field) const override;

private:
    void load();

    QHash<QString, int> m_columns;
    RowCount m_rowCount;
    GetRow m_getRow;
    int m_count = 0;
    int m_row = 0;
    QStringList m_values;
};

} // namespace reports
