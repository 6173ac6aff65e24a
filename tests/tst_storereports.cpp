// The store's reports as the clerk gets them: each run from its routine
// into "Output Options", written to PDF and read back with pdftotext; the
// late-rentals range dialog; the report tree of the main window; and the
// engine's page-by-page output over data read forward.
#include <QtTest>
#include <QDateEdit>
#include <QLineEdit>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "answerer.h"
#include "builders.h"
#include "pdfread.h"
#include "reports/FormLateRange.h"
#include "reports/RGraph.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportlayout.h"
#include "reports/queryview.h"
#include "reports/reportrows.h"
#include "reports/reportwindows.h"
#include "shell/MainForm.h"
#include "storedb/query.h"
#include "storedb/table.h"
#include "testcontext.h"
#include "testmain.h"
#include "testprogram.h"

using namespace pdfread;

class TstStoreReports : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rankedTitlesCountTheRangeOnly();
    void eachRunReadsItsOwnRange();
    void itemPerformanceBandsPerCategory();
    void itemsNotRentedSinceTheFirstDay();
    void rentalsOverPeriodOneBandPerTransaction();
    void lateRentals_data();
    void lateRentals();
    void listsPrintTheirRowsAndCaptions();
    void customerListRepeatsCaptionsOnEveryPage();
    void customerDataHoldsOnlyPrintedColumns();
    void reservationsOfToday();
    void everyOutputOfARun();
    void valuesAreBoundNotSpliced();
    void lateRangeDialog();
    void rowRunsWithWindowsHandedIn();
    void boxOfficePage_data();
    void boxOfficePage();
    void pagesLeaveBeforeTheDataEnds();
    void reportTree();
    void balances();
    void returnsEndAtTheNextMidnight();
    void prepaidAndRenewals();
    void saleRevenue();
    void voidedTransactions();
    void revenueSummary();
    void revenueSummaryRoundsEachAmountAsMoney();
    void captionsStayAboveTheirRule();
    void datesWrapOnlyBeforeTheTime_data();
    void datesWrapOnlyBeforeTheTime();
    void statusCountsThePages_data();
    void statusCountsThePages();
    void longTextsPrintWholeInEveryOutput_data();
    void longTextsPrintWholeInEveryOutput();

private:
    // The small store of March 2024 (items 101 to 105, T1 to T4).
    void marchStore();
    // Runs a routine with "Output Options" answered with a PDF file; the
    // file's text, or empty when the run wrote none.
    QString toPdf(const std::function<void()> &routine, const QString &name);
    // The same, giving the file's path.
    QString pdfOf(const std::function<void()> &routine, const QString &name);
    // Runs a routine with "Output Options" answered with a file of the
    // format (0 PDF, 1 HTML, 2 RTF) at the path.
    void runToFile(const std::function<void()> &routine, const QString &path, int format);
    void setRange(const QDate &from, const QDate &to);
    // The query of the run in progress (while "Output Options" shows).
    storedb::Query *runQuery(const char *layout) { return m_mod->findChild<storedb::Query *>(layout); }
    storedb::Connection &conn() { return *m_context->DataConn; }

    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TDataMod> m_mod;
    std::unique_ptr<QTemporaryDir> m_out;
    ReportRange m_range;
};

void TstStoreReports::init()
{
    if (QTest::currentTestFunction() == QLatin1String("reportTree"))
        return; // the whole program
    m_out = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    m_mod = std::make_unique<TDataMod>(*m_context);
    // The program's windows, answered by the scripted clerk.
    m_mod->Windows = reports::reportWindows(nullptr);
}

void TstStoreReports::cleanup()
{
    m_mod.reset();
    m_answers.reset();
    m_context.reset();
    m_out.reset();
}

void TstStoreReports::setRange(const QDate &from, const QDate &to)
{
    m_range = {from, to};
}


QString TstStoreReports::toPdf(const std::function<void()> &routine, const QString &name)
{
    const QString path = pdfOf(routine, name);
    return QFile::exists(path) ? pdfText(path) : QString();
}

QString TstStoreReports::pdfOf(const std::function<void()> &routine, const QString &name)
{
    const QString path = m_out->filePath(name + ".pdf");
    runToFile(routine, path, 0);
    return path;
}

void TstStoreReports::runToFile(const std::function<void()> &routine, const QString &path, int format)
{
    m_answers->onDialog([path, format](QDialog *d) {
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(format);
        d->findChild<QLineEdit *>("FileName")->setText(path);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    routine();
}

void TstStoreReports::marchStore()
{
    rows::insert(conn(), rows::Member{});
    rows::Category cat;
    cat.catid = 1;
    cat.name = "New";
    rows::insert(conn(), cat);
    cat.catid = 2;
    cat.name = "Classic";
    rows::insert(conn(), cat);
    auto item = [this](int filmid, const char *ref, const char *title, const char *genre, int catid, QDate last) {
        rows::Item i;
        i.filmid = filmid;
        i.ref = ref;
        i.title = title;
        i.genre = genre;
        i.catid = catid;
        i.lastRented = last;
        rows::insert(conn(), i);
    };
    item(1, "101", "Alien", "Sci-Fi", 1, QDate(2024, 4, 1));
    item(2, "102", "Alien", "Sci-Fi", 1, QDate(2024, 3, 31));
    item(3, "103", "Brazil", "Comedy", 2, QDate(2024, 3, 1));
    item(4, "104", "Casablanca", "Drama", 2, QDate());
    item(5, "105", "Dune", "Sci-Fi", 1, QDate(2024, 2, 29));
    auto rental = [this](int transid, QDate date, QList<int> films) {
        rows::Rental r;
        r.transid = transid;
        r.date = date;
        for (int f : films)
            r.lines << rows::RentalLine{f, QDateTime(date.addDays(3), QTime(18, 0)), true, Money()};
        rows::insert(conn(), r);
    };
    rental(1, QDate(2024, 3, 1), {1, 3});
    rental(2, QDate(2024, 3, 31), {2});
    rental(3, QDate(2024, 4, 1), {1});
    rental(4, QDate(2024, 2, 29), {5});
}

void TstStoreReports::rankedTitlesCountTheRangeOnly()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->Top20RentalItems(m_range); }, "top20"));
    // Alien: 101 in T1 + 102 in T2 = 2 (T3 on 1 April is after the range);
    // Brazil: 103 in T1 = 1; Dune's only rental T4 (29 Feb) is before it, so
    // it is not ranked. Total 2 + 1 = 3.
    QVERIFY2(text.contains("Top 20 Rental Items"), qPrintable(text.join('|')));
    QVERIFY(text.contains(QString("From %1 To %2").arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31)))));
    QVERIFY(text.contains("Position Title Genre Rentals"));
    QVERIFY(text.contains("1 Alien Sci-Fi 2"));
    QVERIFY(text.contains("2 Brazil Comedy 1"));
    QVERIFY(lineStarting(text, "3 ").isEmpty());
    QVERIFY(!text.join('|').contains("Dune"));
    QVERIFY(text.contains("Total Number: 3"));
}

void TstStoreReports::eachRunReadsItsOwnRange()
{
    // The same report run twice over two ranges, nothing shared between the
    // runs: April holds only T3 (101 Alien), February only T4 (105 Dune).
    marchStore();
    const struct {
        QDate from, to;
        const char *only, *absent;
    } runs[] = {{QDate(2024, 4, 1), QDate(2024, 4, 30), "1 Alien Sci-Fi 1", "Dune"},
                {QDate(2024, 2, 1), QDate(2024, 2, 29), "1 Dune Sci-Fi 1", "Alien"}};
    for (const auto &r : runs) {
        setRange(r.from, r.to);
        const QStringList text = lines(toPdf([this] { m_mod->Top20RentalItems(m_range); }, "top20"));
        QVERIFY2(text.contains(QString("From %1 To %2").arg(shortDate(r.from), shortDate(r.to))), qPrintable(text.join('|')));
        QVERIFY2(text.contains(r.only), qPrintable(text.join('|')));
        QVERIFY(!text.join('|').contains(r.absent));
        QVERIFY(!text.join('|').contains("Brazil"));
        QVERIFY(text.contains("Total Number: 1"));
    }
}

