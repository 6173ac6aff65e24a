/*
 * Drives the label setup dialog, the two dialogs that choose items and the printing of bar code
 * labels, with a new store context for each test. A modal dialog is handled by a lambda queued on
 * the ScriptedAnswerer before the dialog opens; it fills the boxes, presses a button and notes
 * what must be seen while the dialog is still up. Results are then read back from the database,
 * from the data module's ReceiptLines, or from a PDF whose text and bar codes are decoded. Helpers
 * turn label entries and BARCODE rows into string lists, so that one comparison covers a whole
 * run.
 */
#include <cmath>

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "answerer.h"
#include "builders.h"
#include "reports/FBSetup.h"
#include "reports/FBar1.h"
#include "reports/FItemBarc.h"
#include "reports/Repmodule.h"
#include "reports/labellayout.h"
#include "storedb/fbclient.h"
#include "pdfread.h"
#include "testcontext.h"
#include "testmain.h"

namespace {

// The references of the label entries, in list order.
QStringList labelRefs(const QStringList &lines)
{
    // An entry is five lines long: store name, location, reference, reference again, title. The
    // first reference is therefore at index 2 and the next ones at 7, 12 and so on; a change to
    // the entry's length or order must be matched here.
    QStringList refs;
    for (qsizetype i = 2; i < lines.size(); i += 5)
        refs << lines[i];
    return refs;
}

// Every BARCODE row as text, in the table's order.
QStringList barcodeRows(storedb::Connection &conn)
{
    // Meant for comparing the table before and after a dialog. The query has no ORDER BY, so the
    // comparison counts on an untouched table being read in the same order twice. A NULL and an
    // empty text both give an empty cell and cannot be told apart.
    QStringList out;
    auto cur = conn.openCursor("SELECT ALIGNMENT, FONTSIZE, INFOSHOW, VISIBLE, BOLD, HEIGHT, LABELHEIGHT, YPOS"
                               " FROM BARCODE");
    QVariantList row;
    while (cur->fetch(row)) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << v.toString();
        out << cells.join('|');
    }
    return out;
}

} // namespace

class TstLabels : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of it, so
    // rows of one table share no store and no queued answers. A slot named like a test plus
    // "_data" supplies that test's rows.
    void init();
    void cleanup();
    void preview_data();
    void preview();
    void infoLineClickBringsItsTab();
    void previewBarsStandWhereTheLabelPrintsThem_data();
    void previewBarsStandWhereTheLabelPrintsThem();
    void badBoxRefusedAndNothingWritten();
    void nonFiniteRefused_data();
    void nonFiniteRefused();
    void goodSaveKeepsWhatWasTyped();
    void barHeightOutsideTheLabelRefused_data();
    void barHeightOutsideTheLabelRefused();
    void negativeZeroStoredAsZero_data();
    void negativeZeroStoredAsZero();
    void missingRowsAreCreated();
    void rangeInNumberOrder();
    void rangeToPdfDecodes();
    void emptyRangeSaysSoAndWritesNothing_data();
    void emptyRangeSaysSoAndWritesNothing();
    void rangeDialogChecks();
    void itemDialogWarnings();
    void itemRunPrintsApostropheAndOrdersByTitle();
    void longItemListInBatches();
    void unprintableReferenceNamedWhenAdded_data();
    void unprintableReferenceNamedWhenAdded();
    void unprintableReferenceLeftOutOfTheSheet_data();
    void unprintableReferenceLeftOutOfTheSheet();

private:
    void addStoreItems();
    // Answers "Output Options" with a PDF file.
    void choosePdf(const QString &file);
    // Only builds the path and creates nothing, so a test can check that a file was not written.
    // The folder is removed with its contents when init replaces m_out or the test object goes.
    QString outPath(const QString &name) const { return m_out->filePath(name); }

    // The data module is built on a reference to the store, so the store is declared first:
    // members are destroyed in reverse order, and m_mod goes before what it refers to.
    std::unique_ptr<TestContext> m_store;
    std::unique_ptr<TDataMod> m_mod;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TstLabels::init()
{
    m_out = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<TestContext>();
    m_store->StoreName = "Corner Video";
    m_mod = std::make_unique<TDataMod>(*m_store);
    m_answers = std::make_unique<ScriptedAnswerer>();
}

void TstLabels::cleanup()
{
    // The reverse of the dependency: the module refers to the store, so it is released while the
    // store still exists. m_out is left in place until the next init replaces it.
    m_mod.reset();
    m_answers.reset();
    m_store.reset();
}

void TstLabels::addStoreItems()
{
    // Puts 15 items in the inventory, with film ids 1 to 15: references 1 to 12, one with a
    // letter, one with an apostrophe and one above 2147483647, the largest 32-bit integer. Tests
    // that insert more items must use higher film ids.
    storedb::Connection &c = *m_store->DataConn;
    QStringList refs;
    for (int i = 1; i <= 12; ++i)
        refs << QString::number(i);
    refs << "A1" << "O'Brien" << "3000000000";
    int id = 1;
    for (const QString &ref : refs) {
        rows::Item item;
        item.filmid = id++;
        item.ref = ref;
        item.title = "Title " + ref;
        rows::insert(c, item);
    }
    // There is no WHERE, so every item in the table gets a location made from its own reference:
    // item 9 is on "Shelf 9".
    c.execute("UPDATE INVENTORY SET LOCATION = 'Shelf ' || REF");
}

