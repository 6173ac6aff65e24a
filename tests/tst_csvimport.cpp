// The CSV import: the splitter and the line reader, the conversions, and the
// wizard bringing customers, rental items and products into a real store in
// one transaction.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

#include "answerer.h"
#include "records/ImpForm.h"
#include "records/csvimport.h"
#include "records/records.h"
#include "shell/commands.h"
#include "storedb/fbclient.h"
#include "testcontext.h"

// Runs the CSV import against a fresh store for each test and reads the outcome back with SQL.
// Tests that touch the store call start() first, since m_main is null until then. Most of them
// write a file with writeFile(), let wizard() fill in and leave the details page, press Finish
// through Wizard2FinishClick() and check the tables with value(). Messages shown on the way are
// collected in m_program->answers, which is how refusals are checked. The functions ending in
// _data supply the rows of the test they are named after, and many rows use an empty detail to
// mean that the import must succeed.
class TstCsvImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void split_data();
    void split();
    void dates_data();
    void dates();
    void lineEnds_data();
    void lineEnds();
    void fieldCountRefused_data();
    void fieldCountRefused();
    void customers();
    void rentalItems();
    void products();
    void negativeAmountsRefused_data();
    void negativeAmountsRefused();
    void valuesTheColumnCannotHoldRefused_data();
    void valuesTheColumnCannotHoldRefused();
    void fileWithoutLinesSaysNothingWasImported_data();
    void fileWithoutLinesSaysNothingWasImported();
    void failingLineLeavesStoreAsItWas();
    void duplicatesAndUnknownFieldsRefused_data();
    void duplicatesAndUnknownFieldsRefused();
    void charactersAndAmounts_data();
    void charactersAndAmounts();
    void discOfTwoTitles();
    void generatedNumbersPassTheTakenOnes_data();
    void generatedNumbersPassTheTakenOnes();
    void generatedNumberTakenMeanwhileNamesNoLine();
    void importNeedsWorkersRight();
    void pointsStatisticsAndSummary();
    void digitsDateFormat_data();
    void digitsDateFormat();
    void defaultDateFormatReadsDigits();
    void blankSeparatorRefused();
    void mappingListScrollsAndKeepsChoices();

private:
    void start();
    QString writeFile(const QByteArray &bytes);
    // A wizard through its details page on the file, n fields, the target
    // button (RadioButton1..3), with the mapping given row by row.
    TImpForm *wizard(const QString &file, int n, const char *target, const QStringList &mapping, bool skipFirst = false,
                     const QString &dateFormat = QStringLiteral("dd/MM/yyyy"));
    // A product file refused at Finish: one message naming line and field
    // in its text (nothing left for "Show Details..."), and no product
    // stored.
    void checkRefused(bool imported, const QString &detail)
    {
        // QVERIFY and QCOMPARE leave only the function they stand in, so a failure here returns to
        // the calling test and does not stop it. The tests therefore call this helper as their
        // last step.
        QVERIFY(!imported);
        // The whole list is compared, so a second message would fail too. It also guards the next
        // check: with no message at all this returns before first() is asked of an empty list.
        QCOMPARE(m_program->answers.texts(), QStringList{"Error importing database!\n" + detail});
        QCOMPARE(m_program->answers.messages.first().detail, QString());
        QCOMPARE(value("select count(*) from products").toInt(), 0);
    }
    // Reads through the store's own connection, the one the import writes with. It follows m_main,
    // so start() must have run in the same test.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        return m_main->DataConn->scalar(sql, params);
    }

    // The wizard on a store of its own, without the main window.
    using Fixture = AnsweredContext;
    // Owned by this object: created in init() and deleted in cleanup().
    Fixture *m_program = nullptr;
    // Points into m_program and is not owned. It is set by start() and becomes null again with the
    // store it belongs to.
    StoreContext *m_main = nullptr;
    // Unlike the store, the directory and the file counter last for the whole run, so the file
    // names must differ from test to test.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Qt Test calls this before each test function and again for each row of its data, so no row sees
// what an earlier one stored.
void TstCsvImport::init() { m_program = new Fixture; }

// The wizards are locals of the test functions and are gone by the time Qt Test calls this, so
// none outlives the store it refers to. m_main is cleared because it pointed into the deleted
// fixture.
void TstCsvImport::cleanup()
{
    delete m_program;
    m_program = nullptr;
    m_main = nullptr;
}

// Kept apart from init() because tests of plain functions, such as split() and dates(), need no
// installed store.
void TstCsvImport::start()
{
    m_main = &m_program->store;
    records::install(*m_main, nullptr);
}

// Writes the bytes exactly as given. The file is not opened in text mode, so the tests decide on
// line ends, byte order marks and NUL bytes themselves.
QString TstCsvImport::writeFile(const QByteArray &bytes)
{
    // The counter is raised before use: the first file is f1.csv, the next f2.csv, so a test can
    // hold several files at once.
    const QString path = m_dir.filePath(QStringLiteral("f%1.csv").arg(++m_files));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The QFile is destroyed on return, which flushes and closes it; the caller can read the
    // complete file straight away.
    return path;
}