void TstStoreReports::itemPerformanceBandsPerCategory()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->ItemPerformance(m_range); }, "perf"));
    // Categories by name: Classic (103 once in T1), then New (101 once in T1,
    // 102 once in T2; T3 and T4 fall outside). The captions repeat under
    // each category band.
    QVERIFY2(text.contains("Movie Performance Report"), qPrintable(text.join('|')));
    const qsizetype classic = text.indexOf("Classic");
    const qsizetype neu = text.indexOf("New");
    QVERIFY(classic >= 0 && neu > classic);
    QCOMPARE(text.count("Ref # Title Last Rented Rentals"), 2);
    const QString brazil = lineStarting(text, "103 Brazil");
    QCOMPARE(brazil, "103 Brazil " + shortDate(QDate(2024, 3, 1)) + " 1");
    QVERIFY(text.indexOf(brazil) > classic && text.indexOf(brazil) < neu);
    QCOMPARE(lineStarting(text, "101 Alien"), "101 Alien " + shortDate(QDate(2024, 4, 1)) + " 1");
    QCOMPARE(lineStarting(text, "102 Alien"), "102 Alien " + shortDate(QDate(2024, 3, 31)) + " 1");
    QVERIFY(text.indexOf(lineStarting(text, "101 Alien")) > neu);
    QVERIFY(lineStarting(text, "105").isEmpty());
}

void TstStoreReports::itemsNotRentedSinceTheFirstDay()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString pdf = toPdf([this] { m_mod->ItemsNotRented(m_range); }, "under");
    const QStringList text = lines(pdf);
    // Last rented before 1 March or never: Casablanca (never), Dune (29 Feb).
    // Brazil (1 March is not before 1 March) and both Aliens are not listed.
    // The range runs from the first day to today.
    QVERIFY2(text.contains("Items not Rented"), qPrintable(text.join('|')));
    QVERIFY(text.contains(QString("From %1 To %2").arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate::currentDate()))));
    QVERIFY(text.contains("Title Last Rented"));
    QVERIFY(text.contains("Casablanca"));
    QVERIFY(text.contains("Dune " + shortDate(QDate(2024, 2, 29))));
    QVERIFY(!pdf.contains("Brazil"));
    QVERIFY(!pdf.contains("Alien"));
    // The rentals-by-item report, on the same data connection, reads its own
    // SQL afterwards: the run's query is gone with the run.
    QVERIFY(!runQuery("Undermovie"));
    QVERIFY(lines(toPdf([this] { m_mod->ItemPerformance(m_range); }, "perf")).contains("Classic"));
}

void TstStoreReports::rentalsOverPeriodOneBandPerTransaction()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QStringList text = lines(toPdf([this] { m_mod->RentalsOverPeriod(m_range); }, "period"));
    // T1 (1 March: 101, 103) and T2 (31 March: 102): two dark bands, each
    // with its caption band, and three lines; T3 and T4 fall outside.
    QVERIFY2(text.contains("Rentals Report"), qPrintable(text.join('|')));
    QVERIFY(text.contains(QString("From %1 To %2").arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31)))));
    QCOMPARE(text.filter("Invoice #:").size(), 2);
    QCOMPARE(text.count("Ref #: Title: Rented: Due:"), 2);
    QCOMPARE(text.filter(QRegularExpression("^10[1-5] ")).size(), 3);
    QVERIFY(lineStarting(text, "105").isEmpty());

    // T5 on 1 March, its line written between T1's two: T1's lines still
    // print under one band, T5's under its own (three bands, four lines).
    QVERIFY(conn().execute("DELETE FROM FILMLOG WHERE TRANSID = 1") == 2);
    rows::insert(conn(), 1, rows::RentalLine{1, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money()});
    rows::Rental t5;
    t5.transid = 5;
    t5.date = QDate(2024, 3, 1);
    t5.lines << rows::RentalLine{4, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money()};
    rows::insert(conn(), t5);
    rows::insert(conn(), 1, rows::RentalLine{3, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money()});
    text = lines(toPdf([this] { m_mod->RentalsOverPeriod(m_range); }, "period5"));
    QCOMPARE(text.filter("Invoice #:").size(), 3);
    const QStringList refs = text.filter(QRegularExpression("^10[1-5] "));
    QCOMPARE(refs.size(), 4);
    // In transaction order: T1's 101 and 103, T5's 104, then T2's 102.
    QVERIFY(refs[0].startsWith("101") && refs[1].startsWith("103") && refs[2].startsWith("104")
            && refs[3].startsWith("102"));
}

void TstStoreReports::lateRentals_data()
{
    QTest::addColumn<int>("dueDaysAgo"); // -1: later today
    QTest::addColumn<bool>("returned");
    QTest::addColumn<QString>("choice"); // the radio button, or a number typed
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("dueToday");
    // Due at the store's time of day (18:00) so many days ago; listed when
    // the due time plus the days chosen is before now and it is not back.
    QTest::newRow("yesterday, view all") << 1 << false << "RadioButton4" << true << false;
    QTest::newRow("yesterday, one week") << 1 << false << "RadioButton1" << false << false;
    QTest::newRow("8 days ago, one week") << 8 << false << "RadioButton1" << true << false;
    QTest::newRow("31 days ago, 30 days") << 31 << false << "RadioButton2" << true << false;
    QTest::newRow("4 days ago, 3 typed") << 4 << false << "3" << true << false;
    QTest::newRow("2 days ago, 3 typed") << 2 << false << "3" << false << false;
    QTest::newRow("returned") << 1 << true << "RadioButton4" << false << false;
    QTest::newRow("later today") << -1 << false << "RadioButton4" << false << true;
}

void TstStoreReports::lateRentals()
{
    QFETCH(int, dueDaysAgo);
    QFETCH(bool, returned);
    QFETCH(QString, choice);
    QFETCH(bool, late);
    QFETCH(bool, dueToday);
    rows::insert(conn(), rows::Member{});
    rows::insert(conn(), rows::Category{});
    rows::Item item;
    item.ref = "777";
    item.title = "Zardoz";
    rows::insert(conn(), item);
    const QDateTime due = dueDaysAgo < 0 ? QDateTime(QDate::currentDate(), QTime(23, 59, 59))
                                         : QDateTime(QDate::currentDate().addDays(-dueDaysAgo), QTime(18, 0));
    rows::Rental r;
    r.date = due.date().addDays(-3);
    r.lines << rows::RentalLine{1, due, returned, Money()};
    rows::insert(conn(), r);

    m_answers->onDialog([choice](QDialog *d) {
        if (choice.startsWith("RadioButton")) {
            d->findChild<QRadioButton *>(choice)->setChecked(true);
        } else {
            d->findChild<QRadioButton *>("RadioButton3")->setChecked(true);
            d->findChild<QLineEdit *>("Edit1")->setText(choice);
        }
        pressButton(d, "Button1");
        return d->result();
    });
    const QString text = toPdf([this] { m_mod->LateRentals(); }, "late");
    QVERIFY2(text.contains("Late Rentals"), qPrintable(text));
    QCOMPARE(text.contains("Zardoz"), late);
    QCOMPARE(m_answers->unexpectedDialogs, 0);

    const QString today = toPdf([this] { m_mod->RentalsDueToday(); }, "duetoday");
    QVERIFY(today.contains("Rentals Due Today"));
    QCOMPARE(today.contains("Zardoz"), dueToday);
}

void TstStoreReports::listsPrintTheirRowsAndCaptions()
{
    marchStore();
    conn().execute("UPDATE INVENTORY SET LOCATION = 'Shelf A' WHERE FILMID = 3");
    rows::Product p;
    p.price = Money::fromDouble(1234.5);
    p.stock = 3;
    p.reorderLevel = 1;
    rows::insert(conn(), p);

    QStringList text = lines(toPdf([this] { m_mod->RentalItemList(); }, "items"));
    // By title: Alien, Alien, Brazil, Casablanca, Dune; the reference column's
    // caption is cut to "Ref"; five lines counted.
    QVERIFY2(text.contains("Rental Items"), qPrintable(text.join('|')));
    QVERIFY(text.contains("Ref Title Location Last Rented"));
    QCOMPARE(text.filter(QRegularExpression("^10[1-5] ")),
             QStringList({"101 Alien " + shortDate(QDate(2024, 4, 1)), "102 Alien " + shortDate(QDate(2024, 3, 31)),
                          "103 Brazil Shelf A " + shortDate(QDate(2024, 3, 1)), "104 Casablanca",
                          "105 Dune " + shortDate(QDate(2024, 2, 29))}));
    QVERIFY(text.contains("Total Number: 5"));
    QVERIFY(lineStarting(text, "Page 1").size() > 0);

    text = lines(toPdf([this] { m_mod->ProductList(); }, "products"));
    // The price shown "#,##0.00": 1,234.50; stock 3, reorder level 1.
    QVERIFY2(text.contains("Products"), qPrintable(text.join('|')));
    QVERIFY(text.contains("ID Name Price Stock Level Reorder Level"));
    QVERIFY(text.contains("POP Popcorn 1,234.50 3 1"));
    QVERIFY(text.contains("Total Number: 1"));
}

