#include "records/csvimport.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include "core/money.h"
#include "core/textformat.h"

#include "storedb/fbclient.h"
#include "storedb/storeschema.h"

namespace csvimport {

namespace sch = storedb::schema;

const TargetInfo &targetInfo(Target target)
{
    static const TargetInfo customers{
        "SUBSCRIBERS", "SUBSID", "ID",
        QStringLiteral("ID,Firstname,Initial,Lastname,Address,Tel,SSN,Email,DOB,JoinDate,AccBal,PicFile,Dat1,Dat2,"
                       "Dat3,Dat4")
            .split(QLatin1Char(','))};
    static const TargetInfo items{
        "INVENTORY", "FILMID", "REF",
        QStringLiteral("Ref,Title,CatID,Genre,Rating,Director,SellPrice,CostPrice,Dat1,Dat2,Dat3,Actors,Location,"
                       "PurchaseDate,RelYear")
            .split(QLatin1Char(','))};
    static const TargetInfo products{
        "PRODUCTS", "PRODID", "ID",
        QStringLiteral("ID,Name,Price,Category,StockLevel,ReorderLevel,OrderLevel,Supplier,SPhone,SupStockNumber,"
                       "UnitCost")
            .split(QLatin1Char(','))};
    switch (target) {
    case Target::RentalItems:
        return items;
    case Target::Products:
        return products;
    case Target::Customers:
        break;
    }
    return customers;
}

QStringList splitLine(const QString &line, QChar separator, int count)
{
    QStringList columns;
    columns.reserve(count);
    qsizetype start = 0;
    while (columns.size() < count) {
        if (start > line.size()) {
            columns << QString();
            continue;
        }
        qsizetype end = line.indexOf(separator, start);
        if (end < 0)
            end = line.size();
        columns << line.mid(start, end - start);
        start = end + 1;
    }
    return columns;
}

LineReader::LineReader(const QString &path) : m_file(path) {}

bool LineReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    if (m_file.peek(3) == QByteArray("\xEF\xBB\xBF")) {
        m_utf8 = true;
        m_file.skip(3);
        return true;
    }
    // Valid UTF-8 throughout, with at least one byte beyond ASCII (a file of
    // ASCII alone reads the same either way).
    bool beyondAscii = false;
    QStringDecoder check(QStringDecoder::Utf8);
    while (!m_file.atEnd()) {
        const QByteArray block = m_file.read(1 << 16);
        if (block.isEmpty())
            break;
        if (!beyondAscii)
            for (char c : block)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    beyondAscii = true;
                    break;
                }
        const QString decoded = check.decode(block); // decoding happens on conversion
        Q_UNUSED(decoded);
        if (check.hasError())
            break;
    }
    const QString rest = check.decode(QByteArray()); // a sequence cut off at the end
    Q_UNUSED(rest);
    m_utf8 = beyondAscii && !check.hasError();
    return m_file.seek(0);
}

QString LineReader::decode(const QByteArray &bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : fromWin1252(bytes);
}

bool LineReader::next(QString &line)
{
    QByteArray bytes;
    for (;;) {
        char c;
        if (!m_file.getChar(&c)) {
            if (bytes.isEmpty() && m_pendingCr == 2)
                return false;
            break;
        }
        if (c == '\n') {
            if (m_pendingCr == 1 && bytes.isEmpty()) {
                m_pendingCr = 0; // the line feed of a CR LF
                continue;
            }
            m_pendingCr = 0;
            ++m_lineNumber;
            line = decode(bytes);
            return true;
        }
        if (c == '\r') {
            m_pendingCr = 1;
            ++m_lineNumber;
            line = decode(bytes);
            return true;
        }
        m_pendingCr = 0;
        bytes.append(c);
        // Large reads go through QFile's own buffer; getChar stays cheap.
    }
    m_pendingCr = 2;
    if (bytes.isEmpty())
        return false; // a line end at the end of the file adds no line
    ++m_lineNumber;
    line = decode(bytes);
    return true;
}

QString checkText(const QString &text)
{
    if (text.contains(QChar(0)))
        return QStringLiteral("the text holds a NUL byte");
    if (fitsWin1252(text))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane is a surrogate pair.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!fitsWin1252(ch))
            return QStringLiteral("the character \"%1\" cannot be kept in the store").arg(ch);
        i += n - 1;
    }
    return {};
}