// Returns the wizard even when the details page refuses to be left, in which case the mapping is
// not applied. Tests use that to look at the message, or to supply what is missing and call
// Wizard2BeforeNext(2) again.
TImpForm *TstCsvImport::wizard(const QString &file, int n, const char *target, const QStringList &mapping,
                               bool skipFirst, const QString &dateFormat)
{
    // Created without a parent, so the caller owns it; the tests put it in a unique_ptr.
    auto *w = new TImpForm(*m_main);
    w->setFileName(file);
    // All the details must be in place before Wizard2BeforeNext(2), which checks them and reads
    // the file for the preview.
    w->findChild<QLineEdit *>("Edit3")->setText(QString::number(n));
    w->findChild<QLineEdit *>("Edit4")->setText(dateFormat);
    w->findChild<QCheckBox *>("CheckBox1")->setChecked(skipFirst);
    w->findChild<QRadioButton *>(target)->setChecked(true);
    if (!w->Wizard2BeforeNext(2))
        return w;
    // The list counts from 0 and the wizard's rows from 1, so mapping.at(0) goes to row 1, the
    // first column of the file.
    for (int k = 0; k < mapping.size(); ++k)
        w->setMapping(k + 1, mapping.at(k));
    return w;
}

void TstCsvImport::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("leading separator") << ",b,c" << 3 << QStringList{"", "b", "c"};
    // Quotes are ordinary characters: the comma inside them still separates, and both quote marks
    // stay in the columns.
    QTest::newRow("no quoting") << "\"x,y\"" << 2 << QStringList{"\"x", "y\""};
    // With a count of 1 the text comes back untouched, its trailing blank included.
    QTest::newRow("one column keeps the whole line") << "a b;c " << 1 << QStringList{"a b;c "};
    // The last wanted column ends at its separator: the second is "2", not "2,3,4".
    QTest::newRow("further columns ignored") << "1,2,3,4" << 2 << QStringList{"1", "2"};
    // The result has as many entries as were asked for, so "1" with a count of 3 is filled up with
    // two empty ones.
    QTest::newRow("missing columns empty") << "1" << 3 << QStringList{"1", "", ""};
}

void TstCsvImport::split()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(QStringList, columns);
    QCOMPARE(csvimport::splitLine(line, ',', count), columns);
}

void TstCsvImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("date");
    // The same text as in the next row, to show that the format alone decides: 3 April here, 4
    // March there.
    QTest::newRow("d/m/y") << "03/04/2020" << "dd/MM/yyyy" << QDate(2020, 4, 3);
    QTest::newRow("m/d/y") << "03/04/2020" << "M/d/yyyy" << QDate(2020, 3, 4);
    QTest::newRow("y-m-d") << "2020-12-31" << "yyyy-MM-dd" << QDate(2020, 12, 31);
    // A two-digit year is taken in the 1900s: 99 gives 1999.
    QTest::newRow("two-digit year") << "1/2/99" << "d/M/yy" << QDate(1999, 2, 1);
    // A day that does not exist gives an invalid date and is not carried over into March.
    QTest::newRow("no date") << "31/02/2020" << "dd/MM/yyyy" << QDate();
    QTest::newRow("header text") << "DOB" << "dd/MM/yyyy" << QDate();
}

void TstCsvImport::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QDate, date);
    // Two invalid dates compare equal, so the rows expecting QDate() pass only when nothing was
    // read.
    QCOMPARE(csvimport::readDate(text, format), date);
}

void TstCsvImport::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The carriage return is not part of the line, and the final line end does not start another,
    // empty line.
    QTest::newRow("windows") << QByteArray("a,b\r\nc,d\r\n") << QStringList{"a,b", "c,d"};
    QTest::newRow("no final line end") << QByteArray("a,b\nc,d") << QStringList{"a,b", "c,d"};
    // An empty line between others is delivered as a line of its own: three entries here, not two.
    QTest::newRow("empty line inside") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
}

void TstCsvImport::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    csvimport::LineReader reader(writeFile(bytes));
    QVERIFY(reader.open());
    QStringList got;
    QString line;
    // next() fills the line and returns false once the file is used up. It may be called only
    // after open() has succeeded.
    while (reader.next(line))
        got << line;
    QCOMPARE(got, lines);
}

void TstCsvImport::fieldCountRefused_data()
{
    QTest::addColumn<QString>("count");
    // One count too high, one too low and one that is not a number; the same message answers all
    // three.
    QTest::newRow("34") << "34";
    QTest::newRow("0") << "0";
    QTest::newRow("no number") << "x";
}

void TstCsvImport::fieldCountRefused()
{
    QFETCH(QString, count);
    start();
    TImpForm w(*m_main);
    // The file exists and holds a line, so the field count is the only thing left to refuse.
    w.setFileName(writeFile("a\n"));
    w.findChild<QLineEdit *>("Edit3")->setText(count);
    QVERIFY(!w.Wizard2BeforeNext(2));
    QCOMPARE(m_program->answers.texts(), QStringList{"Invalid number of fields entered"});
}