void TstStoreReports::customerListRepeatsCaptionsOnEveryPage()
{
    conn().startTransaction();
    for (int i = 1; i <= 250; ++i) {
        rows::Member m;
        m.subsid = i;
        m.id = QString::number(1000 + i);
        m.firstName = QString("First%1").arg(i, 3, 10, QChar('0'));
        m.lastName = "Lee";
        m.balance = Money::fromDouble(i == 1 ? -1234.5 : 0);
        rows::insert(conn(), m);
    }
    conn().commit();
    const QString path = m_out->filePath("members.pdf");
    const QString all = toPdf([this] { m_mod->CustomerList(); }, "members");
    // 250 lines of 0.3 in: about 30 to a page, so nine pages or so; every
    // page starts with the captions, and the last shows 250 after the total.
    const int pages = pdfPages(path);
    QVERIFY2(pages >= 8, qPrintable(QString::number(pages)));
    const QStringList text = lines(all);
    QCOMPARE(text.count("ID Name Tel Address On Account"), pages);
    QVERIFY(text.contains("Total Number: 250"));
    // First name then last name; the balance "###,##0.00".
    QCOMPARE(lineStarting(text, "1001 "), QString("1001 First001 Lee -1,234.50"));
    QVERIFY(text.indexOf("1001 First001 Lee -1,234.50") < text.indexOf(lineStarting(text, "1250 ")));
}

void TstStoreReports::customerDataHoldsOnlyPrintedColumns()
{
    rows::insert(conn(), rows::Member{});
    conn().execute("UPDATE SUBSCRIBERS SET SSN = '123-45-6789', PASSWORD = 'secret', \"CREDIT CARD\" = 'XYZ'");
    storedb::Query rows(nullptr, &conn());
    rows.setSQL(m_mod->PrepareRun(*reports::reportRow("List of Customers"), m_range).sql);
    QueryView view(&rows);
    view.first();
    QVERIFY(!view.eof());
    QCOMPARE(view.text("ID"), QString("100"));
    for (const char *hidden : {"SSN", "PASSWORD", "CREDIT CARD"})
        QVERIFY2(view.text(hidden).isEmpty(), hidden);
    view.close();
}

void TstStoreReports::reservationsOfToday()
{
    marchStore();
    const QDate today = QDate::currentDate();
    // Made yesterday for today: listed; for tomorrow: not.
    conn().execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE, DUEDATE) VALUES (1, 1, 3, ?, ?)",
                   {today, today.addDays(2)});
    conn().execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE, DUEDATE) VALUES (2, 1, 5, ?, ?)",
                   {today.addDays(1), today.addDays(3)});
    const QStringList text = lines(toPdf([this] { m_mod->TodaysReservations(); }, "res"));
    QVERIFY2(text.contains("Today's Reservations"), qPrintable(text.join('|')));
    // "Ref #" and "Cust #" cut to three characters.
    QVERIFY(text.contains("Ref Title Cus Name Date Out Date In"));
    // The dates print whole, on more lines where the short date format is
    // wider than its column.
    const QString row = lineStarting(text, "103 ");
    QVERIFY2(row.startsWith("103 Brazil 100 Ann Lee "), qPrintable(row));
    const QString all = text.join(' ');
    for (const QString &date : {shortDate(today), shortDate(today.addDays(2))})
        for (const QString &part : date.split(' '))
            QVERIFY2(all.contains(part), qPrintable(part));
    QVERIFY(lineStarting(text, "105 ").isEmpty());
    QVERIFY(text.contains("Total Number: 1"));
}

void TstStoreReports::everyOutputOfARun()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const struct {
        int format;
        const char *file;
        const char *expected;
    } outputs[] = {{1, "period.html", "Alien"}, {2, "period.rtf", "Alien"}};
    for (const auto &o : outputs) {
        const QString path = m_out->filePath(o.file);
        m_answers->onDialog([&](QDialog *d) {
            d->findChild<QRadioButton *>("File")->setChecked(true);
            d->findChild<QComboBox *>("Format")->setCurrentIndex(o.format);
            d->findChild<QLineEdit *>("FileName")->setText(path);
            pressButton(d, "OkButton");
            return ui::mrCancel;
        });
        m_mod->RentalsOverPeriod(m_range);
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), o.file);
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains(o.expected));
        QVERIFY(bytes.contains("Rentals Report"));
    }
    // The printer: the print job bears the report's title.
    QString jobTitle;
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("Printer")->setChecked(true);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_answers->onDialog([&jobTitle](QDialog *d) {
        if (auto *p = qobject_cast<QPrintDialog *>(d))
            jobTitle = p->printer()->docName();
        return ui::mrCancel;
    });
    m_mod->RentalsOverPeriod(m_range);
    QCOMPARE(jobTitle, QString("Rentals Report"));
    // The preview keeps the pages and shows them.
    bool previewed = false;
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("Preview")->setChecked(true);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_answers->onDialog([&previewed](QDialog *d) {
        previewed = d->objectName() == "ReportPreview";
        return ui::mrCancel;
    });
    m_mod->RentalsOverPeriod(m_range);
    QVERIFY(previewed);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
}

void TstStoreReports::valuesAreBoundNotSpliced()
{
    marchStore();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // While "Output Options" shows, the query holds its formatted SQL: the
    // range and the day count are markers with bound values.
    QString sql;
    QVariant from, days;
    quint64 fetched = 1;
    m_answers->onDialog([&](QDialog *) {
        sql = runQuery("RentalReports")->SQL();
        from = runQuery("RentalReports")->ParamByName("datefrom").value();
        return ui::mrCancel;
    });
    m_mod->RentalsOverPeriod(m_range);
    QVERIFY(sql.contains(":datefrom") && sql.contains(":dateto"));
    QVERIFY(!sql.contains("2024"));
    QCOMPARE(from.toDate(), QDate(2024, 3, 1));
    QVERIFY(sql.contains("order by trans.tdate asc, trans.transid asc, filmlog.logid asc"));
    m_answers->onDialog([&](QDialog *) {
        sql = runQuery("RentalReports")->SQL();
        days = runQuery("RentalReports")->ParamByName("days").value();
        fetched = runQuery("RentalReports")->rowsFetched();
        return ui::mrCancel;
    });
    m_mod->LateRentalsOver(36500);
    QVERIFY(sql.contains(":days") && !sql.contains("36500"));
    QCOMPARE(days.toInt(), 36500);
    // The data set never held a row: the report reads its rows forward on a
    // cursor. Afterwards the run's query is gone with the run.
    QCOMPARE(fetched, quint64(0));
    QVERIFY(!runQuery("RentalReports"));
}

