#include <QtTest>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include "answerer.h"
#include "builders.h"
#include "core/money.h"
#include "filelimit.h"
#include "layoutcheck.h"
#include "pdfread.h"
#include "reports/RGraph.h"
#include "storedb/fbclient.h"
#include "testcontext.h"
#include "testmain.h"

namespace {

Money m(const char *text) { return Money::fromUnits(qRound64(QByteArray(text).toDouble() * 10000)); }

// What the chart window shows: the bars (label and height, left to right),
// the figure boxed over each bar, and the texts of the two axes.
struct Shown {
    QString title;
    QStringList labels;
    QList<Money> heights;
    QStringList marks;
    QStringList periods;
    QStringList values;
    QString periodTitle;
    QString valueTitle;
    int periodTitlePixels = 0;
    int valueTitlePixels = 0;
    bool titlesBold = false;
};

Shown shown(TRGraph *graph)
{
    Shown s;
    QChart *chart = graph->chart();
    s.title = chart->title();
    if (auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0))) {
        const QList<QBarSet *> sets = series->barSets();
        for (qsizetype i = 0; i < sets.size(); ++i) {
            s.labels << sets[i]->label();
            s.heights << Money::fromDouble(sets[i]->at(i));
            // Each bar stands alone at its own label.
            for (qsizetype j = 0; j < sets.size(); ++j)
                if (j != i && sets[i]->at(j) != 0)
                    qWarning("bar %lld also stands at %lld", qlonglong(i), qlonglong(j));
        }
    }
    QList<QGraphicsSimpleTextItem *> marks;
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->isVisible())
            marks << text;
    std::sort(marks.begin(), marks.end(),
              [](auto *a, auto *b) { return a->scenePos().x() < b->scenePos().x(); });
    for (auto *mark : marks)
        s.marks << mark->text();
    for (QAbstractAxis *axis : chart->axes()) {
        if (auto *periods = qobject_cast<QBarCategoryAxis *>(axis)) {
            s.periods = periods->categories();
            s.periodTitle = periods->titleText();
            s.periodTitlePixels = periods->titleFont().pixelSize();
            s.titlesBold = periods->titleFont().bold();
        } else if (auto *values = qobject_cast<QCategoryAxis *>(axis)) {
            s.values = values->categoriesLabels();
            s.valueTitle = values->titleText();
            s.valueTitlePixels = values->titleFont().pixelSize();
            s.titlesBold = s.titlesBold && values->titleFont().bold();
        }
    }
    return s;
}

void choose(QDialog *d, const QString &grouping)
{
    const QHash<QString, QString> buttons{{"Month", "RadioButton1"}, {"Year", "RadioButton2"}, {"Quarter", "RadioButton3"}};
    d->findChild<QRadioButton *>(buttons.value(grouping))->click();
}

// The answer to the print dialog that prints to the PDF file `pdf`, noting
// the orientation the dialog offered; any other dialog is cancelled.
std::function<int(QDialog *)> printToPdf(const QString &pdf, QPageLayout::Orientation *offered = nullptr)
{
    return [pdf, offered](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        if (!dialog)
            return int(ui::mrCancel);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        if (offered)
            *offered = dialog->printer()->pageLayout().orientation();
        return int(ui::mrOk);
    };
}

} // namespace

class TstCharts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void revenueBars_data();
    void revenueBars();
    void rentalsBars_data();
    void rentalsBars();
    void windowOpensOnMonths();
    void valueAxisTexts_data();
    void valueAxisTexts();
    void printsLandscapeAndKeepsOrientation();
    void failedPrintKeepsOrientation();
    void fullDiskLeavesNoChartAndSaysWhy();
    void fileUnderABareNameGoesToTheDocumentsFolder_data();
    void fileUnderABareNameGoesToTheDocumentsFolder();
    void tallestMarkStaysUnderTheTitle();

