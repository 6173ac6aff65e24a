/*
 * Ties Qt widgets to fields of a data set's current row. On the way in, a data set signal makes
 * the control's DataLink emit refresh, and the control shows its field inside show(). On the way
 * out, a user's change puts the row into edit state and runs a setter inside writeWhileEditing().
 * The busy flag, held in both directions, keeps a value in transit from being taken for a new
 * change. The grid goes through DataSetModel instead, which maps the held rows and a pending
 * inserted one to model rows.
 */
#include "platform/dbcontrols.h"

#include <exception>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTextCursor>

#include "core/amounttext.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "platform/dialogs.h"

namespace ui {

namespace {

// A text field keeps only letters of the store's code page; any other would
// be stored as "?". Such a text stays in its box, unwritten, for the
// editor's check to refuse naming the box.
bool outsideCodePage(const Field *f, const QString &text)
{
    // With no field, or a field of another type, nothing is held back here.
    return f && (f->dataType() == storedb::FieldType::String || f->dataType() == storedb::FieldType::Memo)
        && !fitsWin1252(text);
}

} // namespace

// ---------------------------------------------------------------- DataLink

DataLink::DataLink(QObject *owner) : QObject(owner) {}

// The old source is let go first, or its dataSetReplaced would still reach this link. A null
// source is allowed: reconnect() then leaves no data set, and the refresh it emits blanks the
// control.
void DataLink::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &DataSource::dataSetReplaced, this, &DataLink::reconnect);
    reconnect();
}

void DataLink::setDataField(const QString &name)
{
    m_field = name;
    emit refresh();
}

void DataLink::reconnect()
{
    // The connections are cut by their handles, which works even when the old data set has been
    // destroyed and m_dataSet is already null.
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_dataSet = m_source ? m_source->dataSet() : nullptr;
    if (m_dataSet) {
        auto again = [this] {
            if (!m_starting)
                emit refresh();
        };
        m_conns << connect(m_dataSet, &DataSet::dataSetChanged, this, again);
        m_conns << connect(m_dataSet, &DataSet::scrolled, this, again);
        m_conns << connect(m_dataSet, &DataSet::stateChanged, this, [this] {
            if (!m_starting)
                emit refresh();
        });
        m_conns << connect(m_dataSet, &DataSet::recordChanged, this, [this](storedb::Field *f) {
            if (m_starting)
                return;
            // A refresh is skipped only when the change is to another stored field and this link's
            // field is stored too. That spares a half-typed number in one box when a second box is
            // written. A change to a field that is not of kind Data, or an unnamed change,
            // refreshes the link, and so does any change when its own field is not of kind Data.
            if (!f || f == field() || f->fieldKind() != storedb::FieldKind::Data || !field()
                || field()->fieldKind() != storedb::FieldKind::Data)
                emit refresh();
        });
        m_conns << connect(m_dataSet, &DataSet::updateRecord, this, &DataLink::updateRecord);
    }
    emit refresh();
}

DataSet *DataLink::dataSet() const { return m_dataSet; }

Field *DataLink::field() const
{
    if (!m_dataSet || m_field.isEmpty())
        return nullptr;
    // Looked up by name on each call, so no field pointer is kept while the data set changes.
    return m_dataSet->FindField(m_field);
}

bool DataLink::editing() const
{
    return m_dataSet
        && (m_dataSet->State() == storedb::DataSetState::Edit || m_dataSet->State() == storedb::DataSetState::Insert);
}

// A call that arrives while a value is passing is dropped, not queued, so a caller that needs the
// field shown must call again after the first has ended. The guard lowers the flag even if
// showValue throws.
void DataLink::show(const std::function<void(Field *)> &showValue)
{
    if (m_busy)
        return;
    m_busy = true;
    const QScopeGuard done([this] { m_busy = false; });
    showValue(field());
}

// The busy test comes before edit(), so that a change made by the program does not put the row
// into edit state.
bool DataLink::write(const std::function<void(Field *)> &setter)
{
    return !m_busy && edit() && writeWhileEditing(setter);
}

