/*
 * Gives a table or a query the behaviour of a scrollable, editable list of records. Opening
 * prepares the source, binds the fields to column slots and takes in the first rows; after that a
 * table with a primary key is read page by page around a key, while other sources are read forward
 * from one cursor. Field reads go through activeRow, so filters, calculations and editing share
 * one path and differ in the row it picks. Moves settle a pending edit first, through
 * checkBrowseMode. Listeners hear by signal once the rows are in place, and linked detail sets
 * reload on those signals.
 */
#include "storedb/dataset.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "storedb/datasource.h"
#include "core/textformat.h"

namespace storedb {

namespace {

// Booleans are handled as integers and exact numerics as floats. The return after the switch
// answers for a value outside the listed types.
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

QString notInEditMode() { return QStringLiteral("Dataset not in edit or insert mode"); }

// The one table every column comes from, empty when there is none (a
// computed column, or columns of two tables).
QString singleRelation(const std::vector<ColumnInfo> &columns)
{
    QString relation;
    for (const ColumnInfo &c : columns) {
        if (c.relation.isEmpty() || c.field.isEmpty() || (!relation.isEmpty() && c.relation != relation))
            return QString();
        relation = c.relation;
    }
    return relation;
}

} // namespace

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QObject *parent) : QObject(parent) {}

// The fields belong to the data set, so a Field pointer must not outlive it. Dynamic fields die
// sooner still: bindFields deletes and remakes them at the next opening.
DataSet::~DataSet()
{
    for (Field *f : m_fieldList)
        delete f;
}

void DataSet::setConnection(Connection *conn)
{
    // The held rows and the cursor come from the old connection, so they are given up before the
    // new one is set.
    if (Active())
        Close();
    m_conn = conn;
}

Field *DataSet::createField(const QString &name, FieldType type, int size, FieldKind kind)
{
    if (Active())
        throw DataSetError(QStringLiteral("Cannot add the field '%1' to an open data set").arg(name));
    if (FindField(name))
        throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    Field *f = new Field(this, name, type, size, kind);
    m_fieldList.push_back(f);
    // One field made by hand switches the whole data set to persistent fields: from then on
    // bindFields keeps the list and looks for a column for each data field, and a table is read
    // with the named columns and its key instead of all columns.
    m_persistentFields = true;
    return f;
}

Field *DataSet::addField(const QString &name, FieldType type, int size)
{
    return createField(name, type, size, FieldKind::Data);
}

Field *DataSet::addLookupField(const QString &name, FieldType type, int size, DataSet *lookupDataSet,
                               const QString &keyField, const QString &lookupKeyField, const QString &resultField)
{
    Field *f = createField(name, type, size, FieldKind::Lookup);
    f->setLookup(lookupDataSet, keyField, lookupKeyField, resultField);
    return f;
}

Field *DataSet::addCalcField(const QString &name, FieldType type, int size)
{
    return createField(name, type, size, FieldKind::Calculated);
}

Field *DataSet::FindField(const QString &name) const
{
    for (Field *f : m_fieldList)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Throws where FindField returns null, so callers may use the result without a check. Names match
// regardless of case.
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

// Fills m_keyColumns with the primary key's columns in key order, which the key comparisons and
// rowKeyValues rely on. The names are trimmed because the catalogue pads them with blanks. A table
// without a primary key leaves the list empty, and openTable then identifies rows by kDbKey.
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
    // The columns come out in the order of m_columns, so a column's index there is also its slot
    // in a fetched row. kDbKey goes in unquoted because it is not a column of the table.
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
            // The row identifier is fetched with the row and stays in its values at m_dbKeySlot,
            // but gets no field, so screens do not see it.
            if (m_useDbKey && int(i) == m_dbKeySlot)
                continue;
            Field *f = new Field(this, cols[i].name, fieldTypeOf(cols[i]), cols[i].size, FieldKind::Data);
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
            // A text field declared without a size takes the column's, which canEqualStored later
            // needs to tell whether a text fits.
            if (f->m_type == FieldType::String && f->m_size == 0)
                f->m_size = cols[size_t(found)].size;
        }
    }
    m_calcCount = 0;
    // Calculated fields are numbered on their own, because their m_slot points into Row::calc and
    // not into Row::values. With data fields in slots 0 to 4, the first two calculated fields
    // still get slots 0 and 1. Look-up caches are emptied here so that a reopened data set does
    // not answer from an earlier opening.
    for (Field *f : m_fieldList) {
        if (f->m_kind == FieldKind::Calculated)
            f->m_slot = m_calcCount++;
        if (f->m_kind == FieldKind::Lookup)
            f->m_lookupCache.clear();
        f->m_floatColumn = f->m_kind == FieldKind::Data && cols[size_t(f->m_slot)].type == ColumnType::Double;
    }
    m_dataCount = int(cols.size());
    // The key is found whole or not at all. If the key is A and B and a query selects only A, the
    // slots are cleared, since A alone could fit several rows; openQuery then drops the table
    // name.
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
    }
}