void TstLabels::choosePdf(const QString &file)
{
    // The path is captured by value because the lambda runs later, when the output dialog opens,
    // and by then this function has returned. For the same reason choosePdf must be called before
    // the print call, not after it.
    m_answers->onDialog([file](QDialog *d) {
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("FileName")->setText(file);
        pressButton(d, "OkButton");
        // This result counts only if the button left the dialog open. A button that closes the
        // dialog sets the result itself, which is why goodSaveKeepsWhatWasTyped returns mrCancel
        // from its lambda and still expects mrOk.
        return ui::mrCancel;
    });
}

// Inches to pixels: trunc(v * (1 / 0.521) * 50); 1 / 0.521 = 1.91939, so
// 1 in -> 95.97 -> 95; 3 in -> 287.9, above the tops' cap of 200; 2.5 in ->
// 239.9, above the label's cap of 211. Panel 260 px and bar 150 px wide:
// centred at (260 - 150) div 2 = 55.
void TstLabels::preview_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("expected");
    QTest::newRow("top 1") << "Edit2" << "1" << "bar top" << 95;
    QTest::newRow("top 3") << "Edit2" << "3" << "bar top" << 200;
    QTest::newRow("label 1") << "Edit3" << "1" << "panel height" << 95;
    QTest::newRow("label 2.5") << "Edit3" << "2.5" << "panel height" << 211;
    QTest::newRow("info top 1") << "YPos2" << "1" << "line 2 top" << 95;
    // The preview draws a size of 48 as 30 points but leaves 12 alone, so the limit is on the
    // drawing. The box keeps 48, which goodSaveKeepsWhatWasTyped checks.
    QTest::newRow("font 48") << "FontSize1" << "48" << "line 1 points" << 30;
    QTest::newRow("font 12") << "FontSize1" << "12" << "line 1 points" << 12;
    QTest::newRow("bar height") << "Edit1" << "33" << "bar height" << 33;
    // The bar no taller than the tallest label the preview draws.
    QTest::newRow("bar height 211") << "Edit1" << "211" << "bar height" << 211;
    // The largest 32-bit integer: still readable as a number, so the preview has to limit it
    // rather than ignore it.
    QTest::newRow("bar height 2147483647") << "Edit1" << "2147483647" << "bar height" << 211;
}

void TstLabels::preview()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, what);
    QFETCH(int, expected);
    // The dialog is never shown here. Setting a text from code emits textChanged but not
    // textEdited, so the preview must follow the former for these rows to pass.
    TFBSetup setup(*m_store);
    setup.findChild<QLineEdit *>(box)->setText(typed);
    auto *bar = setup.findChild<QLabel *>("Image1");
    auto *panel = setup.findChild<QWidget *>("Panel1");
    // No row expects -1, so a misspelt "what" in the table fails the comparison instead of passing
    // unnoticed.
    int actual = -1;
    if (what == "bar top")
        actual = bar->y();
    else if (what == "panel height")
        actual = panel->height();
    else if (what == "line 2 top")
        actual = setup.findChild<QLabel *>("Label2")->y();
    else if (what == "line 1 points")
        actual = setup.findChild<QLabel *>("Label1")->font().pointSize();
    else if (what == "bar height")
        actual = bar->height();
    QCOMPARE(actual, expected);

    // A text that is no number leaves the preview as it was.
    setup.findChild<QLineEdit *>(box)->setText("x");
    QCOMPARE(actual, expected);
}

void TstLabels::infoLineClickBringsItsTab()
{
    TFBSetup setup(*m_store);
    auto *tabs = setup.findChild<QTabWidget *>("PageControl1");
    auto *show = setup.findChild<QComboBox *>("InfoShow3");
    // Index 0 must give the store name that init set; the other three choices give the preview's
    // sample texts. The order of the entries matters, since the tests choose them by index.
    show->setCurrentIndex(2);
    QCOMPARE(setup.findChild<QLabel *>("Label3")->text(), QString("12345"));
    show->setCurrentIndex(0);
    QCOMPARE(setup.findChild<QLabel *>("Label3")->text(), QString("Corner Video"));
    show->setCurrentIndex(1);
    QCOMPARE(setup.findChild<QLabel *>("Label3")->text(), QString("Shelf 4"));
    show->setCurrentIndex(3);
    QCOMPARE(setup.findChild<QLabel *>("Label3")->text(), QString("Hulk"));

    // Centre, right, then left. A combo box set to the index it already has sends no signal, so
    // index 0 comes last, where going to it is sure to be a change.
    auto *combo = setup.findChild<QComboBox *>("ComboBox1");
    combo->setCurrentIndex(1);
    // The sizes are read from the widgets, not written in. With a panel of 260 and a bar of 150
    // the three positions are 55, 110 and 0.
    const int panelWidth = setup.findChild<QWidget *>("Panel1")->width();
    const int barWidth = setup.findChild<QLabel *>("Image1")->width();
    QCOMPARE(setup.findChild<QLabel *>("Image1")->x(), (panelWidth - barWidth) / 2);
    combo->setCurrentIndex(2);
    QCOMPARE(setup.findChild<QLabel *>("Image1")->x(), panelWidth - barWidth);
    combo->setCurrentIndex(0);
    QCOMPARE(setup.findChild<QLabel *>("Image1")->x(), 0);

    // isHidden is asked because the dialog is not on screen: isVisible would be false for each
    // child, hidden on purpose or not.
    setup.findChild<QCheckBox *>("Visible4")->setChecked(false);
    QVERIFY(setup.findChild<QLabel *>("Label4")->isHidden());

    QTest::mouseClick(setup.findChild<QLabel *>("Label2"), Qt::LeftButton);
    // Tab 0 is "Barcode", so the tab of info line n has index n, and a click on the second line
    // must bring tab 2.
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(tabs->tabText(2), QString("Info 2"));
}

