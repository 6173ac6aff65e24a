// Data sets over the Firebird client layer: a query on SQL text and a table
// on one table name, with a current row, the states browse, edit and insert,
// typed fields, look-up and calculated fields, filters, a master link and
// the before/after events the forms wire.
//
// A table is kept in the order of its primary key and read a page at a time:
// only the rows around the current one are held, and moving far (First, Last,
// Locate) asks the database for a new page instead of reading the rows in
// between. A query reads its rows forward as they are needed.
//
// This header gives the whole layer (fields, queries and tables too); the
// pieces live in field.h, filterexpr.h, query.h and table.h, and the page
// window's members in pagewindow.cpp.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantList>

#include "storedb/fbclient.h"
#include "storedb/field.h"
#include "storedb/filterexpr.h"

namespace storedb {

class DataSource;

class DataSet : public QObject, private FilterFields {
    Q_OBJECT
public:
    ~DataSet() override;

    Connection *connection() const { return m_conn; }
    void setConnection(Connection *conn);

    // Persistent fields, declared before opening. When any are declared,
    // only they are reachable and opening fails when the data lacks one.
    Field *addField(const QString &name, FieldType type, int size = 0);
    Field *addLookupField(const QString &name, FieldType type, int size, DataSet *lookupDataSet,
                          const QString &keyField, const QString &lookupKeyField, const QString &resultField);
    Field *addCalcField(const QString &name, FieldType type, int size = 0);

    void Open();
    // Opens a query on rows already opened elsewhere (on a worker thread,
    // perhaps on another connection) by openCursorFor() with the very SQL
    // and values this data set would run; its statement is not run again.
    void OpenWith(std::unique_ptr<Cursor> rows);
    // The cursor a data set reads its rows from (scaled columns as Money).
    static std::unique_ptr<Cursor> openCursorFor(Connection &conn, const QString &sql, const QVariantList &params,
                                                 TextCannotMatch cannotMatch = TextCannotMatch::BindNull);
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    DataSetState State() const { return m_state; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecordCount();
    bool IsEmpty();

    // Field by name in any case; FieldByName throws for an unknown name.
    Field *FieldByName(const QString &name) const;
    Field *FindField(const QString &name) const;
    const std::vector<Field *> &Fields() const { return m_fieldList; }

    // Moves to the first row whose field equals the value exactly; the
    // current row stays where it was when there is none. A text the field
    // cannot hold (outside the code page, longer than the field) equals no
    // row; so for Lookup.
    bool Locate(const QString &fieldName, const QVariant &value);
    // The result field of the first row whose key field equals the value,
    // without moving; null when there is none.
    QVariant Lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField);

    // Filter text: comparisons of fields with numbers or quoted texts
    // joined by and/or ("SubsID=12", "State<1000 and Name<>'x'"); it and the
    // record-filter callback apply while Filtered is on.
    void setFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool on);

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Reads the rows again and keeps the current one. A row being inserted
    // or edited stays pending with its changes; nothing is posted.
    void Refresh();

    // Events, called with this data set.
    std::function<void(DataSet &)> BeforePost;
    std::function<void(DataSet &)> AfterInsert;
    std::function<void(DataSet &)> AfterScroll;
    std::function<void(DataSet &)> OnCalcFields;
    // Record filter: true keeps the row (only while Filtered).
    std::function<bool(DataSet &)> OnFilterRecord;

    // Master link: the rows whose detailFields equal the master's
    // masterFields (names separated by ';'), followed as the master moves.
    void setMasterSource(DataSource *source, const QString &masterFields, const QString &detailFields);

    // Rows read from the database so far (tests count them).
    quint64 rowsFetched() const { return m_rowsFetched; }
    // Rows per page for tables, and the most rows a table keeps at once.
    void setPageSize(int rows) { m_pageSize = qMax(2, rows); }
    void setMaxBufferedRows(int rows) { m_maxRows = qMax(4 * m_pageSize, rows); }