private:
    // The transactions of the revenue cases.
    void addRevenueRows();
    // Opens a chart over the range and hands the shown window to `look`;
    // closes it with "&Close".
    void openChart(bool rentals, const QDate &from, const QDate &to, const std::function<void(TRGraph *)> &look);

    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TestContext> m_store;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TstCharts::initTestCase()
{
    // Month names and short dates as a US machine writes them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TstCharts::init()
{
    m_out = std::make_unique<QTemporaryDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    m_store = std::make_unique<TestContext>();
}

void TstCharts::cleanup()
{
    m_store.reset();
    m_answers.reset();
}

void TstCharts::addRevenueRows()
{
    storedb::Connection &c = *m_store->DataConn;
    const struct {
        int id;
        QDate date;
        const char *subtotal;
    } trans[] = {
        {1, QDate(2023, 11, 30), "99.00"}, // before every range below
        {2, QDate(2023, 12, 15), "7.25"},
        {3, QDate(2024, 1, 3), "10.00"},
        {4, QDate(2024, 2, 28), "5.50"},
        {5, QDate(2024, 3, 31), "2.25"},   // the last day of the ranges
        {6, QDate(2024, 4, 1), "50.00"},   // the day after
    };
    for (const auto &t : trans) {
        rows::Rental r;
        r.transid = t.id;
        r.date = t.date;
        r.subtotal = m(t.subtotal);
        r.total = r.subtotal;
        rows::insert(c, r);
    }
}

void TstCharts::openChart(bool rentals, const QDate &from, const QDate &to, const std::function<void(TRGraph *)> &look)
{
    bool seen = false;
    m_answers->onDialog([&](QDialog *d) {
        auto *graph = qobject_cast<TRGraph *>(d);
        if (!graph)
            return int(ui::mrCancel);
        seen = true;
        look(graph);
        d->findChild<QPushButton *>("BitBtn1")->click();
        return int(ui::mrCancel);
    });
    if (rentals)
        reports::ShowRentalsChart(*m_store, {from, to}, nullptr);
    else
        reports::ShowRevenueChart(*m_store, {from, to}, nullptr);
    QVERIFY(seen);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
}

void TstCharts::revenueBars_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<Money>>("heights");
    QTest::addColumn<QStringList>("marks");

    const QDate dec1(2023, 12, 1), jan1(2024, 1, 1), feb29(2024, 2, 29), mar31(2024, 3, 31);
    // 3 Jan 10.00 and 28 Feb 5.50 fall in the first quarter: 10.00 + 5.50 = 15.50.
    QTest::newRow("one quarter") << jan1 << feb29 << "Quarter" << QStringList{"Q1, 2024"}
                                 << QList<Money>{m("15.50")} << QStringList{"15.50"};
    // The same two by month: two bars.
    QTest::newRow("two months") << jan1 << feb29 << "Month" << QStringList{"Jan-2024", "Feb-2024"}
                                << QList<Money>{m("10.00"), m("5.50")} << QStringList{"10.00", "5.50"};
    // Over the turn of the year, by month in date order (not by name):
    // 30 Nov and 1 Apr lie outside, 31 Mar (the last day) is in.
    QTest::newRow("months over new year")
        << dec1 << mar31 << "Month" << QStringList{"Dec-2023", "Jan-2024", "Feb-2024", "Mar-2024"}
        << QList<Money>{m("7.25"), m("10.00"), m("5.50"), m("2.25")}
        << QStringList{"7.25", "10.00", "5.50", "2.25"};
    // Q4 2023: 7.25; Q1 2024: 10.00 + 5.50 + 2.25 = 17.75.
    QTest::newRow("quarters over new year") << dec1 << mar31 << "Quarter" << QStringList{"Q4, 2023", "Q1, 2024"}
                                            << QList<Money>{m("7.25"), m("17.75")} << QStringList{"7.25", "17.75"};
    // Two years, in order: 2023 7.25; 2024 17.75 as above.
    QTest::newRow("two years") << dec1 << mar31 << "Year" << QStringList{"2023", "2024"}
                               << QList<Money>{m("7.25"), m("17.75")} << QStringList{"7.25", "17.75"};
    // A range without transactions: no bars.
    QTest::newRow("empty range") << QDate(2024, 6, 1) << QDate(2024, 6, 30) << "Month" << QStringList{}
                                 << QList<Money>{} << QStringList{};
}

void TstCharts::revenueBars()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, grouping);
    QFETCH(QStringList, labels);
    QFETCH(QList<Money>, heights);
    QFETCH(QStringList, marks);
    addRevenueRows();

    Shown s;
    openChart(false, from, to, [&](TRGraph *graph) {
        choose(graph, grouping);
        s = shown(graph);
    });
    QCOMPARE(s.labels, labels);
    QCOMPARE(s.periods, labels);
    QCOMPARE(s.heights, heights);
    QCOMPARE(s.marks, marks);

    // The figures as the window reads them: exact sums.
    const reports::ChartGrouping by = grouping == "Year"      ? reports::ChartGrouping::Year
                                      : grouping == "Quarter" ? reports::ChartGrouping::Quarter
                                                              : reports::ChartGrouping::Month;
    const std::vector<reports::RevenueBar> bars = reports::revenueBars(*m_store->DataConn, from, to, by);
    QCOMPARE(qsizetype(bars.size()), labels.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        QCOMPARE(bars[i].label, labels[qsizetype(i)]);
        QCOMPARE(bars[i].total, heights[qsizetype(i)]);
    }
}