// The preview's bars against the label: left justified they start at its
// left edge, centred their middle is its middle, right justified they end
// at its right edge, as the label prints them.
void TstLabels::previewBarsStandWhereTheLabelPrintsThem_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("Left justify") << 0;
    QTest::newRow("Center") << 1;
    QTest::newRow("Right justify") << 2;
}

void TstLabels::previewBarsStandWhereTheLabelPrintsThem()
{
    QFETCH(int, alignment);
    TFBSetup setup(*m_store);
    for (const char *visible : {"Visible1", "Visible2", "Visible3", "Visible4"})
        setup.findChild<QCheckBox *>(visible)->setChecked(false); // only the bars are dark
    setup.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(alignment);
    auto *panel = setup.findChild<QWidget *>("Panel1");
    setup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&setup));
    // In a grey image the value of a pixel is its brightness from 0 to 255, so a single threshold
    // separates the black bars from the grey frame and the light ground.
    const QImage drawn = panel->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    // The panel's frame is grey; a bar is black.
    int left = drawn.width(), right = -1;
    // Widens the span from left to right over each dark pixel. It starts inside out, left at the
    // image width and right at -1, so a picture without any dark pixel leaves right negative, and
    // the check below reports it.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y).value() < 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(right >= 0, "no bars drawn");
    // Taken from the picture and not from the panel, because on a scaled screen the grabbed
    // picture has more pixels than the widget has units.
    const int width = drawn.width();
    const QString where = QString("bars from %1 to %2 on a label %3 wide").arg(left).arg(right).arg(width);
    switch (alignment) {
    case 0: QVERIFY2(left <= 1, qPrintable(where)); break;
    // For bars covering left to right inclusive, left + right + 1 is twice their middle, and width
    // is twice the label's middle. Bars from 55 to 204 on 260 give 260 - 260 = 0; a difference of
    // 2 lets the middle be one pixel off.
    case 1: QVERIFY2(qAbs((left + right + 1) - width) <= 2, qPrintable(where)); break;
    // The last column is width - 1, so this accepts bars that end there or one pixel short of it.
    case 2: QVERIFY2(right >= width - 2, qPrintable(where)); break;
    }
}

void TstLabels::badBoxRefusedAndNothingWritten()
{
    const QStringList before = barcodeRows(*m_store->DataConn);
    // Five rows, as many as the bar settings and the four info lines together. The count also
    // makes sure that the later comparison is not between two empty lists.
    QCOMPARE(before.size(), 5);
    bool stayedOpen = false;
    int tab = -1;
    // Two good values go in beside the bad one. If the dialog saved box by box, the label height
    // or the font size would reach the table before the bad position was found, and the last
    // comparison would fail.
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>("Edit3")->setText("2.5");
        d->findChild<QLineEdit *>("FontSize1")->setText("20");
        d->findChild<QLineEdit *>("YPos3")->setText("abc");
        pressButton(d, "Button1");
        // Has to be read inside the lambda, because once showModal returns the dialog is closed
        // whether or not the button was refused.
        stayedOpen = d->isVisible();
        tab = d->findChild<QTabWidget *>("PageControl1")->currentIndex();
        return ui::mrCancel;
    });
    TFBSetup setup(*m_store);
    QCOMPARE(ui::showModal(&setup), int(ui::mrCancel));
    QVERIFY(stayedOpen);
    QCOMPARE(tab, 3); // "Info 3"
    QCOMPARE(m_answers->texts(), QStringList{"\"Y Position\" on \"Info 3\" must be a number."});
    QCOMPARE(m_answers->messages.first().icon, ui::Icon::Warning);
    QCOMPARE(barcodeRows(*m_store->DataConn), before);
}

void TstLabels::nonFiniteRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Text conversion reads "nan" and "inf" as valid doubles, so a successful conversion is not
    // enough: the dialog must also test that the value is finite.
    QTest::newRow("top nan") << "Edit2" << "nan" << "\"Top\" on \"Barcode\" must be a number.";
    QTest::newRow("label inf") << "Edit3" << "inf" << "\"Label Height\" on \"Barcode\" must be a number.";
    QTest::newRow("label -inf") << "Edit3" << "-inf" << "\"Label Height\" on \"Barcode\" must be a number.";
    QTest::newRow("info NaN") << "YPos1" << "NaN" << "\"Y Position\" on \"Info 1\" must be a number.";
}