// A customer file with a header, followed by an empty date and a balance that is not a number. The
// last line has no line end and must still be imported.
void TstCsvImport::customers()
{
    start();
    // A generator hands out the value after the one it holds, so the first customer drawn gets
    // 120.
    m_main->DataConn->execute("set generator GEN_SUBSCRIBERS_ID to 119");
    const QString file = writeFile("Number,First,Last,Born,Balance\r\n"
                                   "X1,Ann,Lee,03/04/1980,12.5\r\n"
                                   "X2,Bob,Ray,,abc");
    std::unique_ptr<TImpForm> w(wizard(file, 5, "RadioButton1", {"ID", "Firstname", "Lastname", "DOB", "AccBal"}, true));
    QCOMPARE(w->mappingRows(), 5);
    // The preview holds every line, the header included.
    QCOMPARE(value("select count(*) from imptemp").toInt(), 3);
    QVERIFY(w->Wizard2FinishClick());
    QCOMPARE(m_program->answers.texts(), QStringList());
    // Header skipped: two customers, keys 120 and 121; the numbers are the
    // keys as text since automatic numbers are on.
    QCOMPARE(value("select count(*) from subscribers").toInt(), 2);
    QCOMPARE(value("select id from subscribers where subsid = 120").toString(), QString("120"));
    QCOMPARE(value("select dob from subscribers where subsid = 120").toDate(), QDate(1980, 4, 3));
    QCOMPARE(value("select accbal from subscribers where subsid = 120").toDouble(), 12.5);
    // An empty date stays NULL; a balance that is no number is 0.
    QVERIFY(value("select dob from subscribers where subsid = 121").isNull());
    QCOMPARE(value("select accbal from subscribers where subsid = 121").toDouble(), 0.0);
    // Counts the customers that lack a POINTS row; there must be none.
    QCOMPARE(value("select count(*) from subscribers s where not exists"
                   " (select 1 from points p where p.subsid = s.subsid)").toInt(), 0);
    // The preview rows are removed by a successful import, so imptemp is empty again.
    QCOMPARE(value("select count(*) from imptemp").toInt(), 0);
}

void TstCsvImport::rentalItems()
{
    start();
    m_main->DataConn->execute("insert into mediacategory (catid, name) values (7, 'New')");
    // An item from before the import, in category 3, to show at the end that the chosen category
    // is given to the imported items only.
    m_main->DataConn->execute("insert into inventory (filmid, ref, title, catid) values (1, 'OLD', 'Old', 3)");
    // New items get keys from 11 on, which lets the count below pick them out with filmid > 10.
    m_main->DataConn->execute("set generator GEN_INVENTORY_ID to 10");
    // The blanks around r1 and the categories 99 and 1 are there on purpose: the first must be
    // trimmed, the others must give way to the category chosen in the wizard.
    const QString file = writeFile("  r1 ,Alien,99\nr2,Heat,1\n");
    std::unique_ptr<TImpForm> w(wizard(file, 3, "RadioButton2", {}));
    // Without a category the details page is not left.
    QCOMPARE(m_program->answers.texts(), QStringList{"No rental category selected!"});
    // With the category set the same page is tried again. The mapping is given only afterwards,
    // since the first attempt stopped before it.
    w->CategoryID = 7;
    QVERIFY(w->Wizard2BeforeNext(2));
    w->setMapping(1, "Ref");
    w->setMapping(2, "Title");
    w->setMapping(3, "CatID");
    // Automatic numbers are on by default and would replace the references; switched off, r1 and
    // r2 are taken from the file.
    w->findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    QVERIFY(w->Wizard2FinishClick());
    // Both items in category 7 whatever the file says, at the counter's
    // disposal; the reference trimmed; the older item untouched.
    QCOMPARE(value("select count(*) from inventory where filmid > 10 and catid = 7 and state = 0"
                   " and avail = 'Available'").toInt(), 2);
    QCOMPARE(value("select title from inventory where ref = 'r1'").toString(), QString("Alien"));
    QCOMPARE(value("select catid from inventory where filmid = 1").toInt(), 3);
}

void TstCsvImport::products()
{
    start();
    // Chips has no stock level, and the fourth column is left without a field, so its "x" must be
    // ignored.
    const QString file = writeFile("Cola;1.5;24;\nChips;0.8;;x\n");
    std::unique_ptr<TImpForm> w(wizard(file, 4, "RadioButton3", {}));
    // wizard() has already left the page with the default separator. The page has to be passed
    // again for the file to be split at the semicolon.
    w->findChild<QLineEdit *>("Edit2")->setText(";");
    QVERIFY(w->Wizard2BeforeNext(2));
    w->setMapping(1, "Name");
    w->setMapping(2, "Price");
    w->setMapping(3, "StockLevel");
    QVERIFY(w->Wizard2FinishClick());
    QCOMPARE(value("select stocklevel from products where name = 'Cola'").toInt(), 24);
    // An empty stock level is stored as NULL, which keeps "not known" apart from a stock of 0.
    QVERIFY(value("select stocklevel from products where name = 'Chips'").isNull());
    QCOMPARE(value("select price from products where name = 'Chips'").toDouble(), 0.8);
    // The target button decides the table: with RadioButton3 nothing may reach the rental items.
    QCOMPARE(value("select count(*) from inventory").toInt(), 0);
}

void TstCsvImport::negativeAmountsRefused_data()
{
    // Three columns: Name, Price, UnitCost. An empty detail means the file
    // is imported (two products); otherwise nothing of it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");
    // The first line is sound and the second is not, so this row also shows that a line already
    // accepted is not kept.
    QTest::newRow("price below 0") << QByteArray("Cola,1.50,1\nDeposit,-50.00,0\n")
                                   << "Line 2, field 2 (Price): \"-50.00\": an amount cannot be negative";
    QTest::newRow("unit cost below 0") << QByteArray("Cola,1.50,-0.01\nChips,1,1\n")
                                       << "Line 1, field 3 (UnitCost): \"-0.01\": an amount cannot be negative";
    // Negative zero is equal to zero and passes as an amount; only values below 0 are refused.
    QTest::newRow("zero and negative zero") << QByteArray("Cola,0,0\nChips,-0,-0\n") << "";
}