void TstCharts::rentalsBars_data()
{
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<Money>>("heights");
    QTest::addColumn<QStringList>("marks");

    // Rented: three items on 3 Jan, one on 20 Jan, one on 5 Feb; one on
    // 1 Apr lies outside the range 1 Jan - 31 Mar; a sale on 10 Mar rents
    // nothing, so March has no bar. January 3 + 1 = 4, February 1; the
    // quarter 4 + 1 = 5.
    QTest::newRow("months") << "Month" << QStringList{"Jan-2024", "Feb-2024"}
                            << QList<Money>{Money::fromInt(4), Money::fromInt(1)} << QStringList{"4", "1"};
    QTest::newRow("quarter") << "Quarter" << QStringList{"Q1, 2024"} << QList<Money>{Money::fromInt(5)}
                             << QStringList{"5"};
}

void TstCharts::rentalsBars()
{
    QFETCH(QString, grouping);
    QFETCH(QStringList, labels);
    QFETCH(QList<Money>, heights);
    QFETCH(QStringList, marks);

    storedb::Connection &c = *m_store->DataConn;
    const struct {
        int id;
        QDate date;
        QList<int> items;
    } rentals[] = {
        {1, QDate(2024, 1, 3), {1, 2, 3}},
        {2, QDate(2024, 1, 20), {4}},
        {3, QDate(2024, 2, 5), {1}},
        {4, QDate(2024, 4, 1), {2}},
        {5, QDate(2024, 3, 10), {}},
    };
    for (const auto &t : rentals) {
        rows::Rental r;
        r.transid = t.id;
        r.date = t.date;
        for (int item : t.items)
            r.lines << rows::RentalLine{item, QDateTime(t.date.addDays(2), QTime(18, 0)), true, Money::fromInt(2)};
        rows::insert(c, r);
    }

    Shown s;
    openChart(true, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        QVERIFY(qobject_cast<TRGraphs2 *>(graph));
        choose(graph, grouping);
        s = shown(graph);
    });
    QCOMPARE(s.labels, labels);
    QCOMPARE(s.heights, heights);
    QCOMPARE(s.marks, marks);
    QCOMPARE(s.title, QString("Rentals Report: From 1/1/24 To 3/31/24"));
    QCOMPARE(s.valueTitle, QString("Number of Rentals"));
    // Counts step by whole rentals: the highest bar (4 or 5) under a
    // round top one step above it: 0 .. 5 or 0 .. 6, as "##0.##".
    const int top = grouping == "Month" ? 5 : 6;
    QStringList counts;
    for (int i = 0; i <= top; ++i)
        counts << QString::number(i);
    QCOMPARE(s.values, counts);
}

void TstCharts::windowOpensOnMonths()
{
    addRevenueRows();
    openChart(false, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        QCOMPARE(graph->windowTitle(), QString("Tamrivest Chart Report"));
        QVERIFY(graph->windowState() & Qt::WindowMaximized);
        QVERIFY(graph->findChild<QRadioButton *>("RadioButton1")->isChecked());
        QCOMPARE(graph->findChild<QPushButton *>("BitBtn1")->text(), QString("&Close"));
        QCOMPARE(graph->findChild<QPushButton *>("BitBtn2")->text(), QString("&Print"));
        QCOMPARE(layoutProblems(graph), QStringList());
        const Shown s = shown(graph);
        QCOMPARE(s.title, QString("Revenue Report: From 1/1/24 To 3/31/24"));
        QCOMPARE(graph->chart()->titleFont().pixelSize(), 19);
        QVERIFY(graph->chart()->titleFont().bold());
        QCOMPARE(s.periodTitle, QString("Time Period"));
        QCOMPARE(s.valueTitle, QString("Total"));
        QCOMPARE(s.periodTitlePixels, 19);
        QCOMPARE(s.valueTitlePixels, 16);
        QVERIFY(s.titlesBold);
        // Opened on months: 3 Jan 10.00, 28 Feb 5.50, 31 Mar 2.25.
        QCOMPARE(s.labels, QStringList({"Jan-2024", "Feb-2024", "Mar-2024"}));
        // Each bar its own colour.
        auto *series = qobject_cast<QStackedBarSeries *>(graph->chart()->series().value(0));
        QVERIFY(series);
        QSet<QRgb> colours;
        for (QBarSet *set : series->barSets())
            colours << set->brush().gradient()->stops().first().second.rgb();
        QCOMPARE(colours.size(), 3);
    });
}