// Unlike write(), this never starts an edit. While the setter runs, the busy flag also stops the
// field's own change signal from writing back into the control under the user's cursor. A quiet
// write turns a standard exception into false without a message.
bool DataLink::writeWhileEditing(const std::function<void(Field *)> &setter, bool quiet)
{
    Field *f = field();
    if (m_busy || !f || !editing())
        return false;
    m_busy = true;
    bool ok = true;
    if (quiet) {
        try {
            setter(f);
        } catch (const std::exception &) {
            ok = false;
        }
    } else {
        ok = runOrShowError([&] { setter(f); });
    }
    m_busy = false;
    return ok;
}

bool DataLink::edit()
{
    if (!m_dataSet || !m_dataSet->Active() || !field())
        return false;
    if (editing())
        return true;
    // The control that starts the edit keeps what the user just did.
    m_starting = true;
    // Signals raised by Edit() find m_starting set and send no refresh, which would replace the
    // typed text with the old value.
    const bool ok = runOrShowError([this] { m_dataSet->Edit(); });
    m_starting = false;
    return ok;
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refresh, this, &DBEdit::showField);
    connect(m_link, &DataLink::updateRecord, this, &DBEdit::writeField);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_link->busy())
            return;
        // When the row cannot be edited, the typed text is taken back by showing the field again.
        if (!m_link->edit()) {
            showField();
            return;
        }
        m_dirty = true;
        // Text goes into the field at once; numbers and dates when the
        // control is left or the row is posted, as they may be half typed.
        Field *f = m_link->field();
        if (f && (f->dataType() == storedb::FieldType::String || f->dataType() == storedb::FieldType::Memo))
            writeField();
    });
    // Return or leaving the box writes what is still pending; commit() does nothing once the box
    // is clean.
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::writeField);
    showField();
}

void DBEdit::showField()
{
    m_link->show([this](Field *f) {
        m_dirty = false;
        if (!f) {
            setText(QString());
            setMaxLength(32767);
        } else {
            // The limit is set before the text, because QLineEdit cuts a text to the limit in
            // force: a box left at 5 would cut a 10-letter value. A size of 0 means no limit of
            // the field's own, and 32767 is used.
            setMaxLength(f->size() > 0 ? f->size() : 32767);
            // Formatted while shown, plain while typed into.
            setText(hasFocus() ? f->asString() : f->displayText());
        }
    });
}

void DBEdit::writeField() { commit(); }

// True means that no write was refused, not that one took place: a clean box, a missing field and
// a row not being edited all give true. So does a text outside the code page, which stays in the
// box and stays dirty.
bool DBEdit::commit()
{
    if (!m_dirty || !m_link->field() || !m_link->editing())
        return true;
    const QString typed = text();
    if (outsideCodePage(m_link->field(), typed))
        return true;
    // The text refused last is still tried again, but without its message.
    const bool quiet = typed == m_refused;
    // Both kinds of error are thrown again with the box's caption, so that the message tells the
    // user which box it is about.
    const auto write = [this, &typed](Field *f) {
        try {
            f->setAsString(typed);
        } catch (const AmountTooLarge &) {
            throw ConvertError(amountTooLargeText(boxCaption(this)));
        } catch (const storedb::DataSetError &e) {
            throw storedb::DataSetError(QStringLiteral("\"%1\": %2").arg(boxCaption(this), e.message()));
        }
        // An amount is kept as the box shows it once left: to the places of
        // its display format.
        if (f->dataType() == storedb::FieldType::Float && !f->displayFormat().isEmpty() && !f->isNull()) {
            // With a display format of two places, a typed 1.234 is held as 1.23. The field is set
            // a second time only when the shown amount differs from the held one.
            const Money held = f->asMoney();
            const Money shown = held.shownAs(f->displayFormat());
            if (shown != held)
                f->setAsMoney(shown);
        }
    };
    if (m_link->writeWhileEditing(write, quiet)) {
        m_dirty = false;
        m_refused.clear();
        return true;
    }
    // The box stays dirty after a refusal, so its text is not overwritten when the focus moves,
    // and the next commit tries it again.
    m_refused = typed;
    return false;
}