void TstStoreReports::lateRangeDialog()
{
    TFormLateRange d;
    auto *number = d.findChild<QLineEdit *>("Edit1");
    // At first: "View all " selected, the number box disabled with "3".
    QVERIFY(d.findChild<QRadioButton *>("RadioButton4")->isChecked());
    QVERIFY(!number->isEnabled());
    QCOMPARE(number->text(), QString("3"));
    QCOMPARE(d.Days(), 0);
    d.findChild<QRadioButton *>("RadioButton3")->setChecked(true);
    QVERIFY(number->isEnabled());
    // Typing a letter changes nothing.
    number->setFocus();
    QTest::keyClicks(number, "a");
    QCOMPARE(number->text(), QString("3"));

    // Not a whole number from 0 to 36500 (pasted text too): the warning, and
    // the dialog stays open.
    for (const char *bad : {"", "  ", "36501", "12a", "99999"}) {
        m_answers->messages.clear();
        number->setText(bad);
        d.setResult(0);
        pressButton(&d, "Button1");
        QCOMPARE(m_answers->texts(), QStringList{"Please provide a valid number!"});
        QCOMPARE(m_answers->messages.front().icon, ui::Icon::Warning);
        QCOMPARE(d.result(), 0);
    }
    m_answers->messages.clear();
    number->setText("36500");
    pressButton(&d, "Button1");
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(d.result(), int(ui::mrOk));
    QCOMPARE(d.Days(), 36500);

    // The program's dialog is kept: "30 days" chosen once is still selected
    // the next time the report asks.
    m_answers->onDialog([](QDialog *dlg) {
        dlg->findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        pressButton(dlg, "Button1");
        return dlg->result();
    });
    m_answers->onDialog([](QDialog *) { return ui::mrCancel; }); // Output Options
    m_mod->LateRentals();
    bool keptChoice = false, numberEnabled = true;
    // Cancel still runs the report, with every late rental (0 days).
    QVariant days;
    m_answers->onDialog([&](QDialog *dlg) {
        keptChoice = dlg->findChild<QRadioButton *>("RadioButton2")->isChecked();
        numberEnabled = dlg->findChild<QLineEdit *>("Edit1")->isEnabled();
        return ui::mrCancel;
    });
    m_answers->onDialog([&](QDialog *) {
        days = runQuery("RentalReports")->ParamByName("days").value();
        return ui::mrCancel;
    });
    m_mod->LateRentals();
    QVERIFY(keptChoice);
    QVERIFY(!numberEnabled);
    QCOMPARE(days.toInt(), 0);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

namespace {

// A stand-in for "Report Status": what the run told it.
class RecordedProgress : public ReportProgress {
public:
    explicit RecordedProgress(QStringList &log) : m_log(log) {}
    void begin(Stage stage) override { m_log << (stage == Generating ? "begin generating" : "begin printing"); }
    void page(int number) override { m_log << QStringLiteral("page %1").arg(number); }
    void end() override { m_log << "end"; }

private:
    QStringList &m_log;
};

} // namespace

void TstStoreReports::rowRunsWithWindowsHandedIn()
{
    // Two open rentals due at 18:00, 10 and 3 days ago; the stand-in asks
    // for 7 days over due, so only the first is listed.
    rows::insert(conn(), rows::Member{});
    rows::insert(conn(), rows::Category{});
    rows::Item first;
    first.ref = "701";
    first.title = "Zardoz";
    rows::insert(conn(), first);
    rows::Item second;
    second.filmid = 2;
    second.ref = "702";
    second.title = "Brazil";
    rows::insert(conn(), second);
    rows::Rental r;
    r.date = QDate::currentDate().addDays(-13);
    r.lines << rows::RentalLine{1, QDateTime(QDate::currentDate().addDays(-10), QTime(18, 0)), false, Money()};
    r.lines << rows::RentalLine{2, QDateTime(QDate::currentDate().addDays(-3), QTime(18, 0)), false, Money()};
    rows::insert(conn(), r);

    int asked = 0;
    QStringList told;
    QStringList windowsMeanwhile;
    auto programWindows = [&windowsMeanwhile] {
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<TFormLateRange *>(w) || w->windowTitle() == "Report Status")
                windowsMeanwhile << w->metaObject()->className();
    };
    m_mod->Windows = {};
    m_mod->Windows.lateDays = [&] {
        ++asked;
        programWindows();
        return 7;
    };
    m_mod->Windows.status = [&]() -> std::unique_ptr<ReportProgress> {
        programWindows();
        return std::make_unique<RecordedProgress>(told);
    };
    const QString text = toPdf([this] { m_mod->Run(*reports::reportRow("Late Rentals"), {}); }, "late");
    QVERIFY2(text.contains("Zardoz"), qPrintable(text));
    QVERIFY(!text.contains("Brazil"));
    QCOMPARE(asked, 1);
    // One page, told from its start to its end.
    QCOMPARE(told, (QStringList{"begin generating", "page 1", "end"}));
    // The only window of the run is the output's own "Output Options".
    QCOMPARE(m_answers->dialogs, QStringList{"TOutputOptions"});
    QVERIFY2(windowsMeanwhile.isEmpty(), qPrintable(windowsMeanwhile.join(' ')));
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY(m_answers->messages.isEmpty());
}

void TstStoreReports::boxOfficePage_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("opened");
    QTest::newRow("default") << QString() << "https://films.example.org/boxoffice/rentals";
    QTest::newRow("http with slash") << "http://movies.example.net/" << "http://movies.example.net/boxoffice/rentals";
    QTest::newRow("not a web page") << "file:///etc/passwd" << QString();
    QTest::newRow("javascript") << "javascript:alert(1)" << QString();
}

void TstStoreReports::boxOfficePage()
{
    QFETCH(QString, site);
    QFETCH(QString, opened);
    if (!site.isEmpty())
        QSettings(m_context->SettingsPath, QSettings::IniFormat).setValue("general/FilmSite", site);
    QString seen;
    m_mod->Windows.openUrl = [&seen](const QUrl &url) {
        seen = url.toString();
        return true;
    };
    m_mod->OpenBoxOfficeChart();
    QCOMPARE(seen, opened);
}

void TstStoreReports::pagesLeaveBeforeTheDataEnds()
{
    // A project with one data band of 1 in on a 3 in region: three rows to a
    // page. Each page reaches the output while the rows of the next are
    // still unread, and nothing of it is kept by the layout.
    const QByteArray json = R"({"units":"inch","dataViews":{"V":{"connection":"C","fields":["n"]}},
        "reports":[{"name":"r","pages":[{"width":4,"height":4,"items":[{"x":0,"y":3.5,"width":1,"value":"Report.CurrentPage"}],
        "regions":[{"x":0,"y":0,"width":4,"height":3,"bands":[
        {"name":"Lines","kind":"data","view":"V","height":1,"items":[{"x":0,"y":0,"width":2,"value":"n"}]},
        {"name":"Foot","kind":"bodyFooter","height":0.5,"items":[{"kind":"calc","op":"count","controller":"Lines","x":0,"y":0,"width":1}]}]}]}]}]})";
    const auto project = reports::Project::load(json);
    int read = 0;
    reports::CustomDataView view({"n"}, [] { return 10; }, [&read](int row) {
        read = row + 1;
        return QStringList{QString("row%1").arg(row + 1)};
    });
    struct Recorder : reports::PageOutput {
        int *read;
        QList<int> readAtPage;
        QList<QStringList> texts;
        void page(const reports::Document &, const reports::Page &page) override
        {
            readAtPage << *read;
            QStringList t;
            for (const auto &p : page.items)
                t << p.text;
            texts << t;
        }
    } out;
    out.read = &read;
    reports::RunContext ctx;
    ctx.connections.insert("c", &view);
    reports::layOut(*project, *project->report("r"), ctx, out);
    // Rows 1-3 on page 1 (handed over once row 4 is read and does not fit),
    // 4-6 on 2, 7-9 on 3, row 10 and the count (10) on page 4.
    QCOMPARE(out.readAtPage, QList<int>({4, 7, 10, 10}));
    QCOMPARE(out.texts[0], QStringList({"1", "row1", "row2", "row3"}));
    QCOMPARE(out.texts[3], QStringList({"4", "row10", "10"}));
}

void TstStoreReports::reportTree()
{
    TestProgram program;
    program.answers.onDialog(TestProgram::logIn("Admin", ""));
    TMain *main = program.start();
    QVERIFY(main);
    ScriptedAnswerer &answers = program.answers;
    answers.clear();
    auto *tree = main->findChild<QTreeWidget *>("TreeView1");
    auto *date1 = main->findChild<QDateEdit *>("Date1");
    auto *date2 = main->findChild<QDateEdit *>("Date2");

    // Nine headings, 23 reports, captions as written, every one enabled.
    QCOMPARE(tree->topLevelItemCount(), 9);
    int reports = 0;
    QStringList enabled, headings;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        headings << top->text(0);
        for (int k = 0; k < top->childCount(); ++k, ++reports)
            if (top->child(k)->flags() & Qt::ItemIsEnabled)
                enabled << top->child(k)->text(0);
    }
    QCOMPARE(reports, 23);
    QCOMPARE(headings, QStringList({"Revenue Reports", "Rental Item Performance", "Rentals Report", "Customer Accounts",
                                    "Reservations", "Customers", "Rental Items", "Products/Sundries", "Other"}));
    QCOMPARE(tree->topLevelItem(3)->child(1)->text(0), QString("Customer's in Debt"));
    QCOMPARE(tree->topLevelItem(2)->child(2)->text(0), QString("Items not Rented"));
    QCOMPARE(enabled.size(), 23);
    QVERIFY(enabled.contains("Revenue Summary"));
    QVERIFY(enabled.contains("Revenue Over Time"));
    QVERIFY(enabled.contains("Rentals Over Period"));

    auto dblClick = [main] { QMetaObject::invokeMethod(main, "TreeView1DblClick"); };
    // No node selected: nothing runs, nothing is said.
    dblClick();
    QVERIFY(answers.messages.isEmpty());
    QVERIFY(answers.dialogs.isEmpty());

    // A reversed range, even on a heading.
    tree->setCurrentItem(tree->topLevelItem(2));
    date1->setDate(QDate(2024, 3, 31));
    date2->setDate(QDate(2024, 3, 1));
    dblClick();
    QCOMPARE(answers.texts(), QStringList{"Incorrect range!"});
    QCOMPARE(answers.messages.front().icon, ui::Icon::Warning);
    answers.clear();

    // Without the Reports right: refused while passwords are checked, run
    // when they are not; the range reaches the report.
    date1->setDate(QDate(2024, 3, 1));
    date2->setDate(QDate(2024, 3, 31));
    tree->setCurrentItem(tree->topLevelItem(7)->child(0)); // List of Products
    main->Store().RightReports = false;
    main->Store().PasswordChecking = true;
    dblClick();
    QCOMPARE(answers.texts(), QStringList{"You do not have rights to view reports!"});
    QCOMPARE(answers.messages.front().icon, ui::Icon::Information);
    QVERIFY(answers.dialogs.isEmpty());
    answers.clear();
    // The right is checked before the range: a reversed range is not
    // mentioned to a worker who may not see reports.
    date1->setDate(QDate(2024, 3, 31));
    date2->setDate(QDate(2024, 3, 1));
    dblClick();
    QCOMPARE(answers.texts(), QStringList{"You do not have rights to view reports!"});
    QVERIFY(answers.dialogs.isEmpty());
    answers.clear();
    date1->setDate(QDate(2024, 3, 1));
    date2->setDate(QDate(2024, 3, 31));
    main->Store().PasswordChecking = false;
    bool ran = false;
    answers.onDialog([&ran](QDialog *d) {
        ran = d->objectName() == "TOutputOptions";
        return ui::mrCancel;
    });
    dblClick();
    QVERIFY(ran);
    QVERIFY(answers.messages.isEmpty());
    // A report over a range prints the pickers' days.
    QTemporaryDir out;
    const QString pdf = out.filePath("top20.pdf");
    tree->setCurrentItem(tree->findItems("Top 20 Rental Items", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    answers.onDialog([&pdf](QDialog *d) {
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("FileName")->setText(pdf);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    dblClick();
    QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.texts().join('|')));
    QVERIFY(lines(pdfText(pdf))
                .contains(QString("From %1 To %2").arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31)))));

    // A chart opens over the same range.
    answers.clear();
    tree->setCurrentItem(tree->topLevelItem(1)->child(2)); // Rentals Over Time
    QDate chartFrom, chartTo;
    answers.onDialog([&](QDialog *d) {
        if (auto *chart = qobject_cast<TRGraph *>(d)) {
            chartFrom = chart->DateFrom;
            chartTo = chart->DateTo;
        }
        return ui::mrCancel;
    });
    dblClick();
    QCOMPARE(chartFrom, QDate(2024, 3, 1));
    QCOMPARE(chartTo, QDate(2024, 3, 31));

    // A heading runs nothing.
    answers.clear();
    tree->setCurrentItem(tree->topLevelItem(0));
    dblClick();
    QVERIFY(answers.dialogs.isEmpty() && answers.messages.isEmpty());
}

