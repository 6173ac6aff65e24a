// Every box that looks up what a clerk typed or scanned, driven with texts
// the store cannot hold: a letter outside the store's code page and a text
// one character longer than the column. Each finds nothing and says so in
// its usual words (a search list shows no row), never in the engine's. The
// search lists take '%' and '_' as typed. And the layers under them: a
// data set's Locate and Lookup, the client's look-ups and writes.
#include <QtTest>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <map>

#include "answerer.h"
#include "counter/NResForm.h"
#include "counter/ReturnForm.h"
#include "counter/rentform.h"
#include "records/FMSelect.h"
#include "records/Form2.h"
#include "records/ItemForm.h"
#include "records/SaleSForm.h"
#include "records/pitemselect.h"
#include "records/records.h"
#include "reports/FItemBarc.h"
#include "searchwait.h"
#include "storedb/dataset.h"
#include "testcontext.h"
#include "testprogram.h"

namespace {

const QString kNoCustomer = "The Customer # you have entered does not exist!";
const QString kNoItem = "The item # you have entered does not exist!";
const QString kNotForSale = "The item # you have entered does not exist or the item has not been marked for sale."
                            " Set the items state to For Sale!";
const QString kNoProduct = "The id you have entered does not exist!";
const QString kNoList = "(no row)"; // a search list: no row shown, no message

// Values at their columns' full widths: SUBSCRIBERS.ID and INVENTORY.REF
// hold 60 characters, PRODUCTS.ID 40, SUBSCRIBERS.FIRSTNAME 40.
const QString kFullMember = QString(60, 'M');
const QString kFullRef = QString(60, 'R');
const QString kFullProduct = QString(40, 'P');
const QString kFullName = QString(40, 'n');

// What the store holds: beside ordinary rows, rows whose texts are what a
// look-up would find if it put '?' for the letter it cannot store, or cut
// the text to the column ("10?", "A?", "P?", "Ad?"; the full-width ones).
// Names with '%' and '_' in them, for the searches taken as typed.
void seed(storedb::Connection &c)
{
    const struct {
        int subsid;
        const char *id;
        QString first;
        const char *last;
    } members[] = {{1, "100", "Ada", "Lee"},     {2, "M", kFullName, "Stone"}, {3, "10?", "Ad?", "Quest"},
                   {4, "104", "Jo_e", "Under"}, {5, "105", "Max%a", "Percent"}};
    for (const auto &m : members)
        c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME, ACCBAL, PRERENTALS, RPLAN)"
                  " VALUES (?, ?, ?, ?, 0, 0, 0)",
                  {m.subsid, m.subsid == 2 ? kFullMember : QString(m.id), m.first, m.last});
    c.execute("INSERT INTO MEDIACATEGORY (CATID, NAME, DAY1, DEFAULTT) VALUES (1, 'New', 1.50, 1)");
    const struct {
        int filmid;
        QString ref;
        const char *title;
        int state;
    } items[] = {{1, "A1", "Alpha", 0},       {2, kFullRef, "Full", 1}, {3, "A?", "Query?", 1},
                 {4, "B_1", "Ben_Hur", 0}, {5, "C%1", "Cent%er", 0}};
    for (const auto &i : items)
        c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID, AVAIL, STATE, SELLPRICE) VALUES (?, ?, ?, 1,"
                  " 'Available', ?, 5)",
                  {i.filmid, i.ref, i.title, i.state});
    const struct {
        int prodid;
        QString id;
        const char *name;
    } products[] = {{1, "POP", "Popcorn"}, {2, kFullProduct, "Full"}, {3, "P?", "Pop?"},
                    {4, "P_1", "Pop_Tart"}, {5, "P%1", "Pop%Corn"}};
    for (const auto &p : products)
        c.execute("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, STOCKLEVEL) VALUES (?, ?, ?, 2, 10)",
                  {p.prodid, p.id, p.name});
}

template <typename T = QLineEdit>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no %s", qPrintable(name));
    return w;
}