    // Row window for grids: indexes into the rows held now.
    int bufferedCount() const { return int(m_rows.size()); }
    int currentIndex() const { return m_pos; }
    bool canFetchForward() const;
    void fetchForward();
    bool canFetchBackward() const;
    void fetchBackward();
    // Makes a held row current (a grid selection).
    void setCurrentIndex(int index);
    // The value of a field in a held row, as displayed or raw.
    QVariant valueAt(int index, Field *field);
    QString displayTextAt(int index, Field *field);
    // True while the current row is the pending inserted one.
    bool isInserting() const { return m_state == DataSetState::Insert; }
    // Where a grid shows the pending inserted row among the held ones, -1
    // when no row is being inserted.
    int insertIndex() const;
    bool Modified() const { return m_modified; }

signals:
    // Opened, closed or read again: every row may have changed.
    void dataSetChanged();
    // Rows were added at the end / front, or dropped to keep memory bounded.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    void rowsAboutToBePrepended(int count);
    void rowsPrepended(int count);
    void rowsAboutToBeDropped(int first, int count);
    void rowsDropped(int first, int count);
    // A field of the current row changed (null: the whole row).
    void recordChanged(storedb::Field *field);
    // The current row moved.
    void scrolled();
    void stateChanged();
    // A post, delete or refresh changed stored data (look-ups read again).
    void contentChanged();
    // About to post or leave the pending row: controls put what is typed
    // into their fields now.
    void updateRecord();

protected:
    explicit DataSet(QObject *parent);
    // Where the rows come from; set by the query or the table on opening.
    struct Source {
        QString selectSql;          // full SQL of a query
        QVariantList params;
        QString table;              // stored table name when the rows are one table's
        bool paged = false;         // keyed table read by pages
    };
    virtual Source prepareSource() = 0;

private:
    friend class Field;
    struct Row {
        QVariantList values;
        QVariantList calc;
        bool calcDone = false;
    };
    // While the held rows are replaced whole, no row-by-row signals go out;
    // the caller tells the controls with dataSetChanged afterwards.
    struct QuietRows {
        explicit QuietRows(DataSet *ds) : d(ds) { ++d->m_quiet; }
        ~QuietRows() { --d->m_quiet; }
        DataSet *d;
    };

    Field *createField(const QString &name, FieldType type, int size, FieldKind kind);
    void bindFields(const std::vector<ColumnInfo> &cols);
    void readTableMeta(const QString &table);
    QString columnListSql() const;
    QString whereSql(QVariantList &params, const QString &extra = QString()) const;
    QString orderSql(bool descending) const;
    QString keyCompareSql(const QString &op, const QVariantList &keyValues, QVariantList &params) const;
    // The condition that picks one stored row by its key (or its DB_KEY).
    QString rowKeySql(const QVariantList &key, QVariantList &params) const;
    // The column that stands for the key of a table without one.
    static inline const QString kDbKey = QStringLiteral("RDB$DB_KEY");
    QVariantList keyOf(const Row &row) const;
    QVariantList rowKeyValues(const QVariantList &values) const;
    std::vector<Row> readPage(const QString &extraWhere, const QVariantList &extraParams, bool descending,
                              int limit);
    Row makeRow(const QVariantList &values) const;
    bool acceptRow(const Row &row);
    void loadFromStart();
    void loadAtKey(const QVariantList &key);
    void loadLast();
    bool appendPage();
    bool prependPage();
    void trimFront();
    void trimBack();
    bool fetchQueryRows(int count);
    void resetRows();
    // Open and Refresh without their signals, which go out after the quiet.
    void openQuietly();
    // The opening of a table (read by pages along its key, or on a cursor
    // when it has none) and of a query (read forward on its cursor).
    void openTable();
    void openQuery();
    // The table's columns and key, from the catalogue the first time.
    Connection::TableShape tableShape(const QString &table);
    // The columns a table is read with: every one for dynamic fields, else
    // the persistent fields' and the key's.
    std::vector<ColumnInfo> tableColumns(const std::vector<ColumnInfo> &all) const;
    // The rows of a table without a key, in stored order, through the filter.
    std::unique_ptr<Cursor> openUnkeyedRows();
    void refreshQuietly();