QString digitsDateFormat(const QString &shortDateFormat)
{
    const QString f = shortDateFormat.toLower();
    std::array<std::pair<qsizetype, QString>, 3> order{{{f.indexOf(QLatin1Char('d')), QStringLiteral("dd")},
                                                        {f.indexOf(QLatin1Char('m')), QStringLiteral("MM")},
                                                        {f.indexOf(QLatin1Char('y')), QStringLiteral("yyyy")}}};
    for (const auto &o : order)
        if (o.first < 0)
            return QStringLiteral("dd/MM/yyyy");
    std::sort(order.begin(), order.end());
    return order[0].second + QLatin1Char('/') + order[1].second + QLatin1Char('/') + order[2].second;
}

QDate readDate(const QString &text, const QString &shortDateFormat)
{
    // The order of day, month and year as the format writes them.
    const QString f = shortDateFormat.toLower();
    std::array<std::pair<qsizetype, char>, 3> order{
        {{f.indexOf(QLatin1Char('d')), 'd'}, {f.indexOf(QLatin1Char('m')), 'm'}, {f.indexOf(QLatin1Char('y')), 'y'}}};
    for (const auto &o : order)
        if (o.first < 0)
            return {};
    std::sort(order.begin(), order.end());
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    const QStringList parts = text.trimmed().split(nonDigits, Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return {};
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        const int v = parts.at(i).toInt();
        switch (order[i].second) {
        case 'd': d = v; break;
        case 'm': m = v; break;
        default:
            y = v;
            if (parts.at(i).size() <= 2)
                y += y >= 50 ? 1900 : 2000;
        }
    }
    return QDate(y, m, d);
}

QVariant convert(const QString &table, const QString &column, const QString &text, const QString &shortDateFormat)
{
    const sch::TableDef *t = sch::table(table);
    const sch::Column *c = t ? t->column(column) : nullptr;
    if (!c)
        throw ImportError(QStringLiteral("no column %1 in %2").arg(column, table));
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (c->type.kind) {
    case sch::Sql::VarChar:
        // Stored whole or not at all: a text cut to fit is no longer the
        // file's.
        if (text.size() > c->type.size)
            throw ImportError(QStringLiteral("the text is %1 characters long; the field takes at most %2")
                                  .arg(text.size())
                                  .arg(c->type.size));
        return text;
    case sch::Sql::Integer: {
        const qint64 v = trimmed.toLongLong(&ok);
        return ok && v >= INT_MIN && v <= INT_MAX ? v : 0;
    }
    case sch::Sql::Double:
    case sch::Sql::Numeric:
    case sch::Sql::Decimal: {
        double v = QLocale::system().toDouble(trimmed, &ok);
        if (!ok)
            v = trimmed.toDouble(&ok);
        const bool money = c->format && QByteArray(c->format) == sch::kMoneyFormat;
        auto outOfRange = [&] {
            return ImportError(money ? QStringLiteral("\"%1\" is out of the range of an amount").arg(text)
                                     : QStringLiteral("\"%1\" is out of the range of the column").arg(text));
        };
        // A number past any floating value ("1e400") reads as infinite and
        // not ok: it is a number, too large for the column. "nan" and "inf"
        // are no amount: they convert as any text that is no number does.
        if (!ok && std::isinf(v))
            throw outOfRange();
        if (!ok || !std::isfinite(v))
            return 0.0;
        if (money) {
            try {
                (void)Money::fromDouble(v);
            } catch (const std::exception &) {
                throw outOfRange();
            }
        } else if (c->type.kind != sch::Sql::Double) {
            // NUMERIC and DECIMAL hold their digits before the point.
            const double limit = std::pow(10.0, c->type.size - c->type.scale);
            if (std::fabs(v) >= limit)
                throw outOfRange();
        }
        return v;
    }
    case sch::Sql::SmallInt: {
        if (trimmed.isEmpty())
            return QVariant();
        const qint64 v = trimmed.toLongLong(&ok);
        constexpr qint64 low = std::numeric_limits<qint16>::min();
        constexpr qint64 high = std::numeric_limits<qint16>::max();
        if (ok && v >= low && v <= high)
            return int(v);
        // Written as a whole number, yet one the 16-bit column cannot hold.
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        if (wholeNumber.match(trimmed).hasMatch())
            throw ImportError(QStringLiteral("\"%1\" is out of range: the field takes whole numbers from %2 to %3")
                                  .arg(text)
                                  .arg(low)
                                  .arg(high));
        throw ImportError(QStringLiteral("\"%1\" is not a whole number").arg(text));
    }
    case sch::Sql::Date: {
        if (trimmed.isEmpty())
            return QVariant();
        const QDate d = readDate(trimmed, shortDateFormat);
        if (!d.isValid())
            throw ImportError(QStringLiteral("\"%1\" is not a date in the format %2").arg(text, shortDateFormat));
        return d;
    }
    default:
        throw ImportError(QStringLiteral("column %1 cannot be imported").arg(column));
    }
}

