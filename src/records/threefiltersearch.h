// The search behind the three "Filter" boxes of the search dialogs (members,
// rental items, products): each filter is a field chosen from a fixed list and
// a typed text matched anywhere inside that field, without regard to letter
// case, every character as typed ('%' and '_' included). Filter 2 counts only while filter 1 holds text and filter 3 only while
// filters 1 and 2 do; the list is ordered by the fields of the filters in
// effect, filter 1's first (by filter 1's field when none is).
//
// Typed text reaches the database only as bound parameters; a field name only
// from the fixed list the search was made with. A typed text no stored text
// can hold (a letter outside the code page, more characters than its field)
// matches nothing, and the filters all have to match: the list is then empty
// and the statement is not run, so the engine reads no row for it.
#pragma once

#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace storedb {
class Connection;
class Cursor;
class DataSet;
class Query;
} // namespace storedb

namespace records {

class ThreeFilterSearch {
public:
    struct Filter {
        int field = 0; // position in the fixed field list
        QString text;  // as typed
    };
    using Filters = std::array<Filter, 3>;

    struct Statement {
        QString sql;         // with the parameters :t1, :t2, :t3 of the filters in effect
        QVariantList params; // their texts as typed, in that order
    };

    // selectList: the columns read; table: the table searched; fields: the
    // columns the field lists offer, by position; fixedCondition: a condition
    // of the program's own that stays in force (empty for none).
    ThreeFilterSearch(QString selectList, QString table, QStringList fields, QString fixedCondition = QString());

    Statement statement(const Filters &filters) const;
    // Closes the query, gives it the statement of the filters and opens it.
    void run(storedb::Query &query, const Filters &filters) const;
    // The same, on rows of that statement already opened elsewhere.
    static void install(storedb::Query &query, const Statement &statement, std::unique_ptr<storedb::Cursor> rows);
    // The SQL and values the query runs for a statement (its markers bound).
    static Statement bound(const Statement &statement);
    // The rows of a bound statement, read on the connection: none, without
    // running it, when a text it binds cannot match.
    static std::unique_ptr<storedb::Cursor> openRows(storedb::Connection &conn, const Statement &bound);
    // The filters as three field lists and three search boxes show them.
    static Filters read(const std::array<QComboBox *, 3> &fields, const std::array<QLineEdit *, 3> &texts);

    // True when a typed text counts as a filter: something is left once
    // blanks and control characters are trimmed from both ends.
    static bool counts(const QString &text);

    const QStringList &fields() const { return m_fields; }

private:
    QString field(int position) const;

    QString m_selectList;
    QString m_table;
    QStringList m_fields;
    QString m_fixedCondition;
};

// The keys of a search box: Down and Up move the list to the next and the
// previous row while the focus stays in the box; Enter presses the OK button
// and Escape the close button.
class SearchBoxKeys : public QObject {
    Q_OBJECT
public:
    SearchBoxKeys(QObject *parent, storedb::DataSet *list, QAbstractButton *ok, QAbstractButton *close,
                  std::function<void()> settle = {});
    void watch(QLineEdit *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    storedb::DataSet *m_list;
    QAbstractButton *m_ok;
    QAbstractButton *m_close;
    std::function<void()> m_settle; // brings the list up to the boxes first
};

// The three filters of a search dialog at work: the field lists ComboBox1 to
// ComboBox3 and the search boxes Edit1 to Edit3 of the dialog run the search
// on the list query at every change, and the boxes take the keys above.
//
// A change does not run the look-up at once: it is posted, numbered, and
// only the newest change's look-up runs; keystrokes that reach the box
// before it runs are dropped unrun. The look-up itself reads its first page
// on a worker thread, on a second attachment of the list's connection, while
// the window goes on taking keystrokes; a change made meanwhile asks the
// engine to stop it, and the list moves straight on to what the boxes hold
// now. Until a look-up's rows are in, the list shows the previous ones.
// Anything that reads the list for the clerk (OK, Enter, the arrow keys)
// first waits for, or runs, the look-up of what the boxes hold.
class FilterPanel : public QObject {
    Q_OBJECT
public:
    FilterPanel(QWidget *dialog, storedb::Query *list, QAbstractButton *ok, QAbstractButton *close);
    ~FilterPanel() override;

    // The rows a look-up reads on its worker: the list's first screenful and
    // more, so that showing them asks the engine for nothing further.
    static constexpr int kFirstPage = 50;

    void setSearch(const ThreeFilterSearch &search) { m_search = search; }
    // Chooses the fields without running the search.
    void setFields(int field1, int field2, int field3);
    // Runs the search of the filters as they stand, on the window's thread;
    // an error is shown and leaves the list empty until the next change.
    void run();
    // The statement the filters as they stand would run.
    ThreeFilterSearch::Statement statement() const;
    // Brings the list up to what the boxes hold, now.
    void settle();
    // A look-up is running on its worker or waits to run.
    bool busy() const;
    // Look-ups started since the panel was made, and those of them stopped
    // by a later change (tests count them).
    int lookups() const { return m_lookups; }
    int cancelled() const { return m_cancelled; }

private:
    // One look-up on its worker: the statement, and what came back.
    struct Job {
        quint64 generation = 0;
        ThreeFilterSearch::Statement statement; // as the list runs it
        storedb::Connection *conn = nullptr;
        std::unique_ptr<storedb::Cursor> rows;
        std::exception_ptr error;
        std::thread worker;
        std::mutex lock;
        std::condition_variable ended;
        bool done = false; // under lock: the worker has nothing left to do
    };

    void changed();
    void start();
    // The running job's worker is done (or waited for): its rows go to the
    // list when they are still wanted.
    void finish();

    std::array<QComboBox *, 3> m_fields;
    std::array<QLineEdit *, 3> m_texts;
    storedb::Query *m_list;
    ThreeFilterSearch m_search;
    std::unique_ptr<Job> m_job;
    quint64 m_generation = 0; // the newest change
    quint64 m_shown = 0;      // the change whose look-up the list shows or is running
    int m_lookups = 0;
    int m_cancelled = 0;
};

} // namespace records
