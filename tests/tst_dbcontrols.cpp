/*
 * Runs data-aware widgets against a real database and checks both directions: the current row
 * shows in the widget, and typing, clicking or picking reaches the field and, after Post, the
 * table. Before each test init() builds a chain of temporary directory, database, connection, open
 * table, data source and window, and cleanup() takes it down from the far end. A test binds a
 * widget to a source and a column, acts on the widget or on the data set, then compares widget
 * text, field value and data set state. Stored values are read back with a select on the
 * connection, so they do not depend on what the table object holds in memory.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "answerer.h"
#include "core/money.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"

using namespace storedb;
using namespace ui;

class TstDbControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so each one
    // starts with its own database and the table on its first row.
    void init();
    void cleanup();

    void typingPutsRowIntoEdit();
    void numberTypedIsWrittenOnPost();
    void checkBoxWritesOneAndZero();
    void controlsFollowTheRow();
    void gridSelectionFollowsDataSet();
    void gridFetchesAsItScrolls();
    void gridFillsItsAreaAfterEveryReset();
    void lookupComboWritesKey();
    void datePicker();
    void readOnlyDataSetRefusesTyping();
    void amountKeptAsShown_data();
    void amountKeptAsShown();
    void memoTakesNoMoreThanItsField();
    void typedComboTakesNoMoreThanItsField();
    void refusalNamesTheBox();

private:
    // Declared in order of dependence: each later object uses an earlier one, so even plain member
    // destruction, which runs backwards, would take the users down before what they use.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Table> m_subs;
    std::unique_ptr<DataSource> m_src;
    std::unique_ptr<QWidget> m_window;
};

void TstDbControls::init()
{
    // A new directory each time means createDatabase never meets a file from an earlier test.
    m_dir = std::make_unique<QTemporaryDir>();
    Connection::Params p;
    p.database = m_dir->filePath("DATA.FDB");
    Connection::createDatabase(p);
    m_conn = std::make_unique<Connection>();
    m_conn->open(p);
    // The column sizes matter to the tests: 8 characters for ID and 40 for FIRSTNAME are the
    // limits the edit, memo and combo tests expect the widgets to take over.
    m_conn->execute("create table subscribers (subsid integer not null primary key, id varchar(8) not null, "
                    "firstname varchar(40), accbal double precision, mailok smallint, catid integer, dob date)");
    m_conn->execute("create table mediacategory (catid integer not null primary key, name varchar(50))");
    m_conn->execute("insert into mediacategory values (1, 'New Release')");
    m_conn->execute("insert into mediacategory values (2, 'Classic')");
    // The three rows cover different cases: Ann has every column filled, Bob has a zero balance
    // with null category and date, and Cid has a negative balance. Changing a value here breaks
    // the literals compared further down.
    m_conn->execute("insert into subscribers values (1, 'A1', 'Ann', 10, 1, 2, '2000-02-29')");
    m_conn->execute("insert into subscribers values (2, 'B2', 'Bob', 0, 0, null, null)");
    m_conn->execute("insert into subscribers values (3, 'C3', 'Cid', -5, 0, 1, null)");
    m_subs = std::make_unique<Table>(nullptr, m_conn.get());
    m_subs->setTableName("SUBSCRIBERS");
    m_subs->Open();
    // With this format 10 shows as "10.00" and 1234.5 as "1,234.50"; tests that read ACCBAL
    // through a widget or displayText() depend on it.
    m_subs->FieldByName("ACCBAL")->setDisplayFormat("###,##0.00");
    m_src = std::make_unique<DataSource>(nullptr, m_subs.get());
    m_window = std::make_unique<QWidget>();
    // The constructor installs the layout on the window, which owns it from then on; the tests
    // reach it through m_window->layout().
    new QVBoxLayout(m_window.get());
}

void TstDbControls::cleanup()
{
    // The window goes first because its child widgets are bound to the source, which in turn
    // refers to the table and the connection. The directory goes last, once the connection to the
    // file in it is gone.
    m_window.reset();
    m_src.reset();
    m_subs.reset();
    m_conn.reset();
    m_dir.reset();
    // Tests that install an answerer pass the address of a local variable, which no longer exists
    // by now, so the pointer must not reach the next test.
    setAnswerer(nullptr);
}

void TstDbControls::typingPutsRowIntoEdit()
{
    auto *edit = new DBEdit(m_window.get());
    edit->setObjectName("DBEdit1");
    edit->setDataSource(m_src.get());
    edit->setDataField("ID");
    m_window->layout()->addWidget(edit);
    m_window->show();
    QCOMPARE(edit->text(), QString("A1"));
    // The limit comes from the column, varchar(8); the test sets none itself.
    QCOMPARE(edit->maxLength(), 8);
    QCOMPARE(m_subs->State(), DataSetState::Browse);
    edit->setFocus();
    // Puts the cursor behind "A1" without selecting, so the typed keys append instead of replacing
    // the text.
    edit->end(false);
    // Of the 13 characters typed, 6 fit behind the 2 already there, and the last 7 are dropped.
    QTest::keyClicks(edit, "xyz0123456789");
    QCOMPARE(m_subs->State(), DataSetState::Edit);
    QCOMPARE(edit->text(), QString("A1xyz012")); // cut at the field's size
    // The field already gives the new text although nothing has been posted and the test has not
    // moved the focus.
    QCOMPARE(m_subs->FieldByName("ID")->asString(), QString("A1xyz012"));
    m_subs->Post();
    QCOMPARE(m_conn->scalar("select id from subscribers where subsid = 1").toString(), QString("A1xyz012"));
}

// An edit on a numeric field has two texts: the formatted one while unfocused and the bare number
// while focused. The test walks through both and posts with the cursor still in the box.
void TstDbControls::numberTypedIsWrittenOnPost()
{
    auto *edit = new DBEdit(m_window.get());
    edit->setDataSource(m_src.get());
    edit->setDataField("ACCBAL");
    m_window->layout()->addWidget(edit);
    QCOMPARE(edit->text(), QString("10.00")); // display format while not focused
    m_window->show();
    m_window->activateWindow();
    // A widget receives focus only in an active window, and the switch from "10.00" to "10" hangs
    // on that focus, so the test must wait here.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    edit->setFocus();
    QCOMPARE(edit->text(), QString("10"));
    // Selecting the whole text makes the first key replace "10" rather than add to it.
    edit->selectAll();
    QTest::keyClicks(edit, "1234.5");
    QCOMPARE(m_subs->State(), DataSetState::Edit);
    m_subs->Post(); // what is typed goes in before the row is written
    QCOMPARE(m_conn->scalar("select accbal from subscribers where subsid = 1").toDouble(), 1234.5);
    edit->clearFocus();
    m_window->setFocus();
    QCOMPARE(m_subs->FieldByName("ACCBAL")->displayText(), QString("1,234.50"));
}

// Row 1 starts with MAILOK 1, so the first click writes 0 and the second writes 1 again. Row 2
// starts with 0 and is the one whose change is posted.
void TstDbControls::checkBoxWritesOneAndZero()
{
    auto *box = new DBCheckBox(m_window.get());
    box->setDataSource(m_src.get());
    box->setDataField("MAILOK");
    m_window->layout()->addWidget(box);
    m_window->show();
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_subs->State(), DataSetState::Edit);
    QCOMPARE(m_subs->FieldByName("MAILOK")->asString(), QString("0"));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_subs->FieldByName("MAILOK")->asString(), QString("1"));
    // Ends the edit on row 1 without storing it, so the move to row 2 starts from an unchanged
    // row.
    m_subs->Cancel();
    m_subs->Next();
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    m_subs->Post();
    QCOMPARE(m_conn->scalar("select mailok from subscribers where subsid = 2").toLongLong(), 1LL);
}

// The window is never shown here: the controls have to follow the data set even while hidden. Two
// of them share FIRSTNAME, so one field feeds several widgets.
void TstDbControls::controlsFollowTheRow()
{
    auto *edit = new DBEdit(m_window.get());
    edit->setDataSource(m_src.get());
    edit->setDataField("FIRSTNAME");
    auto *label = new DBText(m_window.get());
    label->setDataSource(m_src.get());
    label->setDataField("ACCBAL");
    auto *memo = new DBMemo(m_window.get());
    memo->setDataSource(m_src.get());
    memo->setDataField("FIRSTNAME");
    QCOMPARE(edit->text(), QString("Ann"));
    QCOMPARE(label->text(), QString("10.00"));
    // Moves to Cid, whose balance of -5 also shows that the label applies the display format to
    // negative amounts.
    m_subs->Last();
    QCOMPARE(edit->text(), QString("Cid"));
    QCOMPARE(label->text(), QString("-5.00"));
    QCOMPARE(memo->toPlainText(), QString("Cid"));
    // Code writing the field shows in the controls at once.
    m_subs->Edit();
    m_subs->FieldByName("FIRSTNAME")->setAsString("Cyd");
    QCOMPARE(edit->text(), QString("Cyd"));
    m_subs->Cancel();
    QCOMPARE(edit->text(), QString("Cid"));
    // Another data set behind the same source.
    Query q(nullptr, m_conn.get());
    // Selects just the two columns the controls are bound to; they look their fields up by name in
    // whichever data set the source holds.
    q.setSQL("select firstname, accbal from subscribers where subsid = 2");
    q.Open();
    m_src->setDataSet(&q);
    QCOMPARE(edit->text(), QString("Bob"));
    m_subs->Close();
    // The table is closed at this point, so the edit has no value to show and goes blank.
    // Switching back also detaches the source from q, a local that ends with this function.
    m_src->setDataSet(m_subs.get());
    QCOMPARE(edit->text(), QString());
}

void TstDbControls::gridSelectionFollowsDataSet()
{
    auto *grid = new DBGrid(m_window.get());
    grid->setDataSource(m_src.get());
    grid->addColumn("ID", "Cust. ID#", 100);
    // An empty title makes the header fall back to the field name, as the check on section 1 below
    // expects.
    grid->addColumn("FIRSTNAME", QString(), 150);
    grid->addColumn("ACCBAL", "Balance");
    m_window->layout()->addWidget(grid);
    m_window->show();
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Cust. ID#"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("FIRSTNAME"));
    QCOMPARE(grid->columnWidth(0), 100);
    QCOMPARE(model->rowCount(), 3);
    // Row 2, column 2 is Cid's balance; the cell gives the formatted text, not the raw -5.
    QCOMPARE(model->index(2, 2).data().toString(), QString("-5.00"));
    QCOMPARE(grid->currentIndex().row(), 0);
    m_subs->Next();
    // The test only moved the data set; the grid has to move its current row and selection by
    // itself.
    QCOMPARE(grid->currentIndex().row(), 1);
    QVERIFY(grid->selectionModel()->isRowSelected(1, QModelIndex()));
    // The other way: choosing a row in the grid moves the data set.
    grid->setCurrentIndex(model->index(2, 0));
    QCOMPARE(m_subs->FieldByName("FIRSTNAME")->asString(), QString("Cid"));
    // Up from row 2 lands on row 1, so keyboard moves reach the data set just as setCurrentIndex
    // does.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(m_subs->FieldByName("FIRSTNAME")->asString(), QString("Bob"));
    // A pending insert shows as a row of its own until it is cancelled.
    m_subs->Insert();
    // The three stored rows plus the pending one make 4. The new row takes index 1, where Bob was,
    // and after Cancel that index is Bob's again.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 1);
    m_subs->Cancel();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(grid->currentIndex().row(), 1);
}

// With 4990 rows added to the first three, the table is far larger than the grid's area. The
// limits on rowsFetched() prove that neither showing the grid nor jumping to the end reads it all.
void TstDbControls::gridFetchesAsItScrolls()
{
    m_conn->execute("execute block as declare i integer = 10; begin while (i < 5000) do begin "
                    "insert into subscribers (subsid, id, firstname) values (:i, 'N' || :i, 'Name'); i = i + 1; end end");
    m_subs->setPageSize(40);
    // The table was opened in init() before these rows existed, so it must read again, now in
    // pages of 40.
    m_subs->Refresh();
    auto *grid = new DBGrid(m_window.get());
    grid->resize(300, 300);
    grid->setDataSource(m_src.get());
    m_window->layout()->addWidget(grid);
    m_window->show();
    QVERIFY(grid->model()->rowCount() < 200);
    QVERIFY(m_subs->rowsFetched() < 200);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // The loop runs from 10 while i is below 5000, so 4999 is the highest key and the last row.
    QCOMPARE(m_subs->FieldByName("SUBSID")->asInteger(), 4999);
    // Fewer than 400 rows read after a jump over nearly 5000 means the rows between were skipped.
    QVERIFY(m_subs->rowsFetched() < 400);
    // After such a jump a grid row is a position among the rows held, not in the whole table, so
    // it is compared with the table's own index and not with a fixed number.
    QCOMPARE(grid->currentIndex().row(), m_subs->currentIndex());
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QString("4999"));
}

void TstDbControls::gridFillsItsAreaAfterEveryReset()
{
    // 60 more customers (SUBSID 10..69) read four at a time: the grid has
    // to ask for rows again and again to fill its area.
    m_conn->execute("execute block as declare i integer = 10; begin while (i < 70) do begin "
                    "insert into subscribers (subsid, id, firstname) values (:i, 'N' || :i, 'Name'); i = i + 1; end end");
    Query list(nullptr, m_conn.get());
    list.setPageSize(4);
    list.setSQL("select subsid, id from subscribers order by subsid");
    DataSource listSource(nullptr, &list);
    // Closed here so that the "table opened" step below can open it with the grid already attached
    // and a page of 4 rows.
    m_subs->setPageSize(4);
    m_subs->Close();
    auto *grid = new DBGrid(m_window.get());
    // The fixed height is much larger than four rows, so a single page can never fill the area.
    grid->setFixedHeight(220);
    m_window->layout()->addWidget(grid);
    m_window->show();
    // The vertical header has one section per row: count() tells how many rows the view has laid
    // out and length() their total height in pixels.
    QHeaderView *rows = grid->verticalHeader();
    // The view lays out every row the model holds, and they reach the
    // bottom of the area (63 rows in all, far more than it shows).
    auto filled = [&] {
        // The first part catches a view that has fallen behind its model, the second an area left
        // partly empty.
        return rows->count() == grid->model()->rowCount() && rows->length() >= grid->viewport()->height()
            && rows->count() < 63;
    };
    // Gives the SUBSID of the selected row, or an empty string when no row or more than one is
    // selected, which fails the comparison.
    auto selected = [&] {
        const QModelIndexList sel = grid->selectionModel()->selectedRows(0);
        return sel.size() == 1 ? sel.first().data().toString() : QString();
    };
    // One way of resetting the grid. The steps run in order on the same grid, so each starts from
    // the state the one before it left.
    struct Case {
        const char *what;
        std::function<void()> step;
        QString selectedSubsid;
    };
    const Case cases[] = {
        {"query opened", [&] { grid->setDataSource(&listSource); list.Open(); }, "1"},
        {"query read again", [&] { list.Refresh(); }, "1"},
        {"table opened", [&] { grid->setDataSource(m_src.get()); m_subs->Open(); }, "1"},
        // Read again from the key of the last row: the rows before it are
        // read back until the area is full, the located row still selected.
        {"table at its last row", [&] { QVERIFY(m_subs->Locate("ID", "N69")); }, "69"},
        {"table filtered", [&] { m_subs->setFilter("SUBSID > 20"); m_subs->setFiltered(true); }, "21"},
    };
    // The checks follow each step directly, with no event loop run by the test in between, so the
    // area must be full by the time the step returns.
    for (const Case &c : cases) {
        c.step();
        QVERIFY2(filled(), c.what);
        QCOMPARE(selected(), c.selectedSubsid);
    }
    // At the last row the rows shown run without a gap up to it.
    m_subs->setFiltered(false);
    // Removing the filter resets the rows, so the last one is located afresh before its neighbours
    // are checked.
    QVERIFY(m_subs->Locate("ID", "N69"));
    const int last = grid->model()->rowCount() - 1;
    QCOMPARE(grid->model()->index(last, 0).data().toString(), QString("69"));
    // 68 directly above 69 shows that rows read backwards from the located key are joined on in
    // the right order.
    QCOMPARE(grid->model()->index(last - 1, 0).data().toString(), QString("68"));
}

// The lookup combo shows NAME from the list source but writes that row's CATID into the
// subscriber. The plain combo in the second half writes the text itself.
void TstDbControls::lookupComboWritesKey()
{
    Table cats(nullptr, m_conn.get());
    cats.setTableName("MEDIACATEGORY");
    cats.Open();
    DataSource catSource(nullptr, &cats);
    auto *combo = new DBLookupComboBox(m_window.get());
    combo->setDataSource(m_src.get());
    combo->setDataField("CATID");
    combo->setListSource(&catSource);
    combo->setKeyField("CATID");
    combo->setListField("NAME");
    QCOMPARE(combo->count(), 2);
    // Ann's CATID is 2, which the list resolves to "Classic".
    QCOMPARE(combo->currentText(), QString("Classic"));
    m_subs->Next(); // no category
    // A null key matches no list row, so nothing is selected, rather than the entry of the row
    // before staying on show.
    QCOMPARE(combo->currentIndex(), -1);
    combo->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // by hand. Index 0 is "New Release", key 1.
    emit combo->activated(0);
    QCOMPARE(m_subs->State(), DataSetState::Edit);
    QCOMPARE(m_subs->FieldByName("CATID")->asInteger(), 1);
    m_subs->Post();
    QCOMPARE(m_conn->scalar("select catid from subscribers where subsid = 2").toLongLong(), 1LL);

    auto *plain = new DBComboBox(m_window.get());
    plain->addItems({"A1", "B2", "C3"});
    plain->setDataSource(m_src.get());
    plain->setDataField("ID");
    QCOMPARE(plain->currentText(), QString("B2"));
    // Stands for the user picking an entry; the table is still on row 2, whose ID is B2.
    emit plain->textActivated("C3");
    QCOMPARE(m_subs->FieldByName("ID")->asString(), QString("C3"));
    m_subs->Cancel();
    QCOMPARE(plain->currentText(), QString("B2"));
}

void TstDbControls::datePicker()
{
    auto *picker = new DBDateTimePicker(m_window.get());
    picker->setDataSource(m_src.get());
    picker->setDataField("DOB");
    QCOMPARE(picker->date(), QDate(2000, 2, 29));
    m_subs->Next();
    QCOMPARE(picker->text().trimmed(), QString()); // null shows blank
    // Setting the date is enough to start an edit and fill the field; no explicit Edit() call is
    // made.
    picker->setDate(QDate(2001, 3, 4));
    QCOMPARE(m_subs->State(), DataSetState::Edit);
    QCOMPARE(m_subs->FieldByName("DOB")->asDate(), QDate(2001, 3, 4));
    m_subs->Post();
    QCOMPARE(m_conn->scalar("select dob from subscribers where subsid = 2").toDate(), QDate(2001, 3, 4));
}

// The query joins two tables and cannot be edited. A key typed into a bound edit has to leave text
// and state alone and give one message.
void TstDbControls::readOnlyDataSetRefusesTyping()
{
    // Records the message instead of letting a box wait for a click, which would hang the test.
    ScriptedAnswerer answers;
    setAnswerer(&answers);
    Query q(nullptr, m_conn.get());
    q.setSQL("select s.firstname, c.name from subscribers s join mediacategory c on c.catid = s.catid");
    q.Open();
    DataSource src(nullptr, &q);
    auto *edit = new DBEdit(m_window.get());
    edit->setDataSource(&src);
    edit->setDataField("NAME");
    m_window->layout()->addWidget(edit);
    m_window->show();
    edit->setFocus();
    const QString before = edit->text();
    QTest::keyClicks(edit, "x");
    QCOMPARE(q.State(), DataSetState::Browse);
    QCOMPARE(edit->text(), before);
    // Exactly one message for one key press.
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY(answers.messages.first().text.contains("read-only"));
}

void TstDbControls::amountKeptAsShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Whole numbers of 1/10000 keep the expected values exact: 1.24 is 12400.
    QTest::addColumn<qint64>("storedUnits"); // in 1/10000
    // "###,##0.00" shows two places, the last rounded half away from zero.
    QTest::newRow("rounded up") << "1.239" << "1.24" << qint64(12400);
    QTest::newRow("half a cent") << "2.345" << "2.35" << qint64(23500);
    QTest::newRow("below half a cent") << "0.3349" << "0.33" << qint64(3300);
    // Away from zero means -2.345 becomes -2.35 and not -2.34.
    QTest::newRow("negative half a cent") << "-2.345" << "-2.35" << qint64(-23500);
    QTest::newRow("whole cents kept") << "1234.5" << "1,234.50" << qint64(12345000);
}

// Leaving the box turns the typed amount into the shown one, and that rounded amount is what the
// field and the table must hold: 1.239 typed gives 1.24 shown and 12400 units stored.
void TstDbControls::amountKeptAsShown()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(qint64, storedUnits);
    auto *edit = new DBEdit(m_window.get());
    edit->setDataSource(m_src.get());
    edit->setDataField("ACCBAL");
    // A second box is needed so that the focus has somewhere to go when the first is left.
    auto *next = new QLineEdit(m_window.get());
    m_window->layout()->addWidget(edit);
    m_window->layout()->addWidget(next);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    next->setFocus(); // the box is left
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_subs->FieldByName("ACCBAL")->asMoney().units(), storedUnits);
    m_subs->Post();
    // The column is double precision, so the value is brought back to whole Money units before
    // comparing, which avoids testing binary fractions for equality.
    QCOMPARE(Money::fromDouble(m_conn->scalar("select accbal from subscribers where subsid = 1").toDouble()).units(),
             storedUnits);
}

void TstDbControls::memoTakesNoMoreThanItsField()
{
    // FIRSTNAME holds 40 characters; the memo shows "Ann".
    auto *memo = new DBMemo(m_window.get());
    memo->setDataSource(m_src.get());
    memo->setDataField("FIRSTNAME");
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // textCursor() returns a copy, so moving it has no effect until it is set back.
    memo->setTextCursor(cursor);
    // 45 pasted before "Ann" make 48, 8 too many: the last 8 pasted go.
    memo->insertPlainText(QString(45, 'x'));
    // 37 pasted characters and the 3 of "Ann" make exactly 40; the text that was there before is
    // kept whole.
    const QString kept = QString(37, 'x') + "Ann";
    QCOMPARE(memo->toPlainText(), kept);
    QCOMPARE(m_subs->FieldByName("FIRSTNAME")->asString(), kept);
    // A key typed at the limit does nothing.
    QTest::keyClicks(memo, "y");
    QCOMPARE(memo->toPlainText(), kept);
    m_subs->Post();
    QCOMPARE(m_conn->scalar("select firstname from subscribers where subsid = 1").toString(), kept);
}

void TstDbControls::typedComboTakesNoMoreThanItsField()
{
    auto *combo = new DBComboBox(m_window.get());
    // Only an editable combo has a line edit; without this lineEdit() would be null below.
    combo->setEditable(true);
    combo->setDataSource(m_src.get());
    combo->setDataField("FIRSTNAME");
    QCOMPARE(combo->currentText(), QString("Ann"));
    QCOMPARE(combo->lineEdit()->maxLength(), 40);
}

void TstDbControls::refusalNamesTheBox()
{
    ScriptedAnswerer answers;
    setAnswerer(&answers);
    auto *label = new QLabel("Date of &Birth:", m_window.get());
    auto *edit = new DBEdit(m_window.get());
    edit->setDataSource(m_src.get());
    edit->setDataField("DOB");
    label->setBuddy(edit);
    m_window->layout()->addWidget(label);
    m_window->layout()->addWidget(edit);
    edit->setText(QString());
    QTest::keyClicks(edit, "31/31/2020");
    // Neither day nor month can be 31 in both places, so the commit fails whichever order the date
    // is read in, and the failure is returned as false.
    QVERIFY(!commitEdits(m_window.get()));
    // The name in the message comes from the label whose buddy is the edit, without the "&"
    // shortcut mark and the final colon.
    QCOMPARE(answers.texts(), QStringList{"\"Date of Birth\": '31/31/2020' is not a valid date"});
}

// The moc include that follows is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TstDbControls)
#include "tst_dbcontrols.moc"