bool commitEdits(QWidget *form)
{
    // In tab order, so that the first refused box is the one the clerk
    // meets first.
    QList<DBEdit *> boxes;
    // The focus chain is a ring, so the walk ends when it comes back to the form.
    for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if (auto *box = qobject_cast<DBEdit *>(w); box && !boxes.contains(box))
            boxes << box;
    // Boxes the walk did not meet are added after the others, so none of the form's boxes is left
    // out.
    for (DBEdit *box : form->findChildren<DBEdit *>())
        if (!boxes.contains(box))
            boxes << box;
    for (DBEdit *box : boxes) {
        // Boxes before the refused one have been written by now and those after it have not. The
        // refused box is still dirty, so gaining the focus does not replace its text with the
        // field's value.
        if (!box->commit()) {
            box->setFocus();
            box->selectAll();
            return false;
        }
    }
    return true;
}

// Swaps the formatted text for the plain one on entry. A dirty box is left alone, as it holds a
// text its field has not taken.
void DBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_dirty)
        showField();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    // Written before the base class runs, since that may emit editingFinished and so call
    // writeField() again. After a success the second call finds the box clean; after a refusal it
    // finds the same text and stays quiet. Only a clean box then goes back to the formatted text.
    writeField();
    QLineEdit::focusOutEvent(event);
    if (!m_dirty)
        showField();
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refresh, this, &DBMemo::showField);
    connect(m_link, &DataLink::updateRecord, this, &DBMemo::writeField);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike QLineEdit's textEdited, textChanged also comes from setPlainText(), so the busy
        // test is what tells showField() from the user.
        if (m_link->busy() || isReadOnly())
            return;
        // The cut changes the text again, and that change writes it.
        if (cutToField())
            return;
        if (!m_link->edit()) {
            showField();
            return;
        }
        m_dirty = true;
        writeField();
    });
    showField();
}

void DBMemo::showField()
{
    m_link->show([this](Field *f) {
        m_dirty = false;
        const QString text = f ? f->asString() : QString();
        // An equal text is not set again, because setPlainText() would move the cursor to the
        // start and drop the undo history.
        if (toPlainText() != text)
            setPlainText(text);
    });
}

bool DBMemo::cutToField()
{
    const Field *f = m_link->field();
    // Only a String field with a size has a limit here; a Memo field gives 0 and is not cut.
    const int most = f && f->dataType() == storedb::FieldType::String ? f->size() : 0;
    const qsizetype excess = most > 0 ? toPlainText().size() - most : 0;
    if (excess <= 0)
        return false;
    // What went in last ends at the cursor: the characters past the limit
    // are taken off there, as a line box takes no more than its maximum.
    QTextCursor cursor = textCursor();
    // Example: a size of 10, 8 letters held and 5 pasted after the 4th. The text is 13 long, the
    // excess 3 and the cursor at 9, so positions 6 to 9 go, leaving two pasted letters between the
    // old halves. With the cursor nearer the start than the excess, the cut is made at the end of
    // the text instead.
    const int end = cursor.position() >= excess ? cursor.position() : int(toPlainText().size());
    cursor.setPosition(end - int(excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    return true;
}

void DBMemo::writeField()
{
    // The flag is cleared only by a write that succeeded, so a refused text is tried again when
    // the data set asks for it through updateRecord.
    if (m_dirty && !outsideCodePage(m_link->field(), toPlainText())
        && m_link->writeWhileEditing([this](Field *f) { f->setAsString(toPlainText()); }))
        m_dirty = false;
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refresh, this, &DBCheckBox::showField);
    // Qt emits clicked for the user's clicks and not for setChecked(). The click is written at
    // once, so nothing waits for posting, and a refused write puts the mark back.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_link->busy() && !m_link->write([&](Field *f) { f->setAsString(checked ? m_checked : m_unchecked); }))
            showField();
    });
    showField();
}