// Rows of the store's own tables the engine has read so far for the
// connection and for its companion attachment, on which the search lists'
// look-ups run: the engine's monitoring tables count every row it visited,
// whether or not the row was given back.
qint64 rowsRead(storedb::Connection &conn)
{
    const QVariant companion = conn.companion().scalar("select current_connection from rdb$database");
    return conn
        .scalar("select coalesce(sum(r.mon$record_seq_reads + r.mon$record_idx_reads), 0)"
                " from mon$attachments a join mon$table_stats t on t.mon$stat_id = a.mon$stat_id"
                " join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id"
                " where a.mon$attachment_id in (current_connection, ?)"
                " and t.mon$table_name not starting with 'RDB$' and t.mon$table_name not starting with 'MON$'",
                {companion})
        .toLongLong();
}

// Types into filter box `box` (1 to 3) of a search dialog, the boxes before
// it holding `before` (which some rows match), and returns the grid's first
// column once the list has followed. When `read` is given, it takes the
// rows the engine read for that last text on `conn`, the dialog's
// connection.
QStringList search(QDialog *d, int box, const QString &text, const QString &before = QString(),
                   storedb::Connection *conn = nullptr, qint64 *read = nullptr)
{
    // Pasted whole, as a scanner or a paste gives it (key clicks carry
    // Latin-1 characters only).
    auto paste = [d](int k, const QString &t) {
        QLineEdit *e = child(d, QString("Edit%1").arg(k));
        e->selectAll();
        e->insert(t);
        if (!waitForSearch(d))
            qFatal("the search list did not follow");
    };
    for (int k = 1; k < box; ++k)
        paste(k, before);
    const qint64 readBefore = read ? rowsRead(*conn) : 0;
    paste(box, text);
    if (read)
        *read = rowsRead(*conn) - readBefore;
    return gridColumn(d, 0);
}

} // namespace

class TstLookups : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boxFindsNothing_data();
    void boxFindsNothing();
    void searchTakesTextAsTyped_data();
    void searchTakesTextAsTyped();
    void searchFindsFullWidthText();
    void workerLogIn_data();
    void workerLogIn();
    void dataSetCannotMatch();
    void clientLookupAndWrite();

private:
    // The clerk's view of one box given a text: the messages shown, or the
    // rows of a search list.
    QStringList drive(const QString &box, const QString &typed);
    void refreshShared();

    std::unique_ptr<AnsweredContext> m_ctx;
};

void TstLookups::init()
{
    m_ctx = std::make_unique<AnsweredContext>();
    seed(*m_ctx->store.DataConn);
    refreshShared();
    records::install(m_ctx->store, nullptr);
}

void TstLookups::cleanup() { m_ctx.reset(); }

void TstLookups::refreshShared()
{
    for (storedb::Table *t : m_ctx->store.SharedTables())
        if (t->Active())
            t->Refresh();
}

