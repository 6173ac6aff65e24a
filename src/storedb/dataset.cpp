#include "storedb/dataset.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "storedb/datasource.h"
#include "core/textformat.h"

namespace storedb {

namespace {

const QString kDbKey = QStringLiteral("RDB$DB_KEY");

bool isNumericType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Money>();
    }
}

double numberOf(const QVariant &v, bool *ok)
{
    if (v.metaType() == QMetaType::fromType<Money>()) {
        *ok = true;
        return v.value<Money>().toDouble();
    }
    return v.toDouble(ok);
}

// Orders two values as the filters and key searches compare them: null
// first, numbers by value, dates and times by time, texts by character.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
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
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int c = compareValues(a[i], b[i]);
        if (c)
            return c;
    }
    return 0;
}

FieldType fieldTypeOf(const ColumnInfo &c)
{
    switch (c.type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Boolean:
        return FieldType::Integer;
    case ColumnType::Double:
    case ColumnType::Numeric:
        return FieldType::Float;
    case ColumnType::Date: return FieldType::Date;
    case ColumnType::Time: return FieldType::Time;
    case ColumnType::Timestamp: return FieldType::DateTime;
    case ColumnType::TextBlob: return FieldType::Memo;
    case ColumnType::BinaryBlob:
    case ColumnType::Octets:
        return FieldType::Blob;
    case ColumnType::Text:
        return FieldType::String;
    }
    return FieldType::String;
}

QString defaultFloatText(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 4);
    if (formatSettings().decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return s;
}

QString notInEditMode() { return QStringLiteral("Dataset not in edit or insert mode"); }

} // namespace

DataSetError::DataSetError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// ---------------------------------------------------------------- Field

Field::Field(DataSet *owner, const QString &name, FieldType type, int size, FieldKind kind, bool persistent)
    : m_dataSet(owner), m_name(name), m_type(type), m_size(type == FieldType::String ? size : 0), m_kind(kind),
      m_persistent(persistent)
{
}

QVariant Field::value() const { return m_dataSet->fieldValue(this); }

void Field::setValue(const QVariant &value) { m_dataSet->setFieldValue(this, convertIn(value)); }

bool Field::isNull() const { return value().isNull(); }

void Field::clear() { m_dataSet->setFieldValue(this, QVariant()); }

QVariant Field::convertIn(const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    bool ok = true;
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        // The store keeps 8-bit code page texts: characters it lacks become
        // '?', and a text field holds at most its size.
        QString s = fromWin1252(toWin1252(v.toString()));
        if (m_type == FieldType::String && m_size > 0 && s.size() > m_size)
            s.truncate(m_size);
        return s;
    }
    case FieldType::Integer: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const qint64 n = t.toLongLong(&ok);
            if (!ok)
                throw DataSetError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
            return n;
        }
        if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
            return qint64(std::llround(v.toDouble()));
        if (v.metaType() == QMetaType::fromType<Money>())
            return qint64(std::llround(v.value<Money>().toDouble()));
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    case FieldType::Float: {
        if (v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toDouble();
        if (v.metaType().id() == QMetaType::QString) {
            QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            if (formatSettings().decimalSeparator != QLatin1Char('.'))
                t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
            const double d = t.toDouble(&ok);
            if (!ok)
                throw DataSetError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
            return d;
        }
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    case FieldType::Date: {
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            QDate d = QLocale().toDate(t, QLocale::ShortFormat);
            if (!d.isValid())
                d = QDate::fromString(t, Qt::ISODate);
            if (!d.isValid())
                throw DataSetError(QStringLiteral("'%1' is not a valid date").arg(t));
            return d;
        }
        return v.toDate();
    }
    case FieldType::Time: {
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().time();
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            QTime tm = QTime::fromString(t, QStringLiteral("h:mm AP"));
            if (!tm.isValid())
                tm = QTime::fromString(t, Qt::ISODate);
            if (!tm.isValid())
                throw DataSetError(QStringLiteral("'%1' is not a valid time").arg(t));
            return tm;
        }
        return v.toTime();
    }
    case FieldType::DateTime: {
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().startOfDay();
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            QDateTime dt = QLocale().toDateTime(t, QLocale::ShortFormat);
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid()) {
                const QDate d = QLocale().toDate(t, QLocale::ShortFormat);
                if (d.isValid())
                    dt = d.startOfDay();
            }
            if (!dt.isValid())
                throw DataSetError(QStringLiteral("'%1' is not a valid date and time").arg(t));
            return dt;
        }
        return v.toDateTime();
    }
    case FieldType::Blob:
        return v.toByteArray();
    }
    return v;
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Float: return defaultFloatText(v.toDouble());
    case FieldType::Date: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::Time: return QLocale::c().toString(v.toTime(), QStringLiteral("h:mm AP"));
    case FieldType::DateTime:
        return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + QLocale::c().toString(v.toDateTime().time(), QStringLiteral("h:mm AP"));
    default: return v.toString();
    }
}

void Field::setAsString(const QString &text) { setValue(text); }

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (m_type == FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok && (m_type == FieldType::String || m_type == FieldType::Memo)) {
        const qint64 m = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return m;
    }
    return n;
}

void Field::setAsInteger(qint64 value) { setValue(value); }

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        QString t = v.toString().trimmed();
        if (formatSettings().decimalSeparator != QLatin1Char('.'))
            t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

void Field::setAsFloat(double value) { setValue(value); }

Money Field::asMoney() const { return Money::fromDouble(asFloat()); }

void Field::setAsMoney(Money value) { setValue(QVariant::fromValue(value)); }

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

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
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString)
        return toWin1252(v.toString());
    return v.toByteArray();
}

void Field::setAsBytes(const QByteArray &value) { setValue(value); }