void TstCharts::valueAxisTexts_data()
{
    QTest::addColumn<QList<Money>>("months"); // January's, then February's subtotal
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("marks");

    // Highest 1,234.50: a fifth of the span is 246.90, the next round step
    // 500.00; the top is one step above the highest: 1,500.00.
    QTest::newRow("thousands") << QList<Money>{m("1234.50"), m("80.00")}
                               << QStringList{"0.00", "500.00", "1,000.00", "1,500.00"}
                               << QStringList{"1,234.50", "80.00"};
    // A month of refunds, -20.00, beside 30.00: the span 50.00, a fifth
    // 10.00, a step of 10.00; from one step below -20.00 (-30.00) to one
    // above 30.00 (40.00); negatives in brackets.
    QTest::newRow("negative") << QList<Money>{m("-20.00"), m("30.00")}
                              << QStringList{"(30.00)", "(20.00)", "(10.00)", "0.00", "10.00", "20.00", "30.00",
                                             "40.00"}
                              << QStringList{"(20.00)", "30.00"};
}

void TstCharts::valueAxisTexts()
{
    QFETCH(QList<Money>, months);
    QFETCH(QStringList, values);
    QFETCH(QStringList, marks);
    for (int i = 0; i < months.size(); ++i) {
        rows::Rental r;
        r.transid = i + 1;
        r.date = QDate(2024, i + 1, 10);
        r.subtotal = months[i];
        rows::insert(*m_store->DataConn, r);
    }
    Shown s;
    openChart(false, QDate(2024, 1, 1), QDate(2024, 2, 29), [&](TRGraph *graph) { s = shown(graph); });
    QCOMPARE(s.values, values);
    QCOMPARE(s.marks, marks);
}

void TstCharts::printsLandscapeAndKeepsOrientation()
{
    addRevenueRows();
    const QString pdf = m_out->filePath("chart.pdf");
    QPageLayout::Orientation during = QPageLayout::Portrait;
    QPageLayout::Orientation after = QPageLayout::Landscape;
    openChart(false, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        choose(graph, "Quarter");
        m_answers->onDialog(printToPdf(pdf, &during));
        graph->findChild<QPushButton *>("BitBtn2")->click();
        after = graph->printer().pageLayout().orientation();
    });
    QCOMPARE(m_answers->dialogs.size(), 2);
    QVERIFY(m_answers->messages.isEmpty());
    // The dialog shows the printer as it was; the page comes out across.
    QCOMPARE(during, QPageLayout::Portrait);
    QCOMPARE(after, QPageLayout::Portrait);
    const pdfread::PdfInfo info = pdfread::pdfInfo(pdf);
    QVERIFY2(info.pageSize.width() > info.pageSize.height(),
             qPrintable(QString("%1 x %2").arg(info.pageSize.width()).arg(info.pageSize.height())));
    QCOMPARE(info.pages, 1);
    // The printed page reads as the screen: title, axes, the one bar of
    // the quarter (10.00 + 5.50 + 2.25 = 17.75) and its label.
    const QString text = pdfread::pdfText(pdf).simplified();
    for (const QString expected : {"Revenue Report: From 1/1/24 To 3/31/24", "Time Period", "Total", "Q1, 2024",
                                    "17.75", "20.00"})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
}

void TstCharts::failedPrintKeepsOrientation()
{
    addRevenueRows();
    const QString pdf = m_out->filePath("no such folder/chart.pdf");
    QPageLayout::Orientation after = QPageLayout::Landscape;
    openChart(false, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        // Cancelled in the print dialog: nothing printed, nothing said.
        m_answers->onDialog([](QDialog *) { return int(ui::mrCancel); });
        graph->findChild<QPushButton *>("BitBtn2")->click();
        QVERIFY(m_answers->messages.isEmpty());
        // A file that cannot be written.
        m_answers->onDialog(printToPdf(pdf));
        graph->findChild<QPushButton *>("BitBtn2")->click();
        after = graph->printer().pageLayout().orientation();
    });
    QCOMPARE(m_answers->dialogs.size(), 3);
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].icon, ui::Icon::Error);
    QVERIFY2(m_answers->messages[0].text.contains(pdf), qPrintable(m_answers->messages[0].text));
    QCOMPARE(after, QPageLayout::Portrait);
    QVERIFY(!QFile::exists(pdf));
}

