/*
 * Turns values on their way into and out of one column of a data set. A Field holds a column's
 * name, type and formats but not its data: setValue() runs the input through convertIn(), which
 * picks a converter by field type, and hands the result to the owning DataSet, while the readers
 * fetch it back through storedValue(). Scaled amounts travel as Money as far as possible, so that
 * they skip the rounding of a double; value() gives them out as double. The free functions compare
 * values and keys across types, and lookup fields fetch a result from a second data set through a
 * small cache.
 */
#include "storedb/field.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "storedb/dataset.h"
#include "storedb/storeschema.h"
#include "core/amounttext.h"
#include "core/textformat.h"

namespace storedb {

namespace {

// The largest amount the program's four-place amounts can hold.
constexpr double kLargestAmount = 9.2e14;

bool isMoney(const QVariant &v) { return v.metaType() == QMetaType::fromType<Money>(); }

bool isIntegerType(const QVariant &v)
{
    // Bool counts as an integer here, so true compares equal to an amount of 1.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumericType(const QVariant &v)
{
    const int t = v.metaType().id();
    return isIntegerType(v) || isMoney(v) || t == QMetaType::Double || t == QMetaType::Float;
}

// A text that reads as a number sets ok too, which is how compareValues() can set a text against a
// number.
double numberOf(const QVariant &v, bool *ok)
{
    if (isMoney(v)) {
        *ok = true;
        return v.value<Money>().toDouble();
    }
    return v.toDouble(ok);
}

// Money against money or a whole number, without a double between.
bool exactCompare(const QVariant &a, const QVariant &b, int *result)
{
    // Brings both sides to Money's units. The product is formed in 128 bits because a large 64-bit
    // integer times Money::Scale would overflow 64 bits.
    auto units = [](const QVariant &v, __int128 *out) {
        if (isMoney(v)) {
            *out = v.value<Money>().units();
            return true;
        }
        // An unsigned 64-bit value may not fit the signed toLongLong() below, so it is left to the
        // comparison by double.
        if (isIntegerType(v) && v.metaType().id() != QMetaType::ULongLong) {
            *out = __int128(v.toLongLong()) * Money::Scale;
            return true;
        }
        return false;
    };
    __int128 x = 0, y = 0;
    // At least one side must be Money; otherwise false tells the caller to compare some other way,
    // and *result is left untouched.
    if (!(isMoney(a) || isMoney(b)) || !units(a, &x) || !units(b, &y))
        return false;
    *result = x < y ? -1 : (x > y ? 1 : 0);
    return true;
}

QString defaultFloatText(double v)
{
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 comes out as 0.3.
    // Very large or small values would take an exponent here, so they are written again with four
    // fixed decimals: 1e15 becomes 1000000000000000.0000.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 4);
    if (formatSettings().decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return s;
}

// An amount as plain text: every decimal it has, none it lacks.
QString defaultMoneyText(Money m) { return m.format(QStringLiteral("0.####")); }

// The nearest whole number, halves away from zero, as integer fields round.
qint64 wholeOf(Money m)
{
    // Division truncates toward zero and the remainder keeps the sign of the amount. With four
    // places, -2.5 is -25000 units: q is -2, r is -5000, twice 5000 reaches the scale, and the
    // result is -3.
    const qint64 q = m.units() / Money::Scale, r = m.units() % Money::Scale;
    if (2 * (r < 0 ? -r : r) >= Money::Scale)
        return q + (r < 0 ? -1 : 1);
    return q;
}

DataSetError notAnInteger(const QString &text)
{
    return DataSetError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

DataSetError notAFloat(const QString &text)
{
    return DataSetError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// A floating field's text, read with the decimal separator in force.
double parseFloatText(const QString &text)
{
    // With a comma as separator, "1,5" becomes "1.5" and reads as 1.5. Thousands separators are
    // not removed: "1.234,5" becomes "1.234.5" and is refused.
    QString t = text.trimmed();
    if (formatSettings().decimalSeparator != QLatin1Char('.'))
        t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        throw notAFloat(text);
    return d;
}

bool isText(const QVariant &v) { return v.metaType().id() == QMetaType::QString; }

// The values an integer, date, time or date-and-time field is given, as
// the field holds them; an empty text is a null.
QVariant integerIn(const QVariant &v)
{
    bool ok = false;
    if (isText(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        // Only whole numbers are read from text: "12.5" is refused, although a double 12.5 is
        // accepted below and rounded to 13.
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            throw notAnInteger(v.toString());
        return n;
    }
    // Floating values and amounts are rounded by the same rule, halves away from zero, so 2.5
    // gives 3 whichever type brings it.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return qint64(std::llround(v.toDouble()));
    if (isMoney(v))
        return wholeOf(v.value<Money>());
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw notAnInteger(v.toString());
    return n;
}

QVariant dateIn(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (!isText(v))
        return v.toDate();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant();
    // The user's short date format is tried before ISO, so a text that is valid in both is read as
    // the locale has it.
    QDate d = QLocale().toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        throw DataSetError(QStringLiteral("'%1' is not a valid date").arg(t));
    return d;
}

QVariant timeIn(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    if (!isText(v))
        return v.toTime();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant();
    // This is the form asString() writes, so a time's own text reads back. A 24-hour text such as
    // "14:30" has no AM or PM, fails here and is read as ISO below.
    QTime tm = QTime::fromString(t, QStringLiteral("h:mm AP"));
    if (!tm.isValid())
        tm = QTime::fromString(t, Qt::ISODate);
    if (!tm.isValid())
        throw DataSetError(QStringLiteral("'%1' is not a valid time").arg(t));
    return tm;
}

QVariant dateTimeIn(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (!isText(v))
        return v.toDateTime();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant();
    QDateTime dt = QLocale().toDateTime(t, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    // A date typed without a time is accepted last and means the start of that day.
    if (!dt.isValid()) {
        const QDate d = QLocale().toDate(t, QLocale::ShortFormat);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        throw DataSetError(QStringLiteral("'%1' is not a valid date and time").arg(t));
    return dt;
}

} // namespace

// Only the sign of the result counts, as the text and byte comparisons may return values other
// than -1 and 1. The order of the tests matters: nulls first, then exact amounts, then numbers,
// dates and times, and text for whatever is left.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    // Two nulls are equal and a null sorts before every value; unlike in SQL, null key parts
    // therefore match each other.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    int exact = 0;
    if (exactCompare(a, b, &exact))
        return exact;
    // One numeric side is enough: the text "9" against the number 10 compares as numbers, while
    // two texts "9" and "10" compare as texts. When a side does not read as a number, the pair
    // falls through to the tests below.
    if (isNumericType(a) || isNumericType(b)) {
        bool okA = false, okB = false;
        const double x = numberOf(a, &okA), y = numberOf(b, &okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (ta == QMetaType::QDate && tb == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (ta == QMetaType::QTime && tb == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    // A date set against a date and time stands for the start of its day, so it equals a timestamp
    // at midnight and comes before any later one that day.
    if ((ta == QMetaType::QDateTime || ta == QMetaType::QDate)
        && (tb == QMetaType::QDateTime || tb == QMetaType::QDate)) {
        const QDateTime x = ta == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime y = tb == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    return a.toString().compare(b.toString());
}

// Keys of different lengths are never the same here, whereas compareKeys() looks only at the parts
// both have.
bool sameKey(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (compareValues(a[i], b[i]) != 0)
            return false;
    return true;
}

int compareKeys(const QVariantList &a, const QVariantList &b)
{
    // The first differing part decides. When one key is a prefix of the other the result is 0, so
    // 0 alone does not prove the keys equal.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int c = compareValues(a[i], b[i]);
        if (c)
            return c;
    }
    return 0;
}

QVariant outwardValue(const QVariant &held)
{
    if (isMoney(held))
        return held.value<Money>().toDouble();
    return held;
}

QString quoteIdentifier(const QString &name)
{
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b". The letter case is
    // kept, and a quoted name is case-sensitive in SQL.
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

DataSetError::DataSetError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// ---------------------------------------------------------------- Field

Field::Field(DataSet *owner, const QString &name, FieldType type, int size, FieldKind kind)
    : m_dataSet(owner), m_name(name), m_type(type), m_size(type == FieldType::String ? size : 0), m_kind(kind)
{
}

// The data set holds the value, so what comes back depends on the data set's state at the time of
// the call. Amounts are still Money here.
QVariant Field::storedValue() const { return m_dataSet->fieldValue(this); }

QVariant Field::value() const { return outwardValue(storedValue()); }

// The conversion runs before the data set is called, so a value that is refused throws without
// changing the record.
void Field::setValue(const QVariant &value) { m_dataSet->setFieldValue(this, convertIn(value)); }

bool Field::isNull() const { return storedValue().isNull(); }

void Field::clear() { m_dataSet->setFieldValue(this, QVariant()); }

// Null stays null for every type. An empty text becomes null for numbers, dates and times, but
// stays an empty text in String and Memo fields.
QVariant Field::convertIn(const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: return textIn(v);
    case FieldType::Integer: return integerIn(v);
    case FieldType::Float: return floatIn(v);
    case FieldType::Date: return dateIn(v);
    case FieldType::Time: return timeIn(v);
    case FieldType::DateTime: return dateTimeIn(v);
    case FieldType::Blob: return v.toByteArray();
    }
    return v;
}

QVariant Field::textIn(const QVariant &v) const
{
    // The store keeps 8-bit code page texts: characters it lacks become
    // '?', and a text field holds at most its size.
    QString s = fromWin1252(toWin1252(isMoney(v) ? defaultMoneyText(v.value<Money>()) : v.toString()));
    // The cut comes after the code page conversion and is silent: with size 5, "ABCDEFG" is kept
    // as "ABCDE". Size 0 means no limit, and Memo is not cut.
    if (m_type == FieldType::String && m_size > 0 && s.size() > m_size)
        s.truncate(m_size);
    return s;
}

QVariant Field::floatIn(const QVariant &v) const
{
    // An amount stays exact unless the column itself is floating.
    if (isMoney(v))
        return m_floatColumn ? QVariant(v.value<Money>().toDouble()) : v;
    // Two cases count as an amount: a column shown in the money format, even if it is stored as
    // floating, and any column that is not floating. They share the amount reading of typed text
    // and the size limit.
    const bool amount = m_displayFormat == QLatin1String(schema::kMoneyFormat) || !m_floatColumn;
    double d = 0;
    if (isText(v)) {
        if (v.toString().trimmed().isEmpty())
            return QVariant();
        if (amount) {
            // A typed amount is a money value, read by the one amount
            // reading and held to the one limit of every amount box: to
            // 1/10000, never a negative zero.
            Money m;
            try {
                m = typedAmount(v.toString());
            } catch (const AmountTooLarge &) {
                // Passed on with its own type, so that callers can tell an amount over the limit
                // from a text that is no amount, which becomes a DataSetError.
                throw;
            } catch (const ConvertError &e) {
                throw DataSetError(e.message());
            }
            return m_floatColumn ? QVariant(m.toDouble()) : QVariant::fromValue(m);
        }
        d = parseFloatText(v.toString());
    } else {
        bool ok = false;
        d = v.toDouble(&ok);
        if (!ok)
            throw notAFloat(v.toString());
    }
    // "NaN" and "inf" read as doubles but are no value a column should
    // keep; an amount column keeps only what an amount can hold.
    if (!std::isfinite(d))
        throw notAFloat(v.toString());
    // A scaled column is read back as an amount, so it keeps only what
    // an amount can hold too.
    if (amount && std::fabs(d) >= kLargestAmount)
        throw DataSetError(QStringLiteral("'%1' is too large an amount").arg(v.toString()));
    return d;
}

// Plain text that ignores the display format, unlike displayText(); a null gives an empty text.
QString Field::asString() const
{
    const QVariant v = storedValue();
    if (v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Float: return isMoney(v) ? defaultMoneyText(v.value<Money>()) : defaultFloatText(v.toDouble());
    case FieldType::Date: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::Time: return QLocale::c().toString(v.toTime(), QStringLiteral("h:mm AP"));
    case FieldType::DateTime:
        return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + QLocale::c().toString(v.toDateTime().time(), QStringLiteral("h:mm AP"));
    default: return v.toString();
    }
}

void Field::setAsString(const QString &text) { setValue(text); }

// Null reads as 0, so a caller who must tell it from a stored zero asks isNull().
qint64 Field::asInteger() const
{
    const QVariant v = storedValue();
    if (v.isNull())
        return 0;
    if (isMoney(v))
        return wholeOf(v.value<Money>());
    if (m_type == FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // A text that is no whole number raises an error, and so does an empty one; in other field
    // types a failed conversion gives 0.
    if (!ok && (m_type == FieldType::String || m_type == FieldType::Memo)) {
        const qint64 m = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw notAnInteger(v.toString());
        return m;
    }
    return n;
}

void Field::setAsInteger(qint64 value) { setValue(value); }

double Field::asFloat() const
{
    // Null reads as 0, but an empty text in a String or Memo field is no number and raises an
    // error.
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (m_type == FieldType::String || m_type == FieldType::Memo)
        return parseFloatText(v.toString());
    return v.toDouble();
}

void Field::setAsFloat(double value) { setValue(value); }

Money Field::asMoney() const
{
    const QVariant v = storedValue();
    if (v.isNull())
        return Money();
    if (isMoney(v))
        return v.value<Money>();
    // Whole numbers skip the double, which could not hold every 64-bit integer exactly.
    if (isIntegerType(v))
        return Money::fromInt(v.toLongLong());
    // A floating column or a typed text: the double's exact value, rounded
    // to the nearest 1/10000, an exact tie to even.
    return Money::fromDouble(asFloat());
}

void Field::setAsMoney(Money value) { setValue(QVariant::fromValue(value)); }

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// In Qt 6 a QVariant wrapping an invalid date is not itself null, so an invalid date is turned
// into an empty QVariant, which clears the field. The time and date-and-time setters do the same.
void Field::setAsDate(const QDate &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }

QTime Field::asTime() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

void Field::setAsTime(const QTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // A bare time is put on one fixed day, so that such values still order among themselves by
    // time.
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }

QString Field::formatValue(const QVariant &v) const
{
    if (v.isNull())
        return QString();
    // Tested before the field type, so an amount is formatted from its exact units and not by way
    // of a double.
    if (isMoney(v)) {
        const Money m = v.value<Money>();
        return m_displayFormat.isEmpty() ? defaultMoneyText(m) : m.format(m_displayFormat);
    }
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Integer:
        if (!m_displayFormat.isEmpty())
            return formatFloat(v.toDouble(), m_displayFormat);
        if (m_type == FieldType::Float)
            return defaultFloatText(v.toDouble());
        return v.toString();
    case FieldType::Date: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::Time: return QLocale::c().toString(v.toTime(), QStringLiteral("h:mm AP"));
    case FieldType::DateTime:
        return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + QLocale::c().toString(v.toDateTime().time(), QStringLiteral("h:mm AP"));
    case FieldType::Blob: return QString();
    default: return v.toString();
    }
}

QString Field::displayText() const { return formatValue(storedValue()); }

void Field::setLookup(DataSet *lookupDataSet, const QString &keyField, const QString &lookupKeyField,
                      const QString &resultField)
{
    // The cache is emptied because its entries belong to the previous look-up settings. A null
    // lookupDataSet turns the look-up off: lookupValue() then gives null.
    m_lookupDataSet = lookupDataSet;
    m_keyField = keyField;
    m_lookupKeyField = lookupKeyField;
    m_lookupResult = resultField;
    m_lookupCache.clear();
    if (lookupDataSet) {
        // Any change in the look-up data set drops the cached results. Qt removes the connection
        // when either data set is destroyed, but the lambda keeps a plain pointer to this field,
        // so the field must live as long as m_dataSet while the look-up data set can signal.
        QObject::connect(lookupDataSet, &DataSet::contentChanged, m_dataSet, [this] { m_lookupCache.clear(); });
        QObject::connect(lookupDataSet, &DataSet::dataSetChanged, m_dataSet, [this] { m_lookupCache.clear(); });
    }
}

QVariant Field::lookupValue(const QVariant &key) const
{
    // These nulls are not cached, so the look-up works as soon as the data set is active.
    if (!m_lookupDataSet || key.isNull() || !m_lookupDataSet->Active())
        return QVariant();
    // The type id stands before the text so that an integer 5 and a text "5" get separate entries.
    const QString cacheKey = QString::number(key.metaType().id()) + QLatin1Char(':') + key.toString();
    auto it = m_lookupCache.constFind(cacheKey);
    if (it != m_lookupCache.constEnd())
        return it.value();
    const QVariant v = m_lookupDataSet->lookupHeld(m_lookupKeyField, key, m_lookupResult);
    // Keys that found nothing are cached too. The size is bounded by emptying the whole cache
    // rather than dropping old entries, which costs only repeated look-ups.
    if (m_lookupCache.size() > 4096)
        m_lookupCache.clear();
    m_lookupCache.insert(cacheKey, v);
    return v;
}

} // namespace storedb