QString Field::formatValue(const QVariant &v) const
{
    if (v.isNull())
        return QString();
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

QString Field::displayText() const { return formatValue(value()); }

void Field::setLookup(DataSet *lookupDataSet, const QString &keyField, const QString &lookupKeyField,
                      const QString &resultField)
{
    m_lookupDataSet = lookupDataSet;
    m_keyField = keyField;
    m_lookupKeyField = lookupKeyField;
    m_lookupResult = resultField;
    m_lookupCache.clear();
    if (lookupDataSet) {
        QObject::connect(lookupDataSet, &DataSet::contentChanged, m_dataSet, [this] { m_lookupCache.clear(); });
        QObject::connect(lookupDataSet, &DataSet::dataSetChanged, m_dataSet, [this] { m_lookupCache.clear(); });
    }
}

QVariant Field::lookupValue(const QVariant &key) const
{
    if (!m_lookupDataSet || key.isNull() || !m_lookupDataSet->Active())
        return QVariant();
    const QString cacheKey = QString::number(key.metaType().id()) + QLatin1Char(':') + key.toString();
    auto it = m_lookupCache.constFind(cacheKey);
    if (it != m_lookupCache.constEnd())
        return it.value();
    const QVariant v = m_lookupDataSet->Lookup(m_lookupKeyField, key, m_lookupResult);
    if (m_lookupCache.size() > 4096)
        m_lookupCache.clear();
    m_lookupCache.insert(cacheKey, v);
    return v;
}

// ---------------------------------------------------------------- filter text

struct DataSet::FilterNode {
    enum Kind { And, Or, Not, Compare } kind = Compare;
    std::vector<std::unique_ptr<FilterNode>> children;
    Field *field = nullptr;
    QString op;
    QVariant literal;
};

namespace {

struct Token {
    enum Kind { End, Name, Number, Text, Op, LParen, RParen } kind = End;
    QString text;
};

class FilterLexer {
public:
    explicit FilterLexer(const QString &s) : m_s(s) {}
    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) { ++m_i; t.kind = Token::LParen; return t; }
        if (c == QLatin1Char(')')) { ++m_i; t.kind = Token::RParen; return t; }
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size())
                    throw DataSetError(QStringLiteral("Unterminated string in filter: %1").arg(m_s));
                if (m_s[m_i] == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            t.kind = Token::Text;
            t.text = text;
            return t;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = m_s.indexOf(close, m_i + 1);
            if (end < 0)
                throw DataSetError(QStringLiteral("Unterminated field name in filter: %1").arg(m_s));
            t.kind = Token::Name;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_i + 1 < m_s.size()
                            && m_s[m_i + 1].isDigit())) {
            const int start = m_i++;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            t.kind = Token::Number;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')
                                        || m_s[m_i] == QLatin1Char('$')))
                ++m_i;
            t.kind = Token::Name;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        static const char *ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
        for (const char *op : ops) {
            const QString o = QString::fromLatin1(op);
            if (m_s.mid(m_i, o.size()) == o) {
                m_i += int(o.size());
                t.kind = Token::Op;
                t.text = o == QLatin1String("!=") ? QStringLiteral("<>") : o;
                return t;
            }
        }
        throw DataSetError(QStringLiteral("Invalid character '%1' in filter: %2").arg(c).arg(m_s));
    }

private:
    QString m_s;
    int m_i = 0;
};

} // namespace

void DataSet::parseFilter()
{
    m_filterTree.reset();
    if (m_filterText.trimmed().isEmpty())
        return;
    FilterLexer lex(m_filterText);
    Token tok = lex.next();
    auto advance = [&] { tok = lex.next(); };
    auto isWord = [&](const char *w) {
        return tok.kind == Token::Name && tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto syntax = [&]() -> DataSetError {
        return DataSetError(QStringLiteral("Invalid filter: %1").arg(m_filterText));
    };
    std::function<std::unique_ptr<FilterNode>()> parseOr;
    std::function<std::unique_ptr<FilterNode>()> parseTerm = [&]() -> std::unique_ptr<FilterNode> {
        if (isWord("not")) {
            advance();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::Not;
            n->children.push_back(parseTerm());
            return n;
        }
        if (tok.kind == Token::LParen) {
            advance();
            auto n = parseOr();
            if (tok.kind != Token::RParen)
                throw syntax();
            advance();
            return n;
        }
        if (tok.kind != Token::Name)
            throw syntax();
        auto n = std::make_unique<FilterNode>();
        n->field = FieldByName(tok.text);
        advance();
        if (isWord("is")) {
            advance();
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                advance();
            }
            if (!isWord("null"))
                throw syntax();
            advance();
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            return n;
        }
        if (tok.kind != Token::Op)
            throw syntax();
        n->op = tok.text;
        advance();
        if (tok.kind == Token::Number) {
            bool ok = false;
            if (tok.text.contains(QLatin1Char('.')))
                n->literal = tok.text.toDouble(&ok);
            else
                n->literal = tok.text.toLongLong(&ok);
            if (!ok)
                throw syntax();
        } else if (tok.kind == Token::Text) {
            n->literal = tok.text;
        } else if (isWord("null")) {
            n->literal = QVariant();
        } else {
            throw syntax();
        }
        advance();
        return n;
    };
    auto parseAnd = [&]() -> std::unique_ptr<FilterNode> {
        auto left = parseTerm();
        while (isWord("and")) {
            advance();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::And;
            n->children.push_back(std::move(left));
            n->children.push_back(parseTerm());
            left = std::move(n);
        }
        return left;
    };
    parseOr = [&]() -> std::unique_ptr<FilterNode> {
        auto left = parseAnd();
        while (isWord("or")) {
            advance();
            auto n = std::make_unique<FilterNode>();
            n->kind = FilterNode::Or;
            n->children.push_back(std::move(left));
            n->children.push_back(parseAnd());
            left = std::move(n);
        }
        return left;
    };
    auto tree = parseOr();
    if (tok.kind != Token::End)
        throw syntax();
    m_filterTree = std::move(tree);
}

bool DataSet::evalFilter(const FilterNode &node)
{
    switch (node.kind) {
    case FilterNode::And: return evalFilter(*node.children[0]) && evalFilter(*node.children[1]);
    case FilterNode::Or: return evalFilter(*node.children[0]) || evalFilter(*node.children[1]);
    case FilterNode::Not: return !evalFilter(*node.children[0]);
    case FilterNode::Compare: break;
    }
    const QVariant v = node.field->value();
    if (node.literal.isNull()) {
        const bool null = v.isNull();
        return node.op == QLatin1String("=") ? null : (node.op == QLatin1String("<>") ? !null : false);
    }
    if (v.isNull())
        return false;
    const int c = compareValues(v, node.literal);
    if (node.op == QLatin1String("=")) return c == 0;
    if (node.op == QLatin1String("<>")) return c != 0;
    if (node.op == QLatin1String("<")) return c < 0;
    if (node.op == QLatin1String(">")) return c > 0;
    if (node.op == QLatin1String("<=")) return c <= 0;
    return c >= 0;
}

