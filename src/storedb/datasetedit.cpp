// The editing half of a data set: Edit, Insert and Append, Post with its
// INSERT or UPDATE of the stored table, Cancel, Delete and Refresh.
#include "storedb/dataset.h"

#include <algorithm>

#include "storedb/datasource.h"

namespace storedb {

// ---------------------------------------------------------------- editing

void DataSet::Edit()
{
    checkActive();
    // A second Edit keeps the changes already typed; copying the held row again would lose them.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_pos < 0 || m_pos >= int(m_rows.size())) {
        // Nothing to edit yet: a new row, as the controls expect.
        Insert();
        return;
    }
    if (m_source.table.isEmpty())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
    // Editing works on a copy. The held row keeps its stored values, so Cancel only has to drop
    // the copy and postEdit can still read the old key from m_rows.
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
    // A new row goes after the last one, so the window must first reach the end: a paged table
    // jumps to its last page, other sources are read forward until no row comes. Otherwise
    // insertIndex() would place it in the middle of the data.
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
                // The two lists pair up by index, and a missing master value gives null. The slot
                // is marked as changed because postInsert leaves out unmarked nulls.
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

// With 10 held rows and m_pos 3, Insert gives 3, so the new row shows before the current one, and
// Append gives 10. postInsert uses the same rule for rows that are not paged.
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
        // A text of length zero counts as missing, while a text of spaces or the number 0 passes.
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
    // Controls write their typed text first, so that BeforePost sees the final values.
    emit updateRecord();
    if (BeforePost)
        BeforePost(*this);
    // The controls or the handler may have cancelled or posted the row themselves; then there is
    // nothing left to write.
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Checked after BeforePost, which may still fill in required fields. An exception from here or
    // from the writing below skips the rest, so the state and m_editRow stay as they were and the
    // user can correct the row or cancel.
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

// Selects by key alone, without the filter or master condition, so a row is found even when it
// lies outside the rows shown. An empty list means that no row has the key.
QVariantList DataSet::reReadRow(const QVariantList &key)
{
    QVariantList params;
    const QString cond = rowKeySql(key, params);
    auto cur = openRows(QStringLiteral("SELECT ") + columnListSql() + QLatin1String(" FROM ")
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
        // Only an untouched null is left out. A field set to null on purpose is marked in
        // m_changed and is written as null, which overrides the default.
        if (!m_changed[size_t(slot)] && v.isNull())
            continue; // the column's default or a trigger fills it
        const ColumnInfo &c = m_columns[size_t(slot)];
        cols.append(quoteIdentifier(c.field.isEmpty() ? c.name : c.field));
        marks.append(QStringLiteral("?"));
        values.append(v);
    }
    // The key comes back from the INSERT itself, since a trigger may have assigned it and
    // m_editRow would not know it.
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
        // The window is read anew from the new key on, so the row should come first. If the first
        // row has another key, or there is none, the page's conditions left the new row out.
        loadAtKey(returned);
        if (m_rows.empty() || !sameKey(keyOf(m_rows.front()), returned)) {
            // Outside the filter or the master's rows: shown until the next read.
            m_rows.push_front(row);
        }
        m_pos = 0;
    } else {
        // With m_pos 3, Insert puts the row at index 3 and the former row 3 moves to 4.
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
        // Only columns written since Edit go into the UPDATE, so changes others made to the
        // remaining columns are kept.
        if (slot == m_dbKeySlot || !m_changed[size_t(slot)])
            continue;
        const ColumnInfo &c = m_columns[size_t(slot)];
        sets.append(quoteIdentifier(c.field.isEmpty() ? c.name : c.field) + QLatin1String(" = ?"));
        values.append(m_editRow.values[slot]);
    }
    const Row &original = m_rows[size_t(m_pos)];
    // The key is taken from the held row, because the edit may have changed a key column and the
    // stored row still has the old value.
    const QVariantList oldKey = keyOf(original);
    if (sets.isEmpty())
        return; // nothing written: the stored row stays as it is
    // The key values join the list after the SET values, in the order of the question marks in the
    // statement.
    const QString cond = rowKeySql(oldKey, values);
    const int n = m_conn->execute(QStringLiteral("UPDATE ") + quoteIdentifier(m_source.table) + QLatin1String(" SET ")
                                      + sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + cond,
                                  values);
    if (n == 0)
        throw DataSetError(QStringLiteral("The row to update is no longer in the table %1").arg(m_source.table));
    // If the key was edited from 12 to 15, the UPDATE looked for 12 but the row must now be read
    // back under 15. A DB_KEY is not changed by an update.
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
        // The held rows and m_pos were not touched by the pending insert, so the former current
        // row is current again.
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
    // A pending new row is not stored yet, so dropping it is the whole deletion.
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
    const QString cond = rowKeySql(key, params);
    const int n = m_conn->execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(m_source.table)
                                      + QLatin1String(" WHERE ") + cond,
                                  params);
    if (n == 0)
        throw DataSetError(QStringLiteral("The row to delete is no longer in the table %1").arg(m_source.table));
    m_rows.erase(m_rows.begin() + m_pos);
    // After the erase m_pos already points at the following row. Past the end, more rows are
    // fetched if there are any, else the last one becomes current: deleting index 4 of 5 gives 3,
    // and deleting the only row gives -1.
    if (m_pos >= int(m_rows.size())) {
        if (!m_atEnd)
            fetchForward();
        if (m_pos >= int(m_rows.size()))
            m_pos = int(m_rows.size()) - 1;
    }
    // The window ran empty at its end while rows before it remain in the table, so the last page
    // is shown.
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
    refreshQuietly();
    for (Field *f : m_fieldList)
        f->m_lookupCache.clear();
    m_bof = m_pos <= 0 && m_atStart;
    m_eof = m_rows.empty();
    // Told once the quiet is over, so that views hear of every row read
    // from here on.
    emit dataSetChanged();
    emit contentChanged();
    emit scrolled();
}

