// Rental categories with their POINTS columns, the rental item editor and
// its disc titles, the item and product searches, and products with their
// stock, driven through the main window's commands and the dialog layer.
#include <QtTest>

#include <cmath>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include "answerer.h"
#include "builders.h"
#include "layoutcheck.h"
#include "recordsfixture.h"
#include "searchwait.h"
#include "platform/dbcontrols.h"
#include "records/FormExt.h"
#include "records/FormInv.h"
#include "records/NCatForm.h"
#include "records/ItemForm.h"
#include "records/SaleSForm.h"
#include "records/catalogue.h"
#include "records/formprod.h"
#include "records/pitemselect.h"
#include "records/records.h"
#include "records/threefiltersearch.h"
#include "shell/MainForm.h"
#include "storedb/query.h"
#include "storedb/statistics.h"
#include "testcontext.h"
#include "testprogram.h"

namespace {

using Step = ScriptedAnswerer::DialogStep;

void choose(QDialog *d, const char *name, int index)
{
    auto *c = d->findChild<QComboBox *>(QString::fromLatin1(name));
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// QCOMPARE and QVERIFY inside the dialog steps, which hand back the
// dialog's result and so cannot return from the test: a failure is reported
// as those report it, with both values, and the step goes on.
#define STEP_COMPARE(actual, expected) QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)
#define STEP_VERIFY(statement) QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)

void run(QDialog *d, const char *slot) { QVERIFY(QMetaObject::invokeMethod(d, slot)); }

Step pressing(const char *button, std::function<void(QDialog *)> before = {})
{
    return [button, before](QDialog *d) {
        if (before)
            before(d);
        pressButton(d, QString::fromLatin1(button));
        return ui::mrCancel;
    };
}

} // namespace

class TstCatalogue : public QObject, private RecordsFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void categoryAddMakesRowAndColumn();
    void categoryPriceAboveLimitRefused();
    void categoryCancelLeavesNothing();
    void categoryDeleteDropsBoth();
    void categoryAddFailingColumnKeepsNoRow();
    void categoryDays8To30_data();
    void categoryDays8To30();
    void categoryEditAndAssignOnEmptyList();
    void categoryDialogChecks_data();
    void categoryDialogChecks();
    void defaultRentalPrice_data();
    void defaultRentalPrice();
    void itemSearch_data();
    void itemSearch();
    void itemCheckAvailable_data();
    void itemCheckAvailable();
    void productSearch();
    void searchListsShowEveryMatch_data();
    void searchListsShowEveryMatch();
    void categoryListAfterAdd();
    void apostrophesInEverySearchBox();
    void typedFilterShowsFirstRowsInOrder();
    void laterKeystrokeWins();
    void keystrokeStopsRunningLookup();
    void searchListsReadInIndexOrder_data();
    void searchListsReadInIndexOrder();
    void newItemProposesReference();
    void itemSaveChecksInOrder_data();
    void itemSaveChecksInOrder();
    void itemMoneyBoxes_data();
    void itemMoneyBoxes();
    void saveAndAddCopy();
    void discTitleRename();
    void itemDiscounts();
    void deleteItemTakesTheDisc();
    void discTitleDeletion();
    void categoryFromListOnlyOnOk();
    void filmLookupAddress();
    void productDiscountAndDuplicates();
    void productOkChecksBoxesAgain_data();
    void productOkChecksBoxesAgain();
    void productAmountsStoredAsShown_data();
    void productAmountsStoredAsShown();
    void negativeAmountNamesItsBox_data();
    void negativeAmountNamesItsBox();
    void moneyBoxesStoreWhatTheyShow_data();
    void moneyBoxesStoreWhatTheyShow();
    void everyBoxNamedByItsLabel();
    void productLevelPastItsColumn_data();
    void productLevelPastItsColumn();
    void itemHistoryNames();
    void memosTabOut_data();
    void memosTabOut();
    void saleAndStock_data();
    void saleAndStock();
    void commandsBySelection();
    void referenceSearchFillsTheBox();

private:
    bool pointsColumn(int catId)
    {
        return value("select count(*) from rdb$relation_fields where rdb$relation_name = 'POINTS'"
                     " and rdb$field_name = ?",
                     {QString("A%1").arg(catId)})
                   .toInt()
            == 1;
    }
    void openCategories() { m_main->findChild<QAction *>("Categories1")->trigger(); }
    // The category list adding one category named name with default days 3.
    void addCategory(const QString &name, std::function<void(QDialog *)> extra = {});
    void addItems(const QList<QStringList> &rows); // REF, TITLE, AVAIL, STATE
    // A new category, product or rental item ("category", "product",
    // "item") entered through its editor: what the editor requires (a name;
    // a reference, a title and category 1), then `fill`, then OK (the item's
    // Save, then its Close). `open` tells whether OK left the editor open.
    void enterNew(const QString &editor, std::function<void(QDialog *)> fill, bool *open = nullptr);
};

void TstCatalogue::init() {}

void TstCatalogue::cleanup() { stop(); }