// The filter as an SQL condition when every field in it is a stored column,
// or an empty text when it must be tested row by row.
QString DataSet::filterSql(const FilterNode &node, QVariantList &params) const
{
    switch (node.kind) {
    case FilterNode::And:
    case FilterNode::Or: {
        QVariantList p;
        const QString a = filterSql(*node.children[0], p);
        const QString b = filterSql(*node.children[1], p);
        if (a.isEmpty() || b.isEmpty())
            return QString();
        params += p;
        return QLatin1Char('(') + a + (node.kind == FilterNode::And ? QLatin1String(" AND ") : QLatin1String(" OR "))
            + b + QLatin1Char(')');
    }
    case FilterNode::Not: {
        QVariantList p;
        const QString a = filterSql(*node.children[0], p);
        if (a.isEmpty())
            return QString();
        params += p;
        return QLatin1String("(NOT ") + a + QLatin1Char(')');
    }
    case FilterNode::Compare: break;
    }
    if (node.field->fieldKind() != FieldKind::Data || node.field->m_column.isEmpty())
        return QString();
    const QString col = quoteIdentifier(node.field->m_column);
    if (node.literal.isNull()) {
        if (node.op == QLatin1String("="))
            return col + QLatin1String(" IS NULL");
        if (node.op == QLatin1String("<>"))
            return col + QLatin1String(" IS NOT NULL");
        return QStringLiteral("1=0");
    }
    params.append(node.literal);
    return QLatin1Char('(') + col + QLatin1Char(' ') + node.op + QLatin1String(" ?)");
}

// ---------------------------------------------------------------- DataSet

// While the held rows are replaced whole, no row-by-row signals go out; the
// caller tells the controls with dataSetChanged afterwards.
struct DataSet::QuietRows {
    explicit QuietRows(DataSet *ds) : d(ds) { ++d->m_quiet; }
    ~QuietRows() { --d->m_quiet; }
    DataSet *d;
};

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    for (Field *f : m_fieldList)
        delete f;
}

void DataSet::setConnection(Connection *conn)
{
    if (Active())
        Close();
    m_conn = conn;
}

Field *DataSet::createField(const QString &name, FieldType type, int size, FieldKind kind, bool persistent)
{
    if (Active())
        throw DataSetError(QStringLiteral("Cannot add the field '%1' to an open data set").arg(name));
    if (FindField(name))
        throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    Field *f = new Field(this, name, type, size, kind, persistent);
    m_fieldList.push_back(f);
    if (persistent)
        m_persistentFields = true;
    return f;
}

Field *DataSet::addField(const QString &name, FieldType type, int size)
{
    return createField(name, type, size, FieldKind::Data, true);
}

Field *DataSet::addLookupField(const QString &name, FieldType type, int size, DataSet *lookupDataSet,
                               const QString &keyField, const QString &lookupKeyField, const QString &resultField)
{
    Field *f = createField(name, type, size, FieldKind::Lookup, true);
    f->setLookup(lookupDataSet, keyField, lookupKeyField, resultField);
    return f;
}

Field *DataSet::addCalcField(const QString &name, FieldType type, int size)
{
    return createField(name, type, size, FieldKind::Calculated, true);
}

Field *DataSet::FindField(const QString &name) const
{
    for (Field *f : m_fieldList)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field *DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f) {
        const QString who = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
        throw DataSetError(QStringLiteral("%1Field '%2' not found").arg(who, name));
    }
    return f;
}

void DataSet::checkActive() const
{
    if (!Active()) {
        const QString who = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
        throw DataSetError(QStringLiteral("%1Cannot perform this operation on a closed dataset").arg(who));
    }
}

void DataSet::readTableMeta(const QString &table)
{
    m_keyColumns.clear();
    auto cur = m_conn->openCursor(
        QStringLiteral("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                       "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "ORDER BY s.RDB$FIELD_POSITION"),
        {table});
    QVariantList row;
    while (cur->fetch(row))
        m_keyColumns.append(row.value(0).toString().trimmed());
}

QString DataSet::columnListSql() const
{
    QStringList cols;
    for (const ColumnInfo &c : m_columns)
        cols.append(c.name == kDbKey && m_useDbKey ? kDbKey : quoteIdentifier(c.field.isEmpty() ? c.name : c.field));
    return cols.join(QLatin1String(", "));
}

// Binds the fields to the selected columns: dynamic fields are made anew,
// persistent ones must each find their column.
void DataSet::bindFields(const std::vector<ColumnInfo> &cols)
{
    if (!m_persistentFields) {
        for (Field *f : m_fieldList)
            delete f;
        m_fieldList.clear();
        for (size_t i = 0; i < cols.size(); ++i) {
            if (m_useDbKey && int(i) == m_dbKeySlot)
                continue;
            Field *f = new Field(this, cols[i].name, fieldTypeOf(cols[i]), cols[i].size, FieldKind::Data, false);
            f->m_slot = int(i);
            f->m_column = cols[i].field.isEmpty() && !m_source.table.isEmpty() ? cols[i].name : cols[i].field;
            m_fieldList.push_back(f);
        }
    } else {
        for (Field *f : m_fieldList) {
            if (f->m_kind != FieldKind::Data)
                continue;
            int found = -1;
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i].name.compare(f->m_name, Qt::CaseInsensitive) == 0) {
                    found = int(i);
                    break;
                }
            if (found < 0) {
                const QString who = objectName().isEmpty() ? QString() : objectName() + QLatin1String(": ");
                throw DataSetError(QStringLiteral("%1Field '%2' not found").arg(who, f->m_name));
            }
            f->m_slot = found;
            f->m_column = cols[size_t(found)].field.isEmpty() ? cols[size_t(found)].name : cols[size_t(found)].field;
            if (f->m_type == FieldType::String && f->m_size == 0)
                f->m_size = cols[size_t(found)].size;
        }
    }
    m_calcCount = 0;
    for (Field *f : m_fieldList) {
        if (f->m_kind == FieldKind::Calculated)
            f->m_slot = m_calcCount++;
        if (f->m_kind == FieldKind::Lookup)
            f->m_lookupCache.clear();
        f->m_keyColumn = false;
    }
    m_dataCount = int(cols.size());
    m_keySlots.clear();
    for (const QString &k : m_keyColumns) {
        int slot = -1;
        for (size_t i = 0; i < cols.size(); ++i)
            if ((cols[i].field.isEmpty() ? cols[i].name : cols[i].field) == k
                && (m_source.paged || cols[i].relation.isEmpty() || cols[i].relation == m_source.table)) {
                slot = int(i);
                break;
            }
        if (slot < 0) {
            m_keySlots.clear();
            break;
        }
        m_keySlots.push_back(slot);
        for (Field *f : m_fieldList)
            if (f->m_kind == FieldKind::Data && f->m_slot == slot)
                f->m_keyColumn = true;
    }
}