QStringList TstLookups::drive(const QString &box, const QString &typed)
{
    StoreContext &store = m_ctx->store;
    ScriptedAnswerer &answers = m_ctx->answers;
    QStringList rows = {"(not run)"};
    // A number box of the records (Edit1, confirmed with Button1).
    auto numberBox = [&](const std::function<void()> &open) {
        answers.onDialog([&](QDialog *d) {
            child(d, "Edit1")->setText(typed);
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        open();
    };
    // A screen shown and driven by `steps`.
    auto screen = [&](QDialog &d, const std::function<void()> &steps) {
        answers.onDialog([&](QDialog *) {
            steps();
            return ui::mrCancel;
        });
        ui::showModal(&d);
    };
    // A search list, the text typed into filter box `k`, the boxes before
    // it holding `before`. The rows the engine read for the text follow
    // the shown rows when there were any.
    auto list = [&](QDialog &d, int k, const QString &before) {
        answers.onDialog([&](QDialog *dd) {
            qint64 read = 0;
            rows = search(dd, k, typed, before, store.DataConn, &read);
            if (read != 0)
                rows << QString("(the engine read %1 rows)").arg(read);
            return ui::mrCancel;
        });
        ui::showModal(&d);
    };
    const std::map<QString, std::function<void()>> boxes = {
        {"customer number", [&] { numberBox([&] { records::SelectMember(store, nullptr); }); }},
        {"rental item number", [&] { numberBox([&] { records::SelectRentalItem(store, nullptr, false); }); }},
        {"sale item number", [&] { numberBox([&] { records::SelectRentalItem(store, nullptr, true); }); }},
        {"product number", [&] { numberBox([&] { records::SelectProduct(store, nullptr); }); }},
        {"rental screen scan",
         [&] {
             TFRent rent(store, 1);
             screen(rent, [&] {
                 rent.Edit6()->setText(typed);
                 QTest::keyClick(rent.Edit6(), Qt::Key_Return);
             });
         }},
        {"return screen scan",
         [&] {
             TReturnForm ret(store);
             screen(ret, [&] {
                 ret.Edit1()->setText(typed);
                 QTest::keyClick(ret.Edit1(), Qt::Key_Return);
             });
         }},
        {"reservation customer",
         [&] {
             TNResForm res(store);
             screen(res, [&] {
                 res.Edit1()->setText(typed);
                 res.Edit1Enter();
             });
         }},
        {"reservation item",
         [&] {
             TNResForm res(store);
             screen(res, [&] {
                 res.Edit2()->setText(typed);
                 res.Edit2Enter();
             });
         }},
        {"product and quantity",
         [&] {
             TSaleSForm sale(store);
             screen(sale, [&] {
                 child(&sale, "Edit1")->setText(typed);
                 child(&sale, "Edit2")->setText("1");
                 pressButton(&sale, "OK");
             });
         }},
        {"label item",
         [&] {
             TFItemBarc labels(store);
             screen(labels, [&] {
                 child(&labels, "Edit1")->setText(typed);
                 pressButton(&labels, "Button1");
             });
         }},
        {"adjust stock",
         [&] {
             TSaleSForm adjust(store);
             adjust.Mode = 2;
             screen(adjust, [&] {
                 child(&adjust, "Edit1")->setText(typed);
                 child(&adjust, "Edit2")->setText("1");
                 pressButton(&adjust, "OK");
             });
         }},
        // Members by first name, last name and telephone: "e" is in Jo_e
        // Under's. Items by title, reference and actors: "a" is in Alpha A1.
        // Products by name, id and category: "p" is in Popcorn POP.
        {"member search 1", [&] { TForm2 d(store); list(d, 1, "e"); }},
        {"member search 2", [&] { TForm2 d(store); list(d, 2, "e"); }},
        {"member search 3", [&] { TForm2 d(store); list(d, 3, "e"); }},
        {"item search 1", [&] { TFItems d(store); list(d, 1, "a"); }},
        {"item search 2", [&] { TFItems d(store); list(d, 2, "a"); }},
        {"item search 3", [&] { TFItems d(store); list(d, 3, "a"); }},
        {"product search 1", [&] { TFProds d(store); list(d, 1, "p"); }},
        {"product search 2", [&] { TFProds d(store); list(d, 2, "p"); }},
        {"product search 3", [&] { TFProds d(store); list(d, 3, "p"); }},
    };
    const auto found = boxes.find(box);
    if (found == boxes.end())
        qFatal("no box %s", qPrintable(box));
    found->second();
    if (answers.unexpectedDialogs > 0)
        return {"(unexpected dialog)"};
    if (box.contains("search"))
        return answers.texts().isEmpty() && rows.isEmpty() ? QStringList{kNoList} : rows + answers.texts();
    return answers.texts();
}

void TstLookups::boxFindsNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    // Each number box twice: a letter outside the code page where a stored
    // value holds '?' in its place, and the full-width stored value with one
    // more character. Neither may match, and the engine is never asked: a
    // search list shows no row without the engine reading one.
    const struct {
        const char *box;
        QString letter;
        QString longer;
        QString said;
    } boxes[] = {
        {"customer number", "10Ж", kFullMember + "M", kNoCustomer},
        {"reservation customer", "10Ж", kFullMember + "M", kNoCustomer},
        {"reservation item", "AЖ", kFullRef + "R", kNoItem},
        {"rental item number", "AЖ", kFullRef + "R", kNoItem},
        {"sale item number", "AЖ", kFullRef + "R", kNotForSale},
        {"rental screen scan", "AЖ", kFullRef + "R", "Item not in database?"},
        {"return screen scan", "AЖ", kFullRef + "R", "Film item not in inventory!"},
        {"label item", "AЖ", kFullRef + "R", "Item not in inventory!"},
        {"product number", "PЖ", kFullProduct + "P", kNoItem},
        {"product and quantity", "PЖ", kFullProduct + "P", kNoProduct},
        {"adjust stock", "PЖ", kFullProduct + "P", kNoProduct},
        // The search lists: the text typed into each filter box. "Ad?",
        // "Query?", "Pop?" and the full-width values would match a '?' put
        // for the letter or the text cut to the column.
        {"member search 1", "dЖ", kFullName + "n", kNoList},
        {"member search 2", "UnderЖ", "Under" + QString(36, 'x'), kNoList},
        {"member search 3", "Ж", QString(31, '1'), kNoList},
        {"item search 1", "Query?Ж", "Query?" + QString(145, 'x'), kNoList},
        {"item search 2", "AЖ", kFullRef + "R", kNoList},
        {"item search 3", "Ж", QString(201, 'x'), kNoList},
        {"product search 1", "Pop?Ж", "Pop?" + QString(67, 'x'), kNoList},
        {"product search 2", "PЖ", kFullProduct + "P", kNoList},
        {"product search 3", "Ж", QString(71, 'x'), kNoList},
    };
    for (const auto &b : boxes) {
        QTest::addRow("%s, letter outside the code page", b.box) << b.box << b.letter << b.said;
        QTest::addRow("%s, longer than its column", b.box) << b.box << b.longer << b.said;
    }
}

void TstLookups::boxFindsNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    QCOMPARE(drive(box, typed), QStringList{said});
}

