/*
 * Runs SQL against a Firebird database through the client library's object interface and hands
 * rows back as Qt values. Connection holds the attachment and at most one explicit transaction; a
 * statement run without one gets a transaction of its own. Parameters go through ParamMessage into
 * a message buffer, and rows come back through describeColumns and readValue, for queries usually
 * by way of a Cursor. The guarded helper turns library exceptions into FbError. Connection and
 * Cursor point at each other, so ending a transaction or closing the connection first settles the
 * cursors that depend on it.
 */
#include "storedb/fbclient.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <firebird/Interface.h>
#include <ibase.h>

#include "core/money.h"
#include "core/textformat.h"

using namespace Firebird;

namespace storedb {

namespace {

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
// Day zero of Firebird's date count: 18 November 1858 is stored as 1, and earlier dates are
// negative.
const QDate kFbEpoch(1858, 11, 17);

IMaster *master()
{
    // Fetched on the first call and kept; the language guarantees that concurrent first calls
    // initialise it only once.
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Owns one status object and turns a failed call into an FbError carrying the
// library's own text.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    // Lets a call take &st where the library expects its status wrapper. The wrapper throws
    // FbException when a call leaves an error in it, which is why no result status is checked by
    // hand below.
    ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    // Must stay declared before m_wrapper: members are initialised in declaration order, and the
    // wrapper is built over this object.
    IStatus *m_status;
    ThrowStatusWrapper m_wrapper;
};

// Builds an FbError from the library's status vector: the formatted text, the SQL code, the
// leading engine code, every engine code in the vector and the first system error.
[[noreturn]] void rethrow(const FbException &e)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const intptr_t *errors = e.getStatus()->getErrors();
    const int sqlCode = isc_sqlcode(const_cast<ISC_STATUS *>(reinterpret_cast<const ISC_STATUS *>(errors)));
    const long gds = errors[0] == isc_arg_gds ? long(errors[1]) : 0;
    std::vector<long> codes;
    int systemError = 0;
    // The vector is a run of tag and value slots ended by isc_arg_end. A counted string takes two
    // value slots, a length and a pointer; the other tags take one. So {gds, A, cstring, length,
    // pointer, unix, 13, end} gives the codes [A] and system error 13. Stepping wrongly over a
    // counted string would read a pointer as a tag.
    for (const intptr_t *p = errors; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*p));
        if (kind == isc_arg_unix && systemError == 0)
            systemError = int(*p);
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    FbError error(QString::fromUtf8(buf).trimmed(), sqlCode, gds, std::move(codes));
    error.setSystemError(systemError);
    throw error;
}

template <typename F>
auto guarded(F &&f) -> decltype(f())
{
    // Only the library's own exception is translated. An FbError thrown inside passes through
    // unchanged, so guarded calls can be nested.
    try {
        return f();
    } catch (const FbException &e) {
        rethrow(e);
    }
}

std::vector<unsigned char> readTpb(bool readOnly)
{
    // Read committed with record versions sees what others have committed while the transaction
    // runs, and reads the last committed version of a row being changed elsewhere. With nowait a
    // lock clash fails at once, as an error that FbError::isConflict recognises, instead of
    // blocking.
    return {isc_tpb_version3,
            static_cast<unsigned char>(readOnly ? isc_tpb_read : isc_tpb_write),
            isc_tpb_read_committed,
            isc_tpb_rec_version,
            isc_tpb_nowait};
}

ISC_DATE encodeDate(const QDate &d) { return ISC_DATE(kFbEpoch.daysTo(d)); }
QDate decodeDate(ISC_DATE d) { return kFbEpoch.addDays(d); }
// Firebird counts time in units of 1/10000 second, so 1.5 seconds after midnight is 1500 ms and
// becomes 15000. Decoding divides by 10 and drops what is finer than a millisecond: 15007 gives
// 1500 ms.
ISC_TIME encodeTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// Reads a whole blob into memory. The id is only usable through a live attachment and transaction,
// so this must run before the transaction that read the row ends.
QByteArray readBlob(IAttachment *att, ITransaction *tra, ISC_QUAD id)
{
    Status st;
    IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray data;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means the chunk was filled before the segment ended; the next call brings
        // the rest. The result code, not the byte count, ends the loop, so an empty segment does
        // not stop it early.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            data.append(chunk, int(got));
            continue;
        }
        break;
    }
    blob->close(&st);
    return data;
}

// Creates a blob in the given transaction and returns its id, to be put into a parameter message
// of the same transaction.
ISC_QUAD writeBlob(IAttachment *att, ITransaction *tra, const QByteArray &data)
{
    Status st;
    ISC_QUAD id;
    IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
    const int segment = 32000;
    // The data goes out in segments of at most 32000 bytes: 70000 bytes become 32000, 32000 and
    // 6000. Empty data skips the loop and leaves an empty blob, which is not the same as NULL.
    for (int pos = 0; pos < data.size(); pos += segment) {
        const int n = std::min(segment, int(data.size()) - pos);
        blob->putSegment(&st, unsigned(n), data.constData() + pos);
    }
    blob->close(&st);
    return id;
}