void DataSet::Open()
{
    if (Active())
        return;
    QuietRows quiet(this);
    if (!m_conn || !m_conn->isOpen())
        throw DataSetError(QStringLiteral("%1: the data set has no open connection").arg(objectName()));
    m_source = prepareSource();
    m_columns.clear();
    m_keyColumns.clear();
    m_useDbKey = false;
    m_dbKeySlot = -1;
    m_rowsFetched = 0;
    m_cursor.reset();
    if (m_filtered)
        parseFilter();

    if (!m_source.table.isEmpty() && m_source.selectSql.isEmpty()) {
        // A table: its stored columns, its key, and the persistent fields'
        // columns checked against them.
        const QString table = m_source.table;
        const auto exists = m_conn->scalar(
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table});
        if (exists.toLongLong() == 0)
            throw DataSetError(QStringLiteral("Table '%1' does not exist").arg(table));
        readTableMeta(table);
        const std::vector<ColumnInfo> all = m_conn->describe(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table));
        std::vector<ColumnInfo> chosen;
        auto findCol = [&](const QString &name) -> const ColumnInfo * {
            for (const ColumnInfo &c : all)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &c;
            return nullptr;
        };
        auto add = [&](const ColumnInfo &c) {
            for (const ColumnInfo &x : chosen)
                if (x.name == c.name)
                    return;
            chosen.push_back(c);
        };
        if (m_persistentFields) {
            for (Field *f : m_fieldList) {
                if (f->m_kind != FieldKind::Data)
                    continue;
                const ColumnInfo *c = findCol(f->m_name);
                if (!c) {
                    const QString who = objectName().isEmpty() ? table : objectName();
                    throw DataSetError(QStringLiteral("%1: Field '%2' not found").arg(who, f->m_name));
                }
                add(*c);
            }
            for (const QString &k : m_keyColumns)
                if (const ColumnInfo *c = findCol(k))
                    add(*c);
        } else {
            chosen = all;
        }
        for (ColumnInfo &c : chosen)
            if (c.field.isEmpty())
                c.field = c.name;
        m_source.paged = !m_keyColumns.isEmpty();
        if (!m_source.paged) {
            m_useDbKey = true;
            ColumnInfo k;
            k.name = kDbKey;
            k.field = kDbKey;
            k.type = ColumnType::Octets;
            k.size = 8;
            m_dbKeySlot = int(chosen.size());
            chosen.push_back(k);
        }
        m_columns = chosen;
        bindFields(m_columns);
        m_state = DataSetState::Browse;
        try {
            if (m_source.paged) {
                loadFromStart();
            } else {
                QVariantList params;
                const QString where = whereSql(params);
                m_cursor = m_conn->openCursor(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                                                  + quoteIdentifier(table) + where,
                                              params);
                resetRows();
                m_atStart = true;
                m_atEnd = false;
                fetchQueryRows(1);
            }
        } catch (...) {
            m_state = DataSetState::Inactive;
            m_rows.clear();
            m_cursor.reset();
            throw;
        }
    } else {
        // A query: its own columns; it can be written back when every column
        // comes from one table whose key it selects.
        m_cursor = m_conn->openCursor(m_source.selectSql, m_source.params);
        m_columns = m_cursor->columns();
        QString relation;
        bool single = !m_columns.empty();
        for (const ColumnInfo &c : m_columns) {
            if (c.relation.isEmpty() || c.field.isEmpty() || (!relation.isEmpty() && c.relation != relation)) {
                single = false;
                break;
            }
            relation = c.relation;
        }
        m_source.table = single ? relation : QString();
        m_source.paged = false;
        if (single)
            readTableMeta(relation);
        try {
            bindFields(m_columns);
        } catch (...) {
            m_cursor.reset();
            throw;
        }
        if (m_keySlots.empty())
            m_source.table.clear();
        m_state = DataSetState::Browse;
        resetRows();
        m_atStart = true;
        m_atEnd = false;
        try {
            fetchQueryRows(1);
        } catch (...) {
            m_state = DataSetState::Inactive;
            m_cursor.reset();
            throw;
        }
    }
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    emit stateChanged();
    emit dataSetChanged();
    doScroll();
}

void DataSet::Close()
{
    if (!Active())
        return;
    m_cursor.reset();
    m_rows.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_editRow = Row();
    emit stateChanged();
    emit dataSetChanged();
}

void DataSet::resetRows()
{
    m_rows.clear();
    m_pos = -1;
    m_atStart = true;
    m_atEnd = true;
}

DataSet::Row DataSet::makeRow(const QVariantList &values) const
{
    Row r;
    r.values = values;
    while (r.values.size() < m_dataCount)
        r.values.append(QVariant());
    return r;
}

QVariantList DataSet::rowKeyValues(const QVariantList &values) const
{
    QVariantList k;
    if (m_useDbKey) {
        k.append(values.value(m_dbKeySlot));
        return k;
    }
    for (int s : m_keySlots)
        k.append(values.value(s));
    return k;
}

QVariantList DataSet::keyOf(const Row &row) const { return rowKeyValues(row.values); }

bool DataSet::acceptRow(const Row &row)
{
    if (!m_filtered || (!m_filterTree && !OnFilterRecord))
        return true;
    const Row *saved = m_ctxRow;
    m_ctxRow = &row;
    bool ok = true;
    try {
        if (m_filterTree) {
            QVariantList unused;
            if (m_source.paged || m_useDbKey ? filterSql(*m_filterTree, unused).isEmpty() : true)
                ok = evalFilter(*m_filterTree);
        }
        if (ok && OnFilterRecord)
            ok = OnFilterRecord(*this);
    } catch (...) {
        m_ctxRow = saved;
        throw;
    }
    m_ctxRow = saved;
    return ok;
}

QString DataSet::whereSql(QVariantList &params, const QString &extra) const
{
    QStringList conds;
    if (m_masterSource) {
        for (int i = 0; i < m_detailFields.size(); ++i) {
            Field *f = FindField(m_detailFields[i]);
            const QString col = quoteIdentifier(f && !f->m_column.isEmpty() ? f->m_column : m_detailFields[i].toUpper());
            const QVariant v = m_masterValues.value(i);
            if (v.isNull()) {
                conds.append(QStringLiteral("1=0"));
            } else {
                conds.append(col + QLatin1String(" = ?"));
                params.append(v);
            }
        }
    }
    if (m_filtered && m_filterTree) {
        QVariantList p;
        const QString f = filterSql(*m_filterTree, p);
        if (!f.isEmpty()) {
            conds.append(f);
            params += p;
        }
    }
    if (!extra.isEmpty())
        conds.append(extra);
    if (conds.isEmpty())
        return QString();
    return QLatin1String(" WHERE ") + conds.join(QLatin1String(" AND "));
}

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
    auto cur = m_conn->openCursor(sql, params);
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

// ---------------------------------------------------------------- rows and values

