// Thin layer over the Firebird client library's object interface: one
// attachment, explicit read-committed transactions, prepared statements with
// bound parameters and cursors that fetch rows as they are asked for.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "core/money.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}

namespace storedb {

// Every failure of the client layer; the text is Firebird's own message.
class FbError : public std::runtime_error {
public:
    explicit FbError(const QString &message, int sqlCode = 0, long gdsCode = 0, std::vector<long> allCodes = {});
    QString message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }
    // True when another transaction holds or has changed the rows this one
    // tried to change (an update conflict, a lock conflict or a deadlock):
    // the change was refused whole and may be tried again.
    bool isConflict() const;
    // True when the statement was stopped by cancelOperation().
    bool isCancelled() const;
    // Every engine code of the status, in order.
    const std::vector<long> &codes() const { return m_codes; }
    // The system's error number the engine passed on (a write to its file
    // refused with ENOSPC, say); 0 when it named none.
    int systemError() const { return m_systemError; }
    void setSystemError(int error) { m_systemError = error; }

private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
    std::vector<long> m_codes; // every engine code of the status, in order
    int m_systemError = 0;
};

enum class ColumnType {
    SmallInt,
    Integer,
    BigInt,
    Double,
    Numeric, // scaled SMALLINT/INTEGER/BIGINT (NUMERIC, DECIMAL)
    Text,
    Date,
    Time,
    Timestamp,
    TextBlob,
    BinaryBlob,
    Boolean,
    Octets, // fixed binary text such as RDB$DB_KEY
};

struct ColumnInfo {
    QString name;     // alias as the statement gives it
    QString relation; // table it comes from, when any
    QString field;    // column of that table, when any
    ColumnType type = ColumnType::Text;
    int scale = 0;    // digits after the point for Numeric
    int size = 0;     // characters for Text, bytes for Octets
};

class Connection;
class EngineClock;

// What a SELECT does with a text parameter that no stored text can equal
// (see Connection::execute).
enum class TextCannotMatch {
    BindNull, // the statement runs with NULL in the text's place
    // The statement is prepared, for its columns, but not run: its cursor
    // gives no row. Only for a statement whose every row must match each of
    // its texts (its conditions on them joined by AND), where the engine
    // could give none.
    NoRows,
};

// A money value of a result row or a scalar: a scaled column read as Money
// exactly; a floating column rounded to the nearest 1/10000; NULL as 0.
Money moneyValue(const QVariant &value);

// Rows of one SELECT, fetched from the server on demand. Values come back as
// QVariant: integers as qint64, floating and scaled numbers as double (scaled
// ones as Money when asked, below), texts
// as QString, binary blobs and octets as QByteArray, DATE as QDate, TIME as
// QTime, TIMESTAMP as QDateTime; NULL as an invalid QVariant.
class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // -1 when absent, any case
    // Reads the next row; false at the end.
    bool fetch(QVariantList &row);
    // Reads up to n rows ahead, now, so that the engine's work for them is
    // done on the calling thread; fetch() hands them out first.
    void prefetch(int n);
    // Scaled numbers of at most four decimals read from now on come back as
    // Money, exactly as stored, instead of as double.
    void setScaledAsMoney(bool on) { m_scaledAsMoney = on; }
    bool atEnd() const { return m_atEnd && m_aheadPos >= m_ahead.size(); }
    void close();

private:
    friend class Connection;
    Cursor(Connection *conn);
    void bufferRest(); // keeps the remaining rows when the transaction ends
    void detach();     // its connection closes: every later fetch raises

    Connection *m_conn; // null once the connection has closed
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_rs = nullptr;
    Firebird::IMessageMetadata *m_meta = nullptr;
    Firebird::ITransaction *m_ownTra = nullptr; // read-only transaction of its own
    Firebird::ITransaction *m_tra = nullptr;    // the one it reads in
    std::vector<ColumnInfo> m_columns;
    std::vector<unsigned char> m_buffer;
    std::vector<QVariantList> m_ahead; // rows read by prefetch(), not yet handed out
    size_t m_aheadPos = 0;
    std::vector<QVariantList> m_pending; // buffered rows after bufferRest()
    size_t m_pendingPos = 0;
    bool m_buffered = false;
    bool m_atEnd = false;
    bool m_detached = false;
    bool m_scaledAsMoney = false;
};

class Connection {
public:
    struct Params {
        QString database; // a path, or host:path for a server
        QString user = QStringLiteral("SYSDBA");
        QString password;
    };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Creates a new database with the store's character set (WIN1252).
    static void createDatabase(const Params &params, int pageSize = 8192);
    // Attaches with the engine's full validation of every page, record and
    // index (the validation corrects what it can on the way), asks the
    // database the information items `items` and detaches. Returns the raw
    // answer. Needs the database not to be attached by anyone.
    static QByteArray validateAndAsk(const Params &params, const QByteArray &items);

