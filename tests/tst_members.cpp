/*
 * Drives the customer, search, family, photograph and rental dialogs without a user and compares
 * what they showed, which messages came up and what the database holds afterwards. A test first
 * queues its dialog steps and message replies on m_answers, then opens a form or triggers a
 * command, since the modal call blocks and the steps run inside it. Steps copy what they see into
 * locals captured by reference, and the comparisons follow once the modal call has returned. Tests
 * begun with startBare() call the record functions and forms directly on m_store, while those
 * begun with start() go through the actions of m_main. Rows are often written by plain SQL beside
 * the data sets, so generators and open data sets have to be brought up to date by hand.
 */
#include <QtTest>
#include <QPlainTextEdit>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "answerer.h"
#include "builders.h"
#include "layoutcheck.h"
#include "recordsfixture.h"
#include "searchwait.h"
#include "platform/videocap.h"
#include "records/FamForm.h"
#include "records/FHist.h"
#include "records/Form2.h"
#include "records/FormCRent.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "core/fieldcipher.h"
#include "testcontext.h"
#include "testprogram.h"

namespace {

// The expected texts are compared whole, so a changed word or full stop in the application's
// message fails the lookup tests.
const QString kNoCustomer = "The Customer # you have entered does not exist!";
const QString kNoItem = "The item # you have entered does not exist!";
// The two literals join into one string; the blank that starts the second one is part of the
// message.
const QString kNotForSale = "The item # you have entered does not exist or the item has not been marked for sale."
                            " Set the items state to For Sale!";

// Finds a descendant by object name and type, a QLineEdit unless the caller names another class.
// findChild() searches recursively, so boxes nested in panels are found too. A missing widget ends
// the whole run through qFatal(), because the bare return inside QVERIFY does not compile in a
// function that returns a pointer.
template <typename T = QLineEdit>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// A camera that always gives the same small picture.
class FakeCamera : public ui::CaptureSource {
public:
    QStringList drivers() override { return {"Test camera"}; }
    // Assigns and returns the result of the comparison in one go: index 0, the only driver listed,
    // opens the camera, and another index leaves it closed even if it was open before.
    bool open(int index) override { return m_open = index == 0; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QImage frame() override
    {
        // The size comes back in capturePhotograph(), which expects the saved bitmap to be 64 by
        // 48. A new QImage has undefined pixels, so it is filled before use.
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        // A closed camera hands out a null image, as a device without a picture would.
        return m_open ? img : QImage();
    }

private:
    bool m_open = false;
};

} // namespace

// QObject has to be the first base for moc. m_store, m_main and m_answers come from the private
// base RecordsFixture. Qt Test runs the private slots in the order declared and feeds each one the
// rows of the slot with the same name plus _data, if there is one.
class TstMembers : public QObject, private RecordsFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void numberLookup_data();
    void numberLookup();
    void searchFillsNumberBoxWithoutClosing();
    void nameSearchFilters_data();
    void nameSearchFilters();
    void nameSearchOnEmptyStore();
    void nameSearchShowsEveryMatch_data();
    void nameSearchShowsEveryMatch();
    void referenceLookup_data();
    void referenceLookup();
    void newCustomerNumbersPointsAndCancel();
    void newCustomerTrimsAndRefusesDuplicates();
    void editorRefusesBadBoxesAtOk();
    void editorNamesBoxesByLabel_data();
    void editorNamesBoxesByLabel();
    void memosHoldTheirColumns_data();
    void memosHoldTheirColumns();
    void newCustomerEditorHoldsNoTransaction();
    void newCustomerFailedSaveStoresNothing();
    void cardNumberEnciphered();
    void editKeepsOwnNumberAndAsksAboutPlan();
    void deleteChecks_data();
    void deleteChecks();
    void familyMembers();
    void familyListAfterAddAndSave();
    void memosTabOut();
    void capturePhotograph();
    void historyAndCurrentRentals();

private:
    void addCustomer(int subsid, const QString &id, const QString &first = "Pat", const QString &last = "Doe",
                     double balance = 0);
    // trigger() emits at once, so the command's dialogs have been opened, answered and closed when
    // this returns. The steps must therefore be queued beforehand, and the name must be that of an
    // action below m_main.
    void command(const char *action) { m_main->findChild<QAction *>(action)->trigger(); }
    // Queues the steps that open the customer's family members from the
    // editor, and cancel the editor afterwards.
    void openFamilyOf(const QString &number)
    {
        m_answers->onDialog(pick(number));
        // Button4 opens the family dialog while this step is still running, so the caller has to
        // queue that dialog's step right after calling openFamilyOf(). Button2 is pressed only
        // when the family dialog has closed again.
        m_answers->onDialog([](QDialog *d) {
            pressButton(d, "Button4");
            pressButton(d, "Button2");
            return ui::mrCancel;
        });
    }
    // The member number dialog's step: types the number and presses Ok;
    // a dialog still open afterwards is cancelled.
    static ScriptedAnswerer::DialogStep pick(const QString &number)
    {
        // The number is captured by value, because the step runs long after pick() has returned
        // and its parameter is gone.
        return [number](QDialog *d) {
            child(d, "Edit1")->setText(number);
            pressButton(d, "Button1");
            return ui::mrCancel;
        };
    }
};

// Does nothing, since the tests call start() or startBare() themselves, depending on whether they
// need the main form.
void TstMembers::init() {}

void TstMembers::cleanup()
{
    // The camera set by capturePhotograph() is a local of that test and no longer exists here. Qt
    // Test calls cleanup() after a failed test as well, so the next test never inherits a pointer
    // to it.
    ui::setCaptureSource(nullptr);
    stop();
}

void TstMembers::addCustomer(int subsid, const QString &id, const QString &first, const QString &last, double balance)
{
    exec("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME, TEL, EMAIL, ACCBAL) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {subsid, id, first, last, QString("555-%1").arg(subsid), QString("m%1@example.com").arg(subsid), balance});
    exec("INSERT INTO POINTS (SUBSID, PTS) VALUES (?, 0)", {subsid});
    // The explicit key bypasses the generator, so it is moved along: after addCustomer(41, ...)
    // the next key drawn is 42. The value is set, not raised, so several customers must be added
    // in rising key order or a later draw would meet a key already taken.
    exec("SET GENERATOR GEN_SUBSCRIBERS_ID TO " + QString::number(subsid));
    // The rows were written by SQL beside the Subscribers data set, which would otherwise go on
    // showing its earlier contents.
    m_store->Subscribers->Refresh();
}

// ---------------------------------------------------------------- selection

void TstMembers::numberLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("subsid"); // -1: not found
    // Only the outer blanks go; the leading zeros belong to the number, which is stored as text.
    QTest::newRow("blanks around") << "  00000012 " << 12;
    QTest::newRow("other case") << "ab12" << 13;
    QTest::newRow("tab and line end around") << "\tAB12\r\n" << 13;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("only blanks") << "   " << -1;
    QTest::newRow("apostrophe as typed") << "o'b" << 14;
    // Pasted into the SQL text, this condition would hold for every row and some customer would
    // come back. Taken as a plain value it is a number nobody has.
    QTest::newRow("apostrophe cannot widen the query") << "x' or '1'='1" << -1;
    // 61 characters must lead to the ordinary not-found message, not to a database error about an
    // overlong value.
    QTest::newRow("longer than any number") << QString(61, 'a') << -1;
}