// The result keeps the order of the message fields, so entry i describes field i; the callers of
// readValue rely on that when they pass both.
std::vector<ColumnInfo> describeColumns(IMessageMetadata *meta)
{
    Status st;
    std::vector<ColumnInfo> cols;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        c.field = QString::fromUtf8(meta->getField(&st, i));
        // Firebird gives decimals as a negative scale; here it is a positive count of places, so
        // NUMERIC(9,2) reports -2 and becomes 2.
        c.scale = -meta->getScale(&st, i);
        // The low bit of a type code only says that the field may be NULL. It is masked off here
        // and elsewhere so that one case label fits both forms.
        const unsigned type = meta->getType(&st, i) & ~1u;
        const unsigned len = meta->getLength(&st, i);
        const unsigned cs = meta->getCharSet(&st, i);
        switch (type) {
        // An integer type with a scale holds a decimal number: 12.34 with two places is stored as
        // 1234.
        case SQL_SHORT: c.type = c.scale ? ColumnType::Numeric : ColumnType::SmallInt; break;
        case SQL_LONG: c.type = c.scale ? ColumnType::Numeric : ColumnType::Integer; break;
        case SQL_INT64: c.type = c.scale ? ColumnType::Numeric : ColumnType::BigInt; break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: c.type = ColumnType::Double; break;
        case SQL_TYPE_DATE: c.type = ColumnType::Date; break;
        case SQL_TYPE_TIME: c.type = ColumnType::Time; break;
        case SQL_TIMESTAMP: c.type = ColumnType::Timestamp; break;
        case SQL_BOOLEAN: c.type = ColumnType::Boolean; break;
        case SQL_BLOB:
            c.type = meta->getSubType(&st, i) == 1 ? ColumnType::TextBlob : ColumnType::BinaryBlob;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            if (cs == kCharsetOctets) {
                c.type = ColumnType::Octets;
                c.size = int(len);
            } else {
                c.type = ColumnType::Text;
                // The length is in bytes and UTF8 reserves four for each character, so a
                // VARCHAR(20) reports 80 and gets size 20.
                c.size = cs == kCharsetUtf8 ? int(len / 4) : int(len);
            }
            break;
        default:
            c.type = ColumnType::Text;
            c.size = int(len);
        }
        cols.push_back(c);
    }
    return cols;
}

// Turns field i of a fetched message into a QVariant. The metadata must be the one the buffer was
// fetched with, since it supplies the offsets. Values are copied out with memcpy because the
// buffer is plain bytes, and a blob is read in full here, which needs the attachment and
// transaction.
QVariant readValue(IMessageMetadata *meta, unsigned i, const unsigned char *buf, const ColumnInfo &col,
                   IAttachment *att, ITransaction *tra, bool scaledAsMoney = false)
{
    Status st;
    // A non-zero indicator means NULL. The value's bytes are then not looked at, and the caller
    // gets an invalid QVariant.
    if (*reinterpret_cast<const short *>(buf + meta->getNullOffset(&st, i)))
        return QVariant();
    const unsigned char *p = buf + meta->getOffset(&st, i);
    const unsigned type = meta->getType(&st, i) & ~1u;
    auto scaled = [&](qint64 v) -> QVariant {
        if (col.scale == 0)
            return QVariant(v);
        if (scaledAsMoney && col.scale > 0 && col.scale <= 4) {
            // The stored integer counts 10^-scale units: widen it to 1/10000
            // units, which is exact while it fits.
            __int128 units = v;
            // With scale 2 the stored 1234 is multiplied by ten twice, giving 123400 units of
            // 1/10000, or 12.34. The 128-bit type keeps the product exact so that the range check
            // can see an overflow; a value outside 64 bits falls through to the double below.
            for (int k = col.scale; k < 4; ++k)
                units *= 10;
            if (units >= std::numeric_limits<qint64>::min() && units <= std::numeric_limits<qint64>::max())
                return QVariant::fromValue(Money::fromUnits(qint64(units)));
        }
        // One division by an exact power of ten: the nearest double.
        double pow = 1.0;
        // The power is built first and divided by once: 1234 with scale 2 is 1234 / 100.0.
        // Dividing by ten in steps would round at each step.
        for (int k = 0; k < col.scale; ++k)
            pow *= 10.0;
        return QVariant(double(v) / pow);
    };
    switch (type) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, p, 2); return scaled(v); }
    case SQL_LONG: { qint32 v; std::memcpy(&v, p, 4); return scaled(v); }
    case SQL_INT64: { qint64 v; std::memcpy(&v, p, 8); return scaled(v); }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); return QVariant(double(v)); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double v; std::memcpy(&v, p, 8); return QVariant(v); }
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, 4); return QVariant(decodeDate(d)); }
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, p, 4); return QVariant(decodeTime(t)); }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return QVariant(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
    }
    // A boolean comes back as the integer 1 or 0, not as a bool variant.
    case SQL_BOOLEAN: return QVariant(qint64(*p ? 1 : 0));
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        const QByteArray data = readBlob(att, tra, id);
        if (col.type == ColumnType::TextBlob)
            return QVariant(QString::fromUtf8(data));
        return QVariant(data);
    }
    case SQL_VARYING: {
        quint16 len;
        // A varying field starts with a two-byte length, and the bytes follow it. What lies beyond
        // that length in the field is not part of the value.
        std::memcpy(&len, p, 2);
        const QByteArray bytes(reinterpret_cast<const char *>(p + 2), len);
        if (col.type == ColumnType::Octets)
            return QVariant(bytes);
        return QVariant(QString::fromUtf8(bytes));
    }
    case SQL_TEXT: {
        const unsigned len = meta->getLength(&st, i);
        QByteArray bytes(reinterpret_cast<const char *>(p), int(len));
        if (col.type == ColumnType::Octets)
            return QVariant(bytes);
        // CHAR values arrive padded with spaces to the declared length, so "AB" in a CHAR(4) comes
        // as "AB" and two spaces. Spaces stored at the end on purpose cannot be told apart and go
        // too. Octets returned above keep their full length.
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return QVariant(QString::fromUtf8(bytes));
    }
    default:
        return QVariant();
    }
}