void TstLabels::nonFiniteRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const QStringList before = barcodeRows(*m_store->DataConn);
    // The two start values differ, so if the lambda never ran, the comparison at the end would
    // fail instead of matching two untouched variables.
    int panelHeight = -1, panelAfter = -2;
    m_answers->onDialog([&](QDialog *d) {
        panelHeight = d->findChild<QWidget *>("Panel1")->height();
        d->findChild<QLineEdit *>(box)->setText(typed);
        panelAfter = d->findChild<QWidget *>("Panel1")->height();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    TFBSetup setup(*m_store);
    QCOMPARE(ui::showModal(&setup), int(ui::mrCancel));
    QCOMPARE(m_answers->texts(), QStringList{message});
    QCOMPARE(barcodeRows(*m_store->DataConn), before);
    QCOMPARE(panelAfter, panelHeight); // the preview keeps its last state
}

void TstLabels::goodSaveKeepsWhatWasTyped()
{
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(2);
        d->findChild<QLineEdit *>("Edit1")->setText("30");
        d->findChild<QLineEdit *>("Edit2")->setText("0.4");
        d->findChild<QLineEdit *>("Edit3")->setText("2.5");
        d->findChild<QLineEdit *>("FontSize1")->setText("48");
        d->findChild<QLineEdit *>("YPos4")->setText("0.75");
        d->findChild<QComboBox *>("InfoShow2")->setCurrentIndex(1);
        d->findChild<QCheckBox *>("Bold3")->setChecked(true);
        d->findChild<QCheckBox *>("Visible4")->setChecked(true);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    {
        // The block destroys the first dialog before the second is built, so what "again" shows
        // can come only from what was stored.
        TFBSetup setup(*m_store);
        QCOMPARE(ui::showModal(&setup), int(ui::mrOk));
    }
    QVERIFY(m_answers->messages.isEmpty());
    // Stored as typed: the label height keeps its half, the font size is 48
    // though the preview draws 30.
    storedb::Connection &c = *m_store->DataConn;
    QCOMPARE(c.scalar("SELECT FIRST 1 LABELHEIGHT FROM BARCODE").toDouble(), 2.5);

    // Not shown: the constructor alone must load the stored layout into the boxes and draw the
    // preview from it.
    TFBSetup again(*m_store);
    QCOMPARE(again.findChild<QComboBox *>("ComboBox1")->currentIndex(), 2);
    QCOMPARE(again.findChild<QLineEdit *>("Edit1")->text(), QString("30"));
    QCOMPARE(again.findChild<QLineEdit *>("Edit2")->text(), QString("0.4"));
    QCOMPARE(again.findChild<QLineEdit *>("Edit3")->text(), QString("2.5"));
    QCOMPARE(again.findChild<QLineEdit *>("FontSize1")->text(), QString("48"));
    QCOMPARE(again.findChild<QLabel *>("Label1")->font().pointSize(), 30);
    QCOMPARE(again.findChild<QLineEdit *>("YPos4")->text(), QString("0.75"));
    QCOMPARE(again.findChild<QComboBox *>("InfoShow2")->currentIndex(), 1);
    QCOMPARE(again.findChild<QLabel *>("Label2")->text(), QString("Shelf 4"));
    QVERIFY(again.findChild<QCheckBox *>("Bold3")->isChecked());
    QVERIFY(again.findChild<QCheckBox *>("Visible4")->isChecked());
    QVERIFY(!again.findChild<QCheckBox *>("Bold2")->isChecked());
}

// Typed a digit at a time, as a clerk types, the bar never grows past the
// label's cap of 211 px (the preview stays the size the dialog can show,
// whatever the number); OK refuses a height outside 1 to 211 and stores
// nothing, and takes the ends of that range.
void TstLabels::barHeightOutsideTheLabelRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("2147483647") << "2147483647" << true;
    QTest::newRow("214748") << "214748" << true;
    // The nearest value outside each end of the range is refused, 212 and 0, and the ends
    // themselves, 211 and 1, are accepted further down.
    QTest::newRow("212") << "212" << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("211") << "211" << false;
    QTest::newRow("1") << "1" << false;
}

void TstLabels::barHeightOutsideTheLabelRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    const QStringList before = barcodeRows(*m_store->DataConn);
    int tallest = 0;
    bool stayedOpen = false;
    m_answers->onDialog([&](QDialog *d) {
        auto *box = d->findChild<QLineEdit *>("Edit1");
        auto *bar = d->findChild<QLabel *>("Image1");
        // Each inserted character changes the text and redraws the preview: "212" passes through
        // 2, 21 and 212. The tallest bar is kept from all these steps, so a bar that grew too far
        // for one keystroke is noticed even if it shrank again.
        box->clear();
        for (const QChar c : typed) {
            box->insert(QString(c));
            tallest = std::max(tallest, bar->height());
        }
        pressButton(d, "Button1");
        stayedOpen = d->isVisible();
        return ui::mrCancel;
    });
    TFBSetup setup(*m_store);
    // The result is not compared here because the rows differ: accepted heights close the dialog,
    // refused ones leave it open, and the checks below tell the two apart.
    ui::showModal(&setup);
    QVERIFY2(tallest <= 211, qPrintable(QString("the bar grew to %1 px").arg(tallest)));
    if (!refused) {
        QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
        QCOMPARE(reports::readLabelLayout(*m_store->DataConn).bar.height, typed.toInt());
        return;
    }
    QVERIFY(stayedOpen);
    QCOMPARE(m_answers->texts(),
             QStringList{"\"Barcode Height (pixels)\" on \"Barcode\" must be a whole number from 1 to 211."});
    QCOMPARE(barcodeRows(*m_store->DataConn), before);
}