void TstCsvImport::negativeAmountsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);
    start();
    std::unique_ptr<TImpForm> w(wizard(writeFile(bytes), 3, "RadioButton3", {"Name", "Price", "UnitCost"}));
    // Drops whatever was said before, so that the message checked comes from Finish.
    m_program->answers.clear();
    const bool imported = w->Wizard2FinishClick();
    if (detail.isEmpty()) {
        QVERIFY(imported);
        // Both products must match, which also shows that "-0" compares as 0 in the store.
        QCOMPARE(value("select count(*) from products where price = 0 and unitcost = 0").toInt(), 2);
        return;
    }
    checkRefused(imported, detail);
}

void TstCsvImport::valuesTheColumnCannotHoldRefused_data()
{
    // Three columns: Name (70 characters), Price (an amount), StockLevel (a
    // 16-bit count). An empty detail means the file is imported and stores
    // the name's length, the price and the stock given; otherwise nothing
    // of it is, and the detail names line, field and limit.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("stock");
    // 1e400 exceeds the largest double, about 1.8e308. It must be reported as too large and not
    // pass as a text that is no number, which would quietly store 0.
    QTest::newRow("price past any number") << QByteArray("Cola,1e400,1\n")
                                           << "Line 1, field 2 (Price): \"1e400\" is out of the range of an amount" << 0
                                           << 0.0 << 0;
    // This one fits a double, so it has to be caught by the limit of the amount itself.
    QTest::newRow("price of 20 digits") << QByteArray("Cola,99999999999999999999,1\n")
                                        << "Line 1, field 2 (Price): \"99999999999999999999\" is out of the range of an "
                                           "amount"
                                        << 0 << 0.0 << 0;
    // A text that is no number still gives 0.
    QTest::newRow("price no number") << QByteArray("Cola,abc,1\n") << "" << 4 << 0.0 << 1;
    QTest::newRow("stock 40000") << QByteArray("Cola,1,5\nChips,1,40000\n")
                                 << "Line 2, field 3 (StockLevel): \"40000\" is out of range: the field takes whole "
                                    "numbers from -32768 to 32767"
                                 << 0 << 0.0 << 0;
    // One below the lowest 16-bit value; 32767 two rows on is the highest value and is accepted.
    QTest::newRow("stock -32769") << QByteArray("Cola,1,-32769\n")
                                  << "Line 1, field 3 (StockLevel): \"-32769\" is out of range: the field takes whole "
                                     "numbers from -32768 to 32767"
                                  << 0 << 0.0 << 0;
    QTest::newRow("stock 32767") << QByteArray("Cola,2.5,32767\n") << "" << 4 << 2.5 << 32767;
    // Stock levels are stricter than prices: "abc" as a price gives 0, but "1x" as a stock level
    // refuses the file.
    QTest::newRow("stock no number") << QByteArray("Cola,1,1x\n")
                                     << "Line 1, field 3 (StockLevel): \"1x\" is not a whole number" << 0 << 0.0 << 0;
    QTest::newRow("name of 71 characters") << "Cola\n" + QByteArray(71, 'n') + ",1,1\n"
                                           << "Line 2, field 1 (Name): the text is 71 characters long; the field takes "
                                              "at most 70"
                                           << 0 << 0.0 << 0;
    QTest::newRow("name of 70 characters") << QByteArray(70, 'n') + ",1,1\n" << "" << 70 << 1.0 << 1;
    // 10 MB: 10 x 1024 x 1024 = 10485760 characters on one line.
    QTest::newRow("line of 10 MB") << QByteArray(10 * 1024 * 1024, 'n') + ",1,1\n"
                                   << "Line 1, field 1 (Name): the text is 10485760 characters long; the field takes "
                                      "at most 70"
                                   << 0 << 0.0 << 0;
}

void TstCsvImport::valuesTheColumnCannotHoldRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);
    QFETCH(int, nameLength);
    QFETCH(double, price);
    QFETCH(int, stock);
    start();
    std::unique_ptr<TImpForm> w(wizard(writeFile(bytes), 3, "RadioButton3", {"Name", "Price", "StockLevel"}));
    QCOMPARE(m_program->answers.texts(), QStringList()); // the preview reads every line
    const bool imported = w->Wizard2FinishClick();
    if (detail.isEmpty()) {
        QVERIFY2(imported, qPrintable(m_program->answers.texts().join('|')));
        // These reads have no where clause. They rely on each accepted row's file holding exactly
        // one line, so a new row with two products would need a condition here.
        QCOMPARE(value("select char_length(name) from products").toInt(), nameLength);
        QCOMPARE(value("select price from products").toDouble(), price);
        QCOMPARE(value("select stocklevel from products").toInt(), stock);
        return;
    }
    checkRefused(imported, detail);
}

void TstCsvImport::fileWithoutLinesSaysNothingWasImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("skipFirst");
    QTest::newRow("empty file") << QByteArray() << false;
    // One line minus the skipped header leaves none, so this must end like the empty file.
    QTest::newRow("a header line alone, skipped") << QByteArray("Number,First\r\n") << true;
}