void TstCharts::fullDiskLeavesNoChartAndSaysWhy()
{
    // The chart printed to a PDF file on a disk that fills up while it is
    // written: the system's reason, naming the file, and no file left
    // behind, neither the file nor a scratch file beside it.
    addRevenueRows();
    QTemporaryDir full;
    const QString pdf = full.filePath("chart.pdf");
    QString said;
    openChart(false, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        m_answers->onDialog(printToPdf(pdf));
        said = filelimit::runWithFileLimit(4096, [&] {
            graph->findChild<QPushButton *>("BitBtn2")->click();
            return m_answers->texts().join('|');
        });
    });
    QCOMPARE(said, QString("Cannot write %1: %2").arg(pdf, filelimit::tooLargeReason()));
    QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TstCharts::fileUnderABareNameGoesToTheDocumentsFolder_data()
{
    // The name typed in the print dialog's file box, and where the chart
    // lands: a bare name in the documents folder, ".pdf" added to a name
    // typed without an extension, wherever it lies.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // under the home folder
    QTest::newRow("bare name with .pdf") << "chart.pdf" << "Documents/chart.pdf";
    QTest::newRow("bare name without extension") << "chart" << "Documents/chart.pdf";
    QTest::newRow("full path without extension") << "@HOME@/charts/march" << "charts/march.pdf";
    QTest::newRow("other extension kept") << "chart.q1" << "Documents/chart.q1";
}

void TstCharts::fileUnderABareNameGoesToTheDocumentsFolder()
{
    // Typed in the print dialog as the clerk does: the file printer chosen
    // and the name in its file box.
    QFETCH(QString, typed);
    QFETCH(QString, written);
    addRevenueRows();
    const QString documents = QDir::homePath() + "/Documents";
    typed.replace("@HOME@", QDir::homePath());
    QDir().mkpath(QDir::homePath() + "/charts");
    QFile::remove(QDir::homePath() + "/" + written); // left by an earlier row
    QString proposed;
    openChart(false, QDate(2024, 1, 1), QDate(2024, 3, 31), [&](TRGraph *graph) {
        m_answers->onDialog([&](QDialog *d) {
            auto *fileBox = d->findChild<QLineEdit *>("filename");
            auto *printers = d->findChild<QComboBox *>("printers");
            if (!fileBox || !printers || printers->count() == 0)
                return int(ui::mrCancel);
            proposed = fileBox->text();
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            fileBox->setText(typed);
            QMetaObject::invokeMethod(d, "accept");
            return int(ui::mrCancel);
        });
        graph->findChild<QPushButton *>("BitBtn2")->click();
    });
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
    QCOMPARE(proposed, documents + "/print.pdf");
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/chart.pdf"));
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/" + QFileInfo(typed).fileName()));
    QVERIFY(pdfread::pdfText(QDir::homePath() + "/" + written).contains("Revenue Report"));
}

void TstCharts::tallestMarkStaysUnderTheTitle()
{
    // May to July by year: one bar of 30.00 + 40.00 + 28.94 = 98.94. Its
    // fifth is 19.79, so the step is 20.00 and the first step above it
    // 100.00, where the mark would stand over the plot area's top (the
    // title's place); the axis rises until the mark fits below it.
    const struct {
        int id;
        QDate date;
        const char *subtotal;
    } trans[] = {{1, QDate(2024, 5, 2), "30.00"}, {2, QDate(2024, 6, 12), "40.00"}, {3, QDate(2024, 7, 30), "28.94"}};
    for (const auto &t : trans) {
        rows::Rental r;
        r.transid = t.id;
        r.date = t.date;
        r.subtotal = m(t.subtotal);
        rows::insert(*m_store->DataConn, r);
    }
    for (const QSize size : {QSize(1000, 700), QSize(640, 360)}) {
        double axisTop = 0, markTop = 0, plotTop = 0;
        QStringList marks;
        openChart(false, QDate(2024, 5, 1), QDate(2024, 7, 31), [&](TRGraph *graph) {
            choose(graph, "Year");
            graph->setWindowState(Qt::WindowNoState);
            graph->resize(size);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QChart *chart = graph->chart();
            marks = shown(graph).marks;
            plotTop = chart->plotArea().top();
            for (QAbstractAxis *axis : chart->axes())
                if (auto *values = qobject_cast<QCategoryAxis *>(axis))
                    axisTop = values->max();
            for (QGraphicsItem *item : chart->scene()->items())
                if (auto *box = dynamic_cast<QGraphicsRectItem *>(item); box && !box->childItems().isEmpty())
                    markTop = box->sceneBoundingRect().top();
        });
        QCOMPARE(marks, QStringList{"98.94"});
        QVERIFY2(axisTop > 98.94, qPrintable(QString::number(axisTop)));
        QVERIFY2(markTop >= plotTop, qPrintable(QString("mark at %1, plot from %2").arg(markTop).arg(plotTop)));
    }
}

VANTOREL_TEST_MAIN(TstCharts)
#include "tst_charts.moc"