void TstStoreReports::balances()
{
    struct M {
        int subsid;
        const char *first, *last;
        double balance;
    };
    const M members[] = {{1, "Ann", "Zane", -12.50}, {2, "Bob", "Adams", -7.25}, {3, "Cy", "Best", 0}, {4, "Di", "Cole", 4.00}};
    for (const M &m : members) {
        rows::Member row;
        row.subsid = m.subsid;
        row.id = QString::number(200 + m.subsid);
        row.firstName = m.first;
        row.lastName = m.last;
        row.balance = Money::fromDouble(m.balance);
        rows::insert(conn(), row);
    }
    QStringList text = lines(toPdf([this] { m_mod->CustomersInDebt(); }, "debt"));
    // In debt: -12.50 and -7.25, by last name (Adams before Zane), shown
    // without their sign; 2 members, 12.50 + 7.25 = 19.75. The zero balance
    // is in neither report.
    QVERIFY2(text.contains("Customers in Debt"), qPrintable(text.join('|')));
    QVERIFY(text.contains("ID Name Amount"));
    const QStringList listed = text.filter(QRegularExpression("^20[1-4] "));
    QCOMPARE(listed, QStringList({"202 Bob Adams 7.25", "201 Ann Zane 12.50"}));
    QVERIFY(text.contains("Total Number: 2 Total: 19.75"));
    text = lines(toPdf([this] { m_mod->CustomersWithCredit(); }, "credit"));
    // With credit: +4.00 only; 1 member, 4.00.
    QVERIFY(text.contains("Customers with Credit"));
    QCOMPARE(text.filter(QRegularExpression("^20[1-4] ")), QStringList({"204 Di Cole 4.00"}));
    QVERIFY(text.contains("Total Number: 1 Total: 4.00"));
    // Afterwards the debt report lists negative balances again.
    QVERIFY(toPdf([this] { m_mod->CustomersInDebt(); }, "debt2").contains("Ann Zane"));
}

void TstStoreReports::returnsEndAtTheNextMidnight()
{
    marchStore();
    // T1's lines came back: 101 on 31 March at 23:59:59.5 (in the range),
    // 103 on 1 April at midnight (after it); T2's 102 on 1 March at 00:00
    // (the first moment of the range).
    conn().execute("UPDATE FILMLOG SET RETDATE = ? WHERE TRANSID = 1 AND FILMID = 1",
                   {QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 500))});
    conn().execute("UPDATE FILMLOG SET RETDATE = ? WHERE TRANSID = 1 AND FILMID = 3",
                   {QDateTime(QDate(2024, 4, 1), QTime(0, 0))});
    conn().execute("UPDATE FILMLOG SET RETDATE = ? WHERE TRANSID = 2", {QDateTime(QDate(2024, 3, 1), QTime(0, 0))});
    conn().execute("UPDATE FILMLOG SET RETDATE = NULL WHERE TRANSID > 2");
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->ItemsReturned(m_range); }, "returns"));
    QVERIFY2(text.contains("Items Returned"), qPrintable(text.join('|')));
    QVERIFY(text.contains("Ref #: Title: Rented: Returned:"));
    const QStringList refs = text.filter(QRegularExpression("^10[1-5] "));
    // By return time: 102 (1 March), then 101 (31 March); each under its
    // own transaction's band.
    QCOMPARE(refs.size(), 2);
    QVERIFY(refs[0].startsWith("102 Alien") && refs[1].startsWith("101 Alien"));
    QCOMPARE(text.filter("Invoice #:").size(), 2);
}

void TstStoreReports::prepaidAndRenewals()
{
    marchStore();
    // T1 bought 5 prepaid rentals for 12.50; T2 renewed two items, listed
    // by title within it (Alien before Brazil).
    conn().execute("INSERT INTO PREPAID (PREPID, AMOUNT, PTS, TRANSID) VALUES (1, 12.5, 5, 1)");
    conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, RENTED, OLDDUE, NEWDUE, COST)"
                   " VALUES (1, 2, 1, 3, ?, ?, ?, 2)",
                   {QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 4), QTime(18, 0)), QDateTime(QDate(2024, 3, 6), QTime(18, 0))});
    conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, RENTED, OLDDUE, NEWDUE, COST)"
                   " VALUES (2, 2, 2, 2, ?, ?, ?, 2)",
                   {QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 4), QTime(18, 0)), QDateTime(QDate(2024, 3, 6), QTime(18, 0))});
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QStringList text = lines(toPdf([this] { m_mod->PrepaidRentalSales(m_range); }, "prepaid"));
    QVERIFY2(text.contains("Prepaid Rentals Report"), qPrintable(text.join('|')));
    QVERIFY(text.contains("Date Prepaid Rentals Amount"));
    QCOMPARE(text.filter("Invoice #: 1").size(), 1);
    QVERIFY(text.contains(shortDate(QDate(2024, 3, 1)) + " 5 12.50"));

    text = lines(toPdf([this] { m_mod->RentalRenewals(m_range); }, "renewals"));
    QVERIFY2(text.contains("Renewed Rentals Report"), qPrintable(text.join('|')));
    QVERIFY(text.contains("Ref Title Rented Old Due Date New Due Date"));
    const QStringList refs = text.filter(QRegularExpression("^10[1-5] "));
    QCOMPARE(refs.size(), 2);
    QVERIFY(refs[0].startsWith("102 Alien") && refs[1].startsWith("103 Brazil"));
}

