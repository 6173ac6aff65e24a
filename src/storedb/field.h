// The fields of a data set: typed access to one column (or a calculated or
// look-up value) of the current row, the conversions between the types the
// controls and the counter use, and the order in which values compare.
#pragma once

#include <stdexcept>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantList>

#include "core/money.h"

namespace storedb {

// Every refusal of the data-set layer (state rules, unknown fields, missing
// values, rows that vanished, malformed filters); database failures stay
// FbError.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class FieldType { String, Integer, Float, Date, Time, DateTime, Memo, Blob };

enum class FieldKind { Data, Lookup, Calculated };

class DataSet;

// Orders two values as the filters and key searches compare them: null
// first, numbers by value (money exactly), dates and times by time, texts by
// character.
int compareValues(const QVariant &a, const QVariant &b);
bool sameKey(const QVariantList &a, const QVariantList &b);
int compareKeys(const QVariantList &a, const QVariantList &b);

// A floating field holds its amount as the column keeps it: a scaled NUMERIC
// or DECIMAL column as Money, exactly; a DOUBLE PRECISION column as a double,
// which asMoney rounds to the nearest 1/10000, ties to even. value() gives
// both as a double; asMoney, setAsMoney and the display texts never pass an
// amount through one.
class Field {
public:
    QString fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind fieldKind() const { return m_kind; }
    DataSet *dataSet() const { return m_dataSet; }
    // Characters for text fields, 0 otherwise.
    int size() const { return m_size; }
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // The label when one is set, else the field name.
    QString displayName() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }

    QVariant value() const;
    void setValue(const QVariant &value);
    bool isNull() const;
    void clear();

    QString asString() const;
    void setAsString(const QString &text);
    qint64 asInteger() const;
    void setAsInteger(qint64 value);
    double asFloat() const;
    void setAsFloat(double value);
    Money asMoney() const;
    void setAsMoney(Money value);
    QDate asDate() const;
    void setAsDate(const QDate &value);
    QTime asTime() const;
    void setAsTime(const QTime &value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value);

    // The value as the controls and grids show it: with the display format
    // for numbers, empty for a null.
    QString displayText() const;
    // The same for a value of this field's type that is not the current one.
    QString formatValue(const QVariant &value) const;

    // Look-up definition: the value is resultField of the row of
    // lookupDataSet whose lookupKeyField equals this data set's keyField.
    void setLookup(DataSet *lookupDataSet, const QString &keyField, const QString &lookupKeyField,
                   const QString &resultField);

private:
    friend class DataSet;
    Field(DataSet *owner, const QString &name, FieldType type, int size, FieldKind kind);
    // The value as the row holds it (Money for scaled columns).
    QVariant storedValue() const;
    // A value given to the field as the field holds it.
    QVariant convertIn(const QVariant &value) const;
    QVariant textIn(const QVariant &value) const;
    QVariant floatIn(const QVariant &value) const;
    QVariant lookupValue(const QVariant &key) const;

    DataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    FieldKind m_kind;
    bool m_required = false;
    bool m_floatColumn = false; // bound to a DOUBLE PRECISION (or FLOAT) column
    QString m_displayFormat;
    QString m_displayLabel;
    int m_slot = -1;         // index in the row values (data) or calculated values
    QString m_column;        // stored column name, for data fields
    DataSet *m_lookupDataSet = nullptr;
    QString m_keyField, m_lookupKeyField, m_lookupResult;
    mutable QHash<QString, QVariant> m_lookupCache;
};

// The stored name of an identifier, quoted for SQL text.
QString quoteIdentifier(const QString &name);

// A value as the data set hands it out: money amounts as a double, the rest
// as held.
QVariant outwardValue(const QVariant &held);

} // namespace storedb