void TstCatalogue::addCategory(const QString &name, std::function<void(QDialog *)> extra)
{
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog([name, extra](QDialog *d) {
        type(d, "DBEdit1", name);
        type(d, "DBEdit11", "3");
        if (extra)
            extra(d);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    openCategories();
}

void TstCatalogue::enterNew(const QString &editor, std::function<void(QDialog *)> fill, bool *open)
{
    auto pressOk = [open](QDialog *d, const char *ok) {
        pressButton(d, ok);
        if (open)
            *open = d->result() == 0;
    };
    if (editor == "category") {
        m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Insert"); }));
        m_answers->onDialog([&](QDialog *d) {
            type(d, "DBEdit1", "Named");
            type(d, "DBEdit11", "3");
            fill(d);
            pressOk(d, "Button2");
            return ui::mrCancel;
        });
        openCategories();
        return;
    }
    if (editor == "product") {
        m_answers->onDialog([&](QDialog *d) {
            type(d, "DBEdit2", "Crisps");
            fill(d);
            pressOk(d, "Button1");
            return ui::mrCancel;
        });
        m_answers->replyToMessages({ui::mrNo}); // the first message; once stored: "Add another product?"
        m_main->findChild<QAction *>("NewProduct1")->trigger();
        return;
    }
    exec("insert into mediacategory (catid, name, defaultt) values (1, 'Regular', 3)");
    m_main->Store().MediaCategory->Refresh();
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit2", "N1");
        type(d, "DBEdit1", "Heat");
        choose(d, "DBLookupComboBox1", 0);
        fill(d);
        pressOk(d, "Button1");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Newitem1")->trigger();
}

void TstCatalogue::addItems(const QList<QStringList> &rows)
{
    int id = 100;
    for (const QStringList &r : rows)
        exec("insert into inventory (filmid, ref, title, avail, state, catid) values (?, ?, ?, ?, ?, 1)",
             {++id, r.at(0), r.at(1), r.value(2, "Available"), r.value(3, "0").toInt()});
    m_store->Inventory->Refresh();
}

// ---------------------------------------------------------------- categories

void TstCatalogue::categoryAddMakesRowAndColumn()
{
    start();
    // Two members whose POINTS rows exist before the category does.
    exec("insert into points (subsid, pts) values (1, 0)");
    exec("insert into points (subsid, pts) values (2, 4)");
    exec("set generator GEN_MEDIACATEGORY_ID to 6");
    addCategory("New Releases", [](QDialog *d) { type(d, "DBEdit3", "2.5"); });
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(m_answers->dialogs, (QStringList{"TCatForm", "TNCatForm"}));
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    // The generator stood at 6: the key is 7.
    QCOMPARE(value("select count(*) from mediacategory").toInt(), 1);
    QCOMPARE(value("select catid from mediacategory").toInt(), 7);
    QCOMPARE(value("select scheme from mediacategory").toInt(), 2);
    QCOMPARE(value("select name from mediacategory").toString(), QString("New Releases"));
    QCOMPARE(value("select day1 from mediacategory").toDouble(), 2.5);
    // Every other day price and the weekend price start at 0.
    QString sum = "weekend";
    for (int d = 2; d <= 30; ++d)
        sum += QString(" + day%1").arg(d);
    QCOMPARE(value("select " + sum + " from mediacategory").toDouble(), 0.0);
    QCOMPARE(value("select count(*) from mediacategory where weekend is null or day30 is null").toInt(), 0);
    QVERIFY(pointsColumn(7));
    QCOMPARE(value("select count(*) from points where a7 = 0").toInt(), 2);
    QCOMPARE(m_main->Store().MediaCategory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::categoryPriceAboveLimitRefused()
{
    start();
    // An amount above the one limit of typed amounts (100,000,000.00) is
    // refused as its box is left, naming the box; the price then typed is
    // the one kept.
    addCategory("Big", [](QDialog *d) {
        type(d, "DBEdit3", "100000000.01");
        emit d->findChild<QLineEdit *>("DBEdit3")->editingFinished();
        type(d, "DBEdit3", "2.5");
    });
    QCOMPARE(m_answers->texts(),
             QStringList{"The amount in \"1 Day\" is too large: no amount above 100,000,000.00 is accepted."});
    QCOMPARE(value("select day1 from mediacategory").toDouble(), 2.5);
}

void TstCatalogue::categoryListAfterAdd()
{
    start();
    // Three stored categories (keys 1..3) and a fourth added through the
    // list: the list shows all four in key order, the new one (key 4,
    // the generator stood at 3) selected.
    for (int k = 1; k <= 3; ++k) {
        rows::Category c;
        c.catid = k;
        c.name = QString("Cat%1").arg(k);
        rows::insert(*m_store->DataConn, c);
    }
    exec("set generator GEN_MEDIACATEGORY_ID to 3");
    m_store->MediaCategory->Refresh();
    QStringList shown;
    QString selected;
    m_answers->onDialog([&](QDialog *d) {
        pressButton(d, "Insert");
        shown = shownColumn(d, 0);
        selected = selectedText(d, 0);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *d) {
        type(d, "DBEdit1", "Cat4");
        type(d, "DBEdit11", "3");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    openCategories();
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(shown, QStringList({"Cat1", "Cat2", "Cat3", "Cat4"}));
    QCOMPARE(selected, QString("Cat4"));
    QCOMPARE(value("select catid from mediacategory where name = 'Cat4'").toInt(), 4);
}

void TstCatalogue::categoryCancelLeavesNothing()
{
    start();
    exec("set generator GEN_MEDIACATEGORY_ID to 6");
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog(pressing("Button3", [](QDialog *d) { type(d, "DBEdit1", "Gone"); }));
    // The close box cancels too.
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog([](QDialog *d) {
        type(d, "DBEdit1", "Gone too");
        d->reject();
        return ui::mrCancel;
    });
    openCategories();
    openCategories();
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(value("select count(*) from mediacategory").toInt(), 0);
    QVERIFY(!pointsColumn(7));
    QCOMPARE(value("select gen_id(GEN_MEDIACATEGORY_ID, 0) from rdb$database").toInt(), 6);
    QCOMPARE(m_main->Store().MediaCategory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::categoryDeleteDropsBoth()
{
    start();
    addCategory("Old");
    addItems({{"R1", "Alien"}});
    QVERIFY(pointsColumn(1));
    m_answers->clear();
    m_answers->replyToMessages({ui::mrOk});
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Button4"); }));
    openCategories();
    QCOMPARE(m_answers->texts(), QStringList{"Deleting Selected Rental Category!"});
    QCOMPARE(m_answers->messages[0].buttons, ui::Buttons::OkCancel);
    QCOMPARE(value("select count(*) from mediacategory").toInt(), 0);
    QVERIFY(!pointsColumn(1));
    // Items keep naming the deleted category.
    QCOMPARE(value("select catid from inventory").toInt(), 1);
}

void TstCatalogue::categoryAddFailingColumnKeepsNoRow()
{
    start();
    // The key the next category draws already has a column: the ALTER fails.
    exec("alter table points add a1 integer default 0");
    addCategory("Clash");
    QCOMPARE(m_answers->texts().size(), 1);
    QVERIFY(m_answers->texts().at(0).startsWith("The rental category was not saved: "));
    QVERIFY(m_answers->texts().at(0).size() > QString("The rental category was not saved: ").size());
    QCOMPARE(value("select count(*) from mediacategory").toInt(), 0);
    QCOMPARE(m_main->Store().MediaCategory->RecordCount(), 0);
    QCOMPARE(m_main->Store().MediaCategory->State(), storedb::DataSetState::Browse);
    // The next try draws key 2 and succeeds whole.
    m_answers->clear();
    addCategory("Second try");
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(value("select catid from mediacategory").toInt(), 2);
    QVERIFY(pointsColumn(2));
}

void TstCatalogue::categoryDays8To30_data()
{
    // What is typed in the extended prices' dialog, the button that closes
    // it, what the category's OK says, and what is stored: DAY8, and the sum
    // of DAY9 to DAY30.
    QTest::addColumn<QString>("day8");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("day9");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<double>("storedDay8");
    QTest::addColumn<double>("storedRest");
    // Copied: DAY9 to DAY30 (22 columns) take 2.50, 22 x 2.50 = 55.00.
    QTest::newRow("copied") << "2.50" << true << QString() << "Button2" << QStringList() << 2.5 << 55.0;
    // Copied, then closed by Cancel: the dialog only closes, and the prices
    // stay with the category, which its own OK saves.
    QTest::newRow("cancelled") << "2.50" << true << QString() << "Button3" << QStringList() << 2.5 << 55.0;
    // Typed and OK pressed without leaving the box (as Enter does): it counts.
    QTest::newRow("typed, box not left") << QString() << false << "3" << "Button2" << QStringList() << 0.0 << 3.0;
    // A negative day 9 is refused as the other prices are; nothing stored.
    QTest::newRow("negative") << QString() << false << "-2" << "Button2"
                              << QStringList{"The amount in \"9 Days\" cannot be negative."} << -1.0 << -1.0;
}

void TstCatalogue::categoryDays8To30()
{
    QFETCH(QString, day8);
    QFETCH(bool, copy);
    QFETCH(QString, day9);
    QFETCH(QString, closing);
    QFETCH(QStringList, said);
    QFETCH(double, storedDay8);
    QFETCH(double, storedRest);
    const QByteArray closingButton = closing.toLatin1();
    start();
    addCategory("Long", [&](QDialog *d) {
        ScriptedAnswerer *answers = static_cast<ScriptedAnswerer *>(ui::answerer());
        answers->onDialog(pressing(closingButton.constData(), [&](QDialog *ext) {
            if (!day8.isEmpty())
                type(ext, "DBEdit8", day8);
            if (copy)
                pressButton(ext, "Button1");
            if (!day9.isEmpty())
                type(ext, "DBEdit9", day9);
        }));
        pressButton(d, "Button1");
    });
    QCOMPARE(m_answers->texts(), said);
    if (storedDay8 < 0) {
        QCOMPARE(value("select count(*) from mediacategory").toInt(), 0);
        return;
    }
    QString days;
    for (int d = 9; d <= 30; ++d)
        days += QString(" + coalesce(day%1, 0)").arg(d);
    QCOMPARE(value("select 0" + days + " from mediacategory").toDouble(), storedRest);
    QCOMPARE(value("select coalesce(day8, 0) from mediacategory").toDouble(), storedDay8);
    QCOMPARE(value("select coalesce(day1, 0) + coalesce(day7, 0) from mediacategory").toDouble(), 0.0);
}

void TstCatalogue::categoryEditAndAssignOnEmptyList()
{
    start();
    m_answers->onDialog(pressing("Button1", [](QDialog *d) {
        pressButton(d, "Edit");
        pressButton(d, "Button2");
        pressButton(d, "Button4");
    }));
    openCategories();
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(m_answers->dialogs, QStringList{"TCatForm"});
    QCOMPARE(value("select count(*) from mediacategory").toInt(), 0);
    QCOMPARE(m_main->Store().MediaCategory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::categoryDialogChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name before days") << "   " << "0" << "Name field is blank!";
    QTest::newRow("zero days") << "A" << "0" << "Rental time cannot be zero!";
    QTest::newRow("negative days") << "A" << "-2" << "Rental time cannot be zero!";
    QTest::newRow("no number") << "A" << "x" << "\"Default Days\": 'x' is not a valid integer value";
    QTest::newRow("no days") << "A" << "" << "\"Default Days\" must be a whole number.";
    QTest::newRow("eight days accepted") << "A" << "8" << "";
    // DEFAULTT is a 32-bit column: digits past 2147483647 are too large,
    // however many there are.
    const QString tooLarge = "\"Default Days\" is too large: it takes a whole number from 1 to 2147483647.";
    QTest::newRow("eleven digits") << "A" << "99999999999" << tooLarge;
    QTest::newRow("one past the column") << "A" << "2147483648" << tooLarge;
    QTest::newRow("twenty digits") << "A" << "99999999999999999999" << tooLarge;
    QTest::newRow("far below zero") << "A" << "-99999999999" << "Rental time cannot be zero!";
    QTest::newRow("the column's largest accepted") << "A" << "2147483647" << "";
}

void TstCatalogue::categoryDialogChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, days);
    QFETCH(QString, message);
    start();
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { pressButton(d, "Insert"); }));
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit1", name);
        type(d, "DBEdit11", days);
        pressButton(d, "Button2");
        if (d->isVisible())
            pressButton(d, "Button3");
        return ui::mrCancel;
    });
    openCategories();
    QCOMPARE(m_answers->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(value("select count(*) from mediacategory").toInt(), message.isEmpty() ? 1 : 0);
}

void TstCatalogue::defaultRentalPrice_data()
{
    QTest::addColumn<QVariant>("catId");
    QTest::addColumn<QVariant>("price");
    // Category 1 has DEFAULTT 3 and DAY1..DAY7 = 1.25 * n; category 2 has
    // DEFAULTT 8; category 3 DEFAULTT 7; category 99 does not exist.
    QTest::newRow("no category") << QVariant() << QVariant();
    QTest::newRow("category 0") << QVariant(0) << QVariant();
    QTest::newRow("negative") << QVariant(-1) << QVariant();
    QTest::newRow("missing category") << QVariant(99) << QVariant(0.0);
    QTest::newRow("three days") << QVariant(1) << QVariant(3 * 1.25);
    QTest::newRow("seven days") << QVariant(3) << QVariant(7 * 1.25);
    QTest::newRow("eight days") << QVariant(2) << QVariant();
}

void TstCatalogue::defaultRentalPrice()
{
    QFETCH(QVariant, catId);
    QFETCH(QVariant, price);
    startBare();
    for (auto [id, days] : {std::pair{1, 3}, std::pair{2, 8}, std::pair{3, 7}})
        exec("insert into mediacategory (catid, name, defaultt, day1, day2, day3, day4, day5, day6, day7)"
             " values (?, 'C', ?, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.75)",
             {id, days});
    m_store->MediaCategory->Refresh();
    m_store->MediaCategory->Last();
    const QVariant rent = records::defaultRentalPrice(*m_store->MediaCategory, catId);
    QCOMPARE(rent.isNull(), price.isNull());
    if (!price.isNull())
        QCOMPARE(rent.toDouble(), price.toDouble());
    // The category list stays where it stood.
    QCOMPARE(m_store->MediaCategory->FieldByName("CATID")->asInteger(), 3);
    // The item's calculated field says the same.
    exec("insert into inventory (filmid, ref, title, catid) values (1, 'R', 'T', ?)", {catId});
    m_store->Inventory->Refresh();
    m_store->Inventory->First();
    const QVariant shown = m_store->Inventory->FieldByName("RRent")->value();
    QCOMPARE(shown.isNull(), price.isNull());
    QCOMPARE(m_store->MediaCategory->FieldByName("CATID")->asInteger(), 3);
}

// ---------------------------------------------------------------- searches

void TstCatalogue::itemSearch_data()
{
    QTest::addColumn<QStringList>("texts"); // filters 1, 2, 3 (fields Title, Ref, Actors)
    QTest::addColumn<QStringList>("refs");  // what the list holds, in order
    QTest::newRow("no filter: all by title") << QStringList{"", "", ""} << QStringList{"A4", "A1", "A5", "A2", "A3"};
    // The store's collation orders capitals first: An, Matrix, Other, The, format.
    QTest::newRow("MAT in any case") << QStringList{"MAT", "", ""} << QStringList{"A4", "A1", "A2", "A3"};
    QTest::newRow("filter 2 alone filters nothing") << QStringList{"", "a1", ""}
                                                   << QStringList{"A4", "A1", "A5", "A2", "A3"};
    QTest::newRow("filters 1 and 2") << QStringList{"mat", "a1", ""} << QStringList{"A1"};
    QTest::newRow("filter 3 needs 1 and 2") << QStringList{"mat", "", "zed"} << QStringList{"A4", "A1", "A2", "A3"};
    QTest::newRow("apostrophe literally") << QStringList{"o'neil", "", ""} << QStringList{"A4"};
    QTest::newRow("blanks only count as empty") << QStringList{"   ", "", ""}
                                               << QStringList{"A4", "A1", "A5", "A2", "A3"};
    QTest::newRow("trailing blank is searched") << QStringList{"mat ", "", ""} << QStringList{"A4"};
}

void TstCatalogue::itemSearch()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, refs);
    startBare();
    addItems({{"A1", "Matrix"}, {"A2", "The Mat"}, {"A3", "format"}, {"A4", "An O'Neil mat film"}, {"A5", "Other"}});
    TFItems search(*m_store);
    search.show();
    for (int k = 0; k < 3; ++k)
        typeInSearch(&search, QString("Edit%1").arg(k + 1).toLatin1().constData(), texts.at(k));
    QStringList got;
    for (search.Item->First(); !search.Item->Eof(); search.Item->Next())
        got << search.Item->FieldByName("REF")->asString();
    QCOMPARE(got, refs);
    QCOMPARE(m_answers->texts(), QStringList());
}

void TstCatalogue::itemCheckAvailable_data()
{
    QTest::addColumn<QString>("avail");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Available") << "Available" << true;
    QTest::newRow("For Sale") << "For Sale" << true;
    QTest::newRow("out") << "Due: 1/2/2027 8:00 PM" << false;
    QTest::newRow("sold") << "**Sold**" << false;
    QTest::newRow("empty") << "" << false;
}

void TstCatalogue::itemCheckAvailable()
{
    QFETCH(QString, avail);
    QFETCH(bool, accepted);
    startBare();
    addItems({{"X9", "Heat", avail}});
    for (bool check : {true, false}) {
        m_answers->clear();
        TFItems search(*m_store);
        search.CheckAvailable = check;
        search.show();
        pressButton(&search, "Button1");
        const bool ok = !check || accepted;
        QCOMPARE(search.result(), ok ? int(ui::mrOk) : int(ui::mrNone));
        QCOMPARE(m_answers->texts(), ok ? QStringList() : QStringList{"Rental item is not available"});
        if (ok) {
            QCOMPARE(search.SelectedRef, QString("X9"));
            QCOMPARE(search.SelectedFilmID, 101);
        } else {
            QCOMPARE(m_answers->messages[0].caption, QString("item"));
        }
    }
}

void TstCatalogue::productSearch()
{
    startBare();
    int id = 0;
    for (const char *name : {"Matches", "Doormat", "Popcorn"})
        exec("insert into products (prodid, id, name, price, category, stocklevel) values (?, ?, ?, 1, 'Snacks', 0)",
             {++id, QString("P%1").arg(id), QString::fromLatin1(name)});
    TFProds search(*m_store);
    search.show();
    typeInSearch(&search, "Edit1", "MAT");
    QStringList got;
    for (search.Item->First(); !search.Item->Eof(); search.Item->Next())
        got << search.Item->FieldByName("ID")->asString();
    // Ordered by name: Doormat, Matches.
    QCOMPARE(got, (QStringList{"P2", "P1"}));
    type(&search, "Edit1", "zzz");
    pressButton(&search, "Button1");
    QCOMPARE(m_answers->texts(), QStringList{"No item Selected"});
    type(&search, "Edit1", "pop");
    pressButton(&search, "Button1");
    QCOMPARE(search.SelectedProductID, QString("P3"));
}

void TstCatalogue::searchListsShowEveryMatch_data()
{
    // 50 rows numbered 01..50; every fourth (04, 08, .., 48: 12 of them)
    // is named "Mat<nn>", the rest "Zed<nn>". Typing "mat" into the first
    // box (the title, the product name) leaves those 12, by name; Down three
    // times selects the fourth, number 16.
    QTest::addColumn<bool>("products");
    QTest::newRow("Select Item") << false;
    QTest::newRow("Select Product") << true;
}

void TstCatalogue::searchListsShowEveryMatch()
{
    QFETCH(bool, products);
    startBare();
    for (int i = 1; i <= 50; ++i) {
        const QString name = QString(i % 4 == 0 ? "Mat%1" : "Zed%1").arg(i, 2, 10, QChar('0'));
        if (products) {
            rows::Product p;
            p.prodid = i;
            p.id = QString("P%1").arg(i, 2, 10, QChar('0'));
            p.name = name;
            rows::insert(*m_store->DataConn, p);
        } else {
            rows::Item it;
            it.filmid = i;
            it.ref = QString("R%1").arg(i, 2, 10, QChar('0'));
            it.title = name;
            rows::insert(*m_store->DataConn, it);
        }
    }
    const QString prefix = products ? "P" : "R";
    QStringList expected;
    for (int i = 4; i <= 48; i += 4)
        expected << prefix + QString("%1").arg(i, 2, 10, QChar('0'));
    std::unique_ptr<QDialog> dialog;
    if (products)
        dialog = std::make_unique<TFProds>(*m_store);
    else
        dialog = std::make_unique<TFItems>(*m_store);
    dialog->show();
    const QStringList before = shownColumn(dialog.get(), 0);
    typeInSearch(dialog.get(), "Edit1", "mat");
    QCOMPARE(shownColumn(dialog.get(), 0), expected);
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(dialog->findChild<QLineEdit *>("Edit1"), Qt::Key_Down);
    const QString selected = selectedText(dialog.get(), 0);
    pressButton(dialog.get(), "Button1");
    QCOMPARE(dialog->result(), int(ui::mrOk));
    QCOMPARE(selected, prefix + "16");
    if (products)
        QCOMPARE(static_cast<TFProds *>(dialog.get())->SelectedProductID, prefix + "16");
    else
        QCOMPARE(static_cast<TFItems *>(dialog.get())->SelectedRef, prefix + "16");
    // Unfiltered, the list filled the grid: more than the 12, at most the 50.
    QVERIFY2(before.size() > 12 && before.size() <= 50, qPrintable(QString::number(before.size())));
}

void TstCatalogue::apostrophesInEverySearchBox()
{
    startBare();
    addItems({{"Q'1", "It's"}});
    exec("insert into products (prodid, id, name, price, category, supplier) values (1, 'Q''1', 'It''s', 1, 'A''b', 'O''Neil')");
    TFItems items(*m_store);
    items.show();
    TFProds prods(*m_store);
    prods.show();
    for (QDialog *d : {static_cast<QDialog *>(&items), static_cast<QDialog *>(&prods)}) {
        for (int field = 0; field < 4; ++field) {
            for (int k = 1; k <= 3; ++k) {
                auto *list = d->findChild<QComboBox *>(QString("ComboBox%1").arg(k));
                list->setCurrentIndex((field + k - 1) % list->count());
                typeInSearch(d, QString("Edit%1").arg(k).toLatin1().constData(), "'");
            }
        }
    }
    // No statement failed: every box took the apostrophe as text.
    QCOMPARE(m_answers->texts(), QStringList());
    for (const char *box : {"Edit1", "Edit2", "Edit3"})
        typeInSearch(&items, box, "");
    items.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(1);
    typeInSearch(&items, "Edit1", "it's");
    QCOMPARE(items.Item->RecordCount(), 1);
}

// 300 items put in against the title order: B000 "Mat 000", B001 "Zed 001",
// B002 "Zed 002", B003 "Mat 003", ... (every third title holds "mat"), so
// 100 match "mat" and their title order is Mat 000, Mat 003, ..., Mat 297.
void TstCatalogue::typedFilterShowsFirstRowsInOrder()
{
    startBare();
    QList<QStringList> rows;
    for (int i = 299; i >= 0; --i)
        rows << QStringList{QString("B%1").arg(i, 3, 10, QChar('0')),
                            QString(i % 3 == 0 ? "Mat %1" : "Zed %1").arg(i, 3, 10, QChar('0'))};
    addItems(rows);
    TFItems search(*m_store);
    search.show();
    QCoreApplication::processEvents();
    typeInSearch(&search, "Edit1", "mat");
    auto *grid = search.findChild<QTableView *>("DBGrid1");
    QAbstractItemModel *model = grid->model();
    QVERIFY(model->rowCount() >= 1);
    // Column 1 is the title; the first rows the grid holds, top down.
    const int first = std::min(model->rowCount(), 10);
    QStringList shown, expected;
    for (int r = 0; r < first; ++r) {
        shown << model->index(r, 1).data().toString();
        expected << QString("Mat %1").arg(3 * r, 3, 10, QChar('0'));
    }
    QCOMPARE(shown, expected);
    // Only the first page was read: the other matches wait for the scroll.
    QVERIFY2(search.Item->rowsFetched() < 100, qPrintable(QString::number(search.Item->rowsFetched())));
    // Read on to the end, they are all there in title order.
    QStringList all;
    for (search.Item->First(); !search.Item->Eof(); search.Item->Next())
        all << search.Item->FieldByName("TITLE")->asString();
    QCOMPARE(all.size(), 100);
    QCOMPARE(all.last(), QString("Mat 297"));
    QVERIFY(std::is_sorted(all.begin(), all.end()));
    QCOMPARE(m_answers->texts(), QStringList());
}

// Two keystrokes that reach the box before the window's event loop runs
// again (the second typed while the first one's look-up would run): the list
// shows what the second left in the box, and the first's look-up never ran.
void TstCatalogue::laterKeystrokeWins()
{
    startBare();
    addItems({{"C1", "Mat"}, {"C2", "Matrix"}, {"C3", "Mars"}, {"C4", "Heat"}});
    TFItems search(*m_store);
    search.show();
    QCoreApplication::processEvents();
    auto *box = search.findChild<QLineEdit *>("Edit1");
    auto *panel = search.findChild<records::FilterPanel *>();
    auto refs = [&] {
        QStringList got;
        for (search.Item->First(); !search.Item->Eof(); search.Item->Next())
            got << search.Item->FieldByName("REF")->asString();
        return got;
    };

    // One keystroke on its own: one look-up.
    int before = panel->lookups();
    QTest::keyClick(box, Qt::Key_M);
    QVERIFY(waitForSearch(&search));
    QCOMPARE(panel->lookups() - before, 1);
    // "m": Mars, Mat, Matrix by title.
    QCOMPARE(refs(), (QStringList{"C3", "C1", "C2"}));

    // Two keystrokes before the loop runs: one look-up, of what they left.
    before = panel->lookups();
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_T);
    QVERIFY(waitForSearch(&search));
    QCOMPARE(panel->lookups() - before, 1);
    // "mat": Mat, Matrix.
    QCOMPARE(refs(), (QStringList{"C1", "C2"}));

    // OK pressed before the event loop ran takes the row of what is typed.
    QTest::keyClick(box, Qt::Key_R);
    search.Mode = 1;
    pressButton(&search, "Button1");
    QCOMPARE(search.SelectedRef, QString("C2"));
    QCOMPARE(m_answers->texts(), QStringList());
}

// A look-up that takes long runs on its worker while the window goes on:
// a keystroke typed meanwhile stops it at once and the list moves on to the
// new text; closing the dialog stops the one still running. The search here
// is over a join of billions of rows, so only a cancel ends it in time.
void TstCatalogue::keystrokeStopsRunningLookup()
{
    startBare();
    QDialog dialog;
    auto *ok = new QPushButton(&dialog);
    auto *close = new QPushButton(&dialog);
    for (int k = 1; k <= 3; ++k) {
        auto *field = new QComboBox(&dialog);
        field->setObjectName(QString("ComboBox%1").arg(k));
        field->addItem("N");
        new QLineEdit(&dialog);
        dialog.findChildren<QLineEdit *>().last()->setObjectName(QString("Edit%1").arg(k));
    }
    storedb::Query list(&dialog, m_store->DataConn);
    auto *panel = new records::FilterPanel(&dialog, &list, ok, close);
    panel->setSearch(records::ThreeFilterSearch(
        "n", "(select a.rdb$field_name as n from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d) t", {"n"}));
    dialog.show();
    auto *box = dialog.findChild<QLineEdit *>("Edit1");

    QTest::keyClick(box, Qt::Key_Q);
    QCoreApplication::processEvents(); // the look-up of "q" starts on its worker
    QVERIFY(panel->busy());
    QCOMPARE(panel->lookups(), 1);
    QTest::keyClick(box, Qt::Key_X);
    // "q" stopped as cancelled, "qx" started: neither waited for "q" to end.
    QTRY_COMPARE_WITH_TIMEOUT(panel->lookups(), 2, 20000);
    QCOMPARE(panel->cancelled(), 1);
    QVERIFY(panel->busy());
    QVERIFY(!list.Active());

    QElapsedTimer clock;
    clock.start();
    delete panel;
    QVERIFY2(clock.elapsed() < 20000, "closing waited for the look-up to end");
    QCOMPARE(m_answers->texts(), QStringList());
}

void TstCatalogue::searchListsReadInIndexOrder_data()
{
    QTest::addColumn<bool>("recounted");
    QTest::newRow("statistics of the empty store") << false;
    QTest::newRow("statistics recounted") << true;
}

// Every field a search list can be ordered by is read in the order of an
// index of its own, so the engine stops after the rows the grid asks for
// instead of sorting every matching row first.
void TstCatalogue::searchListsReadInIndexOrder()
{
    QFETCH(bool, recounted);
    startBare();
    QList<QStringList> rows;
    for (int i = 0; i < 50; ++i)
        rows << QStringList{QString("D%1").arg(i), QString("Title %1").arg(i)};
    addItems(rows);
    for (int i = 0; i < 50; ++i)
        exec("insert into subscribers (subsid, id, firstname, lastname) values (?, ?, 'A', 'B')",
             {i + 1, QString("M%1").arg(i)});
    for (int i = 0; i < 50; ++i)
        exec("insert into products (prodid, id, name, price) values (?, ?, 'N', 1)", {i + 1, QString("P%1").arg(i)});
    if (recounted)
        QVERIFY(storedb::recountIndexStatistics(*m_store->DataConn) > 0);
    struct List {
        const char *table;
        QStringList fields;
        QString fixed;
    };
    const List lists[] = {
        {"INVENTORY", {"REF", "TITLE", "RATING", "ACTORS", "GENRE", "LOCATION"}, "State<1000"},
        {"SUBSCRIBERS", {"FIRSTNAME", "LASTNAME", "TEL", "EMAIL", "ID"}, QString()},
        {"PRODUCTS", {"NAME", "CATEGORY", "SUPPLIER", "ID"}, QString()},
    };
    for (const List &list : lists) {
        const records::ThreeFilterSearch search(QStringLiteral("*"), QString::fromLatin1(list.table), list.fields,
                                                list.fixed);
        for (int f = 0; f < list.fields.size(); ++f) {
            for (const QString &typed : {QString(), QString("x")}) {
                const records::ThreeFilterSearch::Statement s = search.statement({{{f, typed}, {0, {}}, {0, {}}}});
                QString plan;
                try {
                    // The connection takes "?" for the query's named parameters.
                    plan = m_store->DataConn->plan(QString(s.sql).replace(QRegularExpression(":t[0-9]"), "?"));
                } catch (const storedb::FbError &e) {
                    QFAIL(qPrintable(s.sql + " : " + e.message()));
                }
                const QString wanted = QString("%1 ORDER IDX_%1_%2").arg(list.table, list.fields[f]);
                QVERIFY2(plan.contains(wanted) && !plan.contains("SORT"),
                         qPrintable(s.sql + " : " + plan));
            }
        }
    }
}

// ---------------------------------------------------------------- item editor

void TstCatalogue::newItemProposesReference()
{
    start();
    exec("insert into mediacategory (catid, name, defaultt, day3) values (1, 'Regular', 3, 2.99)");
    m_main->Store().MediaCategory->Refresh();
    exec("set generator GEN_INVENTORY_ID to 41");
    QString proposed;
    m_answers->onDialog([&proposed](QDialog *d) {
        proposed = d->findChild<QLineEdit *>("DBEdit2")->text();
        // The editor opens with the title box focused: a title typed at
        // once goes there.
        STEP_COMPARE(d->focusWidget() ? d->focusWidget()->objectName() : QString(), QString("DBEdit1"));
        if (d->focusWidget())
            QTest::keyClicks(d->focusWidget(), "Alien");
        choose(d, "DBLookupComboBox1", 0);
        pressButton(d, "Button10");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrNo}); // "Add another rental item?"
    m_main->findChild<QAction *>("Newitem1")->trigger();
    QCOMPARE(proposed, QString("00000042"));
    QCOMPARE(m_answers->texts(), QStringList{"Add another rental item?"});
    QCOMPARE(value("select filmid from inventory where ref = '00000042'").toInt(), 42);
    QCOMPARE(value("select title from inventory where ref = '00000042'").toString(), QString("Alien"));
    QCOMPARE(value("select avail || '|' || tax1 || tax2 || '|' || state || format || '|' || \"GROUP\" from inventory")
                 .toString(),
             QString("Available|11|00|New Release"));
    QCOMPARE(m_main->Store().Inventory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::itemSaveChecksInOrder_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("category");
    QTest::addColumn<bool>("forSale");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank ref first") << "   " << " " << false << true << "The reference field is blank";
    QTest::newRow("blank title") << "N1" << "   " << false << true << "The title field is blank";
    QTest::newRow("no category") << "N1" << "Heat" << false << true << "The rental category field is blank";
    QTest::newRow("for sale at 0") << "N1" << "Heat" << true << true
                                   << "This rental item has been marked for sale the selling price must be valid";
    QTest::newRow("reference taken") << " r1 " << "Heat" << true << false
                                     << "The reference field already exists! Is this part of a DVD with more than one title?";
    QTest::newRow("saved, trimmed") << " N1 " << " Heat " << true << false << "";
}

void TstCatalogue::itemSaveChecksInOrder()
{
    QFETCH(QString, ref);
    QFETCH(QString, title);
    QFETCH(bool, category);
    QFETCH(bool, forSale);
    QFETCH(QString, message);
    start();
    exec("insert into mediacategory (catid, name, defaultt) values (1, 'Regular', 3)");
    m_main->Store().MediaCategory->Refresh();
    addItems({{"R1", "Alien"}});
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit2", ref);
        type(d, "DBEdit1", title);
        if (category)
            choose(d, "DBLookupComboBox1", 0);
        if (forSale)
            choose(d, "ComboBox1", 1);
        pressButton(d, "Button1");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Newitem1")->trigger();
    QCOMPARE(m_answers->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (message.isEmpty()) {
        // The reference is stored trimmed, the title as typed.
        QCOMPARE(value("select title from inventory where ref = 'N1'").toString(), QString(" Heat "));
    } else {
        QCOMPARE(value("select count(*) from inventory").toInt(), 1);
    }
    QCOMPARE(m_main->Store().Inventory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::itemMoneyBoxes_data()
{
    // A new item, complete but for one amount box: refused once at Save
    // with the reason, nothing stored.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString negative = "The amount in \"%1\" cannot be negative.";
    QTest::newRow("negative cost") << "DBEdit18" << "-3" << negative.arg("Cost Price");
    QTest::newRow("negative selling price") << "DBEdit19" << "-0.01" << negative.arg("Selling Price");
    QTest::newRow("negative discount amount") << "DBEdit23" << "-1" << negative.arg("Discount (Amt)");
    QTest::newRow("discount percent above 100") << "DBEdit22" << "100.5"
                                                << "Invalid amount entered in the discountp field";
    QTest::newRow("NaN price") << "DBEdit19" << "NaN"
                               << "\"Selling Price\": 'NaN' is not a valid floating point value";
    QTest::newRow("infinite cost") << "DBEdit18" << "inf" << "\"Cost Price\": 'inf' is not a valid floating point value";
    // Above the one limit of typed amounts, 100,000,000.00, naming the box.
    const QString tooLarge = "The amount in \"%1\" is too large: no amount above 100,000,000.00 is accepted.";
    QTest::newRow("price beyond any amount") << "DBEdit19" << "1e308" << tooLarge.arg("Selling Price");
    QTest::newRow("discount amount beyond any amount") << "DBEdit23" << "1e308" << tooLarge.arg("Discount (Amt)");
    QTest::newRow("cost a cent above the limit") << "DBEdit18" << "100000000.01" << tooLarge.arg("Cost Price");
}

void TstCatalogue::itemMoneyBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    start();
    exec("insert into mediacategory (catid, name, defaultt) values (1, 'Regular', 3)");
    m_main->Store().MediaCategory->Refresh();
    bool openAfterSave = false;
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit2", "N1");
        type(d, "DBEdit1", "Heat");
        choose(d, "DBLookupComboBox1", 0);
        type(d, box.toLatin1().constData(), typed);
        pressButton(d, "Button1");
        openAfterSave = d->result() == 0;
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Newitem1")->trigger();
    QCOMPARE(m_answers->texts(), QStringList{message});
    QVERIFY(openAfterSave);
    QCOMPARE(value("select count(*) from inventory").toInt(), 0);
    QCOMPARE(m_main->Store().Inventory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::saveAndAddCopy()
{
    start();
    exec("insert into mediacategory (catid, name, defaultt) values (1, 'Regular', 3)");
    m_main->Store().MediaCategory->Refresh();
    // The saved item is out on rental: its copy starts on the shelf.
    addItems({{"R1", "Heat", "Due: 1/2/2027 8:00 PM", "3"}});
    m_answers->onDialog([this](QDialog *d) {
        pressButton(d, "Button3");
        storedb::Table *inv = m_main->Store().Inventory;
        STEP_COMPARE(inv->State(), storedb::DataSetState::Insert);
        STEP_COMPARE(inv->FieldByName("REF")->asString(), QString("R1"));
        STEP_COMPARE(inv->FieldByName("TITLE")->asString(), QString("Heat"));
        STEP_COMPARE(inv->FieldByName("STATE")->asInteger(), 0);
        STEP_COMPARE(inv->FieldByName("AVAIL")->asString(), QString("Available"));
        STEP_COMPARE(d->findChild<QListWidget *>("ListBox1")->count(), 0);
        // Its save runs the checks of Save: the reference is taken.
        pressButton(d, "Button10");
        STEP_VERIFY(d->isVisible());
        type(d, "DBEdit2", "R2");
        pressButton(d, "Button10");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->texts(),
             (QStringList{"Last record saved and new one added!",
                          "The reference field already exists! Is this part of a DVD with more than one title?"}));
    // The state list kept the saved item's choice (Damaged), which its save writes.
    QCOMPARE(value("select avail || state from inventory where ref = 'R2'").toString(), QString("Available3"));
    QCOMPARE(value("select count(*) from inventory").toInt(), 2);
}

void TstCatalogue::discTitleRename()
{
    start();
    exec("insert into mediacategory (catid, name, defaultt) values (1, 'Regular', 3)");
    m_main->Store().MediaCategory->Refresh();
    addItems({{"D1", "Alien"}, {"d1", "Aliens"}});
    m_answers->onDialog([](QDialog *d) {
        // The disc's reference cannot be changed while it has several titles.
        STEP_VERIFY(!d->findChild<QLineEdit *>("DBEdit2")->isEnabled());
        type(d, "DBEdit1", "alien");
        pressButton(d, "Button1");
        STEP_VERIFY(d->isVisible());
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 102);
    QCOMPARE(m_answers->texts(),
             (QStringList{"Item is part of a dvd with more than 1 title.", "This title already exists on DVD!"}));
    QCOMPARE(value("select title from inventory where filmid = 102").toString(), QString("Aliens"));
    // Alien saved unchanged is accepted.
    m_answers->clear();
    m_answers->onDialog(pressing("Button10"));
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->texts(), QStringList{"Item is part of a dvd with more than 1 title."});
    QCOMPARE(m_main->Store().Inventory->State(), storedb::DataSetState::Browse);
}

void TstCatalogue::itemDiscounts()
{
    start();
    addItems({{"R1", "Heat"}});
    m_answers->onDialog([this](QDialog *d) {
        storedb::Table *inv = m_main->Store().Inventory;
        type(d, "DBEdit23", "3");
        run(d, "DBEdit23Exit");
        type(d, "DBEdit22", "100");
        run(d, "DBEdit22Enter");
        // 100 % is accepted and the amount goes to 0.
        STEP_COMPARE(inv->FieldByName("DISCOUNTA")->asFloat(), 0.0);
        type(d, "DBEdit22", "100.5");
        run(d, "DBEdit22Enter");
        type(d, "DBEdit22", "0");
        run(d, "DBEdit22Enter");
        // No upper limit on the amount; a non-zero amount clears the percent.
        type(d, "DBEdit23", "1000");
        run(d, "DBEdit23Exit");
        STEP_COMPARE(inv->FieldByName("DISCOUNTP")->asFloat(), 0.0);
        type(d, "DBEdit23", "-1");
        run(d, "DBEdit23Exit");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->texts(), (QStringList{"Invalid amount entered in the discountp field",
                                              "Invalid amount entered in the discountA field"}));
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Warning);
}

void TstCatalogue::deleteItemTakesTheDisc()
{
    start();
    addItems({{"D1", "One"}, {"d1 ", "Two"}, {"D1", "Three"}, {"D2", "Other"}});
    exec("update inventory set ref = 'd1' where filmid = 102");
    // One title of the second disc is out: nothing of it is deleted.
    exec("insert into filmlog (logid, transid, filmid, returned) values (1, 1, 104, 0)");
    m_answers->replyToMessages({ui::mrOk});
    records::deleteRentalItem(m_main->Store(), 104);
    QCOMPARE(m_answers->texts(), QStringList{"Item has been rented out to a customer! Item cannot be deleted!"});
    QCOMPARE(value("select count(*) from inventory").toInt(), 4);
    m_answers->clear();
    m_answers->replyToMessages({ui::mrOk, ui::mrYes});
    records::deleteRentalItem(m_main->Store(), 102);
    QCOMPARE(m_answers->texts().size(), 3);
    QVERIFY(m_answers->texts().at(0).startsWith("Item is part of a dvd with more than 1 title. If you delete it"));
    QCOMPARE(m_answers->texts().at(2), QString("Item deleted successfully!"));
    QCOMPARE(value("select count(*) from inventory").toInt(), 1);
    m_answers->clear();
    records::deleteRentalItem(m_main->Store(), 999);
    QCOMPARE(m_answers->texts(), QStringList{"Record not found"});

    // While the question is up another counter rents D3 out, or another
    // office deletes D4: the delete says so and deletes nothing.
    exec("insert into inventory (filmid, ref, title, avail, state, catid) values (105, 'D3', 'Fourth', 'Available',"
         " 0, 1)");
    exec("insert into inventory (filmid, ref, title, avail, state, catid) values (106, 'D4', 'Fifth', 'Available',"
         " 0, 1)");
    m_store->Inventory->Refresh();
    const QString asked = "Are you sure you want to delete the selected rental item?";
    const struct {
        int filmid;
        const char *meanwhile;
        const char *said;
        int left; // items left: 104, 105, 106 less the one deleted meanwhile
    } raced[] = {
        {105, "insert into filmlog (logid, transid, filmid, returned) values (2, 2, 105, 0)",
         "Item has been rented out to a customer! Item cannot be deleted!", 3},
        {106, "delete from inventory where filmid = 106", "Record not found", 2},
    };
    for (const auto &r : raced) {
        m_answers->clear();
        m_answers->whileShown = [&](const ui::MessageRecord &m) {
            if (m.text == asked)
                exec(r.meanwhile);
        };
        records::deleteRentalItem(m_main->Store(), r.filmid);
        QCOMPARE(m_answers->texts(), (QStringList{asked, r.said}));
        QCOMPARE(value("select count(*) from inventory").toInt(), r.left);
    }
    m_answers->clear();
}

void TstCatalogue::discTitleDeletion()
{
    start();
    // An older store may hold the same title twice on one disc: only the
    // chosen row goes.
    addItems({{"D1", "Alien"}, {"D1", "Alien"}, {"D1", "Aliens"}});
    auto deleteSecond = [this](QDialog *d) {
        m_main->Store().Inventory->Cancel();
        auto *list = d->findChild<QListWidget *>("ListBox1");
        list->setCurrentRow(1);
        pressButton(d, "Button8");
        return list->count();
    };
    exec("update inventory set avail = 'Due: 1/2/2027 8:00 PM' where filmid = 103");
    m_answers->onDialog([&](QDialog *d) {
        STEP_COMPARE(deleteSecond(d), 3);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->texts().last(), QString("Current item has been rented out. Title cannot be deleted!"));
    QCOMPARE(value("select count(*) from inventory").toInt(), 3);

    exec("update inventory set avail = '' where filmid = 103");
    m_answers->clear();
    m_answers->onDialog([&](QDialog *d) {
        STEP_COMPARE(deleteSecond(d), 2);
        STEP_COMPARE(m_main->Store().Inventory->FieldByName("FILMID")->asInteger(), 101);
        STEP_COMPARE(deleteSecond(d), 1);
        // The last title stays.
        auto *list = d->findChild<QListWidget *>("ListBox1");
        list->setCurrentRow(0);
        pressButton(d, "Button8");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->texts(), (QStringList{"Item is part of a dvd with more than 1 title.", "Title deleted from DVD!",
                                              "Title deleted from DVD!",
                                              "Only one title left. Item must have at least 1 title"}));
    QCOMPARE(value("select list(filmid) from inventory").toString(), QString("101"));

    // A title deleted elsewhere while the editor shows it: said, not
    // reported deleted, and the list keeps it.
    exec("insert into inventory (filmid, ref, title, avail, state, catid) values (201, 'D2', 'Heat', 'Available', 0, 1)");
    exec("insert into inventory (filmid, ref, title, avail, state, catid) values (202, 'D2', 'Ronin', 'Available', 0, 1)");
    m_main->Store().Inventory->Refresh();
    m_answers->clear();
    m_answers->onDialog([&](QDialog *d) {
        exec("delete from inventory where filmid = 202");
        STEP_COMPARE(deleteSecond(d), 2);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 201);
    QCOMPARE(m_answers->texts().last(), QString("Record not found"));
}

void TstCatalogue::categoryFromListOnlyOnOk()
{
    start();
    exec("insert into mediacategory (catid, name, defaultt) values (5, 'Five', 3)");
    m_main->Store().MediaCategory->Refresh();
    addItems({{"R1", "Heat"}});
    exec("update inventory set catid = null");
    m_main->Store().Inventory->Refresh();
    m_answers->onDialog([this](QDialog *d) {
        ScriptedAnswerer *answers = m_answers;
        // Closed with its close box: the item keeps no category.
        answers->onDialog([](QDialog *list) {
            list->reject();
            return ui::mrCancel;
        });
        pressButton(d, "Button4");
        STEP_VERIFY(m_main->Store().Inventory->FieldByName("CATID")->isNull());
        answers->onDialog(pressing("Button1"));
        pressButton(d, "Button4");
        STEP_COMPARE(m_main->Store().Inventory->FieldByName("CATID")->asInteger(), 5);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::openRentalItem(m_main->Store(), m_main, 101);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstCatalogue::filmLookupAddress()
{
    // Blanks around are dropped; everything inside is encoded, so no
    // character of a title can add a key or end the query.
    const QUrl url = TInvForm::FilmLookupUrl("https://films.example.org", "  Tom & Jerry's  #1+ ");
    QCOMPARE(url.toString(QUrl::FullyEncoded),
             QString("https://films.example.org/find?q=Tom%20%26%20Jerry%27s%20%20%231%2B&mx=10&s=tt"));
    QCOMPARE(QUrlQuery(url).queryItemValue("q", QUrl::FullyDecoded), QString("Tom & Jerry's  #1+"));
    QVERIFY(TInvForm::FilmLookupUrl("https://films.example.org", "   ").isEmpty());
}

// ---------------------------------------------------------------- products

void TstCatalogue::productDiscountAndDuplicates()
{
    start();
    exec("insert into products (prodid, id, name, price, stocklevel) values (1, 'ABC', 'Cola', 1, 0)");
    exec("set generator GEN_PRODUCTS_ID to 41");
    m_main->Store().Products->Refresh();
    m_answers->onDialog([this](QDialog *d) {
        storedb::Table *p = m_main->Store().Products;
        STEP_COMPARE(d->findChild<QLineEdit *>("DBEdit1")->text(), QString("00000042"));
        type(d, "DBEdit2", " Crisps ");
        type(d, "DBEdit3", "5");
        run(d, "DBEdit3Exit");
        type(d, "DBEdit22", "100");
        run(d, "DBEdit22Exit");
        // 100 % of 5.00 is 5.00.
        STEP_COMPARE(p->FieldByName("DISCOUNTA")->asMoney(), Money::fromDouble(5.0));
        type(d, "DBEdit22", "100.5");
        run(d, "DBEdit22Exit");
        type(d, "DBEdit23", "-1");
        run(d, "DBEdit23Exit");
        type(d, "DBEdit23", "2.5");
        run(d, "DBEdit23Exit");
        // 2.50 of 5.00 is 50 %.
        STEP_COMPARE(p->FieldByName("DISCOUNTP")->asFloat(), 50.0);
        type(d, "DBEdit1", "abc");
        pressButton(d, "Button1");
        type(d, "DBEdit1", " NEW1 ");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrOk, ui::mrOk, ui::mrOk, ui::mrNo});
    m_main->findChild<QAction *>("NewProduct1")->trigger();
    QCOMPARE(m_answers->texts(),
             (QStringList{"Invalid discount percent entered!", "The discount amount cannot be negative.",
                          "The Reference field already exists!", "Add another product?"}));
    QCOMPARE(value("select prodid || '|' || name || '|' || discountp from products where id = 'NEW1'").toString(),
             QString("42|Crisps|50.000"));

    // An edited product may not take another's number in another case.
    m_answers->clear();
    m_answers->onDialog([](QDialog *d) {
        type(d, "DBEdit1", "abc");
        pressButton(d, "Button1");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    records::editProduct(m_main->Store(), m_main, 42);
    QCOMPARE(m_answers->texts(), QStringList{"The reference field already exists!"});
    QCOMPARE(value("select id from products where prodid = 42").toString(), QString("NEW1"));
}

void TstCatalogue::productOkChecksBoxesAgain_data()
{
    // A new product priced 4.00 with a refused discount: refused when the
    // box is left and again at Ok, the editor stays open and nothing is
    // stored; put right (1.00, or 25 %: 4.00 * 25 / 100 = 1.00), Ok stores
    // DISCOUNTA 1.00 and DISCOUNTP 25.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("message");
    QTest::newRow("amount above the price") << "DBEdit23" << "5" << "1"
                                            << "Discount amount cannot be more than the selling price.";
    QTest::newRow("negative amount") << "DBEdit23" << "-1" << "1" << "The discount amount cannot be negative.";
    QTest::newRow("percent above 100") << "DBEdit22" << "100.5" << "25" << "Invalid discount percent entered!";
}

void TstCatalogue::productOkChecksBoxesAgain()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, right);
    QFETCH(QString, message);
    start();
    int storedWhileOpen = -1;
    bool openAfterOk = false;
    m_answers->onDialog([&](QDialog *d) {
        const QByteArray name = box.toLatin1();
        const QByteArray exit = name + "Exit";
        type(d, "DBEdit2", "Crisps");
        type(d, "DBEdit3", "4");
        run(d, "DBEdit3Exit");
        type(d, name.constData(), typed);
        run(d, exit.constData());
        pressButton(d, "Button1");
        openAfterOk = d->result() == 0;
        storedWhileOpen = value("select count(*) from products").toInt();
        type(d, name.constData(), right);
        run(d, exit.constData());
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrOk, ui::mrOk, ui::mrNo}); // the last: "Add another product?"
    m_main->findChild<QAction *>("NewProduct1")->trigger();
    QCOMPARE(m_answers->texts(), (QStringList{message, message, "Add another product?"}));
    QVERIFY(openAfterOk);
    QCOMPARE(storedWhileOpen, 0);
    QCOMPARE(value("select name || '|' || cast(price as numeric(15, 2)) || '|' || discounta || '|' || discountp"
                   " from products")
                 .toString(),
             QString("Crisps|4.00|1.00|25.000"));
}

// A money box of the product editor is read once, as money: what it shows
// is what is stored and worked from.
void TstCatalogue::productAmountsStoredAsShown_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("shown");  // the percent box after it is left
    QTest::addColumn<QString>("stored"); // PRICE|DISCOUNTP|DISCOUNTA
    // "2e1" is 20: 20 % of 10.00 is 2.00.
    QTest::newRow("percent with an exponent") << "10" << "2e1" << "20" << "10|20.000|2.00";
    // A price to 1/10000: 0.00001 is 0.0000, not 1e-05.
    QTest::newRow("price below 1/10000") << "0.00001" << "" << "" << "0|0.000|0.00";
    // "-0" is 0, never a negative zero.
    QTest::newRow("negative zero price") << "-0" << "" << "" << "0|0.000|0.00";
}

void TstCatalogue::productAmountsStoredAsShown()
{
    QFETCH(QString, price);
    QFETCH(QString, percent);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    start();
    QString percentShown;
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit2", "Crisps");
        type(d, "DBEdit3", price);
        run(d, "DBEdit3Exit");
        if (!percent.isEmpty()) {
            type(d, "DBEdit22", percent);
            run(d, "DBEdit22Exit");
            // The box as it shows once left.
            auto *box = d->findChild<QLineEdit *>("DBEdit22");
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &out);
            percentShown = box->text();
        }
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrNo}); // "Add another product?"
    m_main->findChild<QAction *>("NewProduct1")->trigger();
    QCOMPARE(m_answers->texts(), QStringList({"Add another product?"}));
    QCOMPARE(percentShown, shown);
    const double p = value("select price from products").toDouble();
    QVERIFY2(!std::signbit(p), "a negative zero");
    QCOMPARE(QString::number(p) + "|" + value("select discountp || '|' || discounta from products").toString(), stored);
}

// An amount below nothing is refused at OK naming its box by its label;
// the editor stays open and nothing is stored.
void TstCatalogue::negativeAmountNamesItsBox_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::newRow("category late fee") << "category" << "DBEdit2" << "Late Fee per Day";
    QTest::newRow("category weekend") << "category" << "DBEdit10" << "Weekend";
    QTest::newRow("product price") << "product" << "DBEdit3" << "Selling  Price per single item";
    QTest::newRow("product order unit cost") << "product" << "DBEdit4" << "Cost per Order unit";
    QTest::newRow("product unit cost") << "product" << "DBEdit6" << "Cost Price per single item";
}

void TstCatalogue::negativeAmountNamesItsBox()
{
    QFETCH(QString, editor);
    QFETCH(QString, box);
    QFETCH(QString, label);
    start();
    bool open = false;
    const QByteArray name = box.toLatin1();
    enterNew(editor, [&](QDialog *d) { type(d, name.constData(), "-1"); }, &open);
    QCOMPARE(m_answers->texts(), QStringList{"The amount in \"" + label + "\" cannot be negative."});
    QVERIFY(open);
    QCOMPARE(value("select (select count(*) from mediacategory) + (select count(*) from products)"
                   " + (select count(*) from inventory) from rdb$database")
                 .toInt(),
             0);
}

// A money box shows an amount to the cent once it is left, and that amount
// is what is stored: the typed amount rounded to the cent, a half cent away
// from zero, as the box's format shows it.
void TstCatalogue::moneyBoxesStoreWhatTheyShow_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("storedUnits"); // in 1/10000
    // 1.239 is 1.24 (the 9 rounds up); 2.345 is 2.35 (a half cent, away
    // from zero); 0.3349 is 0.33 (below the half cent).
    QTest::newRow("category day") << "category" << "DBEdit3" << "day1" << "1.239" << "1.24" << qint64(12400);
    QTest::newRow("category late fee") << "category" << "DBEdit2" << "latefee" << "2.345" << "2.35" << qint64(23500);
    QTest::newRow("category weekend") << "category" << "DBEdit10" << "weekend" << "0.3349" << "0.33" << qint64(3300);
    QTest::newRow("product price") << "product" << "DBEdit3" << "price" << "1.239" << "1.24" << qint64(12400);
    QTest::newRow("product unit cost") << "product" << "DBEdit6" << "unitcost" << "2.345" << "2.35" << qint64(23500);
    QTest::newRow("item selling price") << "item" << "DBEdit19" << "sellprice" << "1.239" << "1.24" << qint64(12400);
    QTest::newRow("item cost") << "item" << "DBEdit18" << "costprice" << "2.345" << "2.35" << qint64(23500);
}

void TstCatalogue::moneyBoxesStoreWhatTheyShow()
{
    QFETCH(QString, editor);
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(qint64, storedUnits);
    start();
    QString shownOnLeaving;
    const QByteArray name = box.toLatin1();
    enterNew(editor, [&](QDialog *d) {
        type(d, name.constData(), typed);
        auto *edit = d->findChild<QLineEdit *>(box);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        shownOnLeaving = edit->text();
    });
    QCOMPARE(shownOnLeaving, shown);
    const QString table = editor == "category" ? "mediacategory" : editor == "product" ? "products" : "inventory";
    QCOMPARE(value("select count(*) from " + table).toInt(), 1);
    QCOMPARE(Money::fromDouble(value("select " + column + " from " + table).toDouble()).units(), storedUnits);
}

// Every box the clerk types into in the catalogue's editors can be named by
// its label in a message about it.
void TstCatalogue::everyBoxNamedByItsLabel()
{
    start();
    StoreContext &store = m_main->Store();
    TNCatForm category(store);
    TFormExt extended(store);
    TProdForm product(store);
    TInvForm item(store);
    for (QDialog *editor : std::initializer_list<QDialog *>{&category, &extended, &product, &item})
        QVERIFY2(unnamedBoxes(editor).isEmpty(),
                 qPrintable(editor->objectName() + ": " + unnamedBoxes(editor).join(", ")));
}

// The stock and order levels are 16-bit columns. A new product, Crisps,
// with a level past 32767: Ok refuses it naming the box, the editor stays
// open with what was typed and nothing is stored; put right (7), Ok stores
// the product under the reference the editor showed (the generator at 41:
// 00000042).
void TstCatalogue::productLevelPastItsColumn_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption");
    QTest::newRow("stock 40000") << "DBEdit7" << "40000" << "stocklevel" << "Current Stock Level";
    QTest::newRow("reorder level 32768") << "DBEdit8" << "32768" << "reorderlevel" << "Reorder Stock Level";
    QTest::newRow("order level 99999") << "DBEdit9" << "99999" << "orderlevel" << "Order to Level";
}

void TstCatalogue::productLevelPastItsColumn()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, caption);
    start();
    exec("set generator GEN_PRODUCTS_ID to 41");
    bool openAfterOk = false;
    bool focused = false;
    int storedWhileOpen = -1;
    QString shown;
    m_answers->onDialog([&](QDialog *d) {
        const QByteArray name = box.toLatin1();
        type(d, "DBEdit2", "Crisps");
        type(d, name.constData(), typed);
        pressButton(d, "Button1");
        openAfterOk = d->result() == 0;
        focused = d->focusWidget() == d->findChild<QLineEdit *>(box);
        storedWhileOpen = value("select count(*) from products").toInt();
        shown = d->findChild<QLineEdit *>("DBEdit1")->text() + "|" + d->findChild<QLineEdit *>("DBEdit2")->text()
            + "|" + d->findChild<QLineEdit *>(box)->text();
        type(d, name.constData(), "7");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrOk, ui::mrNo}); // the last: "Add another product?"
    m_main->findChild<QAction *>("NewProduct1")->trigger();
    QCOMPARE(m_answers->texts(),
             (QStringList{"\"" + caption + "\" takes a whole number from -32768 to 32767.", "Add another product?"}));
    QVERIFY(openAfterOk);
    QVERIFY(focused);
    QCOMPARE(storedWhileOpen, 0);
    QCOMPARE(shown, "00000042|Crisps|" + typed);
    QCOMPARE(value("select id || '|' || name || '|' || " + column + " from products").toString(),
             QString("00000042|Crisps|7"));
}

void TstCatalogue::itemHistoryNames()
{
    startBare();
    // Three rentals of disc H1, newest first: by a member with both names,
    // one without a last name, one without a first name. The name column
    // joins the parts there are.
    rows::Item item;
    item.ref = "H1";
    rows::insert(*m_store->DataConn, item);
    const QStringList names[] = {{"Ann", "Lee"}, {"Bob", ""}, {"", "Kaye"}};
    for (int k = 0; k < 3; ++k) {
        rows::Member m;
        m.subsid = k + 1;
        m.id = QString("M%1").arg(k + 1);
        rows::insert(*m_store->DataConn, m);
        exec("update subscribers set firstname = nullif(?, ''), lastname = nullif(?, '') where subsid = ?",
             {names[k][0], names[k][1], k + 1});
        rows::Rental r;
        r.transid = k + 1;
        r.subsid = k + 1;
        r.date = QDate(2026, 12, 10 - k);
        r.lines = {rows::RentalLine{1, QDateTime(QDate(2026, 12, 20), QTime(20, 0)), true, Money()}};
        rows::insert(*m_store->DataConn, r);
    }
    m_store->Inventory->Refresh();
    QStringList shown;
    m_answers->onDialog([&](QDialog *d) {
        pressButton(d, "Button5");
        return ui::mrCancel;
    });
    m_answers->onDialog([&](QDialog *d) {
        shown = shownColumn(d, 2);
        return ui::mrOk;
    });
    records::openRentalItem(*m_store, nullptr, 1);
    QCOMPARE(shown, (QStringList{"Ann Lee", "Bob", "Kaye"}));
}

void TstCatalogue::memosTabOut_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("item editor") << "Newitem1";
    QTest::newRow("product editor") << "NewProduct1";
}

void TstCatalogue::memosTabOut()
{
    QFETCH(QString, command);
    start();
    QStringList taking;
    int memos = 0;
    m_answers->onDialog([&](QDialog *d) {
        memos = int(d->findChildren<QPlainTextEdit *>().size());
        taking = memosTakingTabs(d);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>(command)->trigger();
    QVERIFY(memos > 0);
    QCOMPARE(taking, QStringList());
}

void TstCatalogue::saleAndStock_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stock");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("message"); // "" when accepted
    QTest::addColumn<int>("after");
    QTest::newRow("sell all 3") << 1 << 3 << "3" << "" << 3;
    QTest::newRow("sell 4 of 3") << 1 << 3 << "4" << "The quantity is more than the StockLevel!" << 3;
    QTest::newRow("empty quantity") << 1 << 3 << "" << "Quantity cannot be less than 1!" << 3;
    QTest::newRow("adjust by 0") << 2 << 2 << "0" << "Quantity cannot be less than 1!" << 2;
    // 2 on hand + 5 = 7.
    QTest::newRow("adjust 5 on 2") << 2 << 2 << "5" << "" << 7;
    // 32760 + 7 = 32767, the most the column holds; 32760 + 8 is refused.
    QTest::newRow("up to the ceiling") << 2 << 32760 << "7" << "" << 32767;
    QTest::newRow("past the ceiling")
        << 2 << 32760 << "8"
        << "The stock of \"Cola\" cannot become 32768: a stock level is a whole number from -32768 to 32767." << 32760;
}

void TstCatalogue::saleAndStock()
{
    QFETCH(int, mode);
    QFETCH(int, stock);
    QFETCH(QString, qty);
    QFETCH(QString, message);
    QFETCH(int, after);
    startBare();
    exec("insert into products (prodid, id, name, price, stocklevel) values (7, 'Cola1', 'Cola', 1, ?)", {stock});
    m_answers->replyToMessages({ui::mrNo}); // "Do you want to update another product?"
    TSaleSForm dialog(*m_store);
    dialog.Mode = mode;
    dialog.show();
    type(&dialog, "Edit1", " cola1 ");
    type(&dialog, "Edit2", qty);
    pressButton(&dialog, "OK");
    QCOMPARE(value("select stocklevel from products").toInt(), after);
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), int(ui::mrOk));
        QCOMPARE(dialog.ProductID, QString("cola1"));
        QCOMPARE(dialog.Qty, qty.toInt());
    } else if (message == "error") {
        QCOMPARE(m_answers->messages.value(0).icon, ui::Icon::Error);
    } else {
        QCOMPARE(m_answers->texts(), QStringList{message});
        QCOMPARE(dialog.result(), int(ui::mrNone));
    }
}

QTEST_MAIN(TstCatalogue)
#include "tst_catalogue.moc"

// ---------------------------------------------------------------- by reference

namespace {

// The item number dialog answered with a typed reference.
Step byRef(const QString &ref)
{
    return pressing("Button1", [ref](QDialog *d) { d->findChild<QLineEdit *>("Edit1")->setText(ref); });
}

} // namespace

void TstCatalogue::commandsBySelection()
{
    start();
    // FILMID 101 E1 Heat, 102 E2 Heat, 103 E3 Ronin, 104 E4 Ronin, 105 E5 Alien.
    addItems({{"E1", "Heat"}, {"E2", "Heat"}, {"E3", "Ronin"}, {"E4", "Ronin"}, {"E5", "Alien"}});
    exec("insert into products (prodid, id, name, price, stocklevel) values (7, 'P7', 'Popcorn', 1, 0)");
    exec("insert into products (prodid, id, name, price, stocklevel) values (8, 'P8', 'Crisps', 1, 0)");
    m_main->Store().Products->Refresh();
    auto trigger = [this](const char *name) {
        QAction *a = m_main->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY(a && a->isEnabled());
        a->trigger();
    };
    auto titles = [this] {
        QStringList out;
        auto cur = m_main->Store().DataConn->openCursor("select title from inventory order by filmid");
        QVariantList row;
        while (cur->fetch(row))
            out << row.at(0).toString();
        return out;
    };

    // Edit Item opens the editor on the item the reference names.
    qint64 opened = 0;
    m_answers->onDialog(byRef("e3"));
    m_answers->onDialog([&](QDialog *) {
        opened = m_main->Store().Inventory->FieldByName("FILMID")->asInteger();
        return ui::mrCancel;
    });
    trigger("Edititem1");
    QCOMPARE(opened, qint64(103));

    // Delete Item: a cancelled selection deletes nothing; then E5 goes.
    m_answers->clear();
    m_answers->onDialog([](QDialog *) { return ui::mrCancel; });
    trigger("Delete2");
    QCOMPARE(titles().size(), 5);
    m_answers->onDialog(byRef("E5"));
    trigger("Delete2");
    QCOMPARE(m_answers->texts(),
           (QStringList{"Are you sure you want to delete the selected rental item?", "Item deleted successfully!"}));
    QCOMPARE(titles(), (QStringList{"Heat", "Heat", "Ronin", "Ronin"}));

    // Mass Delete Title says what to choose first; every Heat goes.
    m_answers->clear();
    m_answers->onDialog(byRef("E2"));
    trigger("MassDeleteTitle1");
    QCOMPARE(m_answers->texts(),
           (QStringList{"Select an item with this title", "Are you sure you want to delete all items with this title?",
                        "Item(s) deleted successfully!"}));
    QCOMPARE(titles(), (QStringList{"Ronin", "Ronin"}));
    // An item without a title: nothing to delete, and said so.
    exec("insert into inventory (filmid, ref, avail, state, catid) values (300, 'N1', 'Available', 0, 1)");
    m_main->Store().Inventory->Refresh();
    m_answers->clear();
    m_answers->onDialog(byRef("N1"));
    trigger("MassDeleteTitle1");
    QCOMPARE(m_answers->texts(),
           (QStringList{"Select an item with this title", "Are you sure you want to delete all items with this title?",
                        "Record not found"}));
    QCOMPARE(titles().size(), 3);

    // Edit Product opens the editor on the product the number names.
    m_answers->clear();
    qint64 product = 0;
    m_answers->onDialog(byRef("p8"));
    m_answers->onDialog([&](QDialog *) {
        product = m_main->Store().Products->FieldByName("PRODID")->asInteger();
        return ui::mrCancel;
    });
    trigger("EditProduct1");
    QCOMPARE(product, qint64(8));

    // Delete Product: No keeps it, Yes deletes that product only.
    m_answers->clear();
    m_answers->onDialog(byRef("P7"));
    m_answers->replyToMessages({ui::mrNo});
    trigger("Delete3");
    QCOMPARE(value("select count(*) from products").toInt(), 2);
    m_answers->onDialog(byRef("P7"));
    trigger("Delete3");
    QCOMPARE(value("select list(id) from products").toString(), QString("P8"));
    QCOMPARE(m_answers->unexpectedDialogs, 0);

    // Without the right nothing is asked.
    m_answers->clear();
    m_main->Store().PasswordChecking = true;
    m_main->Store().RightRentals = false;
    m_main->Store().RightProducts = false;
    for (const char *name : {"Edititem1", "Delete2", "MassDeleteTitle1", "EditProduct1", "Delete3"})
        trigger(name);
    QCOMPARE(m_answers->dialogs, QStringList());
    QCOMPARE(m_answers->texts(),
           (QStringList{"You do not have rights to edit rental items!", "You do not have rights to edit rental items!",
                        "You do not have rights to edit rental items!", "You do not have rights to edit products!",
                        "You do not have rights to edit products!"}));
}

void TstCatalogue::referenceSearchFillsTheBox()
{
    startBare();
    // FILMID 101 R1 not for sale, 102 R2 for sale (STATE 1).
    addItems({{"R1", "Alpha"}, {"R2", "Beta", "For Sale", "1"}});
    exec("insert into products (prodid, id, name, price, stocklevel) values (7, 'P7', 'Popcorn', 1, 0)");
    // A sale searches only the items for sale: the first row is R2. F2 runs
    // the search as the button does; the box then holds the reference and
    // Ok confirms it.
    QString boxed;
    m_answers->onDialog([&](QDialog *d) {
        QTest::keyClick(d->findChild<QLineEdit *>("Edit1"), Qt::Key_F2);
        boxed = d->findChild<QLineEdit *>("Edit1")->text();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    bool forSaleOnly = false;
    m_answers->onDialog([&](QDialog *d) {
        forSaleOnly = static_cast<TFItems *>(d)->ForSaleOnly;
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QCOMPARE(records::SelectRentalItem(*m_store, nullptr, true), 102);
    QVERIFY(forSaleOnly);
    QCOMPARE(boxed, QString("R2"));

    // Products: the product search; a cancelled search leaves the box.
    m_answers->clear();
    QStringList boxes;
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("x");
        pressButton(d, "Button2");
        boxes << d->findChild<QLineEdit *>("Edit1")->text();
        pressButton(d, "Button2");
        boxes << d->findChild<QLineEdit *>("Edit1")->text();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *) { return ui::mrCancel; });
    m_answers->onDialog(pressing("Button1", [](QDialog *d) { type(d, "Edit1", "pop"); }));
    QCOMPARE(records::SelectProduct(*m_store, nullptr), 7);
    QCOMPARE(boxes, (QStringList{"x", "P7"}));
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}