    const Row *activeRow() const;
    Row *activeRowMutable();
    QVariant fieldValue(const Field *f) const;
    void setFieldValue(Field *f, const QVariant &value);
    void ensureCalc(Row &row, int index);
    void checkActive() const;
    void checkBrowseMode();
    void doScroll();
    void beginInsert(bool append);
    void checkRequired();
    void postInsert();
    void postEdit();
    QVariantList reReadRow(const QVariantList &key);
    void linkFromMaster(bool reopen);
    void parseFilter();
    // The filter as SQL, empty when rows must be tested one by one.
    QString filterSql(QVariantList &params) const;
    void reloadFiltered();
    void reloadFilteredRows();
    int filterFieldIndex(const QString &name) const override;
    QString filterFieldColumn(int field) const override;
    QVariant filterFieldValue(int field) const override;
    // A cursor that reads scaled columns as Money.
    std::unique_ptr<Cursor> openRows(const QString &sql, const QVariantList &params);
    // The steps of Locate: the current row's key (empty when none), going
    // back to it after a search that moved the window and found nothing,
    // making a found held row current (the window read anew or not), the
    // first held row at or after `from` whose field equals the value
    // (reading on as needed; -1 when none), the first stored key after
    // `after` whose column equals it (empty when none), and the searches of
    // a keyed table by its column and from its first row.
    QVariantList currentKey() const;
    void returnToKey(const QVariantList &key);
    void showLocated(int index, bool reloaded);
    int findForward(int from, Field *f, const QVariant &wanted);
    QVariantList firstKeyWith(Field *f, const QVariant &wanted, const QVariantList &after);
    bool locateStored(Field *f, const QVariant &wanted);
    bool locateFromStart(Field *f, const QVariant &wanted);
    // Lookup and valueAt with amounts as held.
    QVariant lookupHeld(const QString &keyField, const QVariant &keyValue, const QString &resultField);
    QVariant heldValueAt(int index, Field *field);

    Connection *m_conn = nullptr;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<Field *> m_fieldList;
    bool m_persistentFields = false;
    int m_dataCount = 0;   // data columns in a row
    int m_calcCount = 0;
    Source m_source;
    std::vector<ColumnInfo> m_columns;      // selected columns, in row order
    std::vector<int> m_keySlots;            // row slots of the key columns
    QStringList m_keyColumns;               // stored key column names
    bool m_useDbKey = false;                // keyless table: rows by RDB$DB_KEY
    int m_dbKeySlot = -1;

    std::deque<Row> m_rows;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_atStart = true;                  // the held rows begin at the first row
    bool m_atEnd = true;                    // the held rows reach the last row
    QVariantList m_frontKey, m_backKey;     // key bounds of the rows read for the window
    int m_pageRaw = 0;                      // rows the last page read, refused ones included
    QVariantList m_pageLastKey;
    std::unique_ptr<Cursor> m_cursor;       // query rows not read yet
    std::unique_ptr<Cursor> m_adopted;      // handed to OpenWith, taken by the opening
    int m_pageSize = 64;
    int m_maxRows = 2048;
    quint64 m_rowsFetched = 0;
    int m_quiet = 0;

    Row m_editRow;                          // the row being edited or inserted
    std::vector<bool> m_changed;            // its data slots written since Edit/Insert
    bool m_modified = false;
    bool m_appendMode = false;
    const Row *m_ctxRow = nullptr;          // a held row read outside the current one
    bool m_inCalc = false;

    QString m_filterText;
    bool m_filtered = false;
    FilterExpr m_filterTree;

    QPointer<DataSource> m_masterSource;
    QStringList m_masterFields, m_detailFields;
    QVariantList m_masterValues;
    QMetaObject::Connection m_masterScrollConn, m_masterChangeConn, m_masterRecordConn;
};

} // namespace storedb

// Callers of the data-set layer include this one header for all of it.
#include "storedb/query.h"
#include "storedb/table.h"