void TstCsvImport::fileWithoutLinesSaysNothingWasImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, skipFirst);
    start();
    const QString file = writeFile(bytes);
    std::unique_ptr<TImpForm> w(wizard(file, 2, "RadioButton1", {"ID", "Firstname"}, skipFirst));
    // An empty file does not hold the user up on the details page: the mapping has its two rows,
    // and the refusal comes only at Finish.
    QCOMPARE(w->mappingRows(), 2);
    QVERIFY(!w->Wizard2FinishClick()); // the wizard stays open
    QCOMPARE(m_program->answers.texts(),
             QStringList{QString("The file %1 holds no line to import. Nothing was imported.").arg(file)});
    QCOMPARE(value("select count(*) from subscribers").toInt(), 0);
}

// A fault in the very last line of a long file: 499 sound products, then one whose stock level is
// "many". None of the 499 may stay behind.
void TstCsvImport::failingLineLeavesStoreAsItWas()
{
    start();
    QByteArray bytes;
    for (int i = 1; i <= 499; ++i)
        bytes += "P" + QByteArray::number(i) + ",Item,1.00,5\n";
    bytes += "P500,Item,1.00,many\n";
    std::unique_ptr<TImpForm> w(wizard(writeFile(bytes), 4, "RadioButton3", {"ID", "Name", "Price", "StockLevel"}));
    // The file brings its own numbers, P1 to P500, so automatic ones are switched off.
    w->findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    m_program->answers.clear();
    QVERIFY(!w->Wizard2FinishClick());
    QCOMPARE(m_program->answers.texts().size(), 1);
    QVERIFY2(m_program->answers.texts().first().startsWith("Error importing database!\nLine 500, field 4 (StockLevel): "),
             qPrintable(m_program->answers.texts().first()));
    QCOMPARE(value("select count(*) from products").toInt(), 0);
    QCOMPARE(w->mappingRows(), 4); // still on the last page, ready to try again
}

void TstCsvImport::duplicatesAndUnknownFieldsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::newRow("within the file") << QByteArray("a1\n A1\n") << "ID" << "Error importing database!" << "Line 2";
    QTest::newRow("against the store") << QByteArray("b1\nOLD\n") << "ID" << "Error importing database!" << "Line 2";
    // The mapping takes any text; the name is checked at Finish. The fault lies in the mapping and
    // not in a line of the file, so the message names the field only.
    QTest::newRow("no offered field") << QByteArray("x\n") << "Password" << "Field 1: \"Password\" is not a field of the table"
                                      << "";
}

void TstCsvImport::duplicatesAndUnknownFieldsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    start();
    // A customer already in the store, keyed from the generator as every
    // customer is.
    m_main->DataConn->execute("insert into subscribers (subsid, id) values (gen_id(GEN_SUBSCRIBERS_ID, 1), 'old')");
    std::unique_ptr<TImpForm> w(wizard(writeFile(bytes), 1, "RadioButton1", {field}));
    // With automatic numbers on, the numbers in the file would not be used and could not clash.
    w->findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    m_program->answers.clear();
    QVERIFY(!w->Wizard2FinishClick());
    QCOMPARE(m_program->answers.texts().size(), 1);
    const QString shown = m_program->answers.texts().first();
    // Without a detail the message must match in full. With one, only its beginning is fixed, up
    // to the line number.
    QVERIFY2(detail.isEmpty() ? shown == message : shown.startsWith(message + "\n" + detail), qPrintable(shown));
    QCOMPARE(m_program->answers.messages.first().detail, QString());
    // The one customer left is the one inserted above, so nothing of the file was stored, its
    // sound first line included.
    QCOMPARE(value("select count(*) from subscribers").toInt(), 1);
}

void TstCsvImport::charactersAndAmounts_data()
{
    // Two columns: Firstname, AccBal. An empty detail means the file is
    // imported and stores the given first name and balance.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("firstname");
    QTest::addColumn<double>("accbal");
    QTest::addColumn<QString>("detail");
    QTest::newRow("UTF-8") << QByteArray("Jos\xC3\xA9,1\n") << QString::fromUtf8("Jos\xC3\xA9") << 1.0 << "";
    // The three bytes EF BB BF mark the file as UTF-8 and must not end up in the first name.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFJos\xC3\xA9,2\n") << QString::fromUtf8("Jos\xC3\xA9")
                                         << 2.0 << "";
    // Byte 92 cannot start a UTF-8 character, so the text is read as WIN1252, where it is the
    // curly apostrophe. The literal is written in two pieces because B is a hexadecimal digit and
    // would otherwise be taken into the escape.
    QTest::newRow("WIN1252 quote") << QByteArray("O\x92" "Brien,3\n") << QString::fromUtf8("O\xE2\x80\x99" "Brien") << 3.0
                                   << "";
    QTest::newRow("WIN1252 euro") << QByteArray("\x80 Club,4\n") << QString::fromUtf8("\xE2\x82\xAC Club") << 4.0 << "";
    QTest::newRow("Cyrillic") << QByteArray("x,1\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD,1\n") << "" << 0.0
                              << "Line 2, field 1";
    // The length is passed because QByteArray would otherwise end the text at the NUL byte and
    // keep only "Ann".
    QTest::newRow("NUL byte") << QByteArray("Ann\0ie,1\n", 10) << "" << 0.0 << "Line 1, field 1";
    // Not a finite number: as a text that is no number, 0.
    QTest::newRow("nan") << QByteArray("Ann,nan\n") << "Ann" << 0.0 << "";
    QTest::newRow("inf") << QByteArray("Ann,-inf\n") << "Ann" << 0.0 << "";
    // 1e308 is a number but no amount the store can keep.
    QTest::newRow("1e308") << QByteArray("Ann,1\nBob,1e308\n") << "" << 0.0 << "Line 2, field 2";
    // 1e400 is past any floating number: too large, as 1e308 is.
    QTest::newRow("1e400") << QByteArray("Ann,1e400\n") << "" << 0.0
                           << "Line 1, field 2 (AccBal): \"1e400\" is out of the range of an amount";
}