void DataSet::refreshQuietly()
{
    QuietRows quiet(this);
    const bool editing = m_state == DataSetState::Edit;
    const QVariantList curKey = m_pos >= 0 && m_pos < int(m_rows.size()) ? keyOf(m_rows[size_t(m_pos)]) : QVariantList();
    const int oldPos = m_pos;
    if (m_source.paged) {
        const bool fromStart = m_atStart && m_pos < 256;
        // Chooses where the new window starts. A current row within the first 256 held rows keeps
        // the rows above it, by reading from the table's start or from the front row's key.
        // Further down, at index 300 for instance, the window starts at the current row itself.
        const QVariantList startKey = fromStart ? QVariantList() : (m_pos < 256 && !m_rows.empty() ? keyOf(m_rows.front()) : curKey);
        if (fromStart || startKey.isEmpty())
            loadFromStart();
        else
            loadAtKey(startKey);
        if (!curKey.isEmpty()) {
            int found = -1;
            // Finds the first row whose key is not below the old one, so a deleted row gives way
            // to its successor: with 12 gone from 10, 12, 15, row 15 becomes current. The search
            // reads on by pages up to m_maxRows, and the second bounds check covers a page that
            // brought nothing.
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
        m_cursor = m_source.selectSql.isEmpty() ? openUnkeyedRows() : openRows(m_source.selectSql, m_source.params);
        m_atEnd = false;
        // Reads just far enough to cover the old position: 8 rows for index 7, and at least one.
        fetchQueryRows(std::max(oldPos + 1, 1));
        m_pos = -1;
        if (!curKey.isEmpty() && (!m_keySlots.empty() || m_useDbKey)) {
            for (int i = 0; i < int(m_rows.size()); ++i)
                if (sameKey(keyOf(m_rows[size_t(i)]), curKey)) {
                    m_pos = i;
                    break;
                }
        }
        // Without a key, or with the row gone, the position decides: old index 7 among 5 rows
        // becomes 4.
        if (m_pos < 0 && !m_rows.empty())
            m_pos = std::clamp(oldPos, 0, int(m_rows.size()) - 1);
    }
    if (m_rows.empty())
        m_pos = -1;
    // A pending edit keeps what was typed over the fresh values.
    if (editing) {
        // The typed values may only be laid over the same row; on a neighbour they would be posted
        // to the wrong record.
        if (m_pos >= 0 && sameKey(keyOf(m_rows[size_t(m_pos)]), curKey)) {
            Row fresh = m_rows[size_t(m_pos)];
            // If Name was typed and State changed in the database, the pending row gets the typed
            // Name and the new State. m_changed stays as it was, so Post still writes Name alone.
            for (int slot = 0; slot < m_dataCount; ++slot)
                if (m_changed[size_t(slot)])
                    fresh.values[slot] = m_editRow.values[slot];
            fresh.calcDone = false;
            m_editRow = fresh;
        } else {
            throw DataSetError(QStringLiteral("The row being edited is no longer in the table %1").arg(m_source.table));
        }
    }
}

} // namespace storedb