void DBCheckBox::showField()
{
    // Any value other than m_checked shows as unchecked, and so does a missing field.
    m_link->show([this](Field *f) { setChecked(f && f->asString() == m_checked); });
}

// ---------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refresh, this, &DBComboBox::showField);
    connect(this, &QComboBox::textActivated, this, &DBComboBox::chosen);
    // Typed text is written letter by letter. The focus test leaves out changes of the edit text
    // made while the user is not in the line.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_link->busy() && isEditable() && lineEdit() && lineEdit()->hasFocus())
            chosen(text);
    });
    showField();
}

void DBComboBox::showField()
{
    m_link->show([this](Field *f) {
        const QString text = f ? f->asString() : QString();
        if (isEditable() && lineEdit())
            lineEdit()->setMaxLength(f && f->size() > 0 ? f->size() : 32767);
        // In a fixed list, a value that is not among the items gives index -1 and shows as blank.
        // The field keeps its value, since showing does not write.
        if (isEditable())
            setCurrentText(text);
        else
            setCurrentIndex(findText(text));
    });
}

void DBComboBox::chosen(const QString &text)
{
    // The text stays in the box and the field keeps its former value.
    if (outsideCodePage(m_link->field(), text))
        return;
    if (!m_link->busy() && !m_link->write([&](Field *f) { f->setAsString(text); }))
        showField();
}

// ---------------------------------------------------------------- DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent), m_link(new DataLink(this))
{
    setEditable(false);
    connect(m_link, &DataLink::refresh, this, &DBLookupComboBox::showField);
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::chosen);
}

void DBLookupComboBox::setListSource(storedb::DataSource *source)
{
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = source;
    if (m_listSource)
        connect(m_listSource, &storedb::DataSource::dataSetReplaced, this, &DBLookupComboBox::reconnectList);
    reconnectList();
}

// The list needs both the key and the list field, so either setter fills it again; until both are
// found it stays empty.
void DBLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    fillList();
}

void DBLookupComboBox::setListField(const QString &name)
{
    m_listField = name;
    fillList();
}

void DBLookupComboBox::reconnectList()
{
    for (const auto &c : m_listConns)
        disconnect(c);
    m_listConns.clear();
    DataSet *ds = m_listSource ? m_listSource->dataSet() : nullptr;
    if (ds) {
        m_listConns << connect(ds, &DataSet::dataSetChanged, this, &DBLookupComboBox::fillList);
        m_listConns << connect(ds, &DataSet::contentChanged, this, &DBLookupComboBox::fillList);
    }
    fillList();
}

// The whole list, read without moving the list data set's current row.
void DBLookupComboBox::fillList()
{
    // Run inside show() for its busy flag, not for the field: a refresh or another fill set off by
    // the reading below is dropped. The row is then chosen by the showField() call after it, which
    // must stay outside, as a nested show() does nothing.
    m_link->show([this](Field *) {
        clear();
        DataSet *ds = m_listSource ? m_listSource->dataSet() : nullptr;
        Field *key = ds && ds->Active() ? ds->FindField(m_keyField) : nullptr;
        Field *shown = ds && ds->Active() ? ds->FindField(m_listField) : nullptr;
        if (!key || !shown)
            return;
        runOrShowError([&] {
            // Items are copied from the buffer by index, so the rows have to be fetched into it
            // first.
            while (ds->canFetchForward())
                ds->fetchForward();
            if (ds->canFetchBackward()) {
                ds->First();
                while (ds->canFetchForward())
                    ds->fetchForward();
            }
            for (int i = 0; i < ds->bufferedCount(); ++i)
                addItem(ds->displayTextAt(i, shown), ds->valueAt(i, key));
        });
    });
    showField();
}

void DBLookupComboBox::showField()
{
    m_link->show([this](Field *f) {
        int index = -1;
        if (f && !f->isNull()) {
            // Keys are compared as text, so a number 7 matches a key held as "7" whatever their
            // types. With duplicate keys the first row wins, and a null or unknown value leaves
            // the box blank.
            const QString v = f->value().toString();
            for (int i = 0; i < count() && index < 0; ++i)
                if (itemData(i).toString() == v)
                    index = i;
        }
        setCurrentIndex(index);
    });
}