void TstCsvImport::charactersAndAmounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, firstname);
    QFETCH(double, accbal);
    QFETCH(QString, detail);
    start();
    std::unique_ptr<TImpForm> w(wizard(writeFile(bytes), 2, "RadioButton1", {"Firstname", "AccBal"}));
    // A fault shows at the preview or at Finish, naming line and field.
    const bool imported = m_program->answers.messages.isEmpty() && w->Wizard2FinishClick();
    if (detail.isEmpty()) {
        QVERIFY2(imported, qPrintable(m_program->answers.texts().join('|')));
        QCOMPARE(value("select firstname from subscribers").toString(), firstname);
        QCOMPARE(value("select accbal from subscribers").toDouble(), accbal);
        return;
    }
    QVERIFY(!imported);
    QCOMPARE(m_program->answers.texts().size(), 1);
    const QString shown = m_program->answers.texts().first();
    QVERIFY2(shown.startsWith("Error importing database!\n" + detail), qPrintable(shown));
    QCOMPARE(value("select count(*) from subscribers").toInt(), 0);
}

// Rental items may share a reference, where customers may not share a number: each line becomes a
// row of its own.
void TstCsvImport::discOfTwoTitles()
{
    start();
    m_main->DataConn->execute("insert into mediacategory (catid, name) values (7, 'New')");
    m_main->DataConn->execute("insert into inventory (filmid, ref, title, catid) values (1, 'D9', 'First', 7)");
    m_main->DataConn->execute("set generator GEN_INVENTORY_ID to 10");
    // D1 twice in the file: one disc with two titles; D9 already in the
    // store gets a second title.
    const QString file = writeFile("D1,Alien\nD1,Aliens\nD9,Second\n");
    std::unique_ptr<TImpForm> w(wizard(file, 2, "RadioButton2", {}));
    w->CategoryID = 7;
    // No category was set when wizard() tried the page, so a refusal is already recorded; it is
    // dropped before the real attempt.
    m_program->answers.clear();
    QVERIFY(w->Wizard2BeforeNext(2));
    w->setMapping(1, "Ref");
    w->setMapping(2, "Title");
    w->findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    QVERIFY(w->Wizard2FinishClick());
    QCOMPARE(m_program->answers.texts(), QStringList());
    // Sorted in the inner query so that the joined text does not depend on the order of storage.
    QCOMPARE(value("select list(title, '|') from (select title from inventory where ref = 'D1' order by title)")
                 .toString(),
             QString("Alien|Aliens"));
    // The item inserted above and the one from the file.
    QCOMPARE(value("select count(*) from inventory where ref = 'D9'").toInt(), 2);
}

// Automatic numbers are the keys as decimal text, drawn on past every
// number a clerk already gave: the store holds "5", "6" and "8" and the
// generator stands at 3, so six lines draw 4, 5 (taken), 6 (taken), 7,
// 8 (taken), 9, 10, 11, 12 and get 4, 7, 9, 10, 11 and 12. "07", " 9" and a
// number of 20 digits are no key's text and take nothing.
void TstCsvImport::generatedNumbersPassTheTakenOnes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("required"); // further columns a row must have, with their values
    QTest::addColumn<QStringList>("mapping");
    QTest::newRow("customers") << "RadioButton1" << "subscribers" << "id" << "subsid" << ""
                               << QStringList{"Lastname", "AccBal"};
    QTest::newRow("rental items") << "RadioButton2" << "inventory" << "ref" << "filmid" << ""
                                  << QStringList{"Title", "SellPrice"};
    // The part before the bar lists the extra columns and the part after it their values, so the
    // insert reads (prodid, id, name, price) values (?, ?, 'Taken', 0).
    QTest::newRow("products") << "RadioButton3" << "products" << "id" << "prodid" << "name, price|'Taken', 0"
                              << QStringList{"Name", "Price"};
}