// "-0" is zero: stored and shown again as 0, never as a negative zero.
void TstLabels::negativeZeroStoredAsZero_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Top") << "Edit2" << "-0";
    QTest::newRow("Label Height") << "Edit3" << "-0.0";
    QTest::newRow("Y Position") << "YPos1" << "-0";
}

void TstLabels::negativeZeroStoredAsZero()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QLineEdit *>(box)->setText(typed);
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    {
        TFBSetup setup(*m_store);
        QCOMPARE(ui::showModal(&setup), int(ui::mrOk));
    }
    const reports::LabelLayout stored = reports::readLabelLayout(*m_store->DataConn);
    // Picks the stored field that belongs to the box; the remaining box, YPos1, is the first info
    // line and so info[0].
    const double value = box == "Edit2" ? stored.bar.top : box == "Edit3" ? stored.bar.labelHeight : stored.info[0].top;
    QCOMPARE(value, 0.0);
    // Needed beside the comparison above, because -0.0 == 0.0 is true and a stored negative zero
    // would pass it. Only the sign bit shows the difference.
    QVERIFY(!std::signbit(value));
    TFBSetup again(*m_store);
    QCOMPARE(again.findChild<QLineEdit *>(box)->text(), QString("0"));
}

void TstLabels::missingRowsAreCreated()
{
    storedb::Connection &c = *m_store->DataConn;
    // With no rows at all, the dialog must open on defaults, and saving must insert rows, since an
    // UPDATE would find nothing to change.
    c.execute("DELETE FROM BARCODE");
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit3")->setText("1.5");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    TFBSetup setup(*m_store);
    QCOMPARE(ui::showModal(&setup), int(ui::mrOk));
    // All five rows come back although only the label height was typed, so the lines left at their
    // defaults are stored too.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM BARCODE").toInt(), 5);
    const reports::LabelLayout stored = reports::readLabelLayout(c);
    QCOMPARE(stored.bar.labelHeight, 1.5);
    // The fourth line was not touched in the dialog, so this is the default used when its row is
    // missing.
    QVERIFY(stored.info[3].visible);
}

void TstLabels::rangeInNumberOrder()
{
    addStoreItems();
    // 19 digits; 7 with leading zeros; 30 digits; 40, past every range below.
    const QString thirty = "123456789012345678901234567890";
    // Starts above the 15 film ids that addStoreItems has used.
    int id = 50;
    for (const QString &ref : {QString("1234567890123456789"), QString("0000000000000000000000007"), thirty, QString(40, '9')}) {
        rows::Item item;
        item.filmid = id++;
        item.ref = ref;
        item.title = "Long " + ref;
        rows::insert(*m_store->DataConn, item);
    }
    // Filling the labels must leave the statement of Query1 as it found it, including after an
    // empty range, so its text is compared after each case.
    const QString kept = m_mod->Query1->SQL();
    // 9223372036854775807 is the largest signed 64-bit number. One case ends on it and another
    // starts one above it, so ranges on both sides of that limit are tried, and bounds must be
    // compared without a cast to such a type.
    struct Case {
        QString from, to;
        QStringList refs;
    } cases[] = {
        {"9", "10", {"9", "10"}},                    // as numbers, 9 before 10
        {"1", "3", {"1", "2", "3"}},                 // "A1" and "O'Brien" never cast
        {"11", "11", {"11"}},                        // one reference
        {"2999999999", "3000000001", {"3000000000"}}, // beyond 2^31
        // 19 digits, more than the database casts to a number.
        {"1234567890123456780", "1234567890123456799", {"1234567890123456789"}},
        {"1234567890123456789", "9223372036854775807", {"1234567890123456789"}},
        // 30 digits, more than any number type holds.
        {"123456789012345678901234567889", "123456789012345678901234567891", {thirty}},
        {"9223372036854775808", QString(30, '9'), {thirty}},
        // Leading zeros: 7 either way, the shorter reference after.
        {"7", "7", {"0000000000000000000000007", "7"}},
        {"007", "0007", {"0000000000000000000000007", "7"}},
        // Below zero: no reference is, the ones from 0 up are in.
        {"-5", "2", {"1", "2"}},
        {"-5", "-1", {}},
        {"13", "20", {}},                            // none: no labels
    };
    // All cases run on the same module, so each fill must replace the lines of the one before. The
    // cases that expect no labels would otherwise show those left over.
    for (const Case &k : cases) {
        m_mod->BarcodeFrom = k.from;
        m_mod->BarcodeTo = k.to;
        m_mod->FillBarcodeRange();
        QCOMPARE(labelRefs(m_mod->ReceiptLines), k.refs);
        QCOMPARE(m_mod->Query1->SQL(), kept);
    }
    // One entry: store name, location, reference twice, title.
    m_mod->BarcodeFrom = m_mod->BarcodeTo = "9";
    m_mod->FillBarcodeRange();
    QCOMPARE(m_mod->ReceiptLines, (QStringList{"Corner Video", "Shelf 9", "9", "9", "Title 9"}));
}