void TstStoreReports::saleRevenue()
{
    marchStore();
    rows::insert(conn(), rows::Product{}); // 1 "POP" Popcorn
    const QString sale = "INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // In the range: Popcorn x2 (T1), Brazil sold (T2), and a sold item whose
    // row is gone (T2, stored name "Old Film"); T3's line is after it.
    conn().execute(sale, {1, 1, 2, 5.00, 0.50, 0.10, 5.60, 0, "Popcorn"});
    conn().execute(sale, {2, 3, 1, 2.50, 0.25, 0.20, 2.95, 1, "Brazil"});
    conn().execute(sale, {2, 99, 1, 4.00, 0, 0, 4.00, 1, "Old Film"});
    conn().execute(sale, {3, 1, 9, 90.00, 9, 9, 108.00, 0, "Popcorn"});
    conn().execute("UPDATE CLOSDAYS SET TAX1 = 'GST', TAX2 = 'PST'");
    m_context->ClosDays->Refresh();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->SaleRevenue(m_range); }, "sales"));
    QVERIFY2(text.contains("Sales Revenue"), qPrintable(text.join('|')));
    // "Sub Total" breaks under itself in its narrow column, whole.
    QVERIFY2(text.contains("Date Item # Item Qty Sub GST PST Total"), qPrintable(text.join('|')));
    QCOMPARE(text.at(text.indexOf("Date Item # Item Qty Sub GST PST Total") + 1), QString("Total"));
    QVERIFY(text.contains(shortDate(QDate(2024, 3, 1)) + " POP Popcorn 2 5.00 0.50 0.10 5.60"));
    QVERIFY(text.contains(shortDate(QDate(2024, 3, 31)) + " 103 Brazil 1 2.50 0.25 0.20 2.95"));
    QVERIFY(text.contains(shortDate(QDate(2024, 3, 31)) + " Old Film 1 4.00 0.00 0.00 4.00"));
    // Sums: qty 2+1+1 = 4; subtotal 5.00+2.50+4.00 = 11.50; tax 1
    // 0.50+0.25 = 0.75; tax 2 0.10+0.20 = 0.30; total 5.60+2.95+4.00 =
    // 12.55; three lines.
    QVERIFY(text.contains("4 11.50 0.75 0.30 12.55"));
    QVERIFY(text.contains("Total: 3"));
}

void TstStoreReports::voidedTransactions()
{
    marchStore();
    conn().execute("INSERT INTO WORKERS (WID, ID, FIRSTNAME, LASTNAME, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS, ACCOUNTS,"
                   " PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS, XTENDED) VALUES (50, 'VV', 'Val', 'Voider', 0, 0, 0, 0,"
                   " 0, 0, 0, 0, 1, 0, 0)");
    const QString voided = "INSERT INTO DELTRANS (DTID, DDATE, DWID, TRANSID, WID, TDATE, SUBSID, SUBTOTAL, TAX1, TAX2,"
                           " TOTAL) VALUES (?, ?, 50, ?, ?, ?, ?, 10, 0.5, 0.8, 11.3)";
    // Voided 31 March, entered 1 January by worker 51 (gone since): listed,
    // with no name for the worker who entered it. Entered 15 March, voided
    // 1 April: not listed. A sale-screen transaction (no member) voided on
    // 1 March: listed without a member.
    conn().execute(voided, {1, QDate(2024, 3, 31), 71, 51, QDate(2024, 1, 1), 1});
    conn().execute(voided, {2, QDate(2024, 4, 1), 72, 50, QDate(2024, 3, 15), 1});
    conn().execute(voided, {3, QDate(2024, 3, 1), 73, 50, QDate(2024, 3, 1), -1});
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->VoidedTransactions(m_range); }, "voided"));
    QVERIFY2(text.contains("Voided Transactions Report"), qPrintable(text.join('|')));
    QCOMPARE(text.filter(QRegularExpression("^Invoice #: ")), QStringList({"Invoice #: 73 Sub Total: 10.00", "Invoice #: 71 Sub Total: 10.00"}));
    // "Entered by" shares its line with the total's caption and amount.
    QCOMPARE(text.filter(QRegularExpression("^Entered by:")),
             QStringList({"Entered by: Val Voider Total: 11.30", "Entered by: Total: 11.30"}));
    QCOMPARE(text.filter(QRegularExpression("^Voided by:")).size(), 2);
    QCOMPARE(text.filter(QRegularExpression("^Cust. name:")), QStringList({"Cust. name:", "Cust. name: Ann Lee"}));
    QVERIFY(!text.join('|').contains("72"));
}

void TstStoreReports::revenueSummary()
{
    rows::insert(conn(), rows::Member{});
    rows::insert(conn(), rows::Category{});
    rows::insert(conn(), rows::Item{});
    const QString trans = "INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TRANSTYPE, SUBTOTAL, TAX1, TAX2, TOTAL, CASH,"
                          " CHANGE, CHECKS, CCARD, DCARD, CREDIT, DEBIT) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)";
    // id, date, type, subtotal, tax1, tax2, total, cash, change, checks, card, debit card, debit
    conn().execute(trans, {1, QDate(2024, 3, 1), 1, 10.0, 0.5, 0.8, 11.3, 20.0, 8.7, 0, 0, 0, 0});
    conn().execute(trans, {2, QDate(2024, 3, 15), 2, 8.0, 0.4, 0.64, 9.04, 0, 0, 0, 9.04, 0, 0});
    conn().execute(trans, {3, QDate(2024, 3, 20), 4, 2.0, 0, 0, 2.0, 0, 0, 0, 0, 2.0, 0});
    conn().execute(trans, {4, QDate(2024, 3, 31), 10, 3.0, 0, 0, 3.0, 0, 0, 0, 0, 0, 3.0});
    conn().execute(trans, {5, QDate(2024, 3, 31), 20, 25.0, 0, 0, 25.0, 0, 0, 25.0, 0, 0, 0});
    conn().execute(trans, {6, QDate(2024, 2, 29), 1, 50.0, 0, 0, 50.0, 50.0, 0, 0, 0, 0, 0});
    conn().execute(trans, {7, QDate(2024, 4, 1), 1, 50.0, 0, 0, 50.0, 50.0, 0, 0, 0, 0, 0});
    rows::insert(conn(), 1, rows::RentalLine{1, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money::fromDouble(6)});
    rows::insert(conn(), 1, rows::RentalLine{1, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money::fromDouble(4)});
    rows::insert(conn(), 6, rows::RentalLine{1, QDateTime(QDate(2024, 3, 4), QTime(18, 0)), true, Money::fromDouble(50)});
    conn().execute("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT)"
                   " VALUES (2, 1, 1, 8, 0.4, 0.64, 9.04, 0, 'Popcorn')");
    conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, COST) VALUES (1, 3, 1, 1, 2)");
    conn().execute("UPDATE CLOSDAYS SET TAX1 = 'GST', TAX2 = 'PST'");
    m_context->ClosDays->Refresh();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QStringList text = lines(toPdf([this] { m_mod->RevenueSummary(m_range); }, "summary"));
    // T1 to T5 are in the range; T0 (29 Feb) and T6 (1 April) are not.
    // Payments: cash 20.00 - 8.70 = 11.30; debit card 2.00; credit card
    // 9.04; cheques 25.00; gift 0.00; total 11.30+2.00+9.04+25.00 = 47.34.
    // Revenue: sales 8.00; rentals 6.00+4.00 lines + 25.00 plan + 2.00
    // renewal = 37.00; prepaid 0.00; late fees 3.00; discount 0.00; total
    // revenue (subtotals) 10+8+2+3+25 = 48.00. Accounts: 47.34 + 3.00
    // debited - 0.00 credited = 50.34. Taxes 0.50+0.40 = 0.90 and
    // 0.80+0.64 = 1.44; totals 11.30+9.04+2.00+3.00+25.00 = 50.34.
    const QStringList expected = {"Payments Received:", "Cash: 11.30", "Debit Card: 2.00", "Credit Card: 9.04",
                                  "Checks: 25.00", "Gift Certificates: 0.00", "Total Payments Received: 47.34",
                                  "Revenue Received:", "Total Sales: 8.00", "Rental Revenue: 37.00",
                                  "Prepaid Rentals: 0.00", "Late Fees: 3.00", "Gross Discount: 0.00",
                                  "Total Revenue Received: 48.00", "Payments Summary:", "Total Payments: 47.34",
                                  "Debited From Account: 3.00", "Credited To Account: 0.00", "Total: 50.34",
                                  "Revenue Summary:", "Total Revenue: 48.00", "GST: 0.90", "PST: 1.44", "Total: 50.34"};
    QVERIFY2(text.contains("Revenue Summary"), qPrintable(text.join('|')));
    QVERIFY(text.contains(QString("From %1 To %2").arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31)))));
    qsizetype at = 0;
    for (const QString &line : expected) {
        const qsizetype found = text.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + " | " + text.join('|')));
        at = found + 1;
    }
    // An empty range shows 0.00 everywhere.
    setRange(QDate(2023, 1, 1), QDate(2023, 1, 31));
    const RevenueFigures none = m_mod->ComputeRevenue(m_range);
    for (Money m : {none.totalrevenue, none.cash, none.totalpayments, none.psumtotal, none.rentalrevenue, none.rstotal})
        QCOMPARE(m.format("0.00"), QString("0.00"));
}