const DataSet::Row *DataSet::activeRow() const
{
    if (m_ctxRow)
        return m_ctxRow;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return &m_editRow;
    if (m_pos >= 0 && m_pos < int(m_rows.size()))
        return &m_rows[size_t(m_pos)];
    return nullptr;
}

DataSet::Row *DataSet::activeRowMutable() { return const_cast<Row *>(activeRow()); }

void DataSet::ensureCalc(Row &row, int index)
{
    Q_UNUSED(index);
    if (m_calcCount == 0 || row.calcDone)
        return;
    row.calc.clear();
    for (int i = 0; i < m_calcCount; ++i)
        row.calc.append(QVariant());
    row.calcDone = true;
    if (!OnCalcFields)
        return;
    const Row *saved = m_ctxRow;
    const bool savedCalc = m_inCalc;
    m_ctxRow = &row;
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_ctxRow = saved;
        m_inCalc = savedCalc;
        throw;
    }
    m_ctxRow = saved;
    m_inCalc = savedCalc;
}

QVariant DataSet::fieldValue(const Field *f) const
{
    if (!Active())
        return QVariant();
    DataSet *self = const_cast<DataSet *>(this);
    Row *row = self->activeRowMutable();
    if (!row)
        return QVariant();
    switch (f->m_kind) {
    case FieldKind::Data:
        return row->values.value(f->m_slot);
    case FieldKind::Calculated:
        if (!m_inCalc || m_ctxRow != row)
            self->ensureCalc(*row, -1);
        return row->calc.value(f->m_slot);
    case FieldKind::Lookup: {
        Field *key = FindField(f->m_keyField);
        if (!key)
            return QVariant();
        return f->lookupValue(key->value());
    }
    }
    return QVariant();
}

void DataSet::setFieldValue(Field *f, const QVariant &value)
{
    checkActive();
    if (f->m_kind == FieldKind::Calculated) {
        if (!m_inCalc || !m_ctxRow)
            throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
        Row *row = const_cast<Row *>(m_ctxRow);
        while (row->calc.size() < m_calcCount)
            row->calc.append(QVariant());
        row->calc[f->m_slot] = value;
        return;
    }
    if (f->m_kind == FieldKind::Lookup)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
    if (m_ctxRow || (m_state != DataSetState::Edit && m_state != DataSetState::Insert))
        throw DataSetError(notInEditMode());
    if (f->m_slot < 0 || f->m_slot >= m_editRow.values.size())
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
    m_editRow.values[f->m_slot] = value;
    m_changed[size_t(f->m_slot)] = true;
    m_editRow.calcDone = false;
    m_modified = true;
    emit recordChanged(f);
}

QVariant DataSet::valueAt(int index, Field *field)
{
    if (index < 0 || index >= int(m_rows.size()))
        return QVariant();
    if ((index == m_pos && m_state == DataSetState::Edit))
        return field->value();
    const Row *saved = m_ctxRow;
    m_ctxRow = &m_rows[size_t(index)];
    QVariant v;
    try {
        v = field->value();
    } catch (...) {
        m_ctxRow = saved;
        throw;
    }
    m_ctxRow = saved;
    return v;
}

QString DataSet::displayTextAt(int index, Field *field) { return field->formatValue(valueAt(index, field)); }

// ---------------------------------------------------------------- navigation

void DataSet::doScroll()
{
    emit scrolled();
    if (AfterScroll && Active())
        AfterScroll(*this);
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        emit updateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void DataSet::First()
{
    checkBrowseMode();
    if (m_source.paged && !(m_atStart && !m_rows.empty())) {
        loadFromStart();
        emit dataSetChanged();
    }
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    doScroll();
}

void DataSet::Last()
{
    checkBrowseMode();
    if (m_source.paged) {
        if (!(m_atEnd && !m_rows.empty())) {
            loadLast();
            emit dataSetChanged();
        }
    } else {
        while (fetchQueryRows(m_pageSize)) {
        }
    }
    m_pos = m_rows.empty() ? -1 : int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    doScroll();
}

void DataSet::Next()
{
    checkBrowseMode();
    if (m_pos + 1 >= int(m_rows.size()))
        fetchForward();
    if (m_pos + 1 < int(m_rows.size())) {
        ++m_pos;
        m_bof = false;
        m_eof = false;
        doScroll();
    } else {
        m_eof = true;
    }
}

void DataSet::Prior()
{
    checkBrowseMode();
    if (m_pos <= 0)
        fetchBackward();
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        m_eof = false;
        doScroll();
    } else {
        m_bof = true;
    }
}

void DataSet::setCurrentIndex(int index)
{
    checkActive();
    if (index == m_pos && m_state == DataSetState::Browse)
        return;
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // Leaving a pending row stores or drops it first, which may move rows.
    if (m_state != DataSetState::Browse) {
        const QVariantList target = keyOf(m_rows[size_t(index)]);
        checkBrowseMode();
        index = -1;
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (sameKey(keyOf(m_rows[size_t(i)]), target)) {
                index = i;
                break;
            }
        if (index < 0)
            return;
    }
    m_pos = index;
    m_bof = false;
    m_eof = false;
    doScroll();
}

int DataSet::RecordCount()
{
    checkActive();
    if (m_source.paged) {
        QVariantList unused;
        const bool clientFilter = m_filtered
            && (OnFilterRecord || (m_filterTree && filterSql(*m_filterTree, unused).isEmpty()));
        if (!clientFilter) {
            QVariantList params;
            const QString where = whereSql(params);
            return int(m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(m_source.table) + where,
                                      params)
                           .toLongLong());
        }
        // A record filter decides row by row: count page by page.
        int count = 0;
        QVariantList last;
        for (;;) {
            QVariantList params;
            QString extra;
            if (!last.isEmpty())
                extra = keyCompareSql(QStringLiteral(">"), last, params);
            count += int(readPage(extra, params, false, 512).size());
            if (m_pageRaw < 512)
                break;
            last = m_pageLastKey;
        }
        return count;
    }
    while (fetchQueryRows(m_pageSize)) {
    }
    return int(m_rows.size());
}

bool DataSet::IsEmpty()
{
    checkActive();
    if (m_state == DataSetState::Insert)
        return false;
    if (m_rows.empty() && !m_atEnd)
        fetchForward();
    if (m_rows.empty() && !m_atStart)
        fetchBackward();
    return m_rows.empty();
}