// What a statement does with its parameters: a read compares them with
// stored values, a write may store them.
enum class ParamUse { Read, Write };

// True when a text parameter of a read can equal no stored value, so that it
// is bound as NULL (which equals nothing) and the engine is never handed a
// text it would refuse: a character outside the store's code page, or a
// text longer than the column it is compared with. The engine describes such
// a parameter in the connection's character set (UTF8, four bytes a
// character); every text column of the store is in the code page. A write
// keeps its text, so that the engine refuses it rather than store another.
bool cannotMatch(IMessageMetadata *in, unsigned i, const QVariant &v, ParamUse use)
{
    // Writes and values that are not strings are left to the engine, as are parameters that it
    // does not describe as UTF8 text.
    if (use != ParamUse::Read || v.metaType().id() != QMetaType::QString)
        return false;
    Status st;
    const unsigned type = in->getType(&st, i) & ~1u;
    if ((type != SQL_VARYING && type != SQL_TEXT) || in->getCharSet(&st, i) != kCharsetUtf8)
        return false;
    // A parameter compared with a VARCHAR(10) is described as 40 bytes, so the limit handed over
    // is 10 characters.
    return !storeCanHold(v.toString(), int(in->getLength(&st, i) / 4));
}

// A parameter message built from the values given, each typed from its own
// value so Firebird converts it to the column's type: first its layout (each
// value's type in the message, a blob value written), then its buffer filled.
class ParamMessage {
public:
    ParamMessage(IAttachment *att, ITransaction *tra, IStatement *stmt, const QVariantList &params, ParamUse use)
    {
        Status st;
        IMessageMetadata *in = stmt->getInputMetadata(&st);
        const unsigned n = in->getCount(&st);
        // Checked before the layout, which indexes the parameters by the statement's own count and
        // would otherwise run past a shorter list.
        if (int(n) != params.size()) {
            in->release();
            throw FbError(QStringLiteral("The statement takes %1 parameters, %2 were given")
                              .arg(n).arg(params.size()));
        }
        // Without parameters m_meta stays null and data() returns null, so the statement is run
        // with no input message at all.
        if (n == 0) {
            in->release();
            return;
        }
        // The layout has to come first: the offsets are known only once every type is set, and a
        // blob must be written before its id can go into the buffer.
        const std::vector<Value> values = layOut(att, tra, in, params, use);
        in->release();
        fill(params, values);
    }
    ~ParamMessage()
    {
        if (m_meta)
            m_meta->release();
    }
    IMessageMetadata *meta() const { return m_meta; }
    void *data() { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    // True when a text was bound as NULL because no stored text can equal it.
    bool textCannotMatch() const { return m_cannotMatch; }

private:
    // One parameter as the message carries it.
    struct Value {
        bool null = false;
        QByteArray text; // a text or binary value's bytes
        ISC_QUAD blob{}; // a blob value, once written
    };

    // Gives each parameter its type in the message (m_meta) and writes the
    // blob values; the statement's own description is `in`.
    std::vector<Value> layOut(IAttachment *att, ITransaction *tra, IMessageMetadata *in, const QVariantList &params,
                              ParamUse use)
    {
        Status st;
        const unsigned n = in->getCount(&st);
        // The builder starts from the statement's own description, so whatever is not set below
        // keeps what the engine reported for that parameter.
        IMetadataBuilder *b = in->getBuilder(&st);
        std::vector<Value> values(n);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            Value &value = values[i];
            const unsigned orig = in->getType(&st, i) & ~1u;
            const bool unmatchable = !v.isNull() && v.isValid() && cannotMatch(in, i, v, use);
            // One unmatchable text is enough to set the flag for the whole message; openCursor
            // uses it to skip the query when its caller asked for that.
            m_cannotMatch = m_cannotMatch || unmatchable;
            value.null = v.isNull() || !v.isValid() || unmatchable;
            if (value.null) {
                // Any type does for a NULL; keep a simple one.
                if (orig != SQL_BLOB) {
                    // The added 1 sets the nullable bit of the type code, so that the null
                    // indicator written by fill is honoured.
                    b->setType(&st, i, SQL_LONG + 1);
                    b->setLength(&st, i, 4);
                    b->setScale(&st, i, 0);
                } else {
                    b->setType(&st, i, SQL_BLOB + 1);
                }
                continue;
            }
            const int t = v.metaType().id();
            if (v.metaType() == QMetaType::fromType<Money>()) {
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, 8);
                // Money travels as its count of 1/10000 units, so 12.34 is sent as 123400 with
                // scale -4 and never passes through a double.
                b->setScale(&st, i, -4);
            } else if (t == QMetaType::Bool || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong
                       || t == QMetaType::ULongLong || t == QMetaType::Short || t == QMetaType::UShort
                       || t == QMetaType::Long || t == QMetaType::ULong) {
                // Integers of every listed width are widened to 64 bits, which leaves fill a
                // single integer case; the engine narrows the value to the column's type.
                b->setType(&st, i, SQL_INT64 + 1);
                b->setLength(&st, i, 8);
                b->setScale(&st, i, 0);
            } else if (t == QMetaType::Double || t == QMetaType::Float) {
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setLength(&st, i, 8);
                b->setScale(&st, i, 0);
            } else if (t == QMetaType::QDate) {
                b->setType(&st, i, SQL_TYPE_DATE + 1);
                b->setLength(&st, i, 4);
            } else if (t == QMetaType::QTime) {
                b->setType(&st, i, SQL_TYPE_TIME + 1);
                b->setLength(&st, i, 4);
            } else if (t == QMetaType::QDateTime) {
                b->setType(&st, i, SQL_TIMESTAMP + 1);
                b->setLength(&st, i, 8);
            } else if (t == QMetaType::QByteArray) {
                value.text = v.toByteArray();
                if (orig == SQL_BLOB) {
                    b->setType(&st, i, SQL_BLOB + 1);
                    // Bytes are declared as a binary blob, subtype 0. The text branch below sets
                    // no subtype and so keeps the one the statement described.
                    b->setSubType(&st, i, 0);
                    value.blob = writeBlob(att, tra, value.text);
                } else {
                    b->setType(&st, i, SQL_TEXT + 1);
                    b->setLength(&st, i, std::max(1u, unsigned(value.text.size())));
                    b->setCharSet(&st, i, kCharsetOctets);
                }
            } else {
                // Whatever has no branch above is sent as its text form, and the engine converts
                // it to the column's type.
                value.text = v.toString().toUtf8();
                if (orig == SQL_BLOB) {
                    b->setType(&st, i, SQL_BLOB + 1);
                    value.blob = writeBlob(att, tra, value.text);
                } else {
                    b->setType(&st, i, SQL_VARYING + 1);
                    // The declared length is at least one even for an empty string. The string
                    // still arrives empty, because fill writes 0 as its length prefix.
                    b->setLength(&st, i, std::max(1u, unsigned(value.text.size())));
                    b->setCharSet(&st, i, kCharsetUtf8);
                }
            }
        }
        m_meta = b->getMetadata(&st);
        b->release();
        return values;
    }

    // Writes each parameter into the buffer at its place in the message.
    void fill(const QVariantList &params, const std::vector<Value> &values)
    {
        Status st;
        // The layout decides the size, and the zero fill leaves defined bytes wherever nothing is
        // written, such as the value of a NULL.
        m_buffer.assign(m_meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < values.size(); ++i) {
            const QVariant &v = params[int(i)];
            const Value &value = values[i];
            unsigned char *p = m_buffer.data() + m_meta->getOffset(&st, i);
            short *nullInd = reinterpret_cast<short *>(m_buffer.data() + m_meta->getNullOffset(&st, i));
            if (value.null) {
                *nullInd = -1;
                continue;
            }
            *nullInd = 0;
            // The switch uses the types chosen by layOut, not those of the statement. SQL_LONG
            // needs no case because it is given only to NULLs, which have been dealt with by now.
            const unsigned type = m_meta->getType(&st, i) & ~1u;
            switch (type) {
            case SQL_INT64: {
                // Money hands over its raw units, matching the scale of -4 set in the layout;
                // taking toLongLong for it would lose that agreement.
                qint64 x = v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().units() : v.toLongLong();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_DOUBLE: { double x = v.toDouble(); std::memcpy(p, &x, 8); break; }
            case SQL_TYPE_DATE: { ISC_DATE d = encodeDate(v.toDate()); std::memcpy(p, &d, 4); break; }
            case SQL_TYPE_TIME: { ISC_TIME t = encodeTime(v.toTime()); std::memcpy(p, &t, 4); break; }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_BLOB: std::memcpy(p, &value.blob, sizeof(ISC_QUAD)); break;
            case SQL_TEXT: std::memcpy(p, value.text.constData(), size_t(value.text.size())); break;
            case SQL_VARYING: {
                const quint16 len = quint16(value.text.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, value.text.constData(), len);
                break;
            }
            }
        }
    }

    IMessageMetadata *m_meta = nullptr;
    std::vector<unsigned char> m_buffer;
    bool m_cannotMatch = false;
};