void TstStoreReports::revenueSummaryRoundsEachAmountAsMoney()
{
    // Amounts whose doubles lie at or next to a half unit, as no amount the
    // program writes does: each counts as money rounds it (the double's
    // exact value to the nearest 1/10000, an exact tie to even), whoever
    // adds them. Exact values: 2.50005 is 2.500049999999999883..., so
    // 2.5000; 0.00015 is 0.000149999999999999986..., so 0.0001; 1/32 =
    // 0.03125 is a tie between 0.0312 and 0.0313, so 0.0312 (even);
    // -5/32 = -0.15625 likewise -0.1562; 2.50015 is 2.500150000000000094...,
    // so 2.5002.
    rows::insert(conn(), rows::Member{});
    const QString trans = "INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TRANSTYPE, SUBTOTAL, TAX1, TOTAL, CASH)"
                          " VALUES (?, 1, ?, ?, ?, ?, ?, ?)";
    // id, type, subtotal, tax1, total, cash
    conn().execute(trans, {1, QDate(2024, 3, 1), 1, 2.50005, 2.50015, 10.0, 0.03125});
    conn().execute(trans, {2, QDate(2024, 3, 2), 2, 0.03125, 0.0, 10.0, 0.0});
    conn().execute(trans, {3, QDate(2024, 3, 3), 10, 0.00015, 0.0, 10.0, -0.15625});
    conn().execute(trans, {4, QDate(2024, 3, 4), 20, -0.15625, 0.0, 10.0, 2.50005});
    conn().execute(trans, {5, QDate(2024, 3, 5), 1, 10.0, 0.0, 10.0, 0.0});
    conn().execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED, SUBTOTAL, TOTAL) VALUES (1, 1, 1, 2.50005, 0)");
    conn().execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED, SUBTOTAL, TOTAL) VALUES (5, 1, 1, 10, 0)");
    conn().execute("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TOTAL, RENTALSALE) VALUES (2, 1, 1, ?, 0, 0)",
                   {0.03125});
    conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, COST) VALUES (1, 3, 1, 1, ?)", {0.00015});
    conn().execute("INSERT INTO PREPAID (TRANSID, AMOUNT, TAX1, TAX2, PTS) VALUES (4, ?, 0, 0, 1)", {-2.50005});
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const RevenueFigures f = m_mod->ComputeRevenue(m_range);
    // Subtotals 25000 + 312 + 1 - 1562 + 100000 = 123751 units; tax 1
    // 25002; cash 312 - 1562 + 25000 = 23750; late fees (type 10) 1; rental
    // revenue: lines 25000 + 100000, plan payment (type 20) -1562, renewal
    // 1, so 123439; sales 312; prepaid -25000.
    QCOMPARE(f.totalrevenue.units(), qint64(123751));
    QCOMPARE(f.tax1val.units(), qint64(25002));
    QCOMPARE(f.rstotal.units(), qint64(500000));
    QCOMPARE(f.cash.units(), qint64(23750));
    QCOMPARE(f.totalpayments.units(), qint64(23750));
    QCOMPARE(f.latefees.units(), qint64(1));
    QCOMPARE(f.rentalrevenue.units(), qint64(123439));
    QCOMPARE(f.totalsales.units(), qint64(312));
    QCOMPARE(f.prepaidrentals.units(), qint64(-25000));

    // Amounts at the edges of the engine's test for far amounts, in April,
    // each large one in a row of its own. 12000000000.00005 is
    // 12000000000.0000495910..., so 120000000000000 units, though its
    // product by 10000 in floating point is ...000.5, which the engine's
    // cast takes up to ...001. 300000000000.000244140625 (3e11 + 2^-12,
    // exact) is 3000000000000002.44140625 units, so ...002, where the cast
    // gives ...003; likewise -3000000000000002 for its negative. 1.000025 is
    // 1.0000249999999999..., a quarter unit from four places: 10000 units,
    // and -10000 for its negative.
    const QString april = "INSERT INTO TRANS (TRANSID, SUBSID, TDATE, TRANSTYPE, SUBTOTAL, TAX1, TAX2, TOTAL, CASH)"
                          " VALUES (?, 1, ?, 1, ?, ?, ?, ?, ?)";
    const QVariant none(QMetaType::fromType<double>());
    // id, subtotal, tax1, tax2, total, cash
    conn().execute(april, {6, QDate(2024, 4, 2), 12000000000.00005, none, none, none, none});
    conn().execute(april, {7, QDate(2024, 4, 2), none, 300000000000.000244140625, none, none, none});
    conn().execute(april, {8, QDate(2024, 4, 2), none, none, -300000000000.000244140625, none, none});
    conn().execute(april, {9, QDate(2024, 4, 2), none, none, none, 1.000025, -1.000025});
    setRange(QDate(2024, 4, 1), QDate(2024, 4, 30));
    const RevenueFigures edges = m_mod->ComputeRevenue(m_range);
    QCOMPARE(edges.totalrevenue.units(), qint64(120000000000000));
    QCOMPARE(edges.tax1val.units(), qint64(3000000000000002));
    QCOMPARE(edges.tax2val.units(), qint64(-3000000000000002));
    QCOMPARE(edges.rstotal.units(), qint64(10000));
    QCOMPARE(edges.cash.units(), qint64(-10000));
}

void TstStoreReports::captionsStayAboveTheirRule()
{
    // Tax names and "Sub Total" too wide for their 0.7 in columns wrap onto
    // a second line; the rule under the captions moves down below them.
    marchStore();
    conn().execute("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT)"
                   " VALUES (1, 3, 1, 2.50, 0.25, 0.20, 2.95, 1, 'Brazil')");
    conn().execute("UPDATE CLOSDAYS SET TAX1 = 'State Tax', TAX2 = 'City Levy'");
    m_context->ClosDays->Refresh();
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString pdf = pdfOf([this] { m_mod->SaleRevenue(m_range); }, "sales");
    const QList<Word> words = pdfWords(pdf);
    const QList<double> rules = pdfRules(pdf);
    QVERIFY2(rules.size() >= 2, qPrintable(QString::number(rules.size())));
    const double rule = rules.front(); // under the captions; the next one is over the sums
    QStringList above;
    for (const Word &w : words) {
        QVERIFY2(!(w.box.top() < rule && w.box.bottom() > rule),
                 qPrintable(QString("\"%1\" crosses the rule at %2 in").arg(w.text).arg(rule)));
        if (w.box.bottom() <= rule)
            above << w.text;
    }
    for (const char *caption : {"Sub", "State", "Tax", "City", "Levy"})
        QVERIFY2(above.contains(caption), qPrintable(above.join(' ')));
    QVERIFY2(above.count("Total") == 2, qPrintable(above.join(' '))); // "Sub Total" and the total's caption
    QVERIFY(!above.contains("Brazil"));
}

void TstStoreReports::datesWrapOnlyBeforeTheTime_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("rentals over period") << "rentals";
    QTest::newRow("late rentals") << "late";
    QTest::newRow("returns") << "returns";
    QTest::newRow("renewals") << "renewals";
}

void TstStoreReports::datesWrapOnlyBeforeTheTime()
{
    // "15 Jun 2025 11:00 PM" is wider than the 1.4 in due column: it
    // breaks between the date and the time, never inside the date.
    QFETCH(QString, report);
    rows::insert(conn(), rows::Member{});
    rows::insert(conn(), rows::Category{});
    rows::insert(conn(), rows::Item{});
    const QDateTime lateEvening(QDate(2025, 6, 15), QTime(23, 0));
    rows::Rental returned;
    returned.transid = 1;
    returned.date = QDate(2025, 6, 12);
    returned.lines << rows::RentalLine{1, lateEvening, true, Money()};
    rows::insert(conn(), returned);
    conn().execute("UPDATE FILMLOG SET RETDATE = ? WHERE TRANSID = 1", {lateEvening});
    rows::Rental out = returned;
    out.transid = 2;
    out.lines = {rows::RentalLine{1, lateEvening, false, Money()}};
    rows::insert(conn(), out);
    conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, RENTED, OLDDUE, NEWDUE, COST)"
                   " VALUES (1, 2, 1, 1, ?, ?, ?, 2)",
                   {QDate(2025, 6, 12), lateEvening, lateEvening});
    setRange(QDate(2025, 6, 1), QDate(2025, 6, 30));
    const QHash<QString, std::function<void()>> routines = {
        {"rentals", [this] { m_mod->RentalsOverPeriod(m_range); }},
        {"late", [this] { m_mod->LateRentalsOver(0); }},
        {"returns", [this] { m_mod->ItemsReturned(m_range); }},
        {"renewals", [this] { m_mod->RentalRenewals(m_range); }},
    };
    const QList<Word> words = pdfWords(pdfOf(routines.value(report), report));
    auto sameLine = [](const Word &a, const Word &b) { return qAbs(a.box.top() - b.box.top()) < 0.02; };
    int dates = 0, times = 0;
    for (const Word &w : words) {
        if (w.text == "Jun") {
            ++dates;
            // Its day before it and its year after it, on its line (the
            // range's days, the rental's and the due date's).
            const bool day = std::any_of(words.begin(), words.end(), [&](const Word &o) {
                return o.text.size() <= 2 && o.text.toInt() > 0 && sameLine(o, w) && o.box.right() <= w.box.left()
                    && w.box.left() - o.box.right() < 0.1;
            });
            const bool year = std::any_of(words.begin(), words.end(), [&](const Word &o) {
                return o.text == "2025" && sameLine(o, w) && o.box.left() >= w.box.right()
                    && o.box.left() - w.box.right() < 0.1;
            });
            QVERIFY2(day && year, qPrintable(report));
        }
        if (w.text == "11:00") {
            ++times;
            QVERIFY(std::any_of(words.begin(), words.end(),
                                [&](const Word &o) { return o.text == "PM" && sameLine(o, w); }));
        }
    }
    QVERIFY2(dates > 0 && times > 0, qPrintable(report));
}