void TstMembers::numberLookup()
{
    QFETCH(QString, typed);
    QFETCH(int, subsid);
    startBare();
    addCustomer(12, "00000012");
    addCustomer(13, "AB12");
    addCustomer(14, "O'B");
    m_answers->onDialog(pick(typed));
    // The queued step runs inside this call. A number found gives the customer's SUBSID; otherwise
    // the message comes up, the step cancels the dialog still open, and the result is -1.
    QCOMPARE(records::SelectMember(*m_store, nullptr), subsid);
    if (subsid < 0) {
        QCOMPARE(m_answers->texts(), QStringList{kNoCustomer});
        // QCOMPARE leaves the test on a mismatch, so this line is reached only with exactly one
        // message recorded and index 0 is valid.
        QCOMPARE(m_answers->messages[0].icon, ui::Icon::Warning);
        QCOMPARE(m_answers->messages[0].caption, QString("Tamrivest"));
    } else {
        QVERIFY(m_answers->messages.isEmpty());
    }
}

void TstMembers::searchFillsNumberBoxWithoutClosing()
{
    startBare();
    addCustomer(5, "C-5", "Ann", "Smith");
    addCustomer(6, "C-6", "Bob", "Jones");
    QString boxAfterSearch;
    bool stillOpen = false;
    // Two dialogs are nested here: Button2 opens the name search, whose step is the second one
    // queued, and pressButton() returns only when that search has closed.
    m_answers->onDialog([&](QDialog *d) {
        pressButton(d, "Button2");
        boxAfterSearch = child(d, "Edit1")->text();
        // Visibility has to be read before Button1, which accepts the number and closes the
        // dialog.
        stillOpen = d->isVisible();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *d) {
        // "bo" is found in Bob but not in Ann, so the only row left is C-6, and that is the number
        // expected in the box.
        type(d, "Edit1", "bo");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QCOMPARE(records::SelectMember(*m_store, nullptr), 6);
    QCOMPARE(boxAfterSearch, QString("C-6"));
    QVERIFY(stillOpen);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstMembers::nameSearchFilters_data()
{
    // Filter k: field index (0 FirstName, 1 LastName, 2 Tel, 3 Email, 4 ID)
    // and search text; the IDs listed, in order.
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("ids");
    // By first name as stored: capitals sort before small letters.
    QTest::newRow("no filter: all by first name") << QList<int>{0, 1, 2} << QStringList{"", "", ""}
                                                  << QStringList{"A3", "A1", "A2", "B1", "B2", "A4"};
    // With the first box empty the texts in the second and third count for nothing, so "smi" and
    // "x" still leave the full list of six.
    QTest::newRow("filter 2 alone filters nothing") << QList<int>{0, 1, 2} << QStringList{"", "smi", "x"}
                                                    << QStringList{"A3", "A1", "A2", "B1", "B2", "A4"};
    // Last name contains smi, first name contains jo: by last name, then first name.
    QTest::newRow("smi and jo") << QList<int>{1, 0, 2} << QStringList{"smi", "jo", ""}
                                << QStringList{"A3", "A1", "A2"};
    // The first two filters leave A3, A1 and A2; the third then searches the ID and keeps A2,
    // again without regard to case.
    QTest::newRow("filter 3 counts after 1 and 2") << QList<int>{1, 0, 4} << QStringList{"smi", "jo", "a2"}
                                                   << QStringList{"A2"};
    QTest::newRow("apostrophe matches itself") << QList<int>{1, 0, 2} << QStringList{"o'b", "", ""}
                                               << QStringList{"B2"};
    // No first name has a blank after "jo", so nothing is listed. Were the text trimmed, the five
    // names beginning with Jo would appear.
    QTest::newRow("trailing blank is part of the pattern") << QList<int>{0, 1, 2} << QStringList{"jo ", "", ""}
                                                           << QStringList{};
    QTest::newRow("pattern cannot change the query") << QList<int>{1, 0, 2}
                                                     << QStringList{"' or 1=1 --", "", ""} << QStringList{};
}

void TstMembers::nameSearchFilters()
{
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, ids);
    startBare();
    // The names are picked for order and match. In byte order a capital O precedes a small one, so
    // JOHN comes before Jo, then Joan, Jody, Jolene and Kim. Blacksmith holds "smi" in the middle,
    // so a match only at the start would miss A3, and Kim Smirnov meets "smi" but not "jo", so A4
    // shows whether both filters apply together.
    addCustomer(1, "A1", "Jo", "Smith");
    addCustomer(2, "A2", "Joan", "Smithers");
    addCustomer(3, "A3", "JOHN", "Blacksmith");
    addCustomer(4, "A4", "Kim", "Smirnov");
    addCustomer(5, "B1", "Jody", "Brown");
    addCustomer(6, "B2", "Jolene", "O'Brien");
    QStringList listed;
    m_answers->onDialog([&](QDialog *d) {
        for (int k = 0; k < 3; ++k) {
            // The widgets count from 1 and the lists from 0, so ComboBox1 and Edit1 take fields[0]
            // and texts[0]. The field is chosen before the text is typed, so the search meets the
            // intended field. The toLatin1() temporary lives until the end of the statement, long
            // enough for the name lookup.
            child<QComboBox>(d, QString("ComboBox%1").arg(k + 1).toLatin1())->setCurrentIndex(fields[k]);
            typeInSearch(d, QString("Edit%1").arg(k + 1).toLatin1(), texts[k]);
        }
        // The list is read while the dialog is still open, with all three filters in place.
        listed = gridColumn(d, 0);
        return ui::mrCancel;
    });
    TForm2 search(*m_store);
    QCOMPARE(ui::showModal(&search), int(ui::mrCancel));
    QCOMPARE(listed, ids);
    QVERIFY(m_answers->messages.isEmpty());
}

void TstMembers::nameSearchOnEmptyStore()
{
    startBare();
    // Starting from -1 tells a step that never ran apart from a list that was empty.
    int rows = -1;
    m_answers->onDialog([&](QDialog *d) {
        rows = gridColumn(d, 0).size();
        // Ok without a row only brings up the message; the dialog stays open and the mrCancel
        // returned by the step ends it, which is the result checked below.
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    TForm2 search(*m_store);
    QCOMPARE(ui::showModal(&search), int(ui::mrCancel));
    QCOMPARE(rows, 0);
    QCOMPARE(m_answers->texts(), QStringList{"No Subscriber Selected"});
    QCOMPARE(m_answers->messages[0].caption, QString("Subscriber"));
}

void TstMembers::nameSearchShowsEveryMatch_data()
{
    // 50 customers 00000001..00000050; every fourth (4, 8, .., 48: 50 / 4
    // = 12 of them) is named "Ann<nn>", the rest "Kim<nn>". Typing "ann"
    // leaves those 12, by first name: 00000004, 00000008, .., 00000048.
    QTest::addColumn<QString>("how");     // how the clerk picks a row
    QTest::addColumn<QString>("chosen");  // the number Ok hands back
    QTest::newRow("first row as the list opens") << "" << "00000004";
    QTest::newRow("Down three times in the box") << "down3" << "00000016"; // 4th row: 4 * 4
    QTest::newRow("click on the tenth row") << "click9" << "00000040";     // 10th row: 10 * 4
    QTest::newRow("last row by keys") << "down20" << "00000048";          // stops at the 12th
}

void TstMembers::nameSearchShowsEveryMatch()
{
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    startBare();
    for (int i = 1; i <= 50; ++i) {
        rows::Member m;
        m.subsid = i;
        // Pads to eight digits, so customer 4 becomes 00000004, the form in which the expected
        // numbers are written.
        m.id = QString("%1").arg(i, 8, 10, QChar('0'));
        // Two digits keep the text order equal to the number order: Ann04 sorts before Ann12,
        // whereas an unpadded Ann4 would come after it.
        m.firstName = QString(i % 4 == 0 ? "Ann%1" : "Kim%1").arg(i, 2, 10, QChar('0'));
        rows::insert(*m_store->DataConn, m);
    }
    QStringList expected;
    for (int i = 4; i <= 48; i += 4)
        expected << QString("%1").arg(i, 8, 10, QChar('0'));
    QStringList shown, shownAll;
    QString selectedAtOk;
    m_answers->onDialog([&](QDialog *d) {
        shownAll = shownColumn(d, 0);
        typeInSearch(d, "Edit1", "ann");
        shown = shownColumn(d, 0);
        auto *grid = child<QTableView>(d, "DBGrid1");
        // The digits after the word are the count or row: "down3" gives 3 from position 4,
        // "click9" gives 9 from position 5. An empty text takes neither branch and leaves the
        // selection as the list opened.
        if (how.startsWith("down")) {
            // The keys go to the search box, not to the grid, so the row moves while the clerk's
            // cursor stays in the box. Twenty presses from the first row would reach row 21, and
            // the selection has to stop at row 12, customer 48.
            for (int k = how.mid(4).toInt(); k > 0; --k)
                QTest::keyClick(child(d, "Edit1"), Qt::Key_Down);
        } else if (how.startsWith("click")) {
            // Model rows count from 0, so 9 is the tenth row. visualRect() answers in viewport
            // coordinates, which is why the click is sent to the viewport and not to the grid
            // itself.
            const QRect cell = grid->visualRect(grid->model()->index(how.mid(5).toInt(), 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Taken before Button1 closes the dialog, so the row shown as selected can be compared
        // with the number handed back.
        selectedAtOk = selectedText(d, 0);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    TForm2 search(*m_store);
    // The step returns mrCancel, so mrOk can only come from Button1 having closed the dialog
    // itself.
    QCOMPARE(ui::showModal(&search), int(ui::mrOk));
    // Before typing the list is filled as far as the grid shows rows (more
    // than one) and never beyond the 50.
    QVERIFY2(shownAll.size() > 12 && shownAll.size() <= 50, qPrintable(QString::number(shownAll.size())));
    QCOMPARE(shown, expected);
    QCOMPARE(selectedAtOk, chosen);
    QCOMPARE(search.SelectedID, chosen);
    // The loop gave number and key the same value, so "00000016" read as a decimal is also the
    // expected SUBSID, 16.
    QCOMPARE(search.SelectedSubsID, chosen.toInt());
}

void TstMembers::familyListAfterAddAndSave()
{
    startBare();
    // The default member serves as customer 1, whose key the family rows and the form below use.
    rows::insert(*m_store->DataConn, rows::Member{});
    for (int k = 1; k <= 3; ++k)
        exec("INSERT INTO FAMILY (FAMID, SUBSID, NAME) VALUES (?, 1, ?)", {k, QString("Kid%1").arg(k)});
    // Keys 1 to 3 were written without the generator. Left at 0 it would next draw 1, which is
    // taken; set to 3 it gives the new member 4.
    exec("SET GENERATOR GEN_FAMILY_ID TO 3");
    // Three stored members and a fourth added and saved. While typed, the
    // new row stands where it was inserted, at the current (first) row;
    // saved, the list shows all four in key order (the new one drew key 4),
    // the new one selected.
    QStringList afterAdd, afterSave;
    QString selected;
    m_answers->onDialog([&](QDialog *d) {
        // Button1 adds a row and Button3 saves it. The list is read in between as well, because
        // the row's place changes on saving.
        pressButton(d, "Button1");
        type(d, "DBEdit1", "Kid4");
        afterAdd = shownColumn(d, 0);
        pressButton(d, "Button3");
        afterSave = shownColumn(d, 0);
        selected = selectedText(d, 0);
        return ui::mrCancel;
    });
    TFamForm family(*m_store, 1);
    // The form is given the customer's key, but its table is opened by the caller before the form
    // is shown.
    family.Table1->Open();
    ui::showModal(&family);
    QCOMPARE(afterAdd, QStringList({"Kid4", "Kid1", "Kid2", "Kid3"}));
    QCOMPARE(afterSave, QStringList({"Kid1", "Kid2", "Kid3", "Kid4"}));
    QCOMPARE(selected, QString("Kid4"));
    QCOMPARE(value("SELECT FAMID FROM FAMILY WHERE NAME = 'Kid4'").toInt(), 4);
}

void TstMembers::memosTabOut()
{
    startBare();
    rows::Member m;
    rows::insert(*m_store->DataConn, m);
    m_store->Subscribers->Refresh();
    // The customer editor (address and comments) and the comment shown at
    // the counter: Tab moves on from every multi-line box.
    QStringList editor, comment;
    int editorMemos = 0;
    m_answers->onDialog([&](QDialog *d) {
        // An empty list from memosTakingTabs() would also result if the editor had no memos at
        // all, so they are counted and the count is compared with 2 below.
        editorMemos = int(d->findChildren<QPlainTextEdit *>().size());
        editor = memosTakingTabs(d);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    // Steps are used up in the order queued: the first serves editMember(), this one
    // showMemberComment().
    m_answers->onDialog([&](QDialog *d) {
        comment = memosTakingTabs(d);
        return ui::mrOk;
    });
    records::editMember(*m_store, nullptr, 1);
    records::showMemberComment(*m_store, nullptr, 1);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QCOMPARE(editorMemos, 2);
    QCOMPARE(editor, QStringList());
    QCOMPARE(comment, QStringList());
}

void TstMembers::referenceLookup_data()
{
    // Mode 1 looks up a rental item in INVENTORY, mode 2 a product in PRODUCTS. The forSale flag
    // is passed on for mode 1 only.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("forSale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("id"); // -1: not found
    QTest::addColumn<QString>("message");
    QTest::newRow("other case and a blank") << 1 << false << "abc " << 7 << "";
    // FILMID 9 and 8 share a disc: the lower key stands for it.
    QTest::newRow("disc with two titles") << 1 << false << "D2" << 8 << "";
    QTest::newRow("apostrophe") << 1 << false << "o'k" << 10 << "";
    QTest::newRow("injection") << 1 << false << "x' or '1'='1" << -1 << kNoItem;
    QTest::newRow("empty") << 1 << false << "" << -1 << kNoItem;
    // ABC exists but has STATE 0, so asking for an item for sale refuses it with the longer
    // message. O'K has STATE 1 and passes in the next row.
    QTest::newRow("not for sale") << 1 << true << "ABC" << -1 << kNotForSale;
    QTest::newRow("for sale") << 1 << true << "o'k" << 10 << "";
    QTest::newRow("product") << 2 << false << " p-1" << 3 << "";
    // "abc" is a rental item but no product, so finding it here would mean that the wrong table
    // was searched.
    QTest::newRow("no product") << 2 << false << "abc" << -1 << kNoItem;
}

void TstMembers::referenceLookup()
{
    QFETCH(int, mode);
    QFETCH(bool, forSale);
    QFETCH(QString, typed);
    QFETCH(int, id);
    QFETCH(QString, message);
    startBare();
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE, STATE) VALUES (7, 'ABC', 'One', 0)");
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE, STATE) VALUES (9, 'D2', 'Second title', 0)");
    // "d2" and "D2" are the same reference when case is ignored. Key 9 is stored before key 8, so
    // simply taking the first row stored would return 9 and fail.
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE, STATE) VALUES (8, 'd2', 'First title', 0)");
    // The doubled apostrophe is SQL's way of writing one inside a literal; the stored reference is
    // O'K.
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE, STATE) VALUES (10, 'O''K', 'Sold', 1)");
    exec("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE) VALUES (3, 'P-1', 'Popcorn', 1.5)");
    m_answers->onDialog(pick(typed));
    const int got = mode == 1 ? records::SelectRentalItem(*m_store, nullptr, forSale) : records::SelectProduct(*m_store, nullptr);
    QCOMPARE(got, id);
    QCOMPARE(m_answers->texts(), message.isEmpty() ? QStringList{} : QStringList{message});
}

// ---------------------------------------------------------------- editor

void TstMembers::newCustomerNumbersPointsAndCancel()
{
    start();
    // Generator at 0: 00000001 proposed; cancelling leaves nothing behind.
    QString proposed;
    m_answers->onDialog([&](QDialog *d) {
        proposed = child(d, "DBEdit1")->text();
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("Newcustomer1");
    QCOMPARE(proposed, QString("00000001"));
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS").toInt(), 0);
    // A step of 0 reads the generator without moving it. It is still 0, so proposing 00000001 did
    // not use up a key.
    QCOMPARE(value("SELECT GEN_ID(GEN_SUBSCRIBERS_ID, 0) FROM RDB$DATABASE").toInt(), 0);
    QVERIFY(m_answers->messages.isEmpty());

    // After customer 00000041 the next proposal is 00000042; the key is
    // drawn at OK, and each new customer gets a POINTS row of 0.
    addCustomer(41, "00000041");
    m_answers->onDialog([&](QDialog *d) {
        proposed = child(d, "DBEdit1")->text();
        type(d, "DBEdit2", "Ann");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    // Must be queued before the command, as the question appears while the command runs. No ends
    // the round of new customers after this one.
    m_answers->replyToMessages({ui::mrNo}); // "Add another customer?"
    command("Newcustomer1");
    QCOMPARE(proposed, QString("00000042"));
    QCOMPARE(m_answers->texts(), QStringList{"Add another customer?"});
    QCOMPARE(value("SELECT SUBSID FROM SUBSCRIBERS WHERE ID = '00000042'").toInt(), 42);
    QCOMPARE(value("SELECT FIRSTNAME FROM SUBSCRIBERS WHERE SUBSID = 42").toString(), QString("Ann"));
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS WHERE SUBSID = 42 AND PTS = 0").toInt(), 1);
    QCOMPARE(value("SELECT RPLAN FROM SUBSCRIBERS WHERE SUBSID = 42").toInt(), 0);
    // Compared within SQL, where a NULL balance would not match. Read back as a number, a NULL
    // would turn into 0 and pass.
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS WHERE SUBSID = 42 AND ACCBAL = 0").toInt(), 1);
    // The summary arrives some time after the command has returned, so the label is read only
    // after waiting for it. It counts two customers, 41 and 42.
    QVERIFY(m_main->WaitForSummary());
    QVERIFY(child<QLabel>(m_main, "Label8")->text().endsWith(": 2"));
}

void TstMembers::editorRefusesBadBoxesAtOk()
{
    start();
    // A bad joining date, then a first name the store's code page lacks:
    // each refused once at Ok, the editor open on the box, nothing stored;
    // Tab in the address moves on instead of typing a tab.
    QStringList afterDate, afterName;
    bool openAfterDate = false;
    QString focusAfterDate, address;
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit7", "31/31/2020");
        pressButton(d, "Button1");
        // texts() is copied here to show that the first Ok raised just one message; the copy taken
        // after the second Ok holds two.
        afterDate = m_answers->texts();
        // result() stays 0 until the dialog is ended with another value, so a 0 right after Ok
        // means that the editor refused and is still open.
        openAfterDate = !d->result();
        focusAfterDate = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The bad date has to go first, or the second Ok would stop at the date again and never
        // reach the name.
        type(d, "DBEdit7", "");
        type(d, "DBEdit2", "");
        // insert() puts the text in at the cursor without key events. The letters are written as
        // UTF-8 escapes, which keeps them independent of the encoding in which the compiler reads
        // the source.
        child(d, "DBEdit2")->insert(QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD")); // as pasted
        pressButton(d, "Button1");
        afterName = m_answers->texts();
        auto *memo = child<QPlainTextEdit>(d, "DBMemo1");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Tab);
        // The letter is sent straight to the memo, wherever Tab has moved the focus, so the text
        // read next shows whether a tab character was typed before it.
        QTest::keyClicks(memo, "Q");
        address = memo->toPlainText();
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("Newcustomer1");
    QCOMPARE(afterDate, QStringList{"\"Joining Date\": '31/31/2020' is not a valid date"});
    QVERIFY(openAfterDate);
    QCOMPARE(afterName.size(), 2);
    QCOMPARE(afterName.last(), QString("The field First Name may only hold letters of the Windows code page."));
    QVERIFY(!address.contains('\t'));
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), 0);
}

// A letter the store's code page lacks is refused at Ok naming the box by
// its label, the editor open on it and nothing stored; every box the clerk
// types into has a label to name it by.
void TstMembers::editorNamesBoxesByLabel_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::newRow("address") << "DBMemo1" << "Address";
    QTest::newRow("comments") << "DBMemo2" << "Comments";
    QTest::newRow("card number") << "Edit1" << "Credit Card no.";
    QTest::newRow("custom field") << "DBEdit13" << "Your Data 1";
}

void TstMembers::editorNamesBoxesByLabel()
{
    QFETCH(QString, box);
    QFETCH(QString, label);
    start();
    bool open = false;
    QString focused;
    QStringList unnamed;
    m_answers->onDialog([&](QDialog *d) {
        unnamed = unnamedBoxes(d);
        // Looked up as a plain QWidget, because the rows name both line edits and memos; the casts
        // below then pick the matching way to insert.
        QWidget *w = d->findChild<QWidget *>(box);
        const QString foreign = QStringLiteral("x") + QChar(0x0416); // a Cyrillic Zhe
        // As pasted.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->insertPlainText(foreign);
        else
            qobject_cast<QLineEdit *>(w)->insert(foreign);
        pressButton(d, "Button1");
        open = !d->result();
        // Asks the dialog for its own focus child, which is known even when the window is not the
        // active one. It must be the box that holds the refused letter.
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("Newcustomer1");
    QCOMPARE(unnamed, QStringList());
    // One message in all: cancelling with Button2 after the refusal asks nothing further.
    QCOMPARE(m_answers->texts(), QStringList{"The field " + label + " may only hold letters of the Windows code page."});
    QVERIFY(open);
    QCOMPARE(focused, box);
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), 0);
}

// A memo box takes no more than its column holds: what is pasted past it
// is cut off and a key typed at the limit does nothing, so the text stored
// is the one shown.
void TstMembers::memosHoldTheirColumns_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");
    // ADDRESS and COMMENT are VARCHAR(250).
    QTest::newRow("address") << "DBMemo1" << "ADDRESS" << 250;
    QTest::newRow("comments") << "DBMemo2" << "COMMENT" << 250;
}

void TstMembers::memosHoldTheirColumns()
{
    QFETCH(QString, memo);
    QFETCH(QString, column);
    QFETCH(int, width);
    start();
    // Cut at 250 characters, this leaves the 200 a's and the first 50 b's, so the text kept must
    // be the beginning and not the end.
    const QString pasted = QString(200, 'a') + QString(101, 'b'); // 301 characters
    QString shown, afterKey;
    m_answers->onDialog([&](QDialog *d) {
        type(d, "DBEdit2", "Ann");
        auto *box = child<QPlainTextEdit>(d, memo.toLatin1().constData());
        box->insertPlainText(pasted);
        shown = box->toPlainText();
        // The box is full by now, so the typed c must change nothing; afterKey is compared with
        // the text shown before it.
        QTest::keyClicks(box, "c");
        afterKey = box->toPlainText();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrNo}); // "Add another customer?"
    command("Newcustomer1");
    QCOMPARE(shown, pasted.left(width));
    QCOMPARE(afterKey, shown);
    // A column name cannot be a parameter, so it is joined into the statement. Exactly one
    // customer exists, so no condition is needed.
    QCOMPARE(value("SELECT " + column + " FROM SUBSCRIBERS").toString(), shown);
}

void TstMembers::newCustomerTrimsAndRefusesDuplicates()
{
    start();
    // " ab7 " is stored as "ab7"; Yes to "Add another customer?" opens a
    // fresh editor with the next number, where "AB7" is refused.
    QString second;
    // This step serves the first editor. Yes to the question then opens a second editor within the
    // same command, and the next step queued serves that one.
    m_answers->onDialog([](QDialog *d) {
        type(d, "DBEdit1", " ab7 ");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->onDialog([&](QDialog *d) {
        second = child(d, "DBEdit1")->text();
        type(d, "DBEdit1", "AB7");
        pressButton(d, "Button1");
        // Blanks alone are trimmed to nothing, so the check for an empty number catches them.
        type(d, "DBEdit1", "  ");
        pressButton(d, "Button1");
        return ui::mrCancel; // the editor is still open: cancel it
    });
    m_answers->replyToMessages({ui::mrYes});
    command("Newcustomer1");
    // The order tells the course: the question comes after the first save, then follow the two
    // refusals in the second editor. It is not asked again, because the second editor was
    // cancelled.
    QCOMPARE(m_answers->texts(), QStringList({"Add another customer?", "The Cust ID field already exists!",
                                              "The Cust ID field is blank"}));
    QCOMPARE(m_answers->messages[1].icon, ui::Icon::None);
    // The first customer was saved as ab7 but still drew key 1, so the proposal follows the
    // generator and not the numbers in use.
    QCOMPARE(second, QString("00000002"));
    QCOMPARE(value("SELECT ID FROM SUBSCRIBERS").toString(), QString("ab7"));
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), 1);
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS").toInt(), 1);
    // Cancelling an insert must bring the data set back to Browse; left in insert state it would
    // carry a half-made row into the next command.
    QCOMPARE(m_main->Store().Subscribers->State(), storedb::DataSetState::Browse);
}

void TstMembers::newCustomerEditorHoldsNoTransaction()
{
    start();
    // While the editor is open (and while "Add another customer?" is asked)
    // nothing of the store is locked by the command.
    QList<bool> openWhileShown;
    for (const char *name : {"Ann", "Bob"}) {
        // The name is captured by value, because the loop has ended by the time the steps run. The
        // rest is captured by reference so that the list collects from both editors.
        m_answers->onDialog([&, name](QDialog *d) {
            openWhileShown << m_main->Store().DataConn->inTransaction();
            type(d, "DBEdit2", name);
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
    }
    // Yes after Ann opens the second editor, No after Bob ends the command.
    m_answers->replyToMessages({ui::mrYes, ui::mrNo});
    command("Newcustomer1");
    QCOMPARE(openWhileShown, QList<bool>({false, false}));
    QVERIFY(!m_main->Store().DataConn->inTransaction());
    QCOMPARE(m_answers->texts(), QStringList({"Add another customer?", "Add another customer?"}));
    // The ordered inner query sets the sequence in which LIST joins the names, so the comparison
    // does not hang on the order in which the rows are read.
    QCOMPARE(value("SELECT LIST(FIRSTNAME, ',') FROM (SELECT FIRSTNAME FROM SUBSCRIBERS ORDER BY SUBSID)").toString(),
             QString("Ann,Bob"));
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS").toInt(), 2);
}

void TstMembers::newCustomerFailedSaveStoresNothing()
{
    start();
    // The POINTS row is refused after the customer row was posted: the save
    // rolls back whole, says why, and no customer is left behind.
    exec("CREATE EXCEPTION E_NO_POINTS 'points refused'");
    // The trigger names the exception, so it must be created second. It refuses every insert into
    // POINTS, while the customer row itself goes through.
    exec("CREATE TRIGGER T_NO_POINTS FOR POINTS BEFORE INSERT AS BEGIN EXCEPTION E_NO_POINTS; END");
    m_answers->onDialog([](QDialog *d) {
        type(d, "DBEdit2", "Ann");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    command("Newcustomer1");
    QCOMPARE(m_answers->messages.size(), 1);
    // The database's own words may stand in the message or in its detail text; either place will
    // do.
    QVERIFY(m_answers->messages[0].text.contains("points refused") || m_answers->messages[0].detail.contains("points refused"));
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY(!m_main->Store().DataConn->inTransaction());
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS").toInt(), 0);
    QCOMPARE(m_main->Store().Subscribers->State(), storedb::DataSetState::Browse);
    // The row must be gone from the data set in memory too, not only from the table, or the main
    // form would go on offering a customer that was never stored.
    QVERIFY(m_main->Store().Subscribers->IsEmpty());
}

void TstMembers::cardNumberEnciphered()
{
    start();
    int maxLength = 0;
    m_answers->onDialog([&](QDialog *d) {
        // Base64 turns each 3 bytes into 4 characters: 36 bytes give 48, and a 37th would bring it
        // to 52, too long for the column of 50.
        maxLength = child(d, "Edit1")->maxLength();
        QTest::keyClicks(child(d, "Edit1"), "4111 1111 2222 3333");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrNo});
    command("Newcustomer1");
    // A 50-character column holds the Base64 of at most 36 bytes (48 characters).
    QCOMPARE(maxLength, 36);
    // The column name contains a blank, so SQL needs it in double quotes.
    const QString stored = value("SELECT \"CREDIT CARD\" FROM SUBSCRIBERS").toString();
    QVERIFY(!stored.contains("4111"));
    // Deciphering has to return the text as typed, with the blanks between the groups of digits.
    QCOMPARE(DecryptText(stored), QString("4111 1111 2222 3333"));
    // The editor shows it deciphered; an emptied box stores the empty text.
    QString shown;
    m_answers->onDialog(pick("00000001"));
    m_answers->onDialog([&](QDialog *d) {
        shown = child(d, "Edit1")->text();
        child(d, "Edit1")->clear();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    QCOMPARE(shown, QString("4111 1111 2222 3333"));
    QCOMPARE(DecryptText(value("SELECT \"CREDIT CARD\" FROM SUBSCRIBERS").toString()), QString());
}

void TstMembers::editKeepsOwnNumberAndAsksAboutPlan()
{
    start();
    addCustomer(3, "M3");
    // A stored date together with plan 0 sets up the question: it comes when the editor changes to
    // plan 1 while there is a date to clear.
    exec("UPDATE SUBSCRIBERS SET \"EXPIRY DATE\" = '2030-01-01', RPLAN = 0 WHERE SUBSID = 3");
    m_main->Store().Subscribers->Refresh();
    bool familyEnabled = false;
    // The lower-case number finds M3. On saving, the customer's own unchanged number must not
    // count as a duplicate.
    m_answers->onDialog(pick("m3"));
    m_answers->onDialog([&](QDialog *d) {
        familyEnabled = child<QPushButton>(d, "Button4")->isEnabled();
        type(d, "DBEdit4", "Park");
        auto *plan = child<QComboBox>(d, "ComboBox1");
        plan->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by
        // the user, so the signal is emitted by hand to run the form's handler.
        emit plan->activated(1);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrYes});
    command("EditCustomer1");
    QVERIFY(familyEnabled);
    QCOMPARE(m_answers->texts(), QStringList{"Do you want to clear next membership fee date?"});
    QCOMPARE(value("SELECT LASTNAME FROM SUBSCRIBERS WHERE SUBSID = 3").toString(), QString("Park"));
    QCOMPARE(value("SELECT RPLAN FROM SUBSCRIBERS WHERE SUBSID = 3").toInt(), 1);
    // Yes clears the date to NULL, which value() returns as an invalid QVariant.
    QVERIFY(!value("SELECT \"EXPIRY DATE\" FROM SUBSCRIBERS WHERE SUBSID = 3").isValid());

    // Already on the plan: no question.
    m_answers->clear();
    m_answers->onDialog(pick("M3"));
    m_answers->onDialog([](QDialog *d) {
        auto *plan = child<QComboBox>(d, "ComboBox1");
        plan->setCurrentIndex(0);
        emit plan->activated(0);
        plan->setCurrentIndex(1);
        emit plan->activated(1);
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(m_main->Store().Subscribers->State(), storedb::DataSetState::Browse);
}

void TstMembers::deleteChecks_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("rentalOut");
    QTest::addColumn<QString>("meanwhile"); // what another counter stores while the question is up
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("deleted");
    const QString rentalOut = "There is a rental item in the customer's possession; customer cannot be deleted!";
    const QString owes = "Customer cannot be deleted; there are outstanding charges on customer's account!";
    const QString asked = "Are you sure you want to delete the selected Customer?";
    QTest::newRow("rental out") << 0.0 << true << QString() << QStringList{rentalOut} << false;
    // A negative balance is money owed, and a single cent is enough to refuse. The next two rows
    // show that 0 and a credit of 5 do not stand in the way.
    QTest::newRow("owes a cent") << -0.01 << false << QString() << QStringList{owes} << false;
    QTest::newRow("balance 0.00") << 0.0 << false << QString() << QStringList{asked} << true;
    QTest::newRow("credit") << 5.0 << false << QString() << QStringList{asked} << true;
    // The item counts as returned when the command starts, so the question is asked, and it goes
    // out again while the question is shown. Both the question and the refusal are expected, so
    // the check must run again after the Yes.
    QTest::newRow("rents while asked")
        << 0.0 << false << "UPDATE FILMLOG SET RETURNED = 0 WHERE LOGID = 1" << QStringList{asked, rentalOut} << false;
    QTest::newRow("charged while asked")
        << 0.0 << false << "UPDATE SUBSCRIBERS SET ACCBAL = -2.5 WHERE SUBSID = 2" << QStringList{asked, owes} << false;
}

void TstMembers::deleteChecks()
{
    QFETCH(double, balance);
    QFETCH(bool, rentalOut);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, said);
    QFETCH(bool, deleted);
    start();
    addCustomer(1, "OTHER");
    addCustomer(2, "GONE", "Pat", "Doe", balance);
    exec("INSERT INTO FAMILY (FAMID, SUBSID, NAME) VALUES (1, 2, 'Kid')");
    exec("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TYPE) VALUES (1, 2, 'CREDIT', 5, 0)");
    exec("INSERT INTO TRANS (TRANSID, SUBSID, TDATE) VALUES (1, 2, CURRENT_DATE)");
    // The rental reaches customer 2 through transaction 1. RETURNED 0 means that the item is still
    // out, 1 that it is back.
    exec("INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED) VALUES (1, 1, 1, ?)", {rentalOut ? 0 : 1});
    if (!meanwhile.isEmpty())
        m_answers->whileShown = [&](const ui::MessageRecord &m) {
            // The hook runs for every message, so the buttons single out the delete question; a
            // refusal shown afterwards must not run the statement again.
            if (m.buttons == ui::Buttons::YesNo)
                exec(meanwhile);
        };
    // No reply is queued for the question. The rows that expect a deletion rely on the answerer
    // saying Yes by itself.
    m_answers->onDialog(pick("gone"));
    command("Delete1");
    QCOMPARE(m_answers->texts(), said);
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS WHERE SUBSID = 2").toInt(), deleted ? 0 : 1);
    QCOMPARE(value("SELECT COUNT(*) FROM POINTS WHERE SUBSID = 2").toInt(), deleted ? 0 : 1);
    // Only the customer row and its points go.
    QCOMPARE(value("SELECT COUNT(*) FROM SUBSCRIBERS").toInt(), deleted ? 1 : 2);
    QCOMPARE(value("SELECT COUNT(*) FROM FAMILY").toInt(), 1);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 1);
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS").toInt(), 1);
}

// ---------------------------------------------------------------- family, photograph

void TstMembers::familyMembers()
{
    start();
    addCustomer(1, "F1");
    addCustomer(2, "F2");
    exec("INSERT INTO FAMILY (FAMID, SUBSID, NAME) VALUES (1, 2, 'Not mine')");
    // Key 1 is taken by the other customer's member, so the first key drawn here is 2.
    exec("SET GENERATOR GEN_FAMILY_ID TO 1");
    // No family yet: one new row dated today; closing without saving keeps none.
    QStringList firstView;
    openFamilyOf("F1");
    m_answers->onDialog([&](QDialog *d) {
        firstView = gridColumn(d, 1);
        pressButton(d, "Button4");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    // The expected date is formatted with the same default locale and short format as the grid
    // uses, so the check holds whatever the locale of the machine.
    QCOMPARE(firstView, QStringList{QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)});
    QCOMPARE(value("SELECT COUNT(*) FROM FAMILY WHERE SUBSID = 1").toInt(), 0);

    // Two added in a row, each with its own key and the customer's SUBSID.
    openFamilyOf("F1");
    m_answers->onDialog([](QDialog *d) {
        // With no family stored the dialog opens on a new row, so Sam is typed without pressing
        // Button1 first. Button1 then saves Sam and starts the row for Lou, which Button3 saves.
        type(d, "DBEdit1", "Sam");
        pressButton(d, "Button1");
        type(d, "DBEdit1", "Lou");
        pressButton(d, "Button3");
        pressButton(d, "Button4");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    // Sam gets 2 and Lou 3. The row abandoned on the first visit has therefore used up no key;
    // otherwise they would be 3 and 4.
    QCOMPARE(value("SELECT LIST(NAME || '=' || FAMID, ',') FROM (SELECT NAME, FAMID FROM FAMILY WHERE SUBSID = 1"
                   " ORDER BY FAMID)")
                 .toString(),
             QString("Sam=2,Lou=3"));

    // A renamed member keeps its key; other customers' members never show.
    QStringList names;
    openFamilyOf("F1");
    m_answers->onDialog([&](QDialog *d) {
        names = gridColumn(d, 0);
        // The dialog opens on the first row, so the typing replaces Sam's name and leaves Lou
        // alone.
        type(d, "DBEdit1", "Samuel");
        pressButton(d, "Button3");
        pressButton(d, "Button4");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    QCOMPARE(names, QStringList({"Sam", "Lou"}));
    QCOMPARE(value("SELECT FAMID FROM FAMILY WHERE NAME = 'Samuel'").toInt(), 2);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstMembers::capturePhotograph()
{
    start();
    addCustomer(1, "A/B 12");
    FakeCamera camera;
    // With no camera: nothing stored, and the dialog says so.
    auto captureStep = [](bool choose) {
        // The flag is captured by value, as the inner step outlives the call that made it. With
        // false no camera is chosen in the dialog and Button1 is pressed straight away.
        return [choose](QDialog *d) {
            auto *drivers = child<QComboBox>(d, "ComboBox1");
            if (choose) {
                drivers->setCurrentIndex(0);
                emit drivers->activated(0);
            }
            pressButton(d, "Button1");
            return ui::mrCancel;
        };
    };
    auto editorStep = [](QDialog *d) {
        // Button8 opens the camera dialog inside this step, so the camera step must be queued
        // directly after the editor's. Button1 then saves the editor along with the photograph's
        // path.
        pressButton(d, "Button8");
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
    m_answers->onDialog(pick("A/B 12"));
    m_answers->onDialog(editorStep);
    m_answers->onDialog(captureStep(false));
    command("EditCustomer1");
    QCOMPARE(m_answers->texts(),
             QStringList{"No camera is open, or it gave no picture: no photograph was taken."});
    QVERIFY(!value("SELECT PICFILE FROM SUBSCRIBERS").isValid());

    // With a camera: the bitmap is saved under the number without its path
    // characters, and a second capture overwrites the same file.
    ui::setCaptureSource(&camera);
    // The number A/B 12 loses its slash, which would otherwise name a folder, and keeps its blank:
    // custAB 12.bmp.
    const QString expected = QDir(m_main->Store().MemberPhotoFolder).filePath("custAB 12.bmp");
    for (int round = 0; round < 2; ++round) {
        m_answers->clear();
        m_answers->onDialog(pick("a/b 12"));
        m_answers->onDialog(editorStep);
        // Only the first round chooses a camera. The second presses capture at once and succeeds
        // only if the choice stored in CapDriver is used to open the camera.
        m_answers->onDialog(captureStep(round == 0));
        command("EditCustomer1");
        QVERIFY(m_answers->messages.isEmpty());
        QCOMPARE(value("SELECT PICFILE FROM SUBSCRIBERS").toString(), expected);
        // Loading the file again shows that it is a readable image of the fake camera's size.
        QCOMPARE(QImage(expected).size(), QSize(64, 48));
        // The chosen camera is remembered.
        QCOMPARE(m_main->Store().CapDriver, 0);
    }
    // After two captures the folder holds one file, so the second replaced the first and did not
    // get a name of its own.
    QCOMPARE(QDir(m_main->Store().MemberPhotoFolder).entryList(QDir::Files), QStringList{"custAB 12.bmp"});

    // A stored path whose folder is gone still finds the file of that name.
    exec("UPDATE SUBSCRIBERS SET PICFILE = 'C:\\old\\pics\\custAB 12.bmp'");
    // The path was changed by SQL, and the editor would otherwise still show the photograph from
    // the earlier, valid path.
    m_main->Store().Subscribers->Refresh();
    bool shown = false;
    m_answers->clear();
    m_answers->onDialog(pick("A/B 12"));
    m_answers->onDialog([&](QDialog *d) {
        shown = !child<QLabel>(d, "Image1")->pixmap().isNull();
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    QVERIFY(shown);

    // Another customer's number typed over this one's before the photo:
    // refused before the camera opens, so that customer's photo stays.
    addCustomer(2, "C 3");
    const QString theirs = QDir(m_main->Store().MemberPhotoFolder).filePath("custC 3.bmp");
    // A stand-alone 8 by 8 bitmap plays the other customer's photograph; a capture of 64 by 48
    // written over it would change its bytes.
    QImage(8, 8, QImage::Format_RGB32).save(theirs, "BMP");
    // The lambda is called on the spot, which lets the bytes be const and closes the file before
    // the dialogs run.
    const QByteArray before = [&] {
        QFile f(theirs);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    m_answers->clear();
    m_answers->onDialog(pick("A/B 12"));
    m_answers->onDialog([](QDialog *d) {
        // "c 3" differs from the stored "C 3" only in case, so it counts as the other customer's
        // number.
        child<QLineEdit>(d, "DBEdit1")->setText("c 3");
        pressButton(d, "Button8");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    command("EditCustomer1");
    QCOMPARE(m_answers->texts(), QStringList{"The Cust ID field already exists!"});
    QCOMPARE(m_answers->dialogs.size(), 2); // the picker and the editor: no camera
    QFile after(theirs);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // The editor was cancelled, so the customer also keeps the path stored before.
    QCOMPARE(value("SELECT PICFILE FROM SUBSCRIBERS WHERE SUBSID = 1").toString(),
             QString("C:\\old\\pics\\custAB 12.bmp"));
}

// ---------------------------------------------------------------- views

void TstMembers::historyAndCurrentRentals()
{
    startBare();
    addCustomer(1, "H1");
    addCustomer(2, "H2");
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE) VALUES (1, 'R1', 'Returned film')");
    exec("INSERT INTO INVENTORY (FILMID, REF, TITLE) VALUES (2, 'R2', 'Film still out')");
    exec("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TAX1) VALUES (1, 1, '2026-01-05', 1)");
    exec("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TAX1) VALUES (2, 1, '2026-02-10', 1)");
    exec("INSERT INTO TRANS (TRANSID, SUBSID, TDATE) VALUES (3, 2, '2026-02-11')");
    exec("INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED, RETDATE, DUEDATE, TAX1)"
         " VALUES (1, 1, 1, 1, '2026-01-07 10:00', '2026-01-08 20:00', 1)");
    exec("INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED, DUEDATE) VALUES (2, 2, 2, 0, '2026-02-13 20:00')");
    // The same film again, returned without a recorded time.
    exec("INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED, DUEDATE) VALUES (3, 2, 1, 1, '2026-02-13 20:00')");
    // This rental belongs to customer 2 and must not turn up in the history of customer 1.
    exec("INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED) VALUES (4, 3, 1, 0)");

    QStringList refs, returned, retDates;
    m_answers->onDialog([&](QDialog *d) {
        refs = gridColumn(d, 2);
        returned = gridColumn(d, 4);
        retDates = gridColumn(d, 5);
        return ui::mrOk;
    });
    TFHist history(*m_store);
    // The parameter has to be set before the query is opened, and the form shows whatever the
    // query holds by then.
    history.Query1->ParamByName("ID").setAsInteger(1);
    history.Query1->Open();
    ui::showModal(&history);
    // Newest transaction first; the film rented twice is listed twice.
    QCOMPARE(refs.mid(2), QStringList{"R1"});
    // The two rentals of transaction 2 may come in either order, so they are compared as a set.
    // The line above has already shown that there are three rows, which makes begin() + 2 valid.
    QCOMPARE(QSet<QString>(refs.begin(), refs.begin() + 2), QSet<QString>({"R1", "R2"}));
    // R2 stands in row 0 or 1, so 1 - out is the other row of the same transaction, the film
    // returned without a time: Yes, with an empty date.
    const int out = refs.indexOf("R2");
    QCOMPARE(returned[out], QString("No"));
    QCOMPARE(retDates[out], QString());
    QCOMPARE(returned[1 - out], QString("Yes"));
    QCOMPARE(retDates[1 - out], QString());
    QCOMPARE(returned[2], QString("Yes"));
    QVERIFY(!retDates[2].isEmpty());

    QStringList current;
    m_answers->onDialog([&](QDialog *d) {
        current = gridColumn(d, 0) + gridColumn(d, 1);
        return ui::mrOk;
    });
    auto *rentals = new TFormCRent(*m_store);
    // Here the parameter is set by position instead of by name, again before opening.
    rentals->Query2->Params(0).setAsInteger(1);
    rentals->Query2->Open();
    ui::showModal(rentals);
    // Column 0 and column 1 are joined end to end, so two entries mean one row: only the film
    // still out, none of those returned.
    QCOMPARE(current, QStringList({"R2", "Film still out"}));

    // A customer with no rentals: both empty.
    m_answers->onDialog([&](QDialog *d) {
        current = gridColumn(d, 0);
        return ui::mrOk;
    });
    TFHist none(*m_store);
    // The name is written in small letters here and in capitals above; the lookup takes both.
    none.Query1->ParamByName("id").setAsInteger(99);
    none.Query1->Open();
    ui::showModal(&none);
    // The list still held two entries from the rentals dialog, so finding it empty also shows that
    // the last step ran.
    QCOMPARE(current, QStringList{});
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstMembers)
#include "tst_members.moc"