bool isDdl(IStatement *stmt)
{
    Status st;
    return stmt->getType(&st) == isc_info_sql_stmt_ddl;
}

} // namespace

// Adds the time from its making to its end to the connection's engine time,
// unless an outer clock of the same connection is already running.
// The depth is counted per thread: the companion attachment may be read on a
// worker while the window's thread closes one of its cursors.
class EngineClock {
public:
    explicit EngineClock(Connection *conn) : m_conn(conn)
    {
        // Only the outermost clock on a thread notes a start, so nested calls such as scalar,
        // openCursor and fetch are timed once. Without a connection the depth is left alone.
        if (m_conn && s_depth++ == 0)
            m_start = std::chrono::steady_clock::now();
    }
    ~EngineClock()
    {
        // The same test on m_conn as in the constructor keeps the raising and lowering of the
        // depth in balance.
        if (m_conn && --s_depth == 0)
            m_conn->m_engineNs +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start)
                    .count();
    }
    // A copy would lower the depth twice for one raise.
    EngineClock(const EngineClock &) = delete;
    EngineClock &operator=(const EngineClock &) = delete;

private:
    static thread_local int s_depth;
    Connection *m_conn;
    std::chrono::steady_clock::time_point m_start;
};

thread_local int EngineClock::s_depth = 0;

FbError::FbError(const QString &message, int sqlCode, long gdsCode, std::vector<long> allCodes)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode),
      m_codes(std::move(allCodes))
{
    // isCancelled and isConflict look only at m_codes, so a lone code has to be in the list as
    // well.
    if (m_codes.empty() && gdsCode)
        m_codes.push_back(gdsCode);
}

bool FbError::isCancelled() const
{
    // The whole list is searched because the telling code may follow a more general one.
    for (long code : m_codes)
        if (code == isc_cancelled)
            return true;
    return false;
}