void TstStoreReports::statusCountsThePages_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<QString>("counting");
    QTest::newRow("to a file") << false << "Generating page ";
    QTest::newRow("to the printer") << true << "Printing page ";
}

void TstStoreReports::statusCountsThePages()
{
    // 62,000 rental items, one 0.3 in line each under 0.46 in of captions
    // in a 10 in region: (10 - 0.46) / 0.3 = 31 lines a page, about 2,000
    // pages (the first one holds the title too).
    QFETCH(bool, printer);
    QFETCH(QString, counting);
    rows::insert(conn(), rows::Category{});
    conn().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 62000) DO BEGIN"
                   " INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID, AVAIL, STATE) VALUES"
                   " (:I, :I, 'Title ' || :I, 1, 'Available', 0); I = I + 1; END END");
    const QString pdf = m_out->filePath("items.pdf");
    m_answers->onDialog([&](QDialog *d) {
        d->findChild<QRadioButton *>(printer ? "Printer" : "File")->setChecked(true);
        d->findChild<QLineEdit *>("FileName")->setText(pdf);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    if (printer)
        m_answers->onDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<QPrintDialog *>(d);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            return ui::mrOk;
        });
    // What the screen shows while the run goes on, read between pages.
    QStringList seen;
    bool optionsWithStatus = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
        QWidget *status = nullptr;
        bool options = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == "Report Status")
                status = w;
            options = options || (w->isVisible() && w->objectName() == "TOutputOptions");
        }
        if (status) {
            seen << status->findChild<QLabel *>("StatusText")->text();
            optionsWithStatus = optionsWithStatus || options;
        }
    });
    watch.start();
    m_mod->RentalItemList();
    watch.stop();
    QVERIFY(m_answers->messages.isEmpty());
    QVERIFY(QFile::exists(pdf));
    QVERIFY2(seen.size() >= 3, qPrintable(seen.join('|')));
    int last = 0;
    for (const QString &text : seen) {
        QVERIFY2(text.startsWith(counting), qPrintable(text));
        const int page = text.mid(counting.size()).toInt();
        QVERIFY2(page >= last && page <= 2010, qPrintable(seen.join('|')));
        last = page;
    }
    QVERIFY2(last > 100, qPrintable(seen.join('|'))); // counted as the pages went
    QVERIFY(!optionsWithStatus);
    // Closed with the output done.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(w->isVisible() && w->windowTitle() == "Report Status"));
}


namespace {

// The texts of an HTML or RTF output one after the other, without their
// blanks: the lines of a wrapped text follow each other there.
QString writtenTexts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString written = QString::fromLatin1(f.readAll());
    static const QRegularExpression html(R"(<div class="t"[^>]*>([^<]*)</div>)");
    static const QRegularExpression rtf(R"(\{\\pard\\plain\\pvpg\S* (.*)\\par\})");
    QString out;
    for (auto m = (path.endsWith(".rtf") ? rtf : html).globalMatch(written); m.hasNext();)
        out += m.next().captured(1);
    return out.remove(' ');
}

} // namespace

void TstStoreReports::longTextsPrintWholeInEveryOutput_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("items"); // the items' references and titles, else the products' numbers and names
    QTest::newRow("today's reservations") << "reservations" << true;
    QTest::newRow("list of rental items") << "items" << true;
    QTest::newRow("rentals over period") << "period" << true;
    QTest::newRow("current rentals") << "current" << true;
    QTest::newRow("today's rentals") << "today" << true;
    QTest::newRow("rental renewals") << "renewals" << true;
    QTest::newRow("item performance") << "performance" << true;
    QTest::newRow("list of products") << "products" << false;
}

void TstStoreReports::longTextsPrintWholeInEveryOutput()
{
    // Two items whose 60-digit references (the column's width) differ only
    // in their last two digits, with 150-character titles, rented, renewed
    // and reserved today; two products with 40-character numbers and
    // 70-character names that differ only at their ends. Each prints whole,
    // wrapped in its column, so the two never print alike.
    QFETCH(QString, report);
    QFETCH(bool, items);
    const QDate today = QDate::currentDate();
    const QString digits = QString("1234567890").repeated(6);
    const QStringList refs{digits.left(58) + "01", digits.left(58) + "02"};
    const QString words = "The Extraordinarily Long Night Adventure of the Clerk Who Counted Every Reel ";
    const QStringList titles{(words + words).left(148) + " A", (words + words).left(148) + " B"};
    const QString name = "Family Popcorn Tub with Extra Butter Salted Caramel and Cheese Mix No ";
    const QStringList names{name.left(68) + "01", name.left(68) + "02"};
    const QStringList ids{QString("P").repeated(39) + "1", QString("P").repeated(39) + "2"};
    QCOMPARE(refs[0].size(), 60);
    QCOMPARE(titles[0].size(), 150);
    QCOMPARE(names[0].size(), 70);
    rows::insert(conn(), rows::Member{});
    rows::insert(conn(), rows::Category{});
    rows::Rental rental;
    rental.date = today;
    for (int i = 0; i < 2; ++i) {
        rows::Item item;
        item.filmid = i + 1;
        item.ref = refs[i];
        item.title = titles[i];
        item.lastRented = today;
        rows::insert(conn(), item);
        rental.lines << rows::RentalLine{i + 1, QDateTime(today.addDays(3), QTime(18, 0)), false, Money()};
        conn().execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE, DUEDATE) VALUES (?, 1, ?, ?, ?)",
                       {i + 1, i + 1, today, today.addDays(2)});
        rows::Product product;
        product.prodid = i + 1;
        product.id = ids[i];
        product.name = names[i];
        rows::insert(conn(), product);
    }
    rows::insert(conn(), rental);
    for (int i = 1; i <= 2; ++i)
        conn().execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, RENTED, OLDDUE, NEWDUE, COST)"
                       " VALUES (?, 1, ?, ?, ?, ?, ?, 2)",
                       {i, i, i, today, today.addDays(1), today.addDays(3)});
    setRange(today, today);
    const QHash<QString, std::function<void()>> routines = {
        {"reservations", [this] { m_mod->TodaysReservations(); }},
        {"items", [this] { m_mod->RentalItemList(); }},
        {"period", [this] { m_mod->RentalsOverPeriod(m_range); }},
        {"current", [this] { m_mod->CurrentRentals(); }},
        {"today", [this] { m_mod->TodaysRentals(); }},
        {"renewals", [this] { m_mod->RentalRenewals(m_range); }},
        {"performance", [this] { m_mod->ItemPerformance(m_range); }},
        {"products", [this] { m_mod->ProductList(); }},
    };
    const QStringList expected = items ? refs + titles : ids + names;
    const PdfWords pdf = pdfAllWords(pdfOf(routines.value(report), report));
    for (const QString &text : expected)
        QVERIFY2(printsWhole(pdf, text), qPrintable(text + " in: " + lines(pdfText(m_out->filePath(report + ".pdf"))).join('|')));
    for (const char *format : {"html", "rtf"}) {
        const QString path = m_out->filePath(report + '.' + format);
        runToFile(routines.value(report), path, format == QLatin1String("html") ? 1 : 2);
        const QString written = writtenTexts(path);
        for (QString text : expected)
            QVERIFY2(written.contains(text.remove(' ')), qPrintable(QString("%1 in %2: %3").arg(text, format, written)));
    }
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
}

VANTOREL_TEST_MAIN(TstStoreReports)
#include "tst_storereports.moc"
