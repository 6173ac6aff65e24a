// Data-aware controls: small widgets over Qt's that show a field of the
// current row of a data source and write what the user types back into it.
// Typing into a control puts its row into edit state; the controls follow the
// row as it scrolls and as the data set changes. Each can be made in code or
// promoted from a plain widget in a .ui file, then given setDataSource and
// setDataField.
#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include "platform/elidedtext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"

namespace ui {

using storedb::DataSet;
using storedb::DataSource;
using storedb::Field;

// Widens each shown column of a grid or list to at least its heading, in
// the font the header is drawn with: column widths given in pixels were
// chosen for a smaller font.
void widenToHeadings(QHeaderView *header);

// The tie of one control to a field of a data source.
class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(QObject *owner);

    void setDataSource(DataSource *source);
    QString dataField() const { return m_field; }
    void setDataField(const QString &name);

    DataSet *dataSet() const;
    // The field when the data set is open and has it, else null.
    Field *field() const;
    // True while the data set is in edit or insert state.
    bool editing() const;
    // Puts the row into edit state for typing; false when it cannot be
    // (the error has been shown).
    bool edit();
    // True while a value passes between the control and its field: the
    // change signals that causes are not the user's doing.
    bool busy() const { return m_busy; }
    // Hands the field (null when there is none) to the control to show,
    // unless a value is already passing.
    void show(const std::function<void(Field *)> &showValue);
    // The user changed the control: puts the row into edit state and writes
    // through the setter. False when there is no field, the row cannot be
    // edited, or the value was refused (the error has been shown).
    bool write(const std::function<void(Field *)> &setter);
    // The same, only while the row is already being edited (posting); a
    // quiet write shows no error.
    bool writeWhileEditing(const std::function<void(Field *)> &setter, bool quiet = false);

signals:
    // The control should show the field again.
    void refresh();
    // The data set is about to post: the control writes what it holds.
    void updateRecord();

private:
    void reconnect();

    QPointer<DataSource> m_source;
    QPointer<DataSet> m_dataSet;
    QString m_field;
    QList<QMetaObject::Connection> m_conns;
    bool m_starting = false;
    bool m_busy = false;
};

#define VANTOREL_DATA_PROPERTIES                                                                   \
public:                                                                                            \
    void setDataSource(storedb::DataSource *source) { m_link->setDataSource(source); }            \
    QString dataField() const { return m_link->dataField(); }                                      \
    void setDataField(const QString &name) { m_link->setDataField(name); }                        \
    storedb::Field *field() const { return m_link->field(); }                                      \
                                                                                                   \
private:

class DBEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBEdit(QWidget *parent = nullptr);

    // Writes what the box holds into its field; false when the field
    // refuses it. The refusal of a text is shown once, however often the
    // same text is written again.
    bool commit();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void writeField();

    DataLink *m_link;
    bool m_dirty = false;
    QString m_refused; // the text whose refusal has been shown
};

// Writes every data box of the form (in tab order) into its field before
// anything is stored. At the first the field refuses, the box gets the
// focus and false is returned; the refusal is shown once.
bool commitEdits(QWidget *form);

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBMemo(QWidget *parent = nullptr);

private:
    void showField();
    void writeField();
    // A text field holds at most its size: a longer text is cut back to it
    // where it was typed or pasted. True when it was cut.
    bool cutToField();

    DataLink *m_link;
    bool m_dirty = false;
};

// A check box whose field holds valueChecked() ("1") when checked and
// valueUnchecked() ("0") when not.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    QString valueChecked() const { return m_checked; }
    QString valueUnchecked() const { return m_unchecked; }

private:
    void showField();

    DataLink *m_link;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};

// A combo box of fixed items (a drop-down list) or with free text
// (editable, taking no more than its field's size); the field holds the
// text chosen.
class DBComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBComboBox(QWidget *parent = nullptr);

private:
    void showField();
    void chosen(const QString &text);

    DataLink *m_link;
};

// A drop-down list of the rows of another data source: it shows the list
// field and writes the key field of the chosen row into its own field.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    void setListSource(storedb::DataSource *source);
    storedb::DataSource *listSource() const { return m_listSource; }
    void setKeyField(const QString &name);
    void setListField(const QString &name);

private:
    void fillList();
    void showField();
    void chosen(int index);
    void reconnectList();

    DataLink *m_link;
    QPointer<storedb::DataSource> m_listSource;
    QString m_keyField, m_listField;
    QList<QMetaObject::Connection> m_listConns;
};

// A date, time or date-and-time picker; a null field shows as blank.
class DBDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    enum Kind { Date, Time, DateTime };
    explicit DBDateTimePicker(QWidget *parent = nullptr);
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }

private:
    void showField();
    void changedByUser(const QDateTime &value);

    DataLink *m_link;
    Kind m_kind = Date;
};

// A label that shows the field's display text, cut to its room with the
// whole text on hover.
class DBText : public ElidedLabel {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    VANTOREL_DATA_PROPERTIES
public:
    explicit DBText(QWidget *parent = nullptr);

private:
    DataLink *m_link;
};

// The rows of a data set as a table model: the held rows, more fetched as
// the view scrolls, the pending inserted row in its place.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width = -1;
    };
    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    // Columns shown; with none, every field of the data set.
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    Field *fieldAt(int column) const;
    // Model row of the data set's current row, -1 when none.
    int currentRow() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void currentRowMoved();

private:
    void reconnect();
    QList<Column> effectiveColumns() const;

    QPointer<DataSource> m_source;
    QPointer<DataSet> m_dataSet;
    QList<Column> m_columns;
    QList<QMetaObject::Connection> m_conns;
    bool m_rowsPending = false;
};

// A read-only grid over a data source, whole rows selected, its selection
// and the data set's current row kept in step both ways.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    // Adds a column: field, title (the field's display name when empty)
    // and width in pixels (-1: the view's default), never narrower than
    // its title.
    void addColumn(const QString &field, const QString &title = QString(), int width = -1);

    // Reads rows until they fill the visible area or the data set has no
    // more: forward first, then the rows before the held ones (a table read
    // again from a key holds none before it). Done after every reset, when
    // rows go and when the grid grows.
    void fillVisibleArea();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyWidths();
    void selectCurrent();
    void rowChosen(const QModelIndex &current);

    DataSetModel *m_model;
    QList<DataSetModel::Column> m_columns;
    bool m_syncing = false;
    bool m_filling = false;
};

// First, Prior, Next and Last on a data source.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);

private:
    void updateButtons();
    void reconnect();

    QPointer<DataSource> m_source;
    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_conns;
    QToolButton *m_first, *m_prior, *m_next, *m_last;
};

} // namespace ui