// The item's data is its key, stored by fillList(), and goes into the field as the value it was
// read as, not as text.
void DBLookupComboBox::chosen(int index)
{
    if (!m_link->busy() && index >= 0 && !m_link->write([&](Field *f) { f->setValue(itemData(index)); }))
        showField();
}

// ---------------------------------------------------------------- DBDateTimePicker

namespace {
// The picker has no null of its own, so its minimum stands for one: QDateTimeEdit shows the
// special text in place of that value.
const QDateTime kBlank(QDate(1752, 9, 14), QTime(0, 0));
}

DBDateTimePicker::DBDateTimePicker(QWidget *parent) : QDateTimeEdit(parent), m_link(new DataLink(this))
{
    setMinimumDateTime(kBlank);
    // A space and not an empty text, because Qt takes an empty one to mean that there is no
    // special text.
    setSpecialValueText(QStringLiteral(" "));
    setKind(Date);
    connect(m_link, &DataLink::refresh, this, &DBDateTimePicker::showField);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &DBDateTimePicker::changedByUser);
}

void DBDateTimePicker::setKind(Kind kind)
{
    m_kind = kind;
    // Changing the format inside show() keeps any change of value it causes from being written to
    // the field.
    m_link->show([this](Field *) {
        const QString date = QLocale().dateFormat(QLocale::ShortFormat);
        switch (m_kind) {
        case Date: setDisplayFormat(date); break;
        case Time: setDisplayFormat(kTimeFormat); break;
        case DateTime: setDisplayFormat(date + QLatin1Char(' ') + kTimeFormat); break;
        }
    });
    showField();
}

// A time is put on a fixed day of 2000 so that midnight differs from kBlank. On the blank value's
// own date, 00:00 would show as empty.
void DBDateTimePicker::showField()
{
    m_link->show([this](Field *f) {
        if (!f || f->isNull())
            setDateTime(kBlank);
        else if (m_kind == Time)
            setDateTime(QDateTime(QDate(2000, 1, 1), f->asTime()));
        else if (m_kind == Date)
            setDateTime(f->asDate().startOfDay());
        else
            setDateTime(f->asDateTime());
    });
}

// Writes only the part that the kind shows, and kBlank clears the field to null. If the write is
// refused, the picker goes back to the field's value.
void DBDateTimePicker::changedByUser(const QDateTime &value)
{
    if (m_link->busy())
        return;
    const bool written = m_link->write([&](Field *f) {
        if (value == kBlank)
            f->clear();
        else if (m_kind == Time)
            f->setAsTime(value.time());
        else if (m_kind == Date)
            f->setAsDate(value.date());
        else
            f->setAsDateTime(value);
    });
    if (!written)
        showField();
}

// ---------------------------------------------------------------- DBText

DBText::DBText(QWidget *parent) : ElidedLabel(parent), m_link(new DataLink(this))
{
    // A label sends nothing back to its field, so it reads the field directly without the busy
    // flag.
    connect(m_link, &DataLink::refresh, this, [this] {
        Field *f = m_link->field();
        setText(f ? f->displayText() : QString());
    });
}

// ---------------------------------------------------------------- DataSetModel

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &DataSource::dataSetReplaced, this, &DataSetModel::reconnect);
    reconnect();
}