bool FbError::isConflict() const
{
    // Such an error comes from a clash with another transaction rather than from the statement
    // itself. Since transactions here do not wait for locks, it can show up at once.
    for (long code : m_codes)
        if (code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict)
            return true;
    return false;
}

Money moneyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Money();
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    if (value.metaType() == QMetaType::fromType<qlonglong>() || value.metaType() == QMetaType::fromType<int>())
        return Money::fromInt(value.toLongLong());
    return Money::fromDouble(value.toDouble());
}

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(Connection *conn) : m_conn(conn) {}

// Closing comes first, while the connection is still known for the engine clock. After detach
// m_conn is null, so a cursor may outlive its connection without touching it.
Cursor::~Cursor()
{
    close();
    if (m_conn) {
        const std::lock_guard lock(m_conn->m_cursorsLock);
        m_conn->m_cursors.erase(this);
    }
}

// Called when the connection closes. The flag makes later fetches fail with an error, so that a
// reader cannot mistake a lost connection for the end of the rows.
void Cursor::detach()
{
    close();
    m_conn = nullptr;
    m_detached = true;
}

// Compares names without regard to case. With duplicate names the first column wins, and -1 means
// there is none.
int Cursor::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Rows come from one of three places, tried in order: those read ahead by prefetch, those kept by
// bufferRest, and then the engine. The first two are moved out, so a row can be read only once.
// The check for a detached cursor comes before them, so rows held in memory are refused then too.
bool Cursor::fetch(QVariantList &row)
{
    if (m_detached)
        throw FbError(QStringLiteral("The rows cannot be read: their database connection has been closed"));
    if (m_aheadPos < m_ahead.size()) {
        row = std::move(m_ahead[m_aheadPos++]);
        if (m_aheadPos == m_ahead.size()) {
            m_ahead.clear();
            m_aheadPos = 0;
        }
        return true;
    }
    if (m_buffered) {
        if (m_pendingPos >= m_pending.size()) {
            m_atEnd = true;
            return false;
        }
        row = std::move(m_pending[m_pendingPos++]);
        return true;
    }
    // No result set means that the query was never opened or has been closed; both read as the end
    // of the rows.
    if (!m_rs || m_atEnd) {
        m_atEnd = true;
        return false;
    }
    const EngineClock clock(m_conn);
    return guarded([&] {
        Status st;
        if (m_rs->fetchNext(&st, m_buffer.data()) != IStatus::RESULT_OK) {
            m_atEnd = true;
            return false;
        }
        row.clear();
        row.reserve(int(m_columns.size()));
        for (unsigned i = 0; i < m_columns.size(); ++i)
            row.append(readValue(m_meta, i, m_buffer.data(), m_columns[i], m_conn->m_att, m_tra, m_scaledAsMoney));
        return true;
    });
}

// Makes up to n rows ready in memory, counting those already waiting, and keeps their order.
void Cursor::prefetch(int n)
{
    // The waiting rows are taken out first because fetch serves m_ahead before anything else and
    // would only hand them back. With two waiting and n at 5, up to three more are read; with n at
    // 2 or less, none.
    std::vector<QVariantList> rows(std::make_move_iterator(m_ahead.begin() + qsizetype(m_aheadPos)),
                                   std::make_move_iterator(m_ahead.end()));
    m_ahead.clear();
    m_aheadPos = 0;
    QVariantList row;
    while (int(rows.size()) < n && fetch(row))
        rows.push_back(row);
    // The reading may have met the end, so m_atEnd can be true while rows still wait here.
    m_ahead = std::move(rows);
}

// Reads all remaining rows into memory and lets go of the engine's objects, so that the cursor can
// outlast its transaction. The column descriptions stay in place.
void Cursor::bufferRest()
{
    if (m_buffered)
        return;
    QVariantList row;
    std::vector<QVariantList> rest;
    // The loop also empties m_ahead, which keeps the order. m_buffered must still be false here,
    // or fetch would look in m_pending instead of asking the engine.
    while (fetch(row))
        rest.push_back(row);
    close();
    m_pending = std::move(rest);
    m_pendingPos = 0;
    m_buffered = true;
    // Set after close, which has just marked the cursor as ended because m_buffered was not yet
    // set.
    m_atEnd = m_pending.empty();
}