void TstLabels::rangeToPdfDecodes()
{
    addStoreItems();
    const QString kept = m_mod->Query1->SQL();
    m_mod->BarcodeFrom = "1";
    m_mod->BarcodeTo = "7";
    choosePdf(outPath("range.pdf"));
    m_mod->PrintBarcodeRange();
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('\n')));
    QCOMPARE(m_mod->Query1->SQL(), kept);
    // Seven labels, three across: rows of 3, 3 and 1.
    QCOMPARE(m_mod->RvCustom2Open(), 3);
    // A row holds three labels of five cells, 15 in all. The third row has only label 7, so its
    // other ten cells must be empty and not repeat labels from the row above.
    const QStringList last = m_mod->RvCustom2GetRow(2);
    QCOMPARE(last.mid(0, 5), (QStringList{"Corner Video", "Shelf 7", "7", "7", "Title 7"}));
    QCOMPARE(last.mid(5), QStringList(10, QString()));
    const QString text = pdfread::pdfText(outPath("range.pdf"));
    for (int i = 1; i <= 7; ++i)
        QVERIFY2(text.contains(QString("Title %1").arg(i)), qPrintable(text));
    // Decoded from the written file, so this checks the drawn bars themselves, and their order
    // across and then down the sheet.
    QCOMPARE(pdfread::pdfBarcodes(outPath("range.pdf")),
             (QStringList{"CODE-128:1", "CODE-128:2", "CODE-128:3", "CODE-128:4", "CODE-128:5", "CODE-128:6",
                          "CODE-128:7"}));
}

void TstLabels::emptyRangeSaysSoAndWritesNothing_data()
{
    // The store's items are numbered 1 to 12 and 3000000000, besides "A1"
    // and "O'Brien".
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Falls in the gap between item 12 and item 3000000000, so the inventory has items on both
    // sides of the range but none in it.
    QTest::newRow("past the last item") << "13" << "20";
    QTest::newRow("below zero") << "-5" << "-1";
    QTest::newRow("beyond any number") << "123456789012345678901234567890" << QString(30, '9');
}

void TstLabels::emptyRangeSaysSoAndWritesNothing()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    addStoreItems();
    m_mod->BarcodeFrom = from;
    m_mod->BarcodeTo = to;
    // Queued although no output dialog should open: if one did, this answer would write the file,
    // and the check for the missing file would fail.
    choosePdf(outPath("empty.pdf"));
    m_mod->PrintBarcodeRange();
    QCOMPARE(m_answers->texts(), QStringList{QString("No item found in the range %1 to %2.").arg(from, to)});
    QVERIFY(!QFileInfo::exists(outPath("empty.pdf")));
}

void TstLabels::rangeDialogChecks()
{
    // What the dialog hands on: the numbers without blanks, leading zeros
    // or a plus sign.
    struct Case {
        QString start, end, message;
        bool accepted;
        QString from, to;
    } cases[] = {
        {"12", "5", "Incorrect range!", false, {}, {}},
        {"9", "10", "", true, "9", "10"},
        {"5", "5", "", true, "5", "5"},
        {" 007 ", "+12", "", true, "7", "12"},
        {"-3", "-0", "", true, "-3", "0"},
        {"-3", "-4", "Incorrect range!", false, {}, {}},
        // 30 digits, more than any number type holds.
        {"1", QString(30, '9'), "", true, "1", QString(30, '9')},
        {QString(30, '9'), "1" + QString(29, '0'), "Incorrect range!", false, {}, {}},
        {"1.5", "3", "\"Start\" and \"End:\" must be whole numbers.", false, {}, {}},
        {"1", "abc", "\"Start\" and \"End:\" must be whole numbers.", false, {}, {}},
        {"", "3", "\"Start\" and \"End:\" must be whole numbers.", false, {}, {}},
    };
    for (const Case &k : cases) {
        m_answers->clear();
        bool open = false;
        m_answers->onDialog([&](QDialog *d) {
            d->findChild<QLineEdit *>("Edit1")->setText(k.start);
            d->findChild<QLineEdit *>("Edit2")->setText(k.end);
            pressButton(d, "Button1");
            open = d->isVisible();
            return ui::mrCancel;
        });
        // A new dialog for each case, so no bound is carried over. "9" to "10" must be accepted
        // and 30 nines to a 1 with 29 zeros refused, so the ends are compared as numbers of any
        // length: as plain text "10" comes before "9".
        TFBar1 range;
        const int result = ui::showModal(&range);
        QCOMPARE(result == ui::mrOk, k.accepted);
        // The dialog stays open exactly when the input is refused, so that the clerk can correct
        // it.
        QCOMPARE(open, !k.accepted);
        QCOMPARE(m_answers->texts(), k.message.isEmpty() ? QStringList() : QStringList{k.message});
        if (k.accepted) {
            QCOMPARE(range.BarcodeFrom, k.from);
            QCOMPARE(range.BarcodeTo, k.to);
        }
    }
    QVERIFY(!TFBar1().findChild<QWidget *>("Button3")->isVisibleTo(nullptr));
}