void TstCsvImport::generatedNumbersPassTheTakenOnes()
{
    QFETCH(QString, target);
    QFETCH(QString, table);
    QFETCH(QString, number);
    QFETCH(QString, key);
    QFETCH(QString, required);
    QFETCH(QStringList, mapping);
    start();
    storedb::Connection &c = *m_main->DataConn;
    c.execute("insert into mediacategory (catid, name) values (7, 'New')");
    const QString columns = required.isEmpty() ? QString() : ", " + required.section('|', 0, 0);
    const QString values = required.isEmpty() ? QString() : ", " + required.section('|', 1, 1);
    // The rows in place beforehand get keys 100 to 105, far from the 4 to 12 drawn by the import,
    // so "< 100" in the queries below means the imported rows.
    int k = 100;
    for (const char *taken : {"8", "07", " 9", "99999999999999999999", "6", "5"})
        c.execute(QString("insert into %1 (%2, %3%4) values (?, ?%5)").arg(table, key, number, columns, values),
                  {k++, QString(taken)});
    // The generators are named after their tables: subscribers gives GEN_SUBSCRIBERS_ID.
    c.execute(QString("set generator GEN_%1_ID to 3").arg(table.toUpper()));
    const QString file = writeFile("a,1\nb,1\nc,1\nd,1\ne,1\nf,1\n");
    std::unique_ptr<TImpForm> w(wizard(file, 2, qPrintable(target), {}));
    // Needed for the rental items only, whose first attempt was refused for want of a category.
    // The page is passed again for all three targets so that they take the same path.
    w->CategoryID = 7;
    m_program->answers.clear();
    QVERIFY(w->Wizard2BeforeNext(2));
    w->setMapping(1, mapping.at(0));
    w->setMapping(2, mapping.at(1));
    QVERIFY(w->findChild<QCheckBox *>("CheckBox2")->isChecked()); // on by default
    QVERIFY(w->Wizard2FinishClick());
    QCOMPARE(m_program->answers.texts(), QStringList());
    // Ordered by key, so the numbers appear in the order in which they were drawn.
    QCOMPARE(value(QString("select list(%1, '|') from (select %1 from %2 where %3 < 100 order by %3)")
                       .arg(number, table, key))
                 .toString(),
             QString("4|7|9|10|11|12"));
    // Each line got the number of its own key.
    QCOMPARE(value(QString("select count(*) from %1 where %2 < 100 and %3 <> cast(%2 as varchar(20))")
                       .arg(table, key, number))
                 .toInt(),
             0);
}

// Another counter gives a customer the number "5" while the import runs,
// after the import read the numbers in use: line 2 draws key 5 and the
// clash is found at the end. Line 2 of the file is sound, so the refusal
// names no line; nothing is imported.
void TstCsvImport::generatedNumberTakenMeanwhileNamesNoLine()
{
    start();
    storedb::Connection &c = *m_main->DataConn;
    c.execute("set generator GEN_SUBSCRIBERS_ID to 3");
    // Calls the import without the wizard, because the function passed to importFile() gives the
    // test a place to act while the import is running.
    csvimport::Settings s;
    s.fileName = writeFile("Lee\nRay\nKim\n");
    s.fieldCount = 1;
    s.mapping = {"Lastname"};
    s.shortDateFormat = "dd/MM/yyyy";
    int lines = 0;
    QString refusal;
    try {
        // importFile() throws on a refusal, so commit() is passed over and the guard goes out of
        // scope uncommitted. The catch stands outside the guard's block for that reason.
        storedb::TransactionGuard transaction(c);
        csvimport::importFile(c, s, [&] {
            // Acts on the first call only; a second insert would use key 100 again.
            if (++lines == 1)
                c.execute("insert into subscribers (subsid, id) values (100, '5')");
        });
        transaction.commit();
    } catch (const csvimport::ImportError &e) {
        refusal = e.text();
    }
    QCOMPARE(refusal, QString("ID \"5\", generated by the import, is already in the store"));
    // The row with "5" is gone as well: it was inserted on the same connection, inside the
    // transaction that was not committed.
    QCOMPARE(value("select count(*) from subscribers").toInt(), 0);
}

void TstCsvImport::importNeedsWorkersRight()
{
    start();
    m_program->store.setAllRights(false);
    m_main->PasswordChecking = true;
    // Goes through the menu command because that is where the right is asked for; creating the
    // wizard directly would pass it by. Should no command carry this name, the missing message
    // fails the test.
    for (const shell::Command &c : records::commands())
        if (c.menuItem == QLatin1String("Import2"))
            shell::runCommand(c, *m_main, nullptr);
    QCOMPARE(m_program->answers.texts(), QStringList{"You do not have rights to import data!"});
    // The refusal comes before the wizard: no dialog was opened.
    QVERIFY(m_program->answers.dialogs.isEmpty());
}

void TstCsvImport::pointsStatisticsAndSummary()
{
    start();
    int notified = 0;
    m_main->StoreChanged = [&notified] { ++notified; };
    // Firebird keeps an index's selectivity in this system table and does not update it as rows
    // are added. A changed value therefore shows that the import had it recounted.
    const QString stat = "select rdb$statistics from rdb$indices where rdb$index_name = 'IDX_SUBSCRIBERS_LOWER_ID'";
    const double before = value(stat).toDouble();
    std::unique_ptr<TImpForm> w(wizard(writeFile("A1,Ann\nA2,Bob\nA3,Cid\nA4,Dee\n"), 2, "RadioButton1",
                                       {"ID", "Firstname"}));
    w->findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    QVERIFY(w->Wizard2FinishClick());
    // Every imported customer has a POINTS row with no points yet (0, not
    // NULL), so returns can count on it.
    QCOMPARE(value("select count(*) from points where pts = 0").toInt(), 4);
    // Together with the check above: four rows in all and four with 0 points, so none holds
    // anything else.
    QCOMPARE(value("select count(*) from points").toInt(), 4);
    // Four distinct numbers: the index's selectivity is 1/4 once recounted
    // (an empty store's index reads 0).
    QCOMPARE(before, 0.0);
    QCOMPARE(value(stat).toDouble(), 0.25);
    // One notice for the whole import, not one for each customer.
    QCOMPARE(notified, 1);
}