// May be called repeatedly, since each handle is cleared once released. The result set and
// statement go first, and the cursor's own transaction is ended last because they live in it. A
// transaction borrowed from the connection is only forgotten, never ended.
void Cursor::close()
{
    const EngineClock clock(m_conn);
    // It stays known to its connection until it is destroyed, so that the
    // connection can detach it when it closes first.
    try {
        Status st;
        if (m_rs) {
            m_rs->close(&st);
            m_rs = nullptr;
        }
        if (m_stmt) {
            m_stmt->free(&st);
            m_stmt = nullptr;
        }
        if (m_meta) {
            m_meta->release();
            m_meta = nullptr;
        }
        if (m_ownTra) {
            m_ownTra->commit(&st);
            m_ownTra = nullptr;
        }
    } catch (const FbException &) {
        // The attachment may already be gone; nothing is left to release.
        m_rs = nullptr;
        m_stmt = nullptr;
        m_meta = nullptr;
        m_ownTra = nullptr;
    }
    m_tra = nullptr;
    // A buffered cursor can still have rows in memory, so its end mark is left alone.
    if (!m_buffered)
        m_atEnd = true;
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection() { close(); }

// Builds the attachment parameters. The page size and default character set apply only when
// creating, and a verify value of 0 leaves the check out.
static std::vector<unsigned char> buildDpb(const Connection::Params &p, bool create, int pageSize,
                                           int verify = 0)
{
    Status st;
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    // The connection talks UTF8 whatever the database stores. The UTF-8 conversions in this code
    // and the four bytes counted for each character depend on it.
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    if (verify)
        dpb->insertInt(&st, isc_dpb_verify, verify);
    if (create) {
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
    }
    const unsigned char *buf = dpb->getBuffer(&st);
    // Copied because the bytes belong to the builder, which is disposed of next.
    std::vector<unsigned char> out(buf, buf + dpb->getBufferLength(&st));
    dpb->dispose();
    return out;
}

// Creates the database and detaches from it straight away; m_att is not touched, so using the new
// database takes a separate open.
void Connection::createDatabase(const Params &params, int pageSize)
{
    guarded([&] {
        Status st;
        const std::vector<unsigned char> dpb = buildDpb(params, true, pageSize);
        IProvider *prov = master()->getDispatcher();
        IAttachment *att = prov->createDatabase(&st, params.database.toUtf8().constData(), unsigned(dpb.size()),
                                                dpb.data());
        att->detach(&st);
        prov->release();
    });
}

// Attaches with the verify flags, which has the engine check pages, records and indices during the
// attach, and then puts the information request to that same attachment. The answer is returned at
// its full 1024 bytes, zero-filled after what the engine wrote.
QByteArray Connection::validateAndAsk(const Params &params, const QByteArray &items)
{
    return guarded([&] {
        Status st;
        const std::vector<unsigned char> dpb =
            buildDpb(params, false, 0, isc_dpb_pages | isc_dpb_records | isc_dpb_indices);
        IProvider *prov = master()->getDispatcher();
        IAttachment *att = nullptr;
        try {
            att = prov->attachDatabase(&st, params.database.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        QByteArray answer(1024, '\0');
        try {
            att->getInfo(&st, unsigned(items.size()), reinterpret_cast<const unsigned char *>(items.constData()),
                         unsigned(answer.size()), reinterpret_cast<unsigned char *>(answer.data()));
        } catch (...) {
            // A second status keeps the clean-up apart from the failed request, so that the first
            // error is the one the caller sees. If detaching fails as well, the handle is released
            // instead.
            Status quiet;
            try {
                att->detach(&quiet);
            } catch (const FbException &) {
                att->release();
            }
            throw;
        }
        att->detach(&st);
        return answer;
    });
}

void Connection::open(const Params &params)
{
    // After this m_att is null, so a failed attach leaves the connection closed rather than on the
    // old database. The parameters are kept for companion.
    close();
    m_params = params;
    guarded([&] {
        Status st;
        const std::vector<unsigned char> dpb = buildDpb(params, false, 0);
        IProvider *prov = master()->getDispatcher();
        m_att = prov->attachDatabase(&st, params.database.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
        prov->release();
    });
}

// Hands out a copy made under the lock, so the caller holds no reference into a map that may be
// cleared. No value means that nothing is kept for the table.
std::optional<Connection::TableShape> Connection::keptTableShape(const QString &table) const
{
    const std::lock_guard lock(m_shapesLock);
    const auto it = m_tableShapes.find(table);
    if (it == m_tableShapes.end())
        return std::nullopt;
    return it->second;
}

void Connection::keepTableShape(const QString &table, const TableShape &shape)
{
    const std::lock_guard lock(m_shapesLock);
    m_tableShapes[table] = shape;
}

void Connection::forgetTableShapes()
{
    const std::lock_guard lock(m_shapesLock);
    m_tableShapes.clear();
}

void Connection::close() { closeAttachment(false); }

// For use after writing: a failed detach can mean that the last pages were not written, so it is
// reported here, while close keeps quiet about it.
void Connection::closeAfterWrites() { closeAttachment(true); }

// Goes from the dependents to the attachment: kept shapes, companion, cursors, transaction, then
// the attachment itself. Uncommitted work is rolled back.
void Connection::closeAttachment(bool reportDetach)
{
    forgetTableShapes();
    if (m_companion)
        m_companion->close();
    std::set<Cursor *> cursors;
    {
        const std::lock_guard lock(m_cursorsLock);
        // The set is emptied under the lock, and the cursors are detached after it is released. A
        // detached cursor no longer removes itself from the set, so nothing is lost by clearing it
        // first.
        cursors = std::exchange(m_cursors, {});
    }
    for (Cursor *c : cursors)
        c->detach();
    if (!m_att)
        return;
    if (m_tra) {
        try {
            Status st;
            m_tra->rollback(&st);
        } catch (const FbException &) {
        }
        m_tra = nullptr;
    }
    IAttachment *att = m_att;
    // Cleared before the detach, so that the connection counts as closed even when the detach
    // fails.
    m_att = nullptr;
    try {
        Status st;
        att->detach(&st);
    } catch (const FbException &e) {
        // The engine dropped the attachment already (a database shut down,
        // an engine stopped), or could not write its last pages: there is
        // nothing left to close but the handle.
        att->release();
        if (reportDetach)
            rethrow(e);
    }
}

// Asks the engine to break off the running call, which then fails in its own caller with an error
// that isCancelled recognises. That call blocks its thread, so the request has to come from
// another one.
void Connection::cancelOperation() noexcept
{
    IAttachment *att = m_att;
    if (!att)
        return;
    try {
        Status st;
        att->cancelOperation(&st, fb_cancel_raise);
    } catch (const FbException &) {
        // Nothing was running, or it ended meanwhile: nothing to stop.
    }
}

// A second attachment to the same database, opened when first asked for and again if it was
// closed. Its transactions are separate, so it does not see what this connection has not yet
// committed.
Connection &Connection::companion()
{
    ensureOpen();
    if (!m_companion)
        m_companion = std::make_unique<Connection>();
    if (!m_companion->isOpen())
        m_companion->open(m_params);
    return *m_companion;
}

void Connection::ensureOpen() const
{
    if (!m_att)
        throw FbError(QStringLiteral("Not connected to the database"));
}

// The caller owns the result and must commit it or roll it back; m_tra is not changed.
ITransaction *Connection::startOwnTransaction(bool readOnly)
{
    return guarded([&] {
        Status st;
        const std::vector<unsigned char> tpb = readTpb(readOnly);
        return m_att->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    });
}

void Connection::startTransaction(bool readOnly)
{
    const EngineClock clock(this);
    ensureOpen();
    // Explicit transactions do not nest. Code that may run inside another transaction uses
    // ReadTransaction or the inTransaction helper, which join the active one.
    if (m_tra)
        throw FbError(QStringLiteral("A transaction is already active"));
    m_tra = startOwnTransaction(readOnly);
}

// Saves the unread rows of the cursors open in the current transaction before it ends. Each one is
// read to its end, so a commit with a large result still open costs time and memory. Cursors with
// a transaction of their own are unaffected.
void Connection::detachCursors()
{
    std::set<Cursor *> cursors;
    {
        const std::lock_guard lock(m_cursorsLock);
        cursors = m_cursors;
    }
    for (Cursor *c : cursors)
        if (c->m_tra == m_tra && !c->m_ownTra)
            c->bufferRest();
}

void Connection::commit()
{
    const EngineClock clock(this);
    if (!m_tra)
        throw FbError(QStringLiteral("No transaction is active"));
    // Must come before the commit, which ends the result sets of this transaction.
    detachCursors();
    ITransaction *t = m_tra;
    guarded([&] {
        Status st;
        t->commit(&st);
    });
    // Reached only on success. After a failed commit the transaction is still active and can be
    // rolled back, which TransactionGuard and ReadTransaction rely on.
    m_tra = nullptr;
}

void Connection::rollback()
{
    const EngineClock clock(this);
    // With no transaction active this does nothing, whereas commit throws.
    if (!m_tra)
        return;
    // A table made or changed in the transaction is undone with it.
    forgetTableShapes();
    std::set<Cursor *> cursors;
    {
        const std::lock_guard lock(m_cursorsLock);
        cursors = m_cursors;
    }
    // Closed and not buffered as in commit, since the rows may show changes that are about to be
    // undone.
    for (Cursor *c : cursors)
        if (c->m_tra == m_tra && !c->m_ownTra)
            c->close();
    ITransaction *t = m_tra;
    // Cleared before the call, so a failed rollback does not leave a transaction that counts as
    // active.
    m_tra = nullptr;
    guarded([&] {
        Status st;
        t->rollback(&st);
    });
}

template <typename F>
auto Connection::inTransaction(bool readOnly, F &&fn)
{
    // Runs fn in the active transaction, or in one of its own that is committed on success and
    // rolled back on failure. A failed commit also lands in the handler below. When the
    // transaction was borrowed, an error is passed on and ending it is left to whoever started it.
    ensureOpen();
    ITransaction *own = m_tra ? nullptr : startOwnTransaction(readOnly);
    ITransaction *tra = m_tra ? m_tra : own;
    try {
        auto result = fn(tra);
        if (own) {
            guarded([&] {
                Status st;
                own->commit(&st);
            });
        }
        return result;
    } catch (...) {
        if (own) {
            try {
                Status st;
                own->rollback(&st);
            } catch (...) {
            }
        }
        throw;
    }
}

// Runs one statement and returns the number of records it affected, or 0 for a SELECT. If given,
// returned receives the output row: the first row of a SELECT or the values of a RETURNING clause.
// It is left untouched when a SELECT finds no row.
int Connection::execute(const QString &sql, const QVariantList &params, QVariantList *returned)
{
    const EngineClock clock(this);
    return inTransaction(false, [&](ITransaction *tra) {
        return guarded([&] {
            Status st;
            IStatement *stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                              IStatement::PREPARE_PREFETCH_METADATA);
            ++m_statementCount;
            if (isDdl(stmt)) {
                ++m_ddlCount;
                // A statement that defines or alters tables may make the kept shapes stale, so all
                // are dropped and have to be kept anew.
                forgetTableShapes();
            }
            try {
                // Only a SELECT counts as a read, where a text that no column can hold becomes
                // NULL. An UPDATE or DELETE counts as a write even for the parameters in its WHERE
                // clause, so the engine may refuse such a text.
                ParamMessage in(m_att, tra, stmt, params,
                                stmt->getType(&st) == isc_info_sql_stmt_select ? ParamUse::Read : ParamUse::Write);
                IMessageMetadata *out = stmt->getOutputMetadata(&st);
                std::vector<unsigned char> outBuf(out->getMessageLength(&st));
                const bool hasOut = out->getCount(&st) > 0;
                auto keepOutput = [&] {
                    const auto cols = describeColumns(out);
                    returned->clear();
                    for (unsigned i = 0; i < cols.size(); ++i)
                        returned->append(readValue(out, i, outBuf.data(), cols[i], m_att, tra));
                };
                if (stmt->getType(&st) == isc_info_sql_stmt_select) {
                    // A SELECT given to execute: run it and keep its first row.
                    IResultSet *rs = stmt->openCursor(&st, tra, in.meta(), in.data(), out, 0);
                    if (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK && returned)
                        keepOutput();
                    rs->close(&st);
                    out->release();
                    stmt->free(&st);
                    return 0;
                }
                // The output message is passed only when the statement has output columns;
                // otherwise both it and its buffer are null.
                stmt->execute(&st, tra, in.meta(), in.data(), hasOut ? out : nullptr, hasOut ? outBuf.data() : nullptr);
                const int count = int(stmt->getAffectedRecords(&st));
                if (hasOut && returned)
                    keepOutput();
                out->release();
                stmt->free(&st);
                return count;
            } catch (...) {
                Status st2;
                try {
                    stmt->free(&st2);
                } catch (...) {
                }
                throw;
            }
        });
    });
}

// Opens a query for reading row by row. Inside an explicit transaction the cursor shares it;
// otherwise it gets a read-only one of its own, which lasts until the cursor is closed.
std::unique_ptr<Cursor> Connection::openCursor(const QString &sql, const QVariantList &params,
                                               TextCannotMatch cannotMatch)
{
    const EngineClock clock(this);
    ensureOpen();
    std::unique_ptr<Cursor> cur(new Cursor(this));
    if (m_tra) {
        cur->m_tra = m_tra;
    } else {
        cur->m_ownTra = startOwnTransaction(true);
        cur->m_tra = cur->m_ownTra;
    }
    {
        const std::lock_guard lock(m_cursorsLock);
        // Registered before anything can fail in the prepare. If that throws, the unique_ptr
        // destroys the cursor, whose destructor frees what was acquired and takes it off the list
        // again.
        m_cursors.insert(cur.get());
    }
    guarded([&] {
        Status st;
        cur->m_stmt = m_att->prepare(&st, cur->m_tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        ParamMessage in(m_att, cur->m_tra, cur->m_stmt, params, ParamUse::Read);
        cur->m_meta = cur->m_stmt->getOutputMetadata(&st);
        cur->m_columns = describeColumns(cur->m_meta);
        cur->m_buffer.assign(cur->m_meta->getMessageLength(&st), 0);
        // The caller has said that an unmatchable text means no rows, so the query is not run and
        // fetch reports the end at once; the columns are described all the same. Otherwise the
        // query runs with NULL bound, and may still find rows through other conditions, such as
        // the second half of an OR.
        if (cannotMatch == TextCannotMatch::NoRows && in.textCannotMatch()) {
            cur->m_atEnd = true;
            return;
        }
        ++m_statementCount;
        cur->m_rs = cur->m_stmt->openCursor(&st, cur->m_tra, in.meta(), in.data(), cur->m_meta, 0);
    });
    return cur;
}

// Returns the first column of the first row. No row and a NULL value both give an invalid
// QVariant. The cursor ends with the call, and so does any transaction it opened for itself.
QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const EngineClock clock(this);
    auto cur = openCursor(sql, params);
    QVariantList row;
    if (cur->fetch(row) && !row.isEmpty())
        return row.first();
    return QVariant();
}

// Prepares the statement without running it, so no parameter values are needed and nothing is
// changed.
std::vector<ColumnInfo> Connection::describe(const QString &sql)
{
    const EngineClock clock(this);
    return inTransaction(true, [&](ITransaction *tra) {
        return guarded([&] {
            Status st;
            IStatement *stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                                              IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata *out = stmt->getOutputMetadata(&st);
            auto c = describeColumns(out);
            out->release();
            stmt->free(&st);
            return c;
        });
    });
}

QString Connection::plan(const QString &sql)
{
    const EngineClock clock(this);
    return inTransaction(true, [&](ITransaction *tra) {
        return guarded([&] {
            Status st;
            IStatement *stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6, 0);
            const char *text = stmt->getPlan(&st, false);
            // Copied before the statement is freed, because the text belongs to it. A statement
            // without a plan gives an empty string.
            QString p = text ? QString::fromUtf8(text).trimmed() : QString();
            stmt->free(&st);
            return p;
        });
    });
}

// ---------------------------------------------------------------- TransactionGuard

TransactionGuard::TransactionGuard(Connection &conn) : m_conn(conn) { m_conn.startTransaction(); }

TransactionGuard::~TransactionGuard()
{
    // Undoes the work unless commit succeeded or the transaction was already ended through the
    // connection. Errors are swallowed because an exception leaving a destructor would end the
    // program.
    if (m_done || !m_conn.inTransaction())
        return;
    try {
        m_conn.rollback();
    } catch (...) {
        // A connection that is already gone has nothing left to undo.
    }
}

void TransactionGuard::commit()
{
    m_conn.commit();
    // Not reached when the commit throws, so the destructor then rolls back.
    m_done = true;
}

// ---------------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection &conn) : m_conn(conn), m_own(!conn.inTransaction())
{
    // Starts a read-only transaction only when none is active. Otherwise this object joins the
    // existing one, and its destructor leaves that one alone.
    if (m_own)
        m_conn.startTransaction(true);
}

ReadTransaction::~ReadTransaction()
{
    if (!m_own || !m_conn.inTransaction())
        return;
    try {
        // Commit keeps the rows of cursors still open in it for their readers.
        m_conn.commit();
    } catch (...) {
        // A failed commit leaves the transaction active, so it is rolled back to keep the
        // connection usable for the next one.
        try {
            m_conn.rollback();
        } catch (...) {
            // A connection that is already gone has nothing left to end.
        }
    }
}

} // namespace storedb