void DataSet::Open()
{
    if (Active())
        return;
    openQuietly();
    // Told once the rows are in place and the quiet is over, so that views
    // hear of every row read from here on.
    emit stateChanged();
    emit dataSetChanged();
    doScroll();
}

void DataSet::OpenWith(std::unique_ptr<Cursor> rows)
{
    // Without this an open data set would make Open return at once and the new rows would be
    // ignored. The cursor is held in m_adopted just for the length of the call: openQuery takes it
    // in place of running the statement, and whatever is left is released on success and on
    // failure.
    Close();
    m_adopted = std::move(rows);
    try {
        Open();
    } catch (...) {
        m_adopted.reset();
        throw;
    }
    m_adopted.reset();
}

void DataSet::openQuietly()
{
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

    if (!m_source.table.isEmpty() && m_source.selectSql.isEmpty())
        openTable();
    else
        openQuery();
    // The first row becomes current. m_bof is true even though a row is there, while m_eof is true
    // only for an empty result, so a loop that runs until Eof works straight after opening.
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
}

Connection::TableShape DataSet::tableShape(const QString &table)
{
    // The catalogue is asked once per connection (Connection::keptTableShape).
    if (std::optional<Connection::TableShape> kept = m_conn->keptTableShape(table))
        return *kept;
    // The name is compared exactly as the catalogue stores it, so a different case counts as a
    // missing table.
    const auto exists =
        m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table});
    if (exists.toLongLong() == 0)
        throw DataSetError(QStringLiteral("Table '%1' does not exist").arg(table));
    // This fills m_keyColumns as a side effect, and the shape below copies it; the two steps
    // cannot change places.
    readTableMeta(table);
    const Connection::TableShape shape{m_conn->describe(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table)),
                                       m_keyColumns};
    m_conn->keepTableShape(table, shape);
    return shape;
}

// Picks the columns to select. With persistent fields these are the fields' own columns plus the
// key's, even where no field shows the key, because bindFields must find a slot for each key
// column. A single field NAME on a table keyed by ID gives NAME and ID. A field without a column
// throws.
std::vector<ColumnInfo> DataSet::tableColumns(const std::vector<ColumnInfo> &all) const
{
    std::vector<ColumnInfo> chosen;
    if (!m_persistentFields) {
        chosen = all;
    } else {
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
        for (Field *f : m_fieldList) {
            if (f->m_kind != FieldKind::Data)
                continue;
            const ColumnInfo *c = findCol(f->m_name);
            if (!c) {
                const QString who = objectName().isEmpty() ? m_source.table : objectName();
                throw DataSetError(QStringLiteral("%1: Field '%2' not found").arg(who, f->m_name));
            }
            add(*c);
        }
        for (const QString &k : m_keyColumns)
            if (const ColumnInfo *c = findCol(k))
                add(*c);
    }
    // Later SQL is built from the field name, so a column described without one takes its result
    // name.
    for (ColumnInfo &c : chosen)
        if (c.field.isEmpty())
            c.field = c.name;
    return chosen;
}