bool DataSet::Locate(const QString &fieldName, const QVariant &value)
{
    checkBrowseMode();
    Field *f = FieldByName(fieldName);
    const QVariant wanted = f->m_kind == FieldKind::Data ? f->convertIn(value) : value;
    if (m_source.paged && f->m_kind == FieldKind::Data) {
        // Ask the database for the first key with that value, then read the
        // page that starts there.
        const QVariantList oldKey = m_pos >= 0 ? keyOf(m_rows[size_t(m_pos)]) : QVariantList();
        QVariantList after;
        for (int guard = 0; guard < 100000; ++guard) {
            QVariantList params;
            QString cond;
            if (wanted.isNull()) {
                cond = quoteIdentifier(f->m_column) + QLatin1String(" IS NULL");
            } else {
                cond = quoteIdentifier(f->m_column) + QLatin1String(" = ?");
                params.append(wanted);
            }
            if (!after.isEmpty())
                cond += QLatin1String(" AND ") + keyCompareSql(QStringLiteral(">"), after, params);
            QStringList keyCols;
            for (const QString &k : m_keyColumns)
                keyCols.append(quoteIdentifier(k));
            QVariantList allParams;
            const QString where = whereSql(allParams, cond);
            allParams += params;
            auto cur = m_conn->openCursor(QStringLiteral("SELECT FIRST 1 ") + keyCols.join(QLatin1String(", "))
                                              + QLatin1String(" FROM ") + quoteIdentifier(m_source.table) + where
                                              + orderSql(false),
                                          allParams);
            QVariantList key;
            if (!cur->fetch(key)) {
                if (!after.isEmpty()) {
                    // Rows matched but the record filter refused them: go back.
                    if (oldKey.isEmpty())
                        loadFromStart();
                    else
                        loadAtKey(oldKey);
                    emit dataSetChanged();
                }
                return false;
            }
            cur.reset();
            ++m_rowsFetched;
            loadAtKey(key);
            if (!m_rows.empty() && sameKey(keyOf(m_rows.front()), key)) {
                m_pos = 0;
                m_bof = m_eof = false;
                emit dataSetChanged();
                doScroll();
                return true;
            }
            after = key;
        }
        return false;
    }
    // Held rows first, then the rest as they come.
    for (int i = 0;; ++i) {
        if (i >= int(m_rows.size())) {
            if (!canFetchForward())
                break;
            fetchForward();
            if (i >= int(m_rows.size()))
                break;
        }
        if (compareValues(valueAt(i, f), wanted) == 0
            && (wanted.isNull() || !valueAt(i, f).isNull())) {
            m_pos = i;
            m_bof = m_eof = false;
            doScroll();
            return true;
        }
    }
    if (m_source.paged && !m_atStart) {
        // Calculated and look-up fields of a keyed table: from the start.
        const QVariantList oldKey = m_pos >= 0 ? keyOf(m_rows[size_t(m_pos)]) : QVariantList();
        loadFromStart();
        for (int i = 0;; ++i) {
            if (i >= int(m_rows.size())) {
                if (!canFetchForward())
                    break;
                fetchForward();
                if (i >= int(m_rows.size()))
                    break;
            }
            if (compareValues(valueAt(i, f), wanted) == 0) {
                m_pos = i;
                m_bof = m_eof = false;
                emit dataSetChanged();
                doScroll();
                return true;
            }
        }
        if (oldKey.isEmpty())
            loadFromStart();
        else
            loadAtKey(oldKey);
        emit dataSetChanged();
    }
    return false;
}

QVariant DataSet::Lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField)
{
    checkActive();
    Field *kf = FieldByName(keyField);
    Field *rf = FieldByName(resultField);
    if (keyValue.isNull())
        return QVariant();
    const QVariant wanted = kf->m_kind == FieldKind::Data ? kf->convertIn(keyValue) : keyValue;
    if (!m_source.table.isEmpty() && (m_source.paged || m_useDbKey) && kf->m_kind == FieldKind::Data
        && rf->m_kind == FieldKind::Data) {
        return m_conn->scalar(QStringLiteral("SELECT FIRST 1 ") + quoteIdentifier(rf->m_column)
                                  + QLatin1String(" FROM ") + quoteIdentifier(m_source.table) + QLatin1String(" WHERE ")
                                  + quoteIdentifier(kf->m_column) + QLatin1String(" = ?"),
                              {wanted});
    }
    while (fetchQueryRows(m_pageSize)) {
    }
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (compareValues(valueAt(i, kf), wanted) == 0)
            return valueAt(i, rf);
    return QVariant();
}

// ---------------------------------------------------------------- filters and master link

void DataSet::setFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    if (Active() && m_filtered) {
        checkBrowseMode();
        parseFilter();
        reloadFiltered();
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (Active())
        checkBrowseMode();
    m_filtered = on;
    if (on && Active())
        parseFilter();
    if (Active())
        reloadFiltered();
}

void DataSet::reloadFiltered()
{
    QuietRows quiet(this);
    if (m_source.paged) {
        loadFromStart();
    } else if (!m_source.table.isEmpty() && m_useDbKey) {
        QVariantList params;
        const QString where = whereSql(params);
        resetRows();
        m_cursor = m_conn->openCursor(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                                          + quoteIdentifier(m_source.table) + where,
                                      params);
        m_atEnd = false;
        fetchQueryRows(1);
    } else {
        resetRows();
        m_cursor = m_conn->openCursor(m_source.selectSql, m_source.params);
        m_atEnd = false;
        fetchQueryRows(1);
    }
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit dataSetChanged();
    doScroll();
}

void DataSet::setMasterSource(DataSource *source, const QString &masterFields, const QString &detailFields)
{
    disconnect(m_masterScrollConn);
    disconnect(m_masterChangeConn);
    disconnect(m_masterRecordConn);
    m_masterSource = source;
    m_masterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_detailFields = detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &s : m_masterFields)
        s = s.trimmed();
    for (QString &s : m_detailFields)
        s = s.trimmed();
    if (m_masterFields.size() != m_detailFields.size())
        throw DataSetError(QStringLiteral("Master and detail fields do not pair up"));
    m_masterValues.clear();
    auto hook = [this] {
        disconnect(m_masterScrollConn);
        disconnect(m_masterChangeConn);
        disconnect(m_masterRecordConn);
        if (!m_masterSource || !m_masterSource->dataSet())
            return;
        DataSet *m = m_masterSource->dataSet();
        m_masterScrollConn = connect(m, &DataSet::scrolled, this, [this] { linkFromMaster(false); });
        m_masterChangeConn = connect(m, &DataSet::dataSetChanged, this, [this] { linkFromMaster(false); });
        m_masterRecordConn = connect(m, &DataSet::recordChanged, this, [this] { linkFromMaster(false); });
    };
    if (source) {
        connect(source, &DataSource::dataSetReplaced, this, [this, hook] {
            hook();
            linkFromMaster(false);
        });
        hook();
    }
    if (m_masterSource && m_masterSource->dataSet() && m_masterSource->dataSet()->Active())
        for (const QString &mf : m_masterFields)
            m_masterValues.append(m_masterSource->dataSet()->FieldByName(mf)->value());
    if (Active())
        linkFromMaster(true);
}