QString checkMapping(const Settings &settings)
{
    const TargetInfo &info = targetInfo(settings.target);
    QSet<QString> used;
    for (int k = 0; k < settings.mapping.size(); ++k) {
        const QString name = settings.mapping.at(k).trimmed();
        if (name.isEmpty())
            continue;
        if (!info.fields.contains(name, Qt::CaseInsensitive))
            return QStringLiteral("Field %1: \"%2\" is not a field of the table").arg(k + 1).arg(name);
        if (used.contains(name.toUpper()))
            return QStringLiteral("Field %1: \"%2\" is mapped twice").arg(k + 1).arg(name);
        used.insert(name.toUpper());
    }
    return {};
}

namespace {

QString lineText(qint64 line) { return QStringLiteral("Line %1").arg(line); }

} // namespace

int preview(storedb::Connection &conn, const Settings &settings)
{
    const int n = std::clamp(settings.fieldCount, 1, 40);
    QStringList names, marks;
    for (int k = 1; k <= n; ++k) {
        names << QStringLiteral("\"%1\"").arg(k);
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("INSERT INTO IMPTEMP (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    LineReader reader(settings.fileName);
    if (!reader.open())
        throw ImportError(QStringLiteral("The file %1 cannot be read").arg(settings.fileName));
    storedb::TransactionGuard transaction(conn);
    conn.execute(QStringLiteral("DELETE FROM IMPTEMP"));
    QString line;
    int rows = 0;
    while (reader.next(line)) {
        QVariantList values;
        const QStringList cols = splitLine(line, settings.separator, n);
        for (int k = 0; k < cols.size(); ++k) {
            const QString refused = checkText(cols.at(k));
            if (!refused.isEmpty())
                throw ImportError(QStringLiteral("%1, field %2: %3").arg(lineText(reader.lineNumber())).arg(k + 1).arg(refused));
            values << cols.at(k).left(255);
        }
        try {
            conn.execute(insert, values);
        } catch (const storedb::FbError &e) {
            throw ImportError(QStringLiteral("%1: %2").arg(lineText(reader.lineNumber()), e.message()));
        }
        ++rows;
    }
    transaction.commit();
    return rows;
}

namespace {

// A file column filled into a store column; the rest are skipped.
struct Mapped {
    int fileColumn;
    QString column;
};

// The columns filled from the file, by file column.
std::vector<Mapped> mappedColumns(const Settings &settings)
{
    const QString numberColumn = QString::fromLatin1(targetInfo(settings.target).number);
    const bool items = settings.target == Target::RentalItems;
    std::vector<Mapped> mapped;
    for (int k = 0; k < settings.mapping.size() && k < settings.fieldCount; ++k) {
        const QString name = settings.mapping.at(k).trimmed().toUpper();
        if (name.isEmpty())
            continue;
        if (settings.autoNumber && name == numberColumn)
            continue; // the key as text takes its place
        if (items && name == QLatin1String("CATID"))
            continue; // every imported item gets the chosen category
        mapped.push_back({k, name});
    }
    return mapped;
}

// The statements that bring one line in, and the values every line adds
// after its own.
struct LineInsert {
    QString withKey;  // the key drawn first, then bound with the rest
    QString drawing;  // the INSERT draws the key itself
    QString drawKey;  // draws the next key
    QVariantList fixed;
};

LineInsert lineInsert(const Settings &settings, const std::vector<Mapped> &mapped)
{
    const TargetInfo &info = targetInfo(settings.target);
    const QString table = QString::fromLatin1(info.table);
    const sch::TableDef *def = sch::table(table);
    // The key is drawn from the table's generator first, then goes into the
    // INSERT as a bound parameter like every value (an expression over a
    // generator in a derived table would draw it once for each use); every
    // column name comes from the offered list.
    QStringList columns{QString::fromLatin1(info.key)};
    QStringList values{QStringLiteral("?")};
    if (settings.autoNumber) {
        columns << QString::fromLatin1(info.number);
        values << QStringLiteral("?");
    }
    for (const Mapped &m : mapped) {
        columns << m.column;
        values << QStringLiteral("CAST(? AS %1)").arg(def->column(m.column)->type.ddl());
    }
    LineInsert out;
    if (settings.target == Target::RentalItems) {
        // Rental items are at the counter's disposal once imported.
        columns << QStringLiteral("CATID") << QStringLiteral("STATE") << QStringLiteral("AVAIL");
        values << QStringLiteral("CAST(? AS INTEGER)") << QStringLiteral("CAST(? AS INTEGER)")
               << QStringLiteral("CAST(? AS VARCHAR(200))");
        out.fixed << settings.categoryId << 0 << QStringLiteral("Available");
    }
    out.withKey = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    out.drawKey = QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(def->generator());
    // Without the key as text the INSERT draws the key itself, in one
    // statement per line instead of two (each is prepared anew).
    values[0] = QStringLiteral("GEN_ID(%1, 1)").arg(def->generator());
    out.drawing = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    return out;
}

// One file column converted for its store column; throws ImportError
// naming the line and the field.
QVariant columnValue(const Settings &settings, const Mapped &m, const QString &text, qint64 lineNo)
{
    try {
        const QString refused = checkText(text);
        if (!refused.isEmpty())
            throw ImportError(refused);
        const QVariant value =
            convert(QString::fromLatin1(targetInfo(settings.target).table), m.column, text, settings.shortDateFormat);
        // As the product editor refuses them: a price or cost is never
        // below nothing.
        if (settings.target == Target::Products
            && (m.column == QLatin1String("PRICE") || m.column == QLatin1String("UNITCOST")) && value.toDouble() < 0)
            throw ImportError(QStringLiteral("\"%1\": an amount cannot be negative").arg(text));
        return value;
    } catch (const ImportError &e) {
        throw ImportError(QStringLiteral("%1, field %2 (%3): %4")
                              .arg(lineText(lineNo))
                              .arg(m.fileColumn + 1)
                              .arg(settings.mapping.at(m.fileColumn).trimmed(), e.text()));
    }
}

// The values of one line's mapped columns. A customer number or product ID
// already met on an earlier line refuses the file; numbers holds each
// (lower-cased) with its line.
QVariantList lineValues(const Settings &settings, const std::vector<Mapped> &mapped, const QString &line,
                        qint64 lineNo, QHash<QString, qint64> &numbers)
{
    const QString numberColumn = QString::fromLatin1(targetInfo(settings.target).number);
    const bool items = settings.target == Target::RentalItems;
    const QStringList cols = splitLine(line, settings.separator, settings.fieldCount);
    QVariantList params;
    for (const Mapped &m : mapped) {
        const bool number = m.column == numberColumn;
        const QString text = number ? cols.at(m.fileColumn).trimmed() : cols.at(m.fileColumn);
        params << columnValue(settings, m, text, lineNo);
        // Titles on one disc are rental items sharing one reference: a
        // repeated reference is a further title, never a duplicate.
        if (number && !items && !params.last().toString().isEmpty()) {
            const QString key = params.last().toString().toLower();
            if (numbers.contains(key))
                throw ImportError(QStringLiteral("%1: %2 \"%3\" is already on line %4")
                                      .arg(lineText(lineNo), numberColumn, params.last().toString())
                                      .arg(numbers.value(key)));
            numbers.insert(key, lineNo);
        }
    }
    return params;
}

// A number of the file already in the store, in any letter case, refuses
// the file. A number the import generated is no fault of the file's line:
// the refusal then names no line.
void refuseNumbersInStore(storedb::Connection &conn, const Settings &settings, const QHash<QString, qint64> &numbers)
{
    const TargetInfo &info = targetInfo(settings.target);
    const QString numberColumn = QString::fromLatin1(info.number);
    auto dup = conn.openCursor(QStringLiteral("SELECT LOWER(%1) FROM %2 WHERE %1 IS NOT NULL GROUP BY LOWER(%1)"
                                              " HAVING COUNT(*) > 1")
                                   .arg(numberColumn, QString::fromLatin1(info.table)));
    QVariantList row;
    while (dup->fetch(row)) {
        const QString key = row.value(0).toString();
        if (!numbers.contains(key))
            continue;
        if (settings.autoNumber)
            throw ImportError(QStringLiteral("%1 \"%2\", generated by the import, is already in the store")
                                  .arg(numberColumn, key));
        throw ImportError(QStringLiteral("%1: %2 \"%3\" is already in the store")
                              .arg(lineText(numbers.value(key)), numberColumn, key));
    }
}

// The numbers of the store that a key drawn from now on could equal as its
// decimal text: digits without a leading zero, above the generator's value,
// read in increasing order as the drawn keys climb, so that memory stays
// the same whatever the store holds.
class TakenNumbers {
public:
    TakenNumbers(storedb::Connection &conn, const Settings &settings)
    {
        const TargetInfo &info = targetInfo(settings.target);
        const QString generator = sch::table(QString::fromLatin1(info.table))->generator();
        const QString drawn =
            conn.scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator)).toString();
        // As decimal texts without leading zeros, a longer one is a larger
        // number, and one of the same length compares as its text.
        m_cursor = conn.openCursor(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 SIMILAR TO '[1-9][0-9]*'"
                           " AND (CHAR_LENGTH(%1) > ? OR (CHAR_LENGTH(%1) = ? AND %1 > ?))"
                           " ORDER BY CHAR_LENGTH(%1), %1")
                .arg(QString::fromLatin1(info.number), QString::fromLatin1(info.table)),
            {drawn.size(), drawn.size(), drawn});
        advance();
    }

    // Keys are asked in increasing order.
    bool contains(qint64 key)
    {
        while (m_next >= 0 && m_next < key)
            advance();
        return m_next == key;
    }

private:
    void advance()
    {
        QVariantList row;
        bool ok = false;
        m_next = m_cursor->fetch(row) ? row.value(0).toString().toLongLong(&ok) : -1;
        if (!ok)
            m_next = -1; // the end, or past any key: every later one is larger still
    }

    std::unique_ptr<storedb::Cursor> m_cursor;
    qint64 m_next = -1; // the smallest taken number not yet passed; -1 when none is left
};

} // namespace