void DataSet::openTable()
{
    // Its stored columns, its key, and the persistent fields' columns
    // checked against them.
    const Connection::TableShape shape = tableShape(m_source.table);
    m_keyColumns = shape.keyColumns;
    m_columns = tableColumns(shape.columns);
    // The key decides how the table is read. With one, pages can be fetched from any key onwards;
    // without one, the rows come from one forward cursor and carry kDbKey as an extra last column
    // to tell them apart.
    m_source.paged = !m_keyColumns.isEmpty();
    if (!m_source.paged) {
        m_useDbKey = true;
        ColumnInfo k;
        k.name = kDbKey;
        k.field = kDbKey;
        k.type = ColumnType::Octets;
        k.size = 8;
        m_dbKeySlot = int(m_columns.size());
        m_columns.push_back(k);
    }
    bindFields(m_columns);
    // The filter names the fields just bound.
    if (m_filtered)
        parseFilter();
    // The state is set before any row is read, because fieldValue gives an empty value while the
    // data set is inactive and a record filter would then judge empty fields. A failed load sets
    // it back.
    m_state = DataSetState::Browse;
    try {
        if (m_source.paged) {
            loadFromStart();
        } else {
            m_cursor = openUnkeyedRows();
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
}

std::unique_ptr<Cursor> DataSet::openUnkeyedRows()
{
    QVariantList params;
    const QString where = whereSql(params);
    return openRows(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                        + quoteIdentifier(m_source.table) + where,
                    params);
}

void DataSet::openQuery()
{
    // Its own columns; it can be written back when every column comes from
    // one table whose key it selects.
    m_cursor = m_adopted ? std::move(m_adopted) : openRows(m_source.selectSql, m_source.params);
    m_columns = m_cursor->columns();
    const QString relation = singleRelation(m_columns);
    m_source.table = relation;
    m_source.paged = false;
    if (!relation.isEmpty())
        readTableMeta(relation);
    try {
        bindFields(m_columns);
        if (m_filtered)
            parseFilter();
    } catch (...) {
        m_cursor.reset();
        throw;
    }
    // Without a complete key a row of the result cannot be traced to one stored row, so the table
    // name is dropped and the result counts as having no table.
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

// Drops a pending edit without storing it; a caller who wants it kept has to post first. The
// fields stay, but their values read as empty until the next opening.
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
    // Marks the empty list as complete, so that nothing is fetched into it. Callers that have a
    // cursor ready must set m_atEnd to false after this call; set before it, the flag would be
    // lost and the result would look exhausted.
    m_atEnd = true;
}

DataSet::Row DataSet::makeRow(const QVariantList &values) const
{
    Row r;
    r.values = values;
    // Short rows are padded with nulls so that each data slot can be assigned. An empty list gives
    // a row of m_dataCount nulls.
    while (r.values.size() < m_dataCount)
        r.values.append(QVariant());
    return r;
}

// The key has one value for kDbKey, else one for each key column in key order. It is empty when
// the rows have no usable key.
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

// Decides whether a fetched row is kept. The candidate is made the context row, so the filter and
// the handler read its fields and not those of the current row; the former context is restored
// even when one of them throws, or later reads would stay on the candidate.
bool DataSet::acceptRow(const Row &row)
{
    if (!m_filtered || (m_filterTree.isEmpty() && !OnFilterRecord))
        return true;
    const Row *saved = m_ctxRow;
    m_ctxRow = &row;
    bool ok = true;
    try {
        if (!m_filterTree.isEmpty()) {
            QVariantList unused;
            // For a table, a filter that translates to SQL is already in the WHERE clause and is
            // not evaluated again. A query's own statement is left as written, so its filter is
            // evaluated here on each row.
            if (m_source.paged || m_useDbKey ? filterSql(unused).isEmpty() : true)
                ok = m_filterTree.matches(*this);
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

// Joins the master link, the filter and the extra condition with AND. Parameters are positional,
// so they are appended in that same order. Values belonging to the extra condition are the
// caller's to add, and must come after those appended here.
QString DataSet::whereSql(QVariantList &params, const QString &extra) const
{
    QStringList conds;
    if (m_masterSource) {
        for (int i = 0; i < m_detailFields.size(); ++i) {
            Field *f = FindField(m_detailFields[i]);
            const QString col = quoteIdentifier(f && !f->m_column.isEmpty() ? f->m_column : m_detailFields[i].toUpper());
            const QVariant v = m_masterValues.value(i);
            // A detail set whose master has no value shows no rows. No parameter is added here,
            // which keeps the remaining values in step with their placeholders.
            if (v.isNull()) {
                conds.append(QStringLiteral("1=0"));
            } else {
                conds.append(col + QLatin1String(" = ?"));
                params.append(v);
            }
        }
    }
    if (m_filtered) {
        QVariantList p;
        const QString f = filterSql(p);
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

// ---------------------------------------------------------------- rows and values

std::unique_ptr<Cursor> DataSet::openCursorFor(Connection &conn, const QString &sql, const QVariantList &params,
                                               TextCannotMatch cannotMatch)
{
    auto cur = conn.openCursor(sql, params, cannotMatch);
    // openQuery reads an adopted cursor as it was handed over, so a cursor meant for OpenWith
    // needs this setting already if its numbers are to come out the same.
    cur->setScaledAsMoney(true);
    return cur;
}

std::unique_ptr<Cursor> DataSet::openRows(const QString &sql, const QVariantList &params)
{
    return openCursorFor(*m_conn, sql, params);
}

const DataSet::Row *DataSet::activeRow() const
{
    // The order matters. A row being filtered, calculated or read by index comes before the edit
    // buffer, and the buffer comes before the stored row, which keeps its old values while fields
    // are being changed.
    if (m_ctxRow)
        return m_ctxRow;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return &m_editRow;
    if (m_pos >= 0 && m_pos < int(m_rows.size()))
        return &m_rows[size_t(m_pos)];
    return nullptr;
}

DataSet::Row *DataSet::activeRowMutable() { return const_cast<Row *>(activeRow()); }

// Fills the calculated values of a row when they are first asked for and keeps them until calcDone
// is cleared, as setFieldValue does on a change. During the handler m_ctxRow directs its reads and
// writes to this row, and m_inCalc permits writing calculated fields. Both are put back afterwards
// because the call may be nested inside a filter or another calculation.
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
        // While the handler runs for this very row, a calculated field reads what has been
        // assigned so far and does not start the calculation again.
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

// Writes into the edit buffer, not into the held row. Calculated fields can be set from
// OnCalcFields alone, look-up fields not at all, and data fields only in edit or insert mode.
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
    // A context row means that a filter, a calculation or an indexed read is in progress. Reads
    // then come from that row while a write would land in the edit buffer, so writes are refused.
    if (m_ctxRow || (m_state != DataSetState::Edit && m_state != DataSetState::Insert))
        throw DataSetError(notInEditMode());
    if (f->m_slot < 0 || f->m_slot >= m_editRow.values.size())
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
    m_editRow.values[f->m_slot] = value;
    // The slot is marked even if the new value equals the old one. Clearing calcDone makes
    // dependent calculated fields work themselves out again, and this is done before the signal so
    // that listeners read fresh values.
    m_changed[size_t(f->m_slot)] = true;
    m_editRow.calcDone = false;
    m_modified = true;
    emit recordChanged(f);
}

// Searches and comparisons use heldValueAt, with values in the form the rows keep; callers outside
// get them through outwardValue.
QVariant DataSet::valueAt(int index, Field *field) { return outwardValue(heldValueAt(index, field)); }

QVariant DataSet::heldValueAt(int index, Field *field)
{
    if (index < 0 || index >= int(m_rows.size()))
        return QVariant();
    // The current row in edit mode is read without a context row, so activeRow picks the edit
    // buffer and a view shows what has been typed. Other rows are read by making them the context
    // row for a moment.
    if ((index == m_pos && m_state == DataSetState::Edit))
        return field->storedValue();
    const Row *saved = m_ctxRow;
    m_ctxRow = &m_rows[size_t(index)];
    QVariant v;
    try {
        v = field->storedValue();
    } catch (...) {
        m_ctxRow = saved;
        throw;
    }
    m_ctxRow = saved;
    return v;
}

QString DataSet::displayTextAt(int index, Field *field) { return field->formatValue(heldValueAt(index, field)); }

// ---------------------------------------------------------------- navigation

void DataSet::doScroll()
{
    // The signal goes first, so detail sets linked in the same thread have followed by the time
    // AfterScroll runs. A listener may also close this data set, hence the check afterwards.
    emit scrolled();
    if (AfterScroll && Active())
        AfterScroll(*this);
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        // Gives editors the chance to hand in text still being typed. It has to come before
        // m_modified is tested, or a row whose only change sits in an editor would be cancelled.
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
    // The first page is read again only if the held rows do not begin at the start of the table;
    // otherwise moving the position is enough.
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
        // A forward cursor cannot jump, so the rest of the result is read into memory. A keyed
        // table loads just its last page.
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
    // More rows are fetched only at the end of the held ones. m_eof is set by the step that finds
    // no further row, and the position stays on the last one: with three rows, two steps from the
    // first reach index 2 with m_eof false, and the third step sets it. A loop until Eof therefore
    // visits the last row too.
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
    // Rows fetched here go in front of the current one, so m_pos is tested again below. If 50 rows
    // arrive and the current row moves from 0 to 50, the step lands on 49.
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
        // The key is taken before the pending row is settled, because afterwards the same index
        // may hold another row. If the wanted row is no longer held, the position is left as
        // settling the edit made it.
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
        // True when the database cannot count on its own: there is a handler, or a filter with no
        // SQL form.
        const bool clientFilter = m_filtered
            && (OnFilterRecord || (!m_filterTree.isEmpty() && filterSql(unused).isEmpty()));
        if (!clientFilter) {
            QVariantList params;
            const QString where = whereSql(params);
            // Counts in the database without loading rows or moving the position.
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
            // The end is judged by the rows read, not by those accepted, since a filter may refuse
            // a full page. With 1200 rows the pages read 512, 512 and 176, and the last one ends
            // the loop; with exactly 1024 a third, empty page does.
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
    // A row being inserted counts as a record although it is not yet among the held rows.
    if (m_state == DataSetState::Insert)
        return false;
    // No held rows does not yet mean no rows, so both directions are tried before the answer is
    // given.
    if (m_rows.empty() && !m_atEnd)
        fetchForward();
    if (m_rows.empty() && !m_atStart)
        fetchBackward();
    return m_rows.empty();
}

namespace {

// A text a field cannot hold (a character outside the code page, longer
// than the field) equals no stored value: a look-up of it finds nothing
// rather than the text as the field would have cut it.
bool canEqualStored(const Field &f, const QVariant &value)
{
    // Nulls and calculated or look-up values have no stored size to exceed, so they go on to the
    // ordinary comparison.
    if (f.fieldKind() != FieldKind::Data || value.isNull() || !value.isValid())
        return true;
    if (f.dataType() == FieldType::String)
        return storeCanHold(value.toString(), f.size());
    if (f.dataType() == FieldType::Memo)
        return storeCanHold(value.toString(), 0);
    return true;
}

} // namespace

// Moves to the first row with the value and returns true, or returns false if there is none. A
// pending edit is settled first. Stored fields of a keyed table are searched by the database,
// others by walking the rows.
bool DataSet::Locate(const QString &fieldName, const QVariant &value)
{
    checkBrowseMode();
    Field *f = FieldByName(fieldName);
    if (!canEqualStored(*f, value))
        return false;
    const QVariant wanted = f->m_kind == FieldKind::Data ? f->convertIn(value) : value;
    if (m_source.paged && f->m_kind == FieldKind::Data)
        return locateStored(f, wanted);
    // Held rows first, then the rest as they come.
    const int held = findForward(0, f, wanted);
    if (held >= 0) {
        showLocated(held, false);
        return true;
    }
    // The held page of a keyed table may begin in the middle, so the rows before it have to be
    // searched as well.
    if (m_source.paged && !m_atStart)
        return locateFromStart(f, wanted);
    return false;
}

// Empty when there is no current row, which returnToKey takes as a request for the start of the
// table.
QVariantList DataSet::currentKey() const { return m_pos >= 0 ? keyOf(m_rows[size_t(m_pos)]) : QVariantList(); }

void DataSet::returnToKey(const QVariantList &key)
{
    if (key.isEmpty())
        loadFromStart();
    else
        loadAtKey(key);
    // No scroll is announced: after a failed search the aim is to stand on the same record as
    // before, though the rows around it were loaded anew.
    emit dataSetChanged();
}

void DataSet::showLocated(int index, bool reloaded)
{
    m_pos = index;
    // Both flags are cleared even when the row is the first or last one; they describe a move that
    // ran into an end, and a search is not one.
    m_bof = m_eof = false;
    // Views need to rebuild their rows only if the held ones were replaced; otherwise the scroll
    // is enough.
    if (reloaded)
        emit dataSetChanged();
    doScroll();
}

// Walks from the given index, fetching more rows when the held ones run out, and returns the index
// or -1. The position is not set here; showLocated does that once there is a match.
int DataSet::findForward(int from, Field *f, const QVariant &wanted)
{
    for (int i = from;; ++i) {
        if (i >= int(m_rows.size())) {
            if (!canFetchForward())
                return -1;
            fetchForward();
            if (i >= int(m_rows.size()))
                return -1;
        }
        if (compareValues(heldValueAt(i, f), wanted) == 0)
            return i;
    }
}

QVariantList DataSet::firstKeyWith(Field *f, const QVariant &wanted, const QVariantList &after)
{
    QVariantList params;
    QString cond;
    // In SQL a comparison with null is not true for any row, so a search for null needs its own
    // condition without a parameter.
    if (wanted.isNull()) {
        cond = quoteIdentifier(f->m_column) + QLatin1String(" IS NULL");
    } else {
        cond = quoteIdentifier(f->m_column) + QLatin1String(" = ?");
        params.append(wanted);
    }
    // Leaves out the keys up to and including the one already tried, so that repeated calls move
    // forward through the matches.
    if (!after.isEmpty())
        cond += QLatin1String(" AND ") + keyCompareSql(QStringLiteral(">"), after, params);
    QStringList keyCols;
    for (const QString &k : m_keyColumns)
        keyCols.append(quoteIdentifier(k));
    QVariantList allParams;
    const QString where = whereSql(allParams, cond);
    // The master and filter conditions stand before this one in the clause, so their values come
    // first and the search's own values follow.
    allParams += params;
    auto cur = openRows(QStringLiteral("SELECT FIRST 1 ") + keyCols.join(QLatin1String(", ")) + QLatin1String(" FROM ")
                            + quoteIdentifier(m_source.table) + where + orderSql(false),
                        allParams);
    QVariantList key;
    if (!cur->fetch(key))
        return {};
    ++m_rowsFetched;
    return key;
}

bool DataSet::locateStored(Field *f, const QVariant &wanted)
{
    // Ask the database for the first key with that value, then read the
    // page that starts there; a row the record filter refuses sends it on
    // to the next key.
    const QVariantList oldKey = currentKey();
    QVariantList after;
    for (int guard = 0; guard < 100000; ++guard) {
        const QVariantList key = firstKeyWith(f, wanted, after);
        if (key.isEmpty()) {
            // On the first round nothing has been loaded yet and the rows are untouched. Later
            // rounds have replaced them, so the old place must be restored.
            if (!after.isEmpty())
                returnToKey(oldKey);
            return false;
        }
        loadAtKey(key);
        // The page begins with the wanted key only if the record filter accepted that row. If keys
        // 4 and 9 both match and the filter refuses 4, the page starts elsewhere, 4 becomes the
        // lower bound and the next round tries 9.
        if (!m_rows.empty() && sameKey(keyOf(m_rows.front()), key)) {
            showLocated(0, true);
            return true;
        }
        after = key;
    }
    return false;
}

bool DataSet::locateFromStart(Field *f, const QVariant &wanted)
{
    // Calculated and look-up fields of a keyed table: from the start.
    const QVariantList oldKey = currentKey();
    loadFromStart();
    const int found = findForward(0, f, wanted);
    if (found >= 0) {
        showLocated(found, true);
        return true;
    }
    returnToKey(oldKey);
    return false;
}

QVariant DataSet::Lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField)
{
    return outwardValue(lookupHeld(keyField, keyValue, resultField));
}

// Finds the result field's value in the first row whose key field matches, without moving the
// position. A null key, or one the field could not hold, gives an empty value with no search.
QVariant DataSet::lookupHeld(const QString &keyField, const QVariant &keyValue, const QString &resultField)
{
    checkActive();
    Field *kf = FieldByName(keyField);
    Field *rf = FieldByName(resultField);
    if (keyValue.isNull() || !canEqualStored(*kf, keyValue))
        return QVariant();
    const QVariant wanted = kf->m_kind == FieldKind::Data ? kf->convertIn(keyValue) : keyValue;
    // When both fields are stored columns of a table, one small statement answers. It uses neither
    // the filter nor the master link, so it also finds rows this data set does not show, and it
    // reads stored values, not a pending edit.
    if (!m_source.table.isEmpty() && (m_source.paged || m_useDbKey) && kf->m_kind == FieldKind::Data
        && rf->m_kind == FieldKind::Data) {
        auto cur = openRows(QStringLiteral("SELECT FIRST 1 ") + quoteIdentifier(rf->m_column) + QLatin1String(" FROM ")
                                + quoteIdentifier(m_source.table) + QLatin1String(" WHERE ")
                                + quoteIdentifier(kf->m_column) + QLatin1String(" = ?"),
                            {wanted});
        QVariantList row;
        return cur->fetch(row) ? row.value(0) : QVariant();
    }
    while (fetchQueryRows(m_pageSize)) {
    }
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (compareValues(heldValueAt(i, kf), wanted) == 0)
            return heldValueAt(i, rf);
    return QVariant();
}

// ---------------------------------------------------------------- filters and master link

void DataSet::parseFilter() { m_filterTree = FilterExpr::parse(m_filterText, *this); }

// An empty result means there is no filter, or one that SQL cannot express; acceptRow and
// RecordCount take it as the sign to judge row by row.
QString DataSet::filterSql(QVariantList &params) const { return m_filterTree.toSql(*this, params); }

// The filter refers to fields by their position in m_fieldList. Reopening may rebuild that list,
// which is why the filter is parsed again after the fields are bound.
int DataSet::filterFieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fieldList.size(); ++i)
        if (m_fieldList[i]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An empty name tells the filter that a calculated or look-up field has no column to put into SQL.
QString DataSet::filterFieldColumn(int field) const
{
    const Field *f = m_fieldList[size_t(field)];
    return f->m_kind == FieldKind::Data ? f->m_column : QString();
}

QVariant DataSet::filterFieldValue(int field) const { return m_fieldList[size_t(field)]->storedValue(); }

void DataSet::setFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    // While the data set is closed or the filter is off, the text is just kept; it is parsed on
    // opening or when filtering is switched on.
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
    // The pending row is settled before the switch, so that it is stored under the filter it was
    // edited with.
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
    {
        QuietRows quiet(this);
        reloadFilteredRows();
    }
    // Told after the quiet, so that views hear of every row read from here on.
    emit dataSetChanged();
    doScroll();
}

// Reads the rows again from the beginning in the way the source was opened and makes the first one
// current. A query is run again unchanged, with acceptRow applying the filter as rows arrive.
void DataSet::reloadFilteredRows()
{
    if (m_source.paged) {
        loadFromStart();
    } else if (!m_source.table.isEmpty() && m_useDbKey) {
        QVariantList params;
        const QString where = whereSql(params);
        resetRows();
        m_cursor = openRows(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
                                          + quoteIdentifier(m_source.table) + where,
                                      params);
        m_atEnd = false;
        fetchQueryRows(1);
    } else {
        resetRows();
        m_cursor = openRows(m_source.selectSql, m_source.params);
        m_atEnd = false;
        fetchQueryRows(1);
    }
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

// Links this set as the detail of another. The field names are separated by semicolons and pair up
// by position: A;B with C;D ties C to A and D to B. Lists of different length throw. The old
// connections to the master's data set are cut first, so it no longer drives this one.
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
    // Kept as a function because the source may later be given another data set; the connections
    // are then moved to that one and the link is evaluated anew.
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
    // Taking the values now lets a detail set that is opened later select the right rows at once.
    // If the master is closed the list stays empty, whereSql sees nulls and no rows are shown.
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
    // The master signals on moves and on field changes alike, so the link values are compared with
    // the last ones. Going from master 7 to 8 reloads the detail rows, while editing an unrelated
    // field of master 7 does not.
    if (!reopen && values.size() == m_masterValues.size() && sameKey(values, m_masterValues)
        && !(values.isEmpty()))
        return;
    // Stored even when this set is closed, so that the next opening uses them.
    m_masterValues = values;
    if (!Active())
        return;
    // A pending detail row is stored or dropped before the reload replaces the rows around it.
    checkBrowseMode();
    reloadFiltered();
}

QString DataSet::rowKeySql(const QVariantList &key, QVariantList &params) const
{
    // Builds the condition that picks out one row from a key made by rowKeyValues, and appends its
    // values. The two functions must agree on the form: the key columns in order, or the single
    // kDbKey value.
    if (!m_useDbKey)
        return keyCompareSql(QStringLiteral("="), key, params);
    params.append(key.value(0));
    return kDbKey + QLatin1String(" = ?");
}

} // namespace storedb