void DataSetModel::reconnect()
{
    // The change of data set is enclosed in a reset, so that views drop their indexes into the old
    // rows.
    beginResetModel();
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_dataSet = m_source ? m_source->dataSet() : nullptr;
    if (m_dataSet) {
        auto reset = [this] {
            beginResetModel();
            endResetModel();
            emit currentRowMoved();
        };
        m_conns << connect(m_dataSet, &DataSet::dataSetChanged, this, reset);
        // Rows added or let go at either end: told to the view as they go,
        // except around a pending insert, whose row sits among them.
        m_conns << connect(m_dataSet, &DataSet::rowsAboutToBeAppended, this, [this](int first, int last) {
            // The flag carries the decision from the "about to" signal to the one that follows the
            // change, so that an end call is made only after its begin call. Without a begin the
            // whole model is reset instead.
            m_rowsPending = !m_dataSet->isInserting();
            if (m_rowsPending)
                beginInsertRows(QModelIndex(), first, last);
        });
        m_conns << connect(m_dataSet, &DataSet::rowsAboutToBePrepended, this, [this](int count) {
            m_rowsPending = !m_dataSet->isInserting();
            // The last row is included in Qt's ranges: 20 new rows in front are rows 0 to 19.
            if (m_rowsPending)
                beginInsertRows(QModelIndex(), 0, count - 1);
        });
        m_conns << connect(m_dataSet, &DataSet::rowsAboutToBeDropped, this, [this](int first, int count) {
            m_rowsPending = !m_dataSet->isInserting();
            if (m_rowsPending)
                beginRemoveRows(QModelIndex(), first, first + count - 1);
        });
        auto inserted = [this, reset] {
            if (!m_rowsPending) {
                reset();
                return;
            }
            m_rowsPending = false;
            endInsertRows();
        };
        m_conns << connect(m_dataSet, &DataSet::rowsAppended, this, inserted);
        m_conns << connect(m_dataSet, &DataSet::rowsPrepended, this, inserted);
        m_conns << connect(m_dataSet, &DataSet::rowsDropped, this, [this, reset] {
            if (!m_rowsPending) {
                reset();
                return;
            }
            m_rowsPending = false;
            endRemoveRows();
            emit currentRowMoved();
        });
        m_conns << connect(m_dataSet, &DataSet::recordChanged, this, [this] {
            // The whole row is redrawn, as columns other than the changed one may depend on it.
            const int r = currentRow();
            if (r >= 0)
                emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        });
        m_conns << connect(m_dataSet, &DataSet::scrolled, this, &DataSetModel::currentRowMoved);
    }
    endResetModel();
    // Sent after the reset has ended, because DBGrid::selectCurrent() answers by asking the model
    // for its rows.
    emit currentRowMoved();
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QList<DataSetModel::Column> DataSetModel::effectiveColumns() const
{
    // Columns that were set win; otherwise one is made for each field of the data set, without a
    // title and with the default width.
    if (!m_columns.isEmpty() || !m_dataSet)
        return m_columns;
    QList<Column> all;
    for (Field *f : m_dataSet->Fields())
        all.append(Column{f->fieldName(), QString(), -1});
    return all;
}

Field *DataSetModel::fieldAt(int column) const
{
    const QList<Column> cols = effectiveColumns();
    if (!m_dataSet || column < 0 || column >= cols.size())
        return nullptr;
    return m_dataSet->FindField(cols[column].field);
}

int DataSetModel::currentRow() const
{
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    // During an insert the current row is the pending one, which has a place in the model but is
    // not counted among the held rows.
    if (m_dataSet->isInserting())
        return m_dataSet->insertIndex();
    return m_dataSet->currentIndex();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->bufferedCount() + (m_dataSet->isInserting() ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(effectiveColumns().size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || !m_dataSet->Active())
        return QVariant();
    Field *f = fieldAt(index.column());
    if (!f)
        return QVariant();
    if (role == Qt::TextAlignmentRole) {
        const bool number = f->dataType() == storedb::FieldType::Integer || f->dataType() == storedb::FieldType::Float;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    int row = index.row();
    QString text;
    // An error leaves the text empty, so the cell shows blank.
    runOrShowError([&] {
        // Turns the model row into a buffer row. With a pending row at 3, model row 2 is buffer
        // row 2, row 3 is the pending one and row 5 is buffer row 4. The pending row, or the
        // current one when none is pending, is read through the field itself.
        if (m_dataSet->isInserting()) {
            const int at = m_dataSet->insertIndex();
            if (row == at) {
                text = f->displayText();
                return;
            }
            if (row > at)
                --row;
        } else if (row == m_dataSet->currentIndex()) {
            text = f->displayText();
            return;
        }
        text = m_dataSet->displayTextAt(row, f);
    });
    return text;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    const QList<Column> cols = effectiveColumns();
    if (section < 0 || section >= cols.size())
        return QVariant();
    // The heading is the title given, else the field's display name, else the bare column name
    // when the data set lacks the field.
    if (!cols[section].title.isEmpty())
        return cols[section].title;
    Field *f = fieldAt(section);
    return f ? f->displayName() : cols[section].field;
}

// Qt's views ask for more rows only at the bottom, so this speaks for the forward direction alone.
// Earlier rows are fetched by the grid.
bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->canFetchForward();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    // No insert is announced here: the data set's own signals do that through the handlers in
    // reconnect().
    if (!parent.isValid() && m_dataSet)
        runOrShowError([this] { m_dataSet->fetchForward(); });
}

// ---------------------------------------------------------------- DBGrid

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    // The model is set first, since setModel() gives the view a new selection model and the last
    // connection below needs that one.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &DataSetModel::currentRowMoved, this, &DBGrid::selectCurrent);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::applyWidths);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fillVisibleArea);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGrid::fillVisibleArea);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { rowChosen(current); });
}

void DBGrid::setDataSource(DataSource *source)
{
    m_model->setDataSource(source);
    applyWidths();
    selectCurrent();
}

void DBGrid::addColumn(const QString &field, const QString &title, int width)
{
    m_columns.append(DataSetModel::Column{field, title, width});
    // Setting the columns resets the model and clears the selection without a currentRowMoved, so
    // widths and selection are put back here.
    m_model->setColumns(m_columns);
    applyWidths();
    selectCurrent();
}

void DBGrid::applyWidths()
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].width >= 0)
            setColumnWidth(i, m_columns[i].width);
    widenToHeadings(horizontalHeader());
}