void DataSet::linkFromMaster(bool reopen)
{
    if (!m_masterSource)
        return;
    QVariantList values;
    DataSet *m = m_masterSource->dataSet();
    for (const QString &mf : m_masterFields) {
        Field *f = m && m->Active() ? m->FindField(mf) : nullptr;
        values.append(f ? f->value() : QVariant());
    }
    if (!reopen && values.size() == m_masterValues.size() && sameKey(values, m_masterValues)
        && !(values.isEmpty()))
        return;
    m_masterValues = values;
    if (!Active())
        return;
    checkBrowseMode();
    reloadFiltered();
}

// ---------------------------------------------------------------- editing

void DataSet::Edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_pos < 0 || m_pos >= int(m_rows.size())) {
        // Nothing to edit yet: a new row, as the controls expect.
        Insert();
        return;
    }
    if (m_source.table.isEmpty())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    m_editRow = m_rows[size_t(m_pos)];
    m_changed.assign(size_t(m_dataCount), false);
    m_modified = false;
    m_state = DataSetState::Edit;
    emit stateChanged();
}

void DataSet::Insert() { beginInsert(false); }

void DataSet::Append() { beginInsert(true); }

void DataSet::beginInsert(bool append)
{
    checkBrowseMode();
    if (m_source.table.isEmpty())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    if (append) {
        if (m_source.paged) {
            if (!m_atEnd) {
                loadLast();
                emit dataSetChanged();
            }
        } else {
            while (fetchQueryRows(m_pageSize)) {
            }
        }
    }
    m_appendMode = append;
    m_editRow = makeRow(QVariantList());
    m_changed.assign(size_t(m_dataCount), false);
    // A detail row belongs to the master's current row.
    if (m_masterSource) {
        for (int i = 0; i < m_detailFields.size(); ++i) {
            Field *f = FindField(m_detailFields[i]);
            if (f && f->m_kind == FieldKind::Data) {
                m_editRow.values[f->m_slot] = f->convertIn(m_masterValues.value(i));
                m_changed[size_t(f->m_slot)] = true;
            }
        }
    }
    m_state = DataSetState::Insert;
    m_modified = false;
    m_bof = m_eof = false;
    emit stateChanged();
    emit dataSetChanged();
    emit recordChanged(nullptr);
    if (AfterInsert)
        AfterInsert(*this);
}

int DataSet::insertIndex() const
{
    if (m_state != DataSetState::Insert)
        return -1;
    if (m_appendMode || m_pos < 0)
        return int(m_rows.size());
    return m_pos;
}

void DataSet::checkRequired()
{
    for (Field *f : m_fieldList) {
        if (f->m_kind != FieldKind::Data || !f->m_required)
            continue;
        const QVariant v = m_editRow.values.value(f->m_slot);
        const bool empty = v.isNull()
            || ((f->m_type == FieldType::String || f->m_type == FieldType::Memo) && v.toString().isEmpty());
        if (empty)
            throw DataSetError(QStringLiteral("%1 must have a value").arg(f->displayName()));
    }
}

void DataSet::Post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    emit updateRecord();
    if (BeforePost)
        BeforePost(*this);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    checkRequired();
    const bool inserting = m_state == DataSetState::Insert;
    if (inserting)
        postInsert();
    else
        postEdit();
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editRow = Row();
    m_bof = m_eof = false;
    emit stateChanged();
    if (inserting)
        emit dataSetChanged();
    else
        emit recordChanged(nullptr);
    emit contentChanged();
    if (inserting)
        doScroll();
}

QVariantList DataSet::reReadRow(const QVariantList &key)
{
    QVariantList params;
    QString cond;
    if (m_useDbKey) {
        cond = kDbKey + QLatin1String(" = ?");
        params.append(key.value(0));
    } else {
        cond = keyCompareSql(QStringLiteral("="), key, params);
    }
    auto cur = m_conn->openCursor(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                                      + quoteIdentifier(m_source.table) + QLatin1String(" WHERE ") + cond,
                                  params);
    QVariantList values;
    if (!cur->fetch(values))
        return QVariantList();
    ++m_rowsFetched;
    return values;
}

void DataSet::postInsert()
{
    QStringList cols, marks;
    QVariantList values;
    for (int slot = 0; slot < m_dataCount; ++slot) {
        if (slot == m_dbKeySlot)
            continue;
        const QVariant &v = m_editRow.values[slot];
        if (!m_changed[size_t(slot)] && v.isNull())
            continue; // the column's default or a trigger fills it
        const ColumnInfo &c = m_columns[size_t(slot)];
        cols.append(quoteIdentifier(c.field.isEmpty() ? c.name : c.field));
        marks.append(QStringLiteral("?"));
        values.append(v);
    }
    QStringList ret;
    if (m_useDbKey)
        ret.append(kDbKey);
    else
        for (const QString &k : m_keyColumns)
            ret.append(quoteIdentifier(k));
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(m_source.table);
    if (cols.isEmpty())
        sql += QLatin1String(" DEFAULT VALUES");
    else
        sql += QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
            + marks.join(QLatin1String(", ")) + QLatin1Char(')');
    sql += QLatin1String(" RETURNING ") + ret.join(QLatin1String(", "));
    QVariantList returned;
    m_conn->execute(sql, values, &returned);
    // Read the stored row back: keys from triggers, defaults, computed values.
    QVariantList stored = reReadRow(returned);
    Row row = stored.isEmpty() ? m_editRow : makeRow(stored);
    row.calcDone = false;
    if (m_source.paged) {
        loadAtKey(returned);
        if (m_rows.empty() || !sameKey(keyOf(m_rows.front()), returned)) {
            // Outside the filter or the master's rows: shown until the next read.
            m_rows.push_front(row);
        }
        m_pos = 0;
    } else {
        int at = m_appendMode || m_pos < 0 ? int(m_rows.size()) : m_pos;
        m_rows.insert(m_rows.begin() + at, row);
        m_pos = at;
    }
}