void TstLookups::searchTakesTextAsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Members by first name: Ada, nnn..n (40), Ad?, Jo_e, Max%a; the grid's
    // first column is the number. Only a name holding the very characters
    // matches; "A" anywhere, in any case: Ad? (10?), Ada (100), Max%a (105),
    // by first name ('?' sorts before 'a').
    QTest::newRow("member, _") << "member" << "_" << QStringList{"104"};
    QTest::newRow("member, %a") << "member" << "%a" << QStringList{"105"};
    QTest::newRow("member, A") << "member" << "A" << QStringList{"10?", "100", "105"};
    // Items by title: Alpha, Full, Query?, Ben_Hur, Cent%er; the first
    // column is the reference.
    QTest::newRow("item, _") << "item" << "_" << QStringList{"B_1"};
    QTest::newRow("item, %e") << "item" << "%e" << QStringList{"C%1"};
    // Products by name: Popcorn, Full, Pop?, Pop_Tart, Pop%Corn; the first
    // column is the id.
    QTest::newRow("product, _") << "product" << "_" << QStringList{"P_1"};
    QTest::newRow("product, %c") << "product" << "%c" << QStringList{"P%1"};
}

void TstLookups::searchTakesTextAsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QStringList rows;
    m_ctx->answers.onDialog([&](QDialog *d) {
        rows = search(d, 1, typed);
        return ui::mrCancel;
    });
    if (box == "member") {
        TForm2 d(m_ctx->store);
        ui::showModal(&d);
    } else if (box == "item") {
        TFItems d(m_ctx->store);
        ui::showModal(&d);
    } else {
        TFProds d(m_ctx->store);
        ui::showModal(&d);
    }
    QCOMPARE(rows, shown);
    QCOMPARE(m_ctx->answers.texts(), QStringList());
}

// A name at its column's full width is found by the whole of it (a search
// that wraps the text in wildcards would hand the engine two characters
// more than the column holds).
void TstLookups::searchFindsFullWidthText()
{
    QStringList rows;
    m_ctx->answers.onDialog([&](QDialog *d) {
        rows = search(d, 1, kFullName.toUpper());
        return ui::mrCancel;
    });
    TForm2 d(m_ctx->store);
    ui::showModal(&d);
    QCOMPARE(rows, QStringList{kFullMember});
    QCOMPARE(m_ctx->answers.texts(), QStringList());
}