    void open(const Params &params);
    // Never throws: a connection the engine has already dropped closes
    // quietly. Its cursors are detached and raise an error when read.
    void close();
    // As close(), but a detach the engine refuses is thrown as FbError: the
    // engine writes its last pages as the last attachment goes, and a write
    // it could not make (a full disk) is told only there.
    void closeAfterWrites();
    bool isOpen() const { return m_att != nullptr; }
    const Params &params() const { return m_params; }

    // Explicit transaction. While one is open every statement, post and
    // cursor of this connection joins it; otherwise each statement commits
    // on its own. A read-only one refuses every change (see ReadTransaction).
    void startTransaction(bool readOnly = false);
    void commit();
    void rollback();
    bool inTransaction() const { return m_tra != nullptr; }

    // Runs a statement and returns the rows it changed. Statements with
    // RETURNING fill *returned with their output row.
    //
    // In a SELECT (opened as a cursor, read by scalar, or run here) a text
    // parameter that no stored text can equal (a character outside the
    // store's code page, or longer than the column it is set against) is
    // bound as NULL: it matches nothing, so a look-up of what a clerk typed
    // or scanned finds nothing, as an unknown number does, and a count comes
    // out 0. A typed text in a SELECT is therefore set against a column by
    // =, STARTING WITH or CONTAINING, never by <>, NOT or a range. Any other
    // statement hands the engine its texts as they are.
    int execute(const QString &sql, const QVariantList &params = {}, QVariantList *returned = nullptr);
    std::unique_ptr<Cursor> openCursor(const QString &sql, const QVariantList &params = {},
                                       TextCannotMatch cannotMatch = TextCannotMatch::BindNull);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Columns of a SELECT without running it.
    std::vector<ColumnInfo> describe(const QString &sql);
    // The engine's plan of a statement, prepared but not run ("PLAN ..."
    // lines, one per query part), as SET PLAN shows it.
    QString plan(const QString &sql);

    // Asks the engine to stop the statement this connection is running on
    // another thread; that call then fails with FbError::isCancelled(). Safe
    // from any thread; nothing happens when nothing runs.
    void cancelOperation() noexcept;

    // A second attachment to the same database, opened on first use with
    // these parameters and closed with this connection: for reads run on a
    // worker thread while this one stays free for the window.
    Connection &companion();

    // What opening a table reads from the catalogue, its columns and its
    // primary key, kept for the openings that follow on this connection: the
    // kept shapes are forgotten whenever a DDL statement runs here, a
    // transaction rolls back or the connection closes.
    struct TableShape {
        std::vector<ColumnInfo> columns;
        QStringList keyColumns;
    };
    std::optional<TableShape> keptTableShape(const QString &table) const;
    void keepTableShape(const QString &table, const TableShape &shape);

    // Counts every statement run (for tests that must see none ran); one
    // only prepared (TextCannotMatch::NoRows) is not counted.
    quint64 statementCount() const { return m_statementCount; }
    quint64 ddlCount() const { return m_ddlCount; }
    // Nanoseconds spent so far in this layer's calls to the engine:
    // statements, fetches, and the transactions started, committed or
    // rolled back for them. A call made inside another counts once.
    qint64 engineNanoseconds() const { return m_engineNs; }

private:
    friend class Cursor;
    friend class EngineClock;
    Firebird::ITransaction *startOwnTransaction(bool readOnly);
    void closeAttachment(bool reportDetach);
    // Runs fn in the explicit transaction, or in one of its own that commits
    // when fn returns and rolls back when it throws.
    template <typename F>
    auto inTransaction(bool readOnly, F &&fn);
    void detachCursors();
    void ensureOpen() const;

    Firebird::IAttachment *m_att = nullptr; // set and cleared on the owning thread only
    Firebird::ITransaction *m_tra = nullptr;
    Params m_params;
    // A cursor of the companion may be closed on the window's thread while a
    // worker opens another: the set is kept under its lock.
    std::mutex m_cursorsLock;
    std::set<Cursor *> m_cursors;
    std::unique_ptr<Connection> m_companion;
    mutable std::mutex m_shapesLock;
    std::map<QString, TableShape> m_tableShapes;
    void forgetTableShapes();
    std::atomic<quint64> m_statementCount = 0;
    quint64 m_ddlCount = 0;
    std::atomic<qint64> m_engineNs = 0;
};

// One explicit transaction of a connection, for a change of several rows:
// started when made, rolled back when it goes out of scope uncommitted, so
// any error between start and commit leaves nothing behind.
class TransactionGuard {
public:
    explicit TransactionGuard(Connection &conn);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// The look-ups of one screen or command read in one read-only transaction
// instead of one each: started when made, committed when it goes out of
// scope. Where the connection is already in a transaction, the look-ups
// join that one and this does nothing. Nothing can be written while it is
// open, so it ends before any change (and before any dialog is shown).
class ReadTransaction {
public:
    explicit ReadTransaction(Connection &conn);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Connection &m_conn;
    bool m_own;
};

} // namespace storedb