void DataSet::postEdit()
{
    QStringList sets;
    QVariantList values;
    for (int slot = 0; slot < m_dataCount; ++slot) {
        if (slot == m_dbKeySlot || !m_changed[size_t(slot)])
            continue;
        const ColumnInfo &c = m_columns[size_t(slot)];
        sets.append(quoteIdentifier(c.field.isEmpty() ? c.name : c.field) + QLatin1String(" = ?"));
        values.append(m_editRow.values[slot]);
    }
    const Row &original = m_rows[size_t(m_pos)];
    const QVariantList oldKey = keyOf(original);
    if (sets.isEmpty())
        return; // nothing written: the stored row stays as it is
    QString cond;
    if (m_useDbKey) {
        cond = kDbKey + QLatin1String(" = ?");
        values.append(oldKey.value(0));
    } else {
        cond = keyCompareSql(QStringLiteral("="), oldKey, values);
    }
    const int n = m_conn->execute(QStringLiteral("UPDATE ") + quoteIdentifier(m_source.table) + QLatin1String(" SET ")
                                      + sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + cond,
                                  values);
    if (n == 0)
        throw DataSetError(QStringLiteral("The row to update is no longer in the table %1").arg(m_source.table));
    const QVariantList newKey = m_useDbKey ? oldKey : rowKeyValues(m_editRow.values);
    const QVariantList stored = reReadRow(newKey);
    Row row = stored.isEmpty() ? m_editRow : makeRow(stored);
    row.calcDone = false;
    m_rows[size_t(m_pos)] = row;
}

void DataSet::Cancel()
{
    checkActive();
    if (m_state == DataSetState::Browse)
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editRow = Row();
    emit stateChanged();
    if (inserting) {
        m_bof = m_eof = m_rows.empty();
        emit dataSetChanged();
        doScroll();
    } else {
        emit recordChanged(nullptr);
    }
}

void DataSet::Delete()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        Cancel();
    if (m_pos < 0 || m_pos >= int(m_rows.size()))
        throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_source.table.isEmpty())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    const QVariantList key = keyOf(m_rows[size_t(m_pos)]);
    QVariantList params;
    QString cond;
    if (m_useDbKey) {
        cond = kDbKey + QLatin1String(" = ?");
        params.append(key.value(0));
    } else {
        cond = keyCompareSql(QStringLiteral("="), key, params);
    }
    const int n = m_conn->execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(m_source.table)
                                      + QLatin1String(" WHERE ") + cond,
                                  params);
    if (n == 0)
        throw DataSetError(QStringLiteral("The row to delete is no longer in the table %1").arg(m_source.table));
    m_rows.erase(m_rows.begin() + m_pos);
    if (m_pos >= int(m_rows.size())) {
        if (!m_atEnd)
            fetchForward();
        if (m_pos >= int(m_rows.size()))
            m_pos = int(m_rows.size()) - 1;
    }
    if (m_rows.empty() && m_source.paged && !m_atStart) {
        loadLast();
    }
    m_bof = m_eof = m_rows.empty();
    emit dataSetChanged();
    emit contentChanged();
    doScroll();
}

void DataSet::Refresh()
{
    checkActive();
    QuietRows quiet(this);
    const bool editing = m_state == DataSetState::Edit;
    const QVariantList curKey = m_pos >= 0 && m_pos < int(m_rows.size()) ? keyOf(m_rows[size_t(m_pos)]) : QVariantList();
    const int oldPos = m_pos;
    if (m_source.paged) {
        const bool fromStart = m_atStart && m_pos < 256;
        const QVariantList startKey = fromStart ? QVariantList() : (m_pos < 256 && !m_rows.empty() ? keyOf(m_rows.front()) : curKey);
        if (fromStart || startKey.isEmpty())
            loadFromStart();
        else
            loadAtKey(startKey);
        if (!curKey.isEmpty()) {
            int found = -1;
            for (int i = 0; found < 0; ++i) {
                if (i >= int(m_rows.size())) {
                    if (m_atEnd || int(m_rows.size()) >= m_maxRows)
                        break;
                    appendPage();
                    if (i >= int(m_rows.size()))
                        break;
                }
                const int c = compareKeys(keyOf(m_rows[size_t(i)]), curKey);
                if (c >= 0)
                    found = i;
            }
            if (found < 0 && !m_rows.empty())
                found = int(m_rows.size()) - 1;
            m_pos = found;
        }
    } else {
        resetRows();
        m_cursor.reset();
        if (!m_source.selectSql.isEmpty()) {
            m_cursor = m_conn->openCursor(m_source.selectSql, m_source.params);
        } else {
            QVariantList params;
            const QString where = whereSql(params);
            m_cursor = m_conn->openCursor(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                                              + quoteIdentifier(m_source.table) + where,
                                          params);
        }
        m_atEnd = false;
        fetchQueryRows(std::max(oldPos + 1, 1));
        m_pos = -1;
        if (!curKey.isEmpty() && (!m_keySlots.empty() || m_useDbKey)) {
            for (int i = 0; i < int(m_rows.size()); ++i)
                if (sameKey(keyOf(m_rows[size_t(i)]), curKey)) {
                    m_pos = i;
                    break;
                }
        }
        if (m_pos < 0 && !m_rows.empty())
            m_pos = std::clamp(oldPos, 0, int(m_rows.size()) - 1);
    }
    if (m_rows.empty())
        m_pos = -1;
    // A pending edit keeps what was typed over the fresh values.
    if (editing) {
        if (m_pos >= 0 && sameKey(keyOf(m_rows[size_t(m_pos)]), curKey)) {
            Row fresh = m_rows[size_t(m_pos)];
            for (int slot = 0; slot < m_dataCount; ++slot)
                if (m_changed[size_t(slot)])
                    fresh.values[slot] = m_editRow.values[slot];
            fresh.calcDone = false;
            m_editRow = fresh;
        } else {
            throw DataSetError(QStringLiteral("The row being edited is no longer in the table %1").arg(m_source.table));
        }
    }
    for (Field *f : m_fieldList)
        f->m_lookupCache.clear();
    m_bof = m_pos <= 0 && m_atStart;
    m_eof = m_rows.empty();
    emit dataSetChanged();
    emit contentChanged();
    emit scrolled();
}

// ---------------------------------------------------------------- Query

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
    m_rowsAffected = connection()->execute(m_parsed, boundValues());
    return m_rowsAffected;
}

// ---------------------------------------------------------------- Table

Table::Table(QObject *parent, Connection *conn) : DataSet(parent) { setConnection(conn); }

void Table::setTableName(const QString &name)
{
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
    if (stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')) && stored.size() > 1)
        stored = stored.mid(1, stored.size() - 2);
    else
        stored = stored.toUpper();
    s.table = stored;
    return s;
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(QObject *parent, DataSet *dataSet) : QObject(parent), m_dataSet(dataSet) {}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    emit dataSetReplaced();
}

} // namespace storedb