// A column of 40 pixels whose heading needs 65 becomes 65; one of 90 stays at 90. Hidden sections
// and those not in Interactive mode are left as they are.
void widenToHeadings(QHeaderView *header)
{
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i) && header->sectionResizeMode(i) == QHeaderView::Interactive)
            header->resizeSection(i, qMax(header->sectionSize(i), header->sectionSizeHint(i)));
}

void DBGrid::fillVisibleArea()
{
    DataSet *ds = m_model->dataSource() ? m_model->dataSource()->dataSet() : nullptr;
    // Fetching can itself reset the model or remove rows, and both signals lead back here; the
    // flag stops that recursion.
    if (m_filling || !ds || !ds->Active())
        return;
    m_filling = true;
    const QScopeGuard done([this] { m_filling = false; });
    // The view lays out a row for each the model reports; the rows shown
    // fill the area once their heights reach its bottom.
    auto full = [this] { return verticalHeader()->length() >= viewport()->height(); };
    bool grew = false;
    runOrShowError([&] {
        while (!full() && m_model->canFetchMore(QModelIndex())) {
            const int before = m_model->rowCount();
            m_model->fetchMore(QModelIndex());
            // A fetch that adds no row ends the loop, which would otherwise go on for as long as
            // more rows are reported.
            if (m_model->rowCount() == before)
                break;
            grew = true;
        }
        while (!full() && ds->canFetchBackward()) {
            const int before = m_model->rowCount();
            // Called on the data set directly, as the model's fetchMore() only goes forward.
            ds->fetchBackward();
            if (m_model->rowCount() == before)
                break;
            grew = true;
        }
    });
    // Rows added in front shift the current row's number, so the selection is set again.
    if (grew)
        selectCurrent();
}

void DBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fillVisibleArea();
}

void DBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    fillVisibleArea();
}