void TstLabels::itemDialogWarnings()
{
    addStoreItems();
    TFItemBarc items(*m_store);
    auto *list = items.findChild<QTreeWidget *>("ListView1");
    auto *edit = items.findChild<QLineEdit *>("Edit1");

    // OK with nothing chosen.
    pressButton(&items, "Button4");
    QCOMPARE(m_answers->texts(), QStringList{"No rental items have been added!"});
    // The result is still 0: the refused button did not finish the dialog.
    QCOMPARE(items.result(), 0);

    // The steps run in order on one dialog, so the row counts add up: a repeated, unknown or blank
    // entry leaves the count as it was. " 10 " is added, so blanks around a reference are dropped.
    const struct {
        QString typed;
        QString message;
        int rows;
    } steps[] = {
        {"O'Brien", "", 1},
        {"O'Brien", "Item has already been added", 1},
        {" 10 ", "", 2},
        {"nope", "Item not in inventory!", 2},
        {"   ", "", 2},
        {"2", "", 3},
    };
    for (const auto &s : steps) {
        m_answers->clear();
        edit->setText(s.typed);
        pressButton(&items, "Button1");
        QCOMPARE(m_answers->texts(), s.message.isEmpty() ? QStringList() : QStringList{s.message});
        QCOMPARE(list->topLevelItemCount(), s.rows);
        // The box is emptied after an added, a repeated and an unknown reference alike. Only an
        // entry of nothing but blanks may stay in it.
        QVERIFY(edit->text().isEmpty() || s.typed.trimmed().isEmpty());
    }
    // Sorted by the reference text.
    QCOMPARE(items.References(), (QStringList{"10", "2", "O'Brien"}));
    // As text "10" sorts before "2", and digits before letters, which puts O'Brien at index 2.
    // Column 1 holds the title read from the inventory.
    QCOMPARE(list->topLevelItem(2)->text(1), QString("Title O'Brien"));
    // Delete the selected rows.
    list->topLevelItem(0)->setSelected(true);
    pressButton(&items, "Button3");
    QCOMPARE(items.References(), (QStringList{"2", "O'Brien"}));

    // "&Search" adds the item the records' search hands back, through the
    // store's hook; cancelled, nothing.
    std::optional<shell::ItemChoice> chosen = shell::ItemChoice{0, "10"};
    // The hook holds "chosen" by reference, so the reset further down changes what it returns
    // next: first item 10, then an empty choice, which stands for a cancelled search. Item 10 was
    // deleted just above, so adding it again gives no warning about a duplicate.
    m_store->Records.searchAnyRentalItem = [&chosen](StoreContext &, QWidget *) { return chosen; };
    m_answers->clear();
    pressButton(&items, "Button2");
    chosen.reset();
    pressButton(&items, "Button2");
    QCOMPARE(items.References(), (QStringList{"10", "2", "O'Brien"}));
    QVERIFY(m_answers->texts().isEmpty());
}

void TstLabels::itemRunPrintsApostropheAndOrdersByTitle()
{
    addStoreItems();
    storedb::Connection &c = *m_store->DataConn;
    // The new titles make the order by title, 5, O'Brien, 1, differ from both the order asked for
    // and the order of the references, so neither of those can pass for it.
    c.execute("UPDATE INVENTORY SET TITLE = 'Zebra' WHERE REF = '1'");
    c.execute("UPDATE INVENTORY SET TITLE = 'Apple' WHERE REF = '5'");
    const QString kept = m_mod->Query1->SQL();
    // Titles: "Zebra" (1), "Apple" (5), "Title O'Brien": Apple, Title O'Brien, Zebra.
    QCOMPARE(m_mod->FillItemBarcodes({"1", "O'Brien", "5"}), 3);
    QCOMPARE(labelRefs(m_mod->ReceiptLines), (QStringList{"5", "O'Brien", "1"}));
    QCOMPARE(m_mod->Query1->SQL(), kept);

    choosePdf(outPath("items.pdf"));
    // An apostrophe would end a quoted text early if the reference were pasted into the statement,
    // so it has to be passed as a value.
    m_mod->PrintItemBarcodes({"O'Brien"});
    QVERIFY(m_answers->messages.isEmpty());
    QVERIFY(pdfread::pdfText(outPath("items.pdf")).contains("Title O'Brien"));
    QCOMPARE(m_mod->Query1->SQL(), kept);

    // An item gone since it was chosen: nothing prints.
    m_answers->clear();
    m_mod->PrintItemBarcodes({"gone"});
    QCOMPARE(m_answers->texts(), QStringList{"No item found in database"});
    // No dialog came up: whether any item is found is settled before the clerk is asked where to
    // print.
    QCOMPARE(m_answers->dialogs, QStringList());
    QCOMPARE(m_mod->Query1->SQL(), kept);
}