void TstCsvImport::digitsDateFormat_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("digits");
    // The order is kept, while the month name becomes digits and the parts are joined by slashes.
    QTest::newRow("day month-name year") << "d MMM yyyy" << "dd/MM/yyyy";
    // Single letters and the short year are widened: M to MM, d to dd, yy to yyyy.
    QTest::newRow("month first") << "M/d/yy" << "MM/dd/yyyy";
    QTest::newRow("year first") << "yyyy-MM-dd" << "yyyy/MM/dd";
    // The weekday is dropped, and with the month written as a name the result has the day first,
    // although the name stands before the day here.
    QTest::newRow("weekday and month name") << "dddd, MMMM d, yyyy" << "dd/MM/yyyy";
}

void TstCsvImport::digitsDateFormat()
{
    QFETCH(QString, machine);
    QFETCH(QString, digits);
    QCOMPARE(csvimport::digitsDateFormat(machine), digits);
}

void TstCsvImport::defaultDateFormatReadsDigits()
{
    start();
    TImpForm w(*m_main);
    const QString format = w.findChild<QLineEdit *>("Edit4")->text();
    // MMM and MMMM both stand for month names, and this finds either.
    QVERIFY2(!format.contains("MMM"), qPrintable(format));
    // A date written in the default format reads back as itself.
    const QDate date(1987, 11, 23);
    QCOMPARE(csvimport::readDate(date.toString(format), format), date);
}

void TstCsvImport::blankSeparatorRefused()
{
    start();
    TImpForm w(*m_main);
    // The line does contain a blank, so a separator of blanks could have split it; it still counts
    // as missing.
    w.setFileName(writeFile("a b\n"));
    w.findChild<QLineEdit *>("Edit3")->setText("2");
    w.findChild<QLineEdit *>("Edit2")->setText("   ");
    QVERIFY(!w.Wizard2BeforeNext(2));
    QCOMPARE(m_program->answers.texts(), QStringList{"Separator (Delimiter) is missing"});
}

void TstCsvImport::mappingListScrollsAndKeepsChoices()
{
    start();
    std::unique_ptr<TImpForm> w(wizard(writeFile("a,b,c,d,e,f,g,h,i,j,k,l\n"), 12, "RadioButton1", {}));
    w->show();
    // wizard() called the page's check but did not turn the page. The loop ends only if each page
    // on the way lets the user on, which the details filled in there provide for.
    while (w->currentId() != 3)
        w->next();
    // Row positions and focus mean something only once the window is laid out, shown and active.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *list = w->findChild<QTableWidget *>("ValueListEditor1");
    QCOMPARE(list->rowCount(), 12);
    // Several rows show at once, and the rest are reached by scrolling.
    int shown = 0;
    // Counts only rows wholly inside the view: top edge not above it, bottom edge not below it.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->rowViewportPosition(r) >= 0 &&
            list->rowViewportPosition(r) + list->rowHeight(r) <= list->viewport()->height())
            ++shown;
    QVERIFY2(shown >= 6, qPrintable(QString::number(shown)));
    QVERIFY(list->verticalScrollBar()->maximum() > 0);

    // Typed choices, moving on with Tab, all stay; Tab goes to the next
    // row's choice, past the rows shown, which the list brings into view.
    auto pick = [list](int r) { return qobject_cast<QComboBox *>(list->cellWidget(r, 1)); };
    // The wizard's own focus: the offscreen session may give no window
    // the application's.
    auto focused = [&](int r) {
        QWidget *f = w->focusWidget();
        return f && (f == pick(r) || f == pick(r)->lineEdit());
    };
    const char *typed[] = {"ID", "Firstname", "Lastname"};
    pick(0)->lineEdit()->setFocus();
    for (int r = 0; r < 3; ++r) {
        // Checked before typing, so from the second round on it shows that Tab moved exactly one
        // row down.
        QVERIFY2(focused(r), qPrintable(QString::number(r)));
        QTest::keyClicks(w->focusWidget(), typed[r]);
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
    }
    // The list's rows count from 0 and mapping() from 1: what was typed in row 0 is mapping 1.
    QCOMPARE(w->mapping(1), QString("ID"));
    QCOMPARE(w->mapping(2), QString("Firstname"));
    QCOMPARE(w->mapping(3), QString("Lastname"));
    // Three Tabs have led to row 3; eight more, for r from 3 to 10, lead to row 11, the last.
    for (int r = 3; r < 11; ++r)
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
    QVERIFY(focused(11));
    QVERIFY(list->rowViewportPosition(11) >= 0
            && list->rowViewportPosition(11) + list->rowHeight(11) <= list->viewport()->height());
    // Reaching row 11 scrolled the list down. Back at the top it has room to move when the wheel
    // turns.
    list->scrollToTop();

    // The wheel over a closed drop-down scrolls the list, the choice stays.
    const int top = list->verticalScrollBar()->value();
    const QPoint at = pick(2)->rect().center();
    // An angle of -120 is one notch of an ordinary wheel turned towards the user, which scrolls
    // down.
    QWheelEvent wheel(QPointF(at), QPointF(pick(2)->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the drop-down and handled before the call returns, so both results can be
    // checked at once.
    QApplication::sendEvent(pick(2), &wheel);
    QCOMPARE(w->mapping(3), QString("Lastname"));
    QVERIFY(list->verticalScrollBar()->value() > top);
    w->hide();
}

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstCsvImport)
#include "tst_csvimport.moc"