// Moves the selection to the data set's row. Setting it sends currentRowChanged to rowChosen(),
// which m_syncing makes return at once. Without a current row the selection is cleared.
void DBGrid::selectCurrent()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_model->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        // An invalid current index has column -1, so column 0 is taken then; otherwise the column
        // is kept.
        const QModelIndex idx = m_model->index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void DBGrid::rowChosen(const QModelIndex &current)
{
    if (m_syncing || !current.isValid())
        return;
    DataSet *ds = m_model->dataSource() ? m_model->dataSource()->dataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    int row = current.row();
    // The same mapping as in DataSetModel::data(): with a pending row at 2, choosing model row 4
    // moves to held row 3, and choosing row 2 changes nothing.
    if (ds->isInserting()) {
        const int at = ds->insertIndex();
        if (row == at)
            return;
        if (row > at)
            --row;
    }
    // The flag holds back selectCurrent() while the data set moves. It is called afterwards in any
    // case, so that if the move fails the selection returns to the row the data set is really on.
    m_syncing = true;
    runOrShowError([&] { ds->setCurrentIndex(row); });
    m_syncing = false;
    selectCurrent();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    DataSet *ds = m_model->dataSource() ? m_model->dataSource()->dataSet() : nullptr;
    if (ds && ds->Active()) {
        // Rows before the held ones are read from the database on the way up.
        const bool top = m_model->currentRow() <= 0;
        // At the top, Page Up goes back through a single Prior() call, just as Up does. Lower
        // down, both keys are left to the view.
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) && top && ds->canFetchBackward()) {
            runOrShowError([ds] { ds->Prior(); });
            event->accept();
            return;
        }
        // Ctrl+Home and Ctrl+End go to the ends of the data set, where the view alone would stop
        // at the held rows.
        if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
            runOrShowError([ds] { ds->First(); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
            runOrShowError([ds] { ds->Last(); });
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------- DBNavigator

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [&](const char *name, Qt::ArrowType arrow, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setToolTip(tip);
        b->setAutoRaise(false);
        layout->addWidget(b);
        return b;
    };
    m_first = make("First", Qt::UpArrow, QStringLiteral("First record"));
    m_prior = make("Prior", Qt::LeftArrow, QStringLiteral("Prior record"));
    m_next = make("Next", Qt::RightArrow, QStringLiteral("Next record"));
    m_last = make("Last", Qt::DownArrow, QStringLiteral("Last record"));
    // The data set is tested at the click, as it may have been replaced or destroyed since the
    // button was made.
    connect(m_first, &QToolButton::clicked, this, [this] { if (m_dataSet) runOrShowError([this] { m_dataSet->First(); }); });
    connect(m_prior, &QToolButton::clicked, this, [this] { if (m_dataSet) runOrShowError([this] { m_dataSet->Prior(); }); });
    connect(m_next, &QToolButton::clicked, this, [this] { if (m_dataSet) runOrShowError([this] { m_dataSet->Next(); }); });
    connect(m_last, &QToolButton::clicked, this, [this] { if (m_dataSet) runOrShowError([this] { m_dataSet->Last(); }); });
    updateButtons();
}

void DBNavigator::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &DataSource::dataSetReplaced, this, &DBNavigator::reconnect);
    reconnect();
}

void DBNavigator::reconnect()
{
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_dataSet = m_source ? m_source->dataSet() : nullptr;
    if (m_dataSet) {
        m_conns << connect(m_dataSet, &DataSet::scrolled, this, &DBNavigator::updateButtons);
        m_conns << connect(m_dataSet, &DataSet::dataSetChanged, this, &DBNavigator::updateButtons);
        m_conns << connect(m_dataSet, &DataSet::stateChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::updateButtons()
{
    const bool active = m_dataSet && m_dataSet->Active();
    // Index 0 alone is not the beginning: while earlier rows can still be fetched and Bof() is
    // false, First and Prior stay enabled. The test for an inactive data set comes first in both
    // conditions, so a null pointer is not followed.
    const bool atFirst = !active || m_dataSet->Bof()
        || (m_dataSet->currentIndex() <= 0 && !m_dataSet->canFetchBackward());
    const bool atLast = !active || m_dataSet->Eof();
    m_first->setEnabled(active && !atFirst);
    m_prior->setEnabled(active && !atFirst);
    m_next->setEnabled(active && !atLast);
    m_last->setEnabled(active && !atLast);
}

} // namespace ui