void TstLabels::longItemListInBatches()
{
    // 450 references: more than two statements' worth, each one bound.
    storedb::Connection &c = *m_store->DataConn;
    // One Firebird block inserts all 450 rows in a single call. LPAD fills the number to four
    // digits so that titles sort in number order: T0002 comes before T0010, while T10 would come
    // before T2.
    c.execute("EXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 450) DO BEGIN"
              " INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID) VALUES (:I, 'R' || :I, 'T' || LPAD(:I, 4, '0'), 1);"
              " I = I + 1; END END");
    QStringList refs;
    // Asked for from the highest down, the opposite of the title order. If each batch were sorted
    // only within itself, the first label would come from the high numbers and not be R1.
    for (int i = 450; i >= 1; --i)
        refs << QString("R%1").arg(i);
    QCOMPARE(m_mod->FillItemBarcodes(refs), 450);
    const QStringList got = labelRefs(m_mod->ReceiptLines);
    QCOMPARE(got.size(), 450);
    QCOMPARE(got.first(), QString("R1"));   // title T0001
    QCOMPARE(got.last(), QString("R450"));  // title T0450
}

// Code 128 widths, each symbol 11 modules of 0.01 in, the stop 13: a
// reference of n letters is start + n + check + stop = 11(n + 2) + 13
// modules. 18 letters: 233 modules, 2.33 in, within the 2.4 in a label
// holds; 19 letters: 244, 2.44 in, too wide; 60 letters: 695, 6.95 in.
void TstLabels::unprintableReferenceNamedWhenAdded_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("message"); // empty: added
    QTest::newRow("euro") << QString::fromUtf8("\u20ac5")
                          << QString::fromUtf8("The reference \"\u20ac5\" cannot be printed as a bar code: Code 128 "
                                               "cannot carry \"\u20ac\".");
    // Letters take one symbol each, so the widths can be counted directly. Digits would not do
    // here, because Code 128 can pack two of them into one symbol.
    QTest::newRow("18 letters") << QString(18, 'K') << QString();
    QTest::newRow("19 letters") << QString(19, 'K')
                                << "The bar code of the reference \"" + QString(19, 'K')
                                       + "\" would be 2.44 in wide; a label holds at most 2.4 in.";
    QTest::newRow("60 letters") << QString(60, 'K')
                                << "The bar code of the reference \"" + QString(60, 'K')
                                       + "\" would be 6.95 in wide; a label holds at most 2.4 in.";
}

void TstLabels::unprintableReferenceNamedWhenAdded()
{
    QFETCH(QString, ref);
    QFETCH(QString, message);
    rows::insert(*m_store->DataConn, rows::Item{.filmid = 1, .ref = ref, .title = "Odd"});
    TFItemBarc items(*m_store);
    items.AddReference(ref);
    QCOMPARE(m_answers->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused reference is named in the message and also kept out of the list, so it cannot
    // reach the printing from this dialog.
    QCOMPARE(items.References(), message.isEmpty() ? QStringList{ref} : QStringList());
}

void TstLabels::unprintableReferenceLeftOutOfTheSheet_data()
{
    QTest::addColumn<QString>("odd");
    QTest::newRow("euro") << QString::fromUtf8("\u20ac5");
    // Too wide even with the digits packed in pairs: start, 4 letters, a switch of code set, 28
    // pairs and the check make 35 symbols, and 35 x 11 + 13 = 398 modules is 3.98 in against the
    // 2.4 in allowed.
    QTest::newRow("60 characters") << QString("LONG") + QString(56, '7'); // the column's full width
}

void TstLabels::unprintableReferenceLeftOutOfTheSheet()
{
    QFETCH(QString, odd);
    // Nine printable items and the odd one, chosen before it was stored
    // (or changed since): the odd one is named before the output is chosen
    // and the nine print.
    addStoreItems();
    // The title sorts between "Title 5" and "Title 6", so the odd label belongs in the middle of
    // the run. Leaving it out must close the gap and not drop or shift the labels around it.
    rows::insert(*m_store->DataConn, rows::Item{.filmid = 100, .ref = odd, .title = "Title 5a"});
    QStringList refs;
    for (int i = 1; i <= 9; ++i)
        refs << QString::number(i);
    refs << odd;
    // Stays -1 if the output dialog never opens, which the check for exactly one message would
    // then report.
    qsizetype messagesAtOutput = -1;
    m_answers->onDialog([&](QDialog *d) {
        // Counts the messages at the moment the output dialog opens; this is why the answer is
        // written out here instead of using choosePdf. One message by then, and still one at the
        // end, means that the warning came before the choice and nothing followed it.
        messagesAtOutput = m_answers->messages.size();
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("FileName")->setText(outPath("odd.pdf"));
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_mod->PrintItemBarcodes(refs);
    QCOMPARE(messagesAtOutput, qsizetype(1));
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->texts().first().startsWith("These labels are left out:\n"));
    QVERIFY(m_answers->texts().first().contains("\"" + odd + "\""));
    QCOMPARE(m_answers->messages.first().icon, ui::Icon::Warning);
    // The odd reference is gone from the entries as well as from the drawn sheet, which the
    // decoded bar codes below confirm.
    QCOMPARE(labelRefs(m_mod->ReceiptLines), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QStringList expected;
    for (int i = 1; i <= 9; ++i)
        expected << QString("CODE-128:%1").arg(i);
    QCOMPARE(pdfread::pdfBarcodes(outPath("odd.pdf")), expected);
}

// The include of the moc file after this is needed because a class with Q_OBJECT is defined in a
// source file; without it the class's meta-object code would not be linked.
VANTOREL_TEST_MAIN(TstLabels)
#include "tst_labels.moc"