// The log-in's worker ID (WORKERS.ID holds 60 characters) is looked up
// like any number: an ID the store cannot hold is no worker's.
void TstLookups::workerLogIn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letter outside the code page") << "AdminЖ";
    QTest::newRow("longer than its column") << QString(61, 'A');
}

void TstLookups::workerLogIn()
{
    QFETCH(QString, typed);
    TestProgram program;
    program.answers.onDialog(TestProgram::logIn(typed, ""));
    program.answers.onDialog(TestProgram::cancelLogIn());
    program.start();
    QCOMPARE(program.answers.texts(), QStringList{"The ID does not exist"});
}

// Locate and Lookup on the shared members table (read by pages through the
// database) and on a query (its rows held): a text the field cannot hold
// finds nothing, where the field's own conversion would have made it "10?"
// or cut it to the full-width number; the current row stays.
void TstLookups::dataSetCannotMatch()
{
    StoreContext &store = m_ctx->store;
    storedb::Query held(nullptr, store.DataConn);
    held.setSQL("select subsid, id from subscribers order by subsid");
    held.Open();
    for (storedb::DataSet *ds : {static_cast<storedb::DataSet *>(store.Subscribers),
                                 static_cast<storedb::DataSet *>(&held)}) {
        QVERIFY(ds->Locate("ID", "104"));
        QCOMPARE(ds->FieldByName("SUBSID")->asInteger(), 4);
        for (const QString &typed : {QString("10Ж"), kFullMember + "M", kFullMember + "Ж"}) {
            QVERIFY2(!ds->Locate("ID", typed), qPrintable(typed));
            QCOMPARE(ds->FieldByName("SUBSID")->asInteger(), 4);
            QVERIFY(ds->Lookup("ID", typed, "SUBSID").isNull());
        }
        // What the store holds is found, blanks after it aside.
        QVERIFY(ds->Locate("ID", kFullMember + "   "));
        QCOMPARE(ds->FieldByName("SUBSID")->asInteger(), 2);
        QCOMPARE(ds->Lookup("ID", "10?", "SUBSID").toInt(), 3);
    }
    QCOMPARE(m_ctx->answers.texts(), QStringList());
}

// The client layer: a look-up of a text no stored text can equal matches
// nothing (a count is 0) without the engine's error; a write of such a text
// is still the engine's to refuse, never stored as something else.
void TstLookups::clientLookupAndWrite()
{
    storedb::Connection &c = *m_ctx->store.DataConn;
    const struct {
        QString sql;
        QString typed;
    } reads[] = {
        {"select count(*) from subscribers where lower(id) = ?", "10ж"},
        {"select count(*) from subscribers where id = ?", kFullMember + "M"},
        {"select count(*) from subscribers where firstname containing ?", kFullName + "n"},
        {"select count(*) from subscribers where id starting with ?", "1Ж"},
        {"select count(*) from products where id = ? or id = 'POP'", "PЖ"},
    };
    const int counts[] = {0, 0, 0, 0, 1};
    for (size_t i = 0; i < std::size(reads); ++i)
        QCOMPARE(c.scalar(reads[i].sql, {reads[i].typed}).toInt(), counts[i]);
    // The same text within the column's width is looked up as ever.
    QCOMPARE(c.scalar("select count(*) from subscribers where id = ?", {kFullMember}).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(storedb::FbError,
                             c.execute("update subscribers set lastname = ? where subsid = 1", {"LeeЖ"}));
    QVERIFY_THROWS_EXCEPTION(storedb::FbError, c.execute("update subscribers set tel = ? where subsid = 1",
                                                         {QString(31, '1')}));
    QCOMPARE(c.scalar("select lastname || '|' || coalesce(tel, '') from subscribers where subsid = 1").toString(),
             QString("Lee|"));
}

QTEST_MAIN(TstLookups)
#include "tst_lookups.moc"