qint64 importFile(storedb::Connection &conn, const Settings &settings, const std::function<void()> &onLine)
{
    const std::vector<Mapped> mapped = mappedColumns(settings);
    const LineInsert insert = lineInsert(settings, mapped);

    LineReader reader(settings.fileName);
    if (!reader.open())
        throw ImportError(QStringLiteral("The file %1 cannot be read").arg(settings.fileName));
    QHash<QString, qint64> numbers; // lower-case number -> its line
    std::optional<TakenNumbers> taken;
    if (settings.autoNumber)
        taken.emplace(conn, settings);
    QString line;
    bool first = true;
    qint64 imported = 0;
    while (reader.next(line)) {
        const qint64 lineNo = reader.lineNumber();
        if (std::exchange(first, false) && settings.skipFirstLine)
            continue; // a header line is never converted
        const QVariantList params = lineValues(settings, mapped, line, lineNo, numbers) + insert.fixed;
        try {
            if (settings.autoNumber) {
                // Drawn on past the numbers the store already holds.
                qint64 key = 0;
                do
                    key = conn.scalar(insert.drawKey).toLongLong();
                while (taken->contains(key));
                numbers.insert(QString::number(key), lineNo);
                conn.execute(insert.withKey, QVariantList{key, QString::number(key)} + params);
            } else {
                conn.execute(insert.drawing, params);
            }
        } catch (const storedb::FbError &e) {
            throw ImportError(QStringLiteral("%1: %2").arg(lineText(lineNo), e.message()));
        }
        ++imported;
        if (onLine)
            onLine();
    }

    if (settings.target == Target::Customers)
        addMissingPoints(conn); // as a new customer gets, in the same transaction
    if (settings.target != Target::RentalItems)
        refuseNumbersInStore(conn, settings, numbers);
    return imported;
}

int addMissingPoints(storedb::Connection &conn)
{
    // NOT EXISTS rather than NOT IN: a POINTS row without a SUBSID must not
    // hide every customer.
    return conn.execute(QStringLiteral("INSERT INTO POINTS (PTS, SUBSID) SELECT 0, S.SUBSID FROM SUBSCRIBERS S"
                                       " WHERE NOT EXISTS (SELECT 1 FROM POINTS P WHERE P.SUBSID = S.SUBSID)"));
}

} // namespace csvimport
