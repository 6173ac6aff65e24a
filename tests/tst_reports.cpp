#include <QtTest>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QToolBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "answerer.h"
#include "reports/Repmodule.h"
#include "reports/engine/barcode128.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportrender.h"
#include "reports/datasetview.h"
#include "reports/reportrows.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/query.h"
#include "core/money.h"
#include "core/textformat.h"
#include "filelimit.h"
#include "pdfread.h"
#include "testcontext.h"
#include "testmain.h"
#include "testprogram.h"

namespace {

using namespace pdfread;

// Every text of a laid-out report, page by page, in drawing order.
QStringList texts(const reports::Document &doc)
{
    QStringList out;
    for (const reports::Page &page : doc.pages)
        for (const reports::Primitive &p : page.items)
            if (p.kind == reports::Primitive::Text)
                out << p.text;
    return out;
}

// Pairs of words whose boxes overlap by more than a hair, and words that
// leave their page.
QStringList overprints(const PdfWords &w)
{
    QStringList faults;
    for (qsizetype i = 0; i < w.words.size(); ++i) {
        const Word &a = w.words[i];
        const QSizeF page = w.pages.value(a.page - 1);
        if (a.box.right() > page.width() + 0.1 || a.box.left() < -0.1)
            faults << "off the page: " + a.text;
        for (qsizetype j = i + 1; j < w.words.size(); ++j) {
            const Word &b = w.words[j];
            const QRectF both = a.box.intersected(b.box);
            if (a.page == b.page && both.width() > 0.2 && both.height() > 0.2)
                faults << a.text + " over " + b.text;
        }
    }
    return faults;
}

ReceiptHeader sampleHeader()
{
    ReceiptHeader h;
    h.id = "C-1042";
    h.name = "Ada Quill";
    h.receiptnum = "9917";
    h.subtotal = "$7.00";
    h.Discount = "0.00";
    h.tax1 = "GST";
    h.tax1val = "$0.35";
    h.tax2 = "PST";
    h.tax2val = "$0.49";
    h.total = "$7.84";
    h.tendered = "$10.00";
    h.change = "$2.16";
    h.paid = "$7.84";
    h.paidby = "Cash:";
    h.prepaid = "3";
    h.salesid = "Admin";
    return h;
}

} // namespace

class TstReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void receiptToPdf();
    void longReceiptContinuesWithColumnTitles();
    void labelRows_data();
    void labelRows();
    void labelSheetBarcodesDecode();
    void emptySecondReferenceHidesThirdBarcode();
    void htmlAndRtfPrintTextsAsTyped();
    void groupHeadersCountsAndSums();
    void missingReceiptPrinterIsAnError();
    void receiptTestNeedsTillPaper();
    void defaultOutputChoices();
    void failingReportRunIsShownAndSqlKept();
    void currencyText();
    void decimalTextsAsMoney_data();
    void decimalTextsAsMoney();
    void receiptTextsStayInTheirBoxes();
    void labelTitlesStayOnTheirLabel();
    void receiptPageEndsWithItsContent();
    void rtfWritesFillsAsShapes();
    void printerChosenInPrintDialog();
    void printJobsAndPdfsCarryTheReportTitle();
    void referenceCode128CannotCarryIsRefused();
    void projectFieldsChecked();
    void pageFurnitureTakesItsSettings();
    void fullDiskLeavesNoFileAndSaysWhy_data();
    void fullDiskLeavesNoFileAndSaysWhy();
    void everyFieldPrintsItsWidestValueWhole();
    void longTextsWrapWithoutOverprinting();
    void grownRowsBreakToTheNextPageWhole();
    void previewOpensWithAPageAndPrintShowing();
    void fileNameWithoutFolderGoesToDocuments();

private:
    reports::Document receipt(int rows, const ReceiptHeader &header);
    QString outPath(const QString &name) const { return m_out->filePath(name); }

    // The tests that open the Options dialog run the whole program; the
    // others a store context and a data module of their own.
    std::unique_ptr<TestProgram> m_program;
    TMain *m_main = nullptr;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<TDataMod> m_ownModule;
    StoreContext *m_store = nullptr;
    TDataMod *m_mod = nullptr;
    std::unique_ptr<ScriptedAnswerer> m_ownAnswers;
    ScriptedAnswerer *m_answers = nullptr;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TstReports::init()
{
    m_out = std::make_unique<QTemporaryDir>();
    static const QStringList withMainWindow{"missingReceiptPrinterIsAnError", "receiptTestNeedsTillPaper",
                                            "currencyText"};
    if (withMainWindow.contains(QTest::currentTestFunction())) {
        m_program = std::make_unique<TestProgram>();
        m_answers = &m_program->answers;
        m_answers->onDialog(TestProgram::logIn("Admin", ""));
        m_main = m_program->start();
        m_answers->clear();
        m_store = &m_main->Store();
        m_mod = &m_program->dataModule();
    } else {
        m_context = std::make_unique<TestContext>();
        m_ownModule = std::make_unique<TDataMod>(*m_context);
        m_store = m_context.get();
        m_mod = m_ownModule.get();
        m_ownAnswers = std::make_unique<ScriptedAnswerer>();
        m_answers = m_ownAnswers.get();
    }
    QVERIFY(m_mod);
    m_store->StoreName = "Corner Video";
    m_store->StoreAddress1 = "12 Elm Street";
    m_store->StoreAddress2 = "Unit 4";
    m_store->StoreCityState = "Oak Park, IL";
    m_store->StoreZip = "62701";
    m_store->StoreTel = "555-0142";
    m_store->ReceiptFooter = "Thank you, come again";
}

void TstReports::cleanup()
{
    m_ownModule.reset();
    m_ownAnswers.reset();
    m_answers = nullptr;
    m_context.reset();
    m_program.reset();
    m_main = nullptr;
    m_store = nullptr;
    m_mod = nullptr;
}

reports::Document TstReports::receipt(int rows, const ReceiptHeader &header)
{
    m_mod->ReceiptLines.clear();
    for (int i = 1; i <= rows; ++i)
        m_mod->ReceiptLines << QString("X%1").arg(i) << QString("Item %1").arg(i) << QString("$%1.00").arg(i);
    TReportProject &p = m_mod->RvProj;
    p.Open();
    p.SelectReport("REC");
    m_mod->SetReceiptParams(header);
    reports::Document doc = p.Generate();
    p.Close();
    return doc;
}

void TstReports::receiptToPdf()
{
    ReceiptHeader h = sampleHeader();
    h.accbal.clear(); // unset: prints empty
    const QString pdf = outPath("receipt.pdf");
    reports::writePdf(receipt(3, h), pdf);
    QCOMPARE(pdfPages(pdf), 1);
    const QStringList l = lines(pdfText(pdf));
    // Header lines centred, in order, then the three caption lines.
    const QStringList head{"Corner Video", "12 Elm Street", "Unit 4", "Oak Park, IL 62701", "555-0142",
                           "Cust #: C-1042", "Name: Ada Quill", "Receipt #: 9917"};
    QCOMPARE(l.mid(0, head.size()), head);
    const int titles = l.indexOf(QRegularExpression("^Due Item Price$"));
    QVERIFY2(titles > 0, qPrintable(l.join('|')));
    QCOMPARE(l.mid(titles + 1, 3), (QStringList{"X1 Item 1 $1.00", "X2 Item 2 $2.00", "X3 Item 3 $3.00"}));
    for (const char *want : {"Sub Total: $7.00", "Discount: 0.00", "GST $0.35", "PST $0.49", "Total: $7.84",
                             "Tendered: $10.00", "Change: $2.16", "Prepaid: 3", "Worker ID: Admin", "Signature:",
                             "Thank you, come again"})
        QVERIFY2(l.contains(want), want);
    QVERIFY(l.contains("Account:")); // nothing after the caption
    QVERIFY2(l.contains(QString(40, '*')), qPrintable(l.join('|')));
    QCOMPARE(l.last(), QString("Thank you, come again"));
}

void TstReports::longReceiptContinuesWithColumnTitles()
{
    // Page 1: region 59.8 in, less the header 1.92 and the titles 0.16,
    // leaves 57.72 in = 339 item lines of 0.17 in. Page 2 holds the titles,
    // lines 340 to 400 (10.37 in) and the totals (3.06 in).
    const QString pdf = outPath("long.pdf");
    reports::writePdf(receipt(400, sampleHeader()), pdf);
    QCOMPARE(pdfPages(pdf), 2);
    const QStringList first = lines(pdfText(pdf, 1));
    QVERIFY(first.contains("X339 Item 339 $339.00"));
    QVERIFY(!first.contains("X340 Item 340 $340.00"));
    const QStringList second = lines(pdfText(pdf, 2));
    QCOMPARE(second.value(0), QString("Due Item Price"));
    QCOMPARE(second.value(1), QString("X340 Item 340 $340.00"));
    QVERIFY(second.contains("Total: $7.84"));
    QVERIFY(!second.contains("Corner Video"));
}

void TstReports::labelRows_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("labelsInLastRow");
    QTest::newRow("seven labels") << 35 << 3 << QList<int>{1};
    QTest::newRow("three labels") << 15 << 1 << QList<int>{1, 2, 3};
    QTest::newRow("four labels") << 20 << 2 << QList<int>{1};
    QTest::newRow("five labels") << 25 << 2 << QList<int>{1, 2};
    // A list cut inside a label: nothing past its end is read.
    QTest::newRow("cut in label 2") << 23 << 2 << QList<int>{1, 2};
    QTest::newRow("cut in label 1") << 17 << 2 << QList<int>{1};
}

void TstReports::labelRows()
{
    QFETCH(int, texts);
    QFETCH(int, rows);
    QFETCH(QList<int>, labelsInLastRow);
    m_mod->ReceiptLines.clear();
    for (int i = 0; i < texts; ++i)
        m_mod->ReceiptLines << QString("t%1").arg(i);
    QCOMPARE(m_mod->RvCustom2Open(), rows);
    const QStringList last = m_mod->RvCustom2GetRow(rows - 1);
    QCOMPARE(last.size(), 15);
    for (int label = 1; label <= 3; ++label) {
        const QStringList five = last.mid(5 * (label - 1), 5);
        if (!labelsInLastRow.contains(label)) {
            QCOMPARE(five, QStringList(5, QString()));
            continue;
        }
        const int first = 15 * (rows - 1) + 5 * (label - 1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(five[i], first + i < texts ? QString("t%1").arg(first + i) : QString());
    }
}

void TstReports::labelSheetBarcodesDecode()
{
    const QStringList refs{"A1001", "B2002", "C3003", "D4004"};
    m_mod->ReceiptLines.clear();
    for (const QString &ref : refs)
        m_mod->ReceiptLines << "Corner Video" << "Shelf 2" << ref << ref << "Title " + ref;
    TReportProject &p = m_mod->RvProj;
    p.Open();
    p.SelectReport("barcodes");
    const reports::Document doc = p.Generate();
    p.Close();
    const QString pdf = outPath("labels.pdf");
    reports::writePdf(doc, pdf);
    // Two rows: three labels, then one.
    const QStringList l = lines(pdfText(pdf));
    QCOMPARE(l.count("Corner Video Corner Video Corner Video"), 1);
    QCOMPARE(l.count("Corner Video"), 1);
    QCOMPARE(pdfBarcodes(pdf), (QStringList{"CODE-128:A1001", "CODE-128:B2002", "CODE-128:C3003", "CODE-128:D4004"}));
}

void TstReports::emptySecondReferenceHidesThirdBarcode()
{
    m_mod->ReceiptLines.clear();
    m_mod->ReceiptLines << "S" << "L" << "A1001" << "A1001" << "T1";
    m_mod->ReceiptLines << "S" << "L" << "" << "" << "T2";
    m_mod->ReceiptLines << "S" << "L" << "C3003" << "C3003" << "T3";
    TReportProject &p = m_mod->RvProj;
    p.Open();
    p.SelectReport("barcodes");
    const reports::Document doc = p.Generate();
    p.Close();
    const QStringList t = texts(doc);
    QVERIFY(t.contains("A1001"));
    QVERIFY(!t.contains("C3003")); // the bar code of place 3 and its digits are hidden
    QVERIFY(t.contains("T3"));     // its title still prints
}

void TstReports::htmlAndRtfPrintTextsAsTyped()
{
    m_store->StoreName = "<b>& {\\}";
    const reports::Document doc = receipt(1, sampleHeader());
    const QString html = reports::toHtml(doc);
    QVERIFY(html.contains("&lt;b&gt;&amp; {\\}"));
    QVERIFY(!html.contains("<b>&"));
    const QByteArray rtf = reports::toRtf(doc);
    QVERIFY(rtf.contains("<b>& \\{\\\\\\}"));
    // Read back by a reader, the texts are as typed.
    reports::writeHtml(doc, outPath("r.html"));
    QTextDocument back;
    QFile f(outPath("r.html"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    back.setHtml(QString::fromUtf8(f.readAll()));
    QVERIFY(back.toPlainText().contains("<b>& {\\}"));
}

void TstReports::groupHeadersCountsAndSums()
{
    const QByteArray project = R"({
      "fonts": {"GroupFont": {"face": "Arial", "size": 12, "bold": true, "color": "#ffffff"}},
      "dataViews": {"Lines": {"connection": "lines", "fields": ["TRANSID", "TITLE", "AMOUNT"]}},
      "reports": [{"name": "Grouped", "pages": [{"width": 8.5, "height": 11,
        "items": [{"x": 0.27, "y": 10.3, "width": 1, "value": "'Page ' & Report.CurrentPage"}],
        "regions": [{"x": 0.26, "y": 0.1, "width": 8, "height": 10, "bands": [
          {"name": "Title", "kind": "bodyHeader", "height": 0.5, "items": [{"value": "Param.Tit", "width": 8}]},
          {"name": "Trans", "kind": "groupHeader", "view": "Lines", "groupKey": "TRANSID", "height": 0.4, "items": [
            {"kind": "rect", "width": 7.98, "height": 0.39, "fill": "#004080"},
            {"font": "GroupFont", "x": 0.1, "y": 0.1, "width": 2, "value": "'Invoice ' & TRANSID"}]},
          {"name": "Captions", "kind": "groupHeader", "view": "Lines", "groupKey": "TRANSID", "height": 0.3,
           "items": [{"text": "No. Title Amount", "width": 4}]},
          {"name": "Line", "kind": "data", "view": "Lines", "height": 0.28, "items": [
            {"kind": "calc", "op": "number", "controller": "Line", "width": 0.5},
            {"x": 1, "width": 3, "value": "Lines.TITLE"},
            {"x": 5, "width": 1, "align": "right", "value": "AMOUNT"}]},
          {"name": "Sums", "kind": "bodyFooter", "height": 0.5, "items": [
            {"kind": "calc", "op": "count", "controller": "Line", "width": 1},
            {"kind": "calc", "op": "sum", "controller": "Line", "field": "AMOUNT", "format": "#,##0.00",
             "x": 5, "width": 1, "align": "right"}]}]}]}]}]
    })";
    // Three transactions over a query of the store: the group bands print
    // before rows 1, 4 and 5; 6 lines; 2.50 + 1.25 + 0.75 + 4.00 + 0.10 +
    // 0.20 = 8.80.
    storedb::Query q(nullptr, m_store->DataConn);
    q.setSQL("select 7 as TRANSID, 'Alpha' as TITLE, 2.5 as AMOUNT from rdb$database union all "
             "select 7, 'Beta', 1.25 from rdb$database union all select 7, 'Gamma', 0.75 from rdb$database "
             "union all select 8, 'Delta', 4.0 from rdb$database union all "
             "select 9, 'Eps', 0.1 from rdb$database union all select 9, 'Zeta', 0.2 from rdb$database");
    DataSetView view(&q);
    reports::RunContext ctx;
    ctx.connections.insert("lines", &view);
    ctx.setParam("TIT", "Sales by invoice");
    const auto p = reports::Project::load(project);
    const reports::Document doc = reports::layOut(*p, *p->report("grouped"), ctx);
    QCOMPARE(doc.pages.size(), size_t(1));
    const QStringList t = texts(doc);
    QCOMPARE(t, (QStringList{"Page 1", "Sales by invoice",
                             "Invoice 7", "No. Title Amount", "1", "Alpha", "2.5", "2", "Beta", "1.25", "3", "Gamma", "0.75",
                             "Invoice 8", "No. Title Amount", "4", "Delta", "4",
                             "Invoice 9", "No. Title Amount", "5", "Eps", "0.1", "6", "Zeta", "0.2",
                             "6", "8.80"}));
}

void TstReports::missingReceiptPrinterIsAnError()
{
    const int jobs = reports::printJobsStarted();
    m_main->Store().ReceiptPrinter = "No Such Printer 7781";
    m_main->Store().PrintTimes = 2;
    m_mod->RvProj.Printer = "Office";
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    QVERIFY_THROWS_EXCEPTION(reports::ReportError, m_mod->PrintReceipt(sampleHeader()));
    // Everything is back as it was, and nothing went to any printer.
    QCOMPARE(m_mod->RvProj.Engine, &m_mod->RvSystem2);
    QVERIFY(!m_mod->RvProj.Active());
    QCOMPARE(m_mod->RvProj.Printer, QString("Office"));
    QCOMPARE(reports::printJobsStarted(), jobs);

    // The Options test says so to the clerk, and never that it printed.
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("RadioButton1")->setChecked(true);
        pressButton(d, "Button3");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(m_answers->texts(),
             QStringList{"Error printing receipt! To setup receipt printer go to file options"});
    QCOMPARE(reports::printJobsStarted(), jobs);
}

void TstReports::receiptTestNeedsTillPaper()
{
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        pressButton(d, "Button3");
        d->findChild<QRadioButton *>("RadioButton1")->setChecked(true);
        d->findChild<QLineEdit *>("Edit7")->setText("x");
        pressButton(d, "Button3");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(m_answers->texts(), (QStringList{"Till paper receipt printer has not been selected!",
                                                      "Invalid value in the bottom feed lines field!"}));
}

void TstReports::defaultOutputChoices()
{
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    auto choose = [this](const char *button, const QString &file, int format) {
        m_answers->onDialog([=](QDialog *d) {
            d->findChild<QRadioButton *>(button)->setChecked(true);
            d->findChild<QComboBox *>("Format")->setCurrentIndex(format);
            d->findChild<QLineEdit *>("FileName")->setText(file);
            pressButton(d, "OkButton");
            return ui::mrCancel;
        });
    };
    const TDataMod::ReportRun run{"rec", {{"storename", "Corner Video"}}};
    choose("File", outPath("out"), 0);
    m_mod->RunReport(run);
    QVERIFY(pdfText(outPath("out.pdf")).contains("Corner Video"));
    choose("File", outPath("out.html"), 1);
    m_mod->RunReport(run);
    QVERIFY(QFile::exists(outPath("out.html")));
    choose("File", outPath("out.rtf"), 2);
    m_mod->RunReport(run);
    QVERIFY(QFile::exists(outPath("out.rtf")));

    // The preview: modal and maximised, with the report's pages.
    bool maximised = false;
    choose("Preview", QString(), 0);
    m_answers->onDialog([&](QDialog *d) {
        maximised = qobject_cast<QPrintPreviewDialog *>(d) && d->isMaximized();
        return ui::mrCancel;
    });
    m_mod->RunReport(run);
    QVERIFY(maximised);

    // Cancel produces nothing.
    m_answers->onDialog([](QDialog *d) {
        pressButton(d, "CancelButton");
        return ui::mrCancel;
    });
    m_mod->RunReport({"rec"});
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files).size(), 3);
}

void TstReports::failingReportRunIsShownAndSqlKept()
{
    // A run of the rental lines that fails once its query is made: shown,
    // the project closed, and the run's query gone with it.
    TDataMod::ReportRun failing = m_mod->PrepareRun(*reports::reportRow("Current Rentals"), {});
    failing.report = "NoSuchReport";
    m_mod->RunReport(failing);
    QCOMPARE(m_answers->texts(), QStringList{"The report project has no report \"NoSuchReport\""});
    QVERIFY(!m_mod->RvProj.Active());
    QVERIFY(m_mod->findChildren<storedb::Query *>("NoSuchReport").isEmpty());
    // The next run of the same rows reads its own SQL and prints.
    m_answers->clear();
    m_answers->onDialog([this](QDialog *d) {
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("FileName")->setText(outPath("current.pdf"));
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_mod->Run(*reports::reportRow("Current Rentals"), {});
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
    QVERIFY(pdfText(outPath("current.pdf")).contains("Current Rentals"));
}

void TstReports::currencyText()
{
    FormatSettings &fs = formatSettings();
    const FormatSettings saved = fs;
    fs.currencyString = "$";
    fs.currencyAfter = false;
    QCOMPARE(formatCurrency(Money::fromUnits(12345000)), QString("$1,234.50"));
    QCOMPARE(formatCurrency(-Money::fromUnits(8500)), QString("-$0.85"));
    QCOMPARE(formatCurrency(-Money::fromUnits(40)), QString("$0.00"));
    // The Options dialog's currency is in force after its OK.
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QComboBox *>("Symbol")->setCurrentText("£");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    m_main->findChild<QAction *>("Options1")->trigger();
    QCOMPARE(formatCurrency(Money::fromUnits(15000)), QString("£1.50"));
    fs = saved;
}

void TstReports::decimalTextsAsMoney_data()
{
    // A sum over a custom connection reads its texts as money, to the
    // 1/10000 unit: 1,234.5 is 12 345 000 units; 0.00005 rounds up to 1
    // unit, 0.00004 down to none; a text that is no number counts 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::newRow("thousands") << "1,234.5" << qint64(12345000);
    QTest::newRow("negative") << " -0.75 " << qint64(-7500);
    QTest::newRow("whole") << "42" << qint64(420000);
    QTest::newRow("fifth decimal up") << "0.00005" << qint64(1);
    QTest::newRow("fifth decimal down") << "0.00004" << qint64(0);
    QTest::newRow("point first") << ".1" << qint64(1000);
    QTest::newRow("not a number") << "$1.50" << qint64(0);
    QTest::newRow("two points") << "1.2.3" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TstReports::decimalTextsAsMoney()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QCOMPARE(reports::decimalMoney(text).units(), units);
}

void TstReports::receiptTextsStayInTheirBoxes()
{
    // A 40-character title and a due stamp with its time: the due column is
    // 0.57 in wide, the item column 1.09 in; nothing may print over the next
    // column or off the 2.8 in roll.
    const QString title = "The Extraordinarily Long Night Adventure";
    QCOMPARE(title.size(), 40);
    m_mod->ReceiptLines = {"12/19/26 7:00 PM", title, "$3.99", "X1", "Short", "$1.00"};
    m_mod->RvProj.Open();
    m_mod->RvProj.SelectReport("rec");
    m_mod->SetReceiptParams(sampleHeader());
    const reports::Document doc = m_mod->RvProj.Generate();
    m_mod->RvProj.Close();
    const QString pdf = outPath("stamp.pdf");
    reports::writePdf(doc, pdf);
    const PdfWords w = pdfAllWords(pdf);
    QVERIFY(!w.words.isEmpty());
    const QStringList faults = overprints(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(" | ")));
    // The title, too wide for its box even at the smallest size, prints
    // whole on more lines of its row.
    QVERIFY2(printsWhole(w, title), qPrintable(lines(pdfText(pdf)).join('|')));
    // The due stamp prints whole, its time under its date in the due column
    // (0.03 to 0.60 in from the region at 0.25 in: 18 to 61.2 pt).
    // (The header's print time also ends in AM or PM, at the right.)
    auto find = [&w](const QString &text) {
        for (const Word &x : w.words)
            if (x.text == text && x.box.left() < 61.2)
                return x.box;
        return QRectF();
    };
    const QRectF date = find("12/19/26"), time = find("7:00"), pm = find("PM");
    QVERIFY(!date.isNull() && !time.isNull() && !pm.isNull());
    QVERIFY(time.top() >= date.bottom() - 0.5);
    QVERIFY2(date.right() <= 61.2 && pm.right() <= 61.2,
             qPrintable(QString("%1 %2 %3").arg(date.left()).arg(date.right()).arg(pm.right())));
    // The row's price stays on the row's first line, the next row starts
    // below the time and below the title's last line.
    QVERIFY(find("X1").top() >= time.bottom() - 0.5);
    const auto last = std::find_if(w.words.begin(), w.words.end(), [](const Word &x) { return x.text == "Adventure"; });
    QVERIFY(last != w.words.end());
    QVERIFY(find("X1").top() >= last->box.bottom() - 0.5);
    // HTML hides and RTF holds to one line what a reader's wider font would spill.
    QVERIFY(reports::toHtml(doc).contains(".t{white-space:pre;overflow:hidden"));
    QVERIFY(!reports::toRtf(doc).contains("\\absw822\\ql"));
}

void TstReports::labelTitlesStayOnTheirLabel()
{
    // Three labels, titles centred in boxes 2.23 in wide 2.7 in apart: a
    // long title is cut at its box, never printed into the next label.
    const QString longTitle = "A Title Far Too Long To Fit On One Label Of The Sheet";
    m_mod->ReceiptLines.clear();
    for (const char *ref : {"A1", "B2", "C3"})
        m_mod->ReceiptLines << "Corner Video" << "Shelf" << ref << ref << longTitle;
    m_mod->RvProj.Open();
    m_mod->RvProj.SelectReport("barcodes");
    const reports::Document doc = m_mod->RvProj.Generate();
    m_mod->RvProj.Close();
    const QString pdf = outPath("titles.pdf");
    reports::writePdf(doc, pdf);
    const QStringList faults = overprints(pdfAllWords(pdf));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(" | ")));
    // Label 1's title box ends at 0.292 + 2.23 = 2.522 in = 181.6 pt.
    for (const Word &x : pdfAllWords(pdf).words)
        if (x.box.top() > 0.75 * 72 && x.box.left() < 2.5 * 72)
            QVERIFY2(x.box.right() <= 181.6, qPrintable(x.text));
}

void TstReports::receiptPageEndsWithItsContent()
{
    // Three rows: the gap 0.07 in above the region, header 1.92, titles
    // 0.16, rows 3 x 0.17 = 0.51, totals 3.06, and the same 0.07 below:
    // 5.79 in = 416.88 pt (whole points in the file), not the 60 in of the
    // roll's longest page.
    const QString pdf = outPath("short.pdf");
    reports::writePdf(receipt(3, sampleHeader()), pdf);
    const PdfWords w = pdfAllWords(pdf);
    QCOMPARE(w.pages.size(), 1);
    QVERIFY2(qAbs(w.pages[0].height() - 416.88) < 0.5, qPrintable(QString::number(w.pages[0].height())));
    QVERIFY(w.pages[0].height() < 15 * 72);
    // The writer keeps page sizes in whole points: 2.8 in = 201.6 pt as 202.
    QVERIFY(qAbs(w.pages[0].width() - 201.6) < 0.5);
    // 400 rows: page 1 holds the gap, header, titles and rows 1 to 339
    // (57.63 in) and the gap: 0.07 + 1.92 + 0.16 + 57.63 + 0.07 = 59.85 in
    // = 4309.2 pt; page 2 holds the gap 0.07, titles
    // 0.16, rows 340 to 400 (61 x 0.17 = 10.37), totals 3.06 and 0.07:
    // 13.73 in = 988.56 pt.
    const QString longPdf = outPath("long2.pdf");
    reports::writePdf(receipt(400, sampleHeader()), longPdf);
    const PdfWords l = pdfAllWords(longPdf);
    QCOMPARE(l.pages.size(), 2);
    QVERIFY2(qAbs(l.pages[0].height() - 4309.2) < 0.5, qPrintable(QString::number(l.pages[0].height())));
    QVERIFY2(qAbs(l.pages[1].height() - 988.56) < 0.5, qPrintable(QString::number(l.pages[1].height())));
}

void TstReports::rtfWritesFillsAsShapes()
{
    // A dark band (#004080) with white text on it, and one bar of a code.
    reports::Document doc;
    doc.pages.emplace_back();
    doc.pages.back().size = QSizeF(8.5, 11);
    reports::Primitive band;
    band.kind = reports::Primitive::Rect;
    band.box = QRectF(0.5, 1, 2, 0.25);
    band.fill = QColor("#004080");
    doc.pages.back().items.push_back(band);
    reports::Primitive bar = band;
    bar.box = QRectF(1, 2, 0.01, 0.25);
    bar.fill = Qt::black;
    doc.pages.back().items.push_back(bar);
    reports::Primitive text;
    text.text = "Invoice 7";
    text.box = QRectF(0.6, 1.05, 1, 0.2);
    text.color = Qt::white;
    text.font = doc.fontIndex(reports::FontStyle());
    doc.pages.back().items.push_back(text);
    const QByteArray rtf = reports::toRtf(doc);
    // The band: left 0.5 in = 720 twips, top 1440, right 2.5 in = 3600,
    // bottom 1.25 in = 1800; its colour 0x00 + 0x40 * 256 + 0x80 * 65536 =
    // 16384 + 8388608 = 8404992; below the text.
    QVERIFY(rtf.contains("{\\shp{\\*\\shpinst\\shpleft720\\shptop1440\\shpright3600\\shpbottom1800"));
    QVERIFY(rtf.contains("{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}"
                         "{\\sp{\\sn fillType}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv 8404992}}"));
    QCOMPARE(rtf.count("\\shpfblwtxt1"), 2);
    // The bar: black, 0; no outline on either.
    QVERIFY(rtf.contains("{\\sp{\\sn fillColor}{\\sv 0}}"));
    QCOMPARE(rtf.count("{\\sp{\\sn fLine}{\\sv 0}}"), 2);
    // Older readers get both fill colours of the drawing object.
    QVERIFY(rtf.contains("\\dpfillfgcr0\\dpfillfgcg64\\dpfillfgcb128\\dpfillbgcr0\\dpfillbgcg64\\dpfillbgcb128\\dpfillpat1"));
}

void TstReports::printerChosenInPrintDialog()
{
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    const TDataMod::ReportRun run{"rec", {{"storename", "Corner Video"}}};
    const QString pdf = outPath("printed.pdf");
    QString preselected = "unset";
    int copies = 0;
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("Printer")->setChecked(true);
        d->findChild<QSpinBox *>("Copies")->setValue(2);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    // The system's print dialog, the default printer preselected; the
    // worker chooses where it prints (here a file, as a printer would).
    m_answers->onDialog([&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        if (!dialog)
            return ui::mrCancel;
        preselected = dialog->printer()->printerName();
        copies = dialog->printer()->copyCount();
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        return ui::mrOk;
    });
    m_mod->RunReport(run);
    QCOMPARE(m_answers->dialogs.size(), 2);
    QCOMPARE(preselected, QPrinterInfo::defaultPrinterName());
    QCOMPARE(copies, 2);
    QVERIFY(pdfText(pdf).contains("Corner Video"));
    QVERIFY(m_answers->messages.isEmpty());

    // Cancelled there, nothing prints.
    const int jobs = reports::printJobsStarted();
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("Printer")->setChecked(true);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_answers->onDialog([](QDialog *) { return ui::mrCancel; });
    m_mod->RunReport(run);
    QCOMPARE(m_answers->dialogs.size(), 4);
    QCOMPARE(reports::printJobsStarted(), jobs);
    QVERIFY(m_answers->messages.isEmpty());
}

void TstReports::printJobsAndPdfsCarryTheReportTitle()
{
    // A run with a title names its print job and its PDF after it; one
    // without (the label sheet, the receipt run here) after the report.
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    const struct {
        QString title;
        QString expected;
    } cases[] = {{"Rentals Report", "Rentals Report"}, {QString(), "REC"}}; // as the project spells it
    for (const auto &c : cases) {
        TDataMod::ReportRun r{"rec", {{"storename", "Corner Video"}}};
        r.title = c.title;
        QString job = "unset";
        m_answers->onDialog([](QDialog *d) {
            d->findChild<QRadioButton *>("Printer")->setChecked(true);
            pressButton(d, "OkButton");
            return ui::mrCancel;
        });
        m_answers->onDialog([&job](QDialog *d) {
            if (auto *dialog = qobject_cast<QPrintDialog *>(d))
                job = dialog->printer()->docName();
            return ui::mrCancel;
        });
        m_mod->RunReport(r);
        QCOMPARE(job, c.expected);

        const QString pdf = outPath("titled.pdf");
        QFile::remove(pdf);
        m_answers->onDialog([pdf](QDialog *d) {
            d->findChild<QRadioButton *>("File")->setChecked(true);
            d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
            d->findChild<QLineEdit *>("FileName")->setText(pdf);
            pressButton(d, "OkButton");
            return ui::mrCancel;
        });
        m_mod->RunReport(r);
        QCOMPARE(pdfInfo(pdf).title, c.expected);
    }
    QVERIFY(m_answers->messages.isEmpty());
}

void TstReports::referenceCode128CannotCarryIsRefused()
{
    // "Ł" lies outside Latin-1: its code would scan back as "?77".
    m_mod->ReceiptLines = {"Corner Video", "Shelf", "A1001", "A1001", "T1",
                           "Corner Video", "Shelf", "Ł77", "Ł77", "T2"};
    QVERIFY_THROWS_EXCEPTION(reports::ReportError, reports::code128("Ł77", 0.01, 0.25));
    try {
        reports::code128("Ł77", 0.01, 0.25);
    } catch (const reports::ReportError &e) {
        QVERIFY2(e.message().contains("\"Ł77\""), qPrintable(e.message()));
    }
    // A sheet run says so, and writes nothing.
    m_answers->onDialog([this](QDialog *d) {
        d->findChild<QRadioButton *>("File")->setChecked(true);
        d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("FileName")->setText(outPath("refused.pdf"));
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    m_mod->RunReport({"barcodes"});
    QCOMPARE(m_answers->texts().size(), 1);
    QVERIFY2(m_answers->texts().value(0).contains("\"Ł77\""), qPrintable(m_answers->texts().join('|')));
    QVERIFY(!QFile::exists(outPath("refused.pdf")));
    // Latin-1 references still encode.
    QVERIFY(!reports::code128("A-1001", 0.01, 0.25).bars.empty());
}

void TstReports::projectFieldsChecked()
{
    // The whole stored project loads with every bound field declared.
    QFile file(":/reports/vantorel-reports.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    const auto project = reports::Project::load(stored);
    QCOMPARE(project->reportNames(), (QStringList{"REC", "barcodes", "RentalReports", "RentItems", "MemList", "ProdList",
                                                  "Reservations", "Top20", "movieperformance", "Undermovie", "Debtors",
                                                  "Returns", "prepaid", "renreport", "salesrep", "voidtrans",
                                                  "Revreport"}));

    auto refusal = [](const QByteArray &json) {
        try {
            reports::Project::load(json);
        } catch (const reports::ReportError &e) {
            return e.message();
        }
        return QString();
    };
    // A misspelt field of the receipt's rows, of a label, of a group key,
    // of a qualified binding and of a sum: each refused naming the report
    // and the field.
    QByteArray rec = stored;
    QVERIFY(rec.contains("\"value\": \"item\""));
    rec.replace("\"value\": \"item\"", "\"value\": \"itme\"");
    QString m = refusal(rec);
    QVERIFY2(m.contains("report REC") && m.contains("\"itme\""), qPrintable(m));
    QByteArray labels = stored;
    labels.replace("\"value\": \"title2\"", "\"value\": \"titel2\"");
    m = refusal(labels);
    QVERIFY2(m.contains("report barcodes") && m.contains("\"titel2\""), qPrintable(m));

    const QByteArray small = R"({
      "dataViews": {"Lines": {"connection": "lines", "fields": ["TRANSID", "TITLE", "AMOUNT"]}},
      "reports": [{"name": "Grouped", "pages": [{"regions": [{"height": 10, "bands": [
        {"name": "Trans", "kind": "groupHeader", "view": "Lines", "groupKey": "TRANSID", "height": 0.4},
        {"name": "Line", "kind": "data", "view": "Lines", "height": 0.28, "items": [{"value": "Lines.TITLE"}]},
        {"name": "Sums", "kind": "bodyFooter", "height": 0.5, "items": [
          {"kind": "calc", "op": "sum", "controller": "Line", "field": "AMOUNT"}]}]}]}]}]
    })";
    QVERIFY(refusal(small).isEmpty());
    const QList<QPair<QByteArray, QByteArray>> typos = {
        {"\"groupKey\": \"TRANSID\"", "\"groupKey\": \"TRANSIDD\""},
        {"Lines.TITLE", "Lines.TITEL"},
        {"\"field\": \"AMOUNT\"", "\"field\": \"AMOUNTS\""},
    };
    for (const auto &typo : typos) {
        QByteArray json = small;
        json.replace(typo.first, typo.second);
        const QString misspelt = QString::fromLatin1(typo.second).section('"', -2, -2).section('.', -1);
        m = refusal(json);
        QVERIFY2(m.contains("report Grouped") && m.contains(misspelt, Qt::CaseInsensitive), qPrintable(m));
    }
}

void TstReports::pageFurnitureTakesItsSettings()
{
    // One shared footer, placed by each use's settings: the page number
    // where the layout had it, the "Page" caption only where it had one.
    const QByteArray json = R"({
      "furniture": {"Footer": {"settings": {"label": false, "numberX": 0.67, "what": "Tit"}, "items": [
        {"when": "label", "x": 0.3, "text": "Page"},
        {"x": "$numberX", "y": 10.3, "value": "Report.CurrentPage"},
        {"x": 7.3, "value": "Param.$what"}]}},
      "reports": [
        {"name": "Plain", "pages": [{"items": [{"kind": "furniture", "ref": "Footer"}]}]},
        {"name": "Moved", "pages": [{"items": [{"x": 1, "text": "Own"},
          {"kind": "furniture", "ref": "Footer", "settings": {"label": true, "numberX": 0.27, "what": "P1"}}]}]}]
    })";
    const auto project = reports::Project::load(json);
    const std::vector<reports::Item> &plain = project->report("Plain")->pages.front().items;
    QCOMPARE(plain.size(), size_t(2));
    QCOMPARE(plain[0].x, 0.67);
    QCOMPARE(plain[0].y, 10.3);
    QCOMPARE(plain[1].value.terms.front().name, QString("tit"));
    const std::vector<reports::Item> &moved = project->report("Moved")->pages.front().items;
    QCOMPARE(moved.size(), size_t(4)); // its own item first, then the footer's in order
    QCOMPARE(moved[0].value.terms.front().name, QString("Own"));
    QCOMPARE(moved[1].value.terms.front().name, QString("Page"));
    QCOMPARE(moved[2].x, 0.27);
    QCOMPARE(moved[3].value.terms.front().name, QString("p1"));
    // A setting the piece does not have is refused, naming it.
    QByteArray misspelt = json;
    misspelt.replace("\"numberX\": 0.27", "\"numbreX\": 0.27");
    QString refusal;
    try {
        reports::Project::load(misspelt);
    } catch (const reports::ReportError &e) {
        refusal = e.message();
    }
    QVERIFY2(refusal.contains("report Moved") && refusal.contains("\"numbreX\""), qPrintable(refusal));

    // The stored layouts keep their page numbers where each had it.
    QFile file(":/reports/vantorel-reports.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto stored = reports::Project::load(file.readAll());
    // The rental, return and renewal reports at 0.27 in, the prepaid list,
    // the plain lists and the sales and voided lists at 0.67 in, the revenue
    // summary at 0.57 in.
    const QList<QPair<const char *, double>> numbers = {
        {"RentalReports", 0.27},   {"Returns", 0.27},   {"renreport", 0.27}, {"prepaid", 0.67},
        {"RentItems", 0.67},       {"MemList", 0.67},   {"ProdList", 0.67},  {"Reservations", 0.67},
        {"Top20", 0.67},           {"Debtors", 0.67},   {"Undermovie", 0.67}, {"movieperformance", 0.67},
        {"salesrep", 0.67},        {"voidtrans", 0.67}, {"Revreport", 0.57}};
    for (const auto &n : numbers) {
        double x = -1;
        for (const reports::Item &it : stored->report(n.first)->pages.front().items)
            if (!it.value.terms.empty() && it.value.terms.front().name == "currentpage")
                x = it.x;
        QVERIFY2(qFuzzyCompare(x, n.second), n.first);
    }
}

// Every file a report is written to, on a disk that fills up while it is
// written: the write fails with the system's reason, naming the file, and
// leaves nothing behind (neither the file nor a scratch file beside it).
void TstReports::fullDiskLeavesNoFileAndSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"report PDF", "report HTML", "report RTF", "label PDF", "PDF from the print dialog"})
        QTest::newRow(kind) << QString(kind);
}

void TstReports::fullDiskLeavesNoFileAndSaysWhy()
{
    QFETCH(QString, kind);
    reports::Document doc;
    if (kind == "label PDF") {
        m_mod->ReceiptLines.clear();
        for (int i = 1; i <= 30; ++i)
            m_mod->ReceiptLines << "Corner Video" << "Shelf" << QString::number(i) << QString::number(i) << "Title";
        m_mod->RvProj.Open();
        m_mod->RvProj.SelectReport("barcodes");
        doc = m_mod->RvProj.Generate();
        m_mod->RvProj.Close();
    } else {
        doc = receipt(60, sampleHeader());
    }
    auto write = [&](const QString &path) {
        if (kind == "report HTML") {
            reports::writeHtml(doc, path);
        } else if (kind == "report RTF") {
            reports::writeRtf(doc, path);
        } else if (kind == "PDF from the print dialog") {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            reports::printDocument(doc, printer);
        } else {
            reports::writePdf(doc, path);
        }
    };
    const qint64 limit = 4096;
    // With room enough the file is written whole, and is bigger than the
    // room the disk has below.
    const QString whole = outPath("whole");
    write(whole);
    QVERIFY2(QFileInfo(whole).size() > limit, qPrintable(QString::number(QFileInfo(whole).size())));

    QTemporaryDir full;
    const QString path = full.filePath("out");
    const QString said = filelimit::runWithFileLimit(limit, [&] {
        try {
            write(path);
        } catch (const reports::ReportError &e) {
            return e.message();
        }
        return QString("written");
    });
    QCOMPARE(said, QString("Cannot write %1: %2").arg(path, filelimit::tooLargeReason()));
    QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

namespace {

// Every row at the widest of what each field can hold: dates of the
// twelve months on the 28th, as the data sets print a date and time;
// 8-digit numbers; the 14-character amount and an 8-digit count on the
// first row (so that their sums are as wide), nothing on the others; a
// transaction number that changes on every row, so that its group bands
// print every row; other texts short.
struct WidestRows {
    static constexpr int kRows = 12;

    static QString kept(QString text) { return text.replace(' ', QChar(reports::kKeepTogether)); }

    static bool isDate(const QString &f)
    {
        return QStringList{"tdate", "rentaldate", "duedate", "lastrented", "retdate", "olddue", "newdue", "rented",
                           "ddate", "due"}
            .contains(f);
    }
    static bool isNumber(const QString &f)
    {
        return QStringList{"id", "cid", "subsid", "dtid", "wid", "dwid", "filmid", "prodid", "ref", "itemnum"}.contains(f);
    }
    static bool isAmount(const QString &f)
    {
        return QStringList{"subtotal", "total", "tax1", "tax2", "amount", "accbal", "bal", "price"}.contains(f);
    }
    static bool isCount(const QString &f)
    {
        return QStringList{"qty", "pts", "rentals", "num", "stocklevel", "reorderlevel"}.contains(f);
    }
    static bool isFixedForm(const QString &f) { return isDate(f) || isNumber(f) || isAmount(f) || isCount(f) || f == "transid"; }

    static QString value(const QString &field, int row)
    {
        const QString f = field.toLower();
        if (isDate(f))
            return kept(QLocale().toString(QDate(2026, row + 1, 28), QLocale::ShortFormat)) + ' ' + kept("12:58 PM");
        if (f == "transid")
            return QString("8888888%1").arg(row % 10);
        if (isNumber(f))
            return "88888888";
        if (isAmount(f))
            return row == 0 ? "-99,999,999.99" : "0.00";
        if (isCount(f))
            return row == 0 ? "99999999" : "0";
        return "x";
    }
};

// Rows whose fields print what Values makes of each field and row, as many
// rows as it has.
template <class Values>
class RowsOf : public reports::DataView {
public:
    void first() override { m_row = 0; }
    bool eof() const override { return m_row >= Values::kRows; }
    void next() override { ++m_row; }
    QString text(const QString &field) const override { return Values::value(field, m_row); }

private:
    int m_row = Values::kRows;
};

// The program's report project; null when it cannot be read.
std::shared_ptr<const reports::Project> programProject()
{
    QFile file(":/reports/vantorel-reports.json");
    return file.open(QIODevice::ReadOnly) ? reports::Project::load(file.readAll()) : nullptr;
}

// A run of a report whose every data view reads the rows.
reports::RunContext readingEveryView(const reports::Project &project, reports::DataView &rows)
{
    reports::RunContext ctx;
    for (const reports::DataViewDef &v : project.dataViews)
        ctx.connections.insert(v.connection.toLower(), &rows);
    return ctx;
}

} // namespace

void TstReports::everyFieldPrintsItsWidestValueWhole()
{
    const auto project = programProject();
    QVERIFY(project);
    for (const QString &name : project->reportNames()) {
        const reports::ReportDef *report = project->report(name);
        RowsOf<WidestRows> rows;
        reports::RunContext ctx = readingEveryView(*project, rows);
        ctx.printedAt = QDateTime(QDate(2026, 12, 28), QTime(12, 58));
        // The fields each layout prints, and its hooks (which change nothing here).
        QSet<QString> fields;
        for (const reports::PageDef &page : report->pages)
            for (const reports::Region &region : page.regions)
                for (const reports::Band &band : region.bands) {
                    if (!band.beforePrint.isEmpty())
                        ctx.hooks.insert(band.beforePrint.toLower(), [](reports::BandPrint &) {});
                    for (const reports::Item &item : band.items)
                        if (item.kind == reports::Item::Text && item.value.terms.size() == 1
                            && item.value.terms.front().kind == reports::Expression::Term::Field
                            && WidestRows::isFixedForm(item.value.terms.front().name))
                            fields.insert(item.value.terms.front().name);
                }
        const QStringList printed = texts(reports::layOut(*project, *report, ctx));
        const QString all = printed.join('\n');
        auto whole = [&printed](const QString &part) {
            return std::any_of(printed.begin(), printed.end(), [&](const QString &t) { return t.contains(part); });
        };
        // Each part that stays together (a date, a time, a number) prints
        // whole on one line.
        for (const QString &field : fields)
            for (int row = 0; row < WidestRows::kRows; ++row)
                for (const QString &part : WidestRows::value(field, row).split(' '))
                    QVERIFY2(whole(QString(part).replace(QChar(reports::kKeepTogether), ' ')),
                             qPrintable(QString("%1: %2 of row %3 (%4) in: %5").arg(name, field).arg(row).arg(part, all)));
        // The page furniture's date of printing too, and the sums of the
        // widest amount and count.
        if (report->pages.front().items.size() > 0 && name != "REC" && name != "barcodes")
            QVERIFY2(whole(QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat)), qPrintable(name));
        if (name == "salesrep")
            for (const char *sum : {"99999999", "-99,999,999.99", "-99999999.99"})
                QVERIFY2(printed.contains(sum), qPrintable(sum + (" in: " + all)));
        if (name == "Debtors")
            QVERIFY2(printed.contains("-99,999,999.99"), qPrintable(all));
    }
}

namespace {

// Rows whose texts are far wider than their columns: references of 60
// digits that differ only in their last two, other texts of 150 characters
// in words; dates, numbers and amounts as the widest rows have them.
struct LongRows {
    static constexpr int kRows = 3;

    static QString value(const QString &field, int row)
    {
        const QString f = field.toLower();
        if (f == "ref" || f == "itemnum")
            return QString("1234567890").repeated(6).left(58) + QString::number(row).rightJustified(2, '0');
        if (WidestRows::isFixedForm(f))
            return WidestRows::value(f, row);
        const QString words = QString("%1 of row %2 runs on past its column ").arg(f).arg(row);
        return words.repeated(150 / words.size() + 1).left(150).trimmed();
    }
};

// The same, enough of them to fill several pages.
struct FortyLongRows : LongRows {
    static constexpr int kRows = 40;
};

} // namespace

void TstReports::longTextsWrapWithoutOverprinting()
{
    // Every report but the label sheet (whose rows keep their height),
    // every row: each text bound to fields prints whole (its lines follow
    // each other in the pages the preview and every output show), and no
    // word prints over another, however many lines the texts take.
    const auto project = programProject();
    QVERIFY(project);
    for (const QString &name : project->reportNames()) {
        if (name == "barcodes")
            continue;
        const reports::ReportDef *report = project->report(name);
        RowsOf<LongRows> rows;
        reports::RunContext ctx = readingEveryView(*project, rows);
        // The texts each data row prints: its fields with the fixed texts
        // between them.
        QList<const reports::Expression *> bound;
        for (const reports::PageDef &page : report->pages)
            for (const reports::Region &region : page.regions)
                for (const reports::Band &band : region.bands) {
                    if (!band.beforePrint.isEmpty())
                        ctx.hooks.insert(band.beforePrint.toLower(), [](reports::BandPrint &) {});
                    for (const reports::Item &item : band.items) {
                        const auto &terms = item.value.terms;
                        const bool fields = item.kind == reports::Item::Text && !terms.empty()
                            && std::all_of(terms.begin(), terms.end(), [](const reports::Expression::Term &t) {
                                   return t.kind == reports::Expression::Term::Field
                                       || t.kind == reports::Expression::Term::Literal;
                               })
                            && std::any_of(terms.begin(), terms.end(), [](const reports::Expression::Term &t) {
                                   return t.kind == reports::Expression::Term::Field;
                               });
                        if (fields)
                            bound << &item.value;
                    }
                }
        const reports::Document doc = reports::layOut(*project, *report, ctx);
        const QString printed = texts(doc).join(QString()).remove(' ').replace(QChar(reports::kKeepTogether), QString());
        for (const reports::Expression *e : bound)
            for (int row = 0; row < LongRows::kRows; ++row) {
                QString whole;
                for (const reports::Expression::Term &t : e->terms)
                    whole += t.kind == reports::Expression::Term::Literal ? t.name : LongRows::value(t.name, row);
                whole.remove(' ').remove(QChar(reports::kKeepTogether));
                QVERIFY2(printed.contains(whole), qPrintable(QString("%1: %2").arg(name, whole)));
            }
        const QString pdf = outPath(name + ".pdf");
        reports::writePdf(doc, pdf);
        const QStringList faults = overprints(pdfAllWords(pdf));
        QVERIFY2(faults.isEmpty(), qPrintable(name + ": " + faults.mid(0, 10).join(" | ")));
    }
}

void TstReports::grownRowsBreakToTheNextPageWhole()
{
    // Forty rows of the rental reports' layout, each with its group bands,
    // many lines tall: a row that no longer fits below the last goes whole
    // to the next page, so every reference prints whole on one page and no
    // text runs below the region (0.1 + 10 = 10.1 in = 727.2 pt) into the
    // page number and date at 10.3 in = 741.6 pt.
    const auto project = programProject();
    QVERIFY(project);
    RowsOf<FortyLongRows> rows;
    reports::RunContext ctx = readingEveryView(*project, rows);
    const QString pdf = outPath("grown.pdf");
    reports::writePdf(reports::layOut(*project, *project->report("RentalReports"), ctx), pdf);
    const PdfWords w = pdfAllWords(pdf);
    QVERIFY2(w.pages.size() > 2, qPrintable(QString::number(w.pages.size())));
    for (int row = 0; row < FortyLongRows::kRows; ++row)
        QVERIFY2(printsWhole(w, FortyLongRows::value("REF", row)), qPrintable(QString::number(row)));
    for (const Word &x : w.words)
        QVERIFY2(x.box.bottom() <= 727.2 + 0.5 || x.box.top() >= 741.6 - 0.5,
                 qPrintable(QString("%1 at %2 pt on page %3").arg(x.text).arg(x.box.top()).arg(x.page)));
}

void TstReports::previewOpensWithAPageAndPrintShowing()
{
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    m_answers->onDialog([](QDialog *d) {
        d->findChild<QRadioButton *>("Preview")->setChecked(true);
        pressButton(d, "OkButton");
        return ui::mrCancel;
    });
    QRect shownAt;
    QSize pageArea;
    bool printShows = false;
    m_answers->onDialog([&](QDialog *d) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(d);
        if (!preview)
            return int(ui::mrCancel);
        // As on a desktop whose window manager does not maximise it.
        preview->setWindowState(Qt::WindowNoState);
        preview->show();
        if (!QTest::qWaitForWindowExposed(preview))
            qWarning("the preview was not shown");
        QCoreApplication::processEvents();
        shownAt = preview->frameGeometry();
        if (auto *view = preview->findChild<QPrintPreviewWidget *>())
            if (auto *area = view->findChild<QAbstractScrollArea *>())
                pageArea = area->viewport()->size();
        for (QToolBar *bar : preview->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (action->text().remove('&') == "Print" && bar->widgetForAction(action))
                    printShows = bar->widgetForAction(action)->isVisible();
        preview->hide();
        return int(ui::mrCancel);
    });
    m_mod->RunReport({"rec", {{"storename", "Corner Video"}}});
    QVERIFY(m_answers->messages.isEmpty());
    // Inside the screen's free area, with room for a page and the command
    // to print it.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(free.contains(shownAt), qPrintable(QString("%1x%2 at %3,%4 on %5x%6").arg(shownAt.width()).arg(shownAt.height())
                                                   .arg(shownAt.x()).arg(shownAt.y()).arg(free.width()).arg(free.height())));
    QVERIFY2(pageArea.width() >= 400 && pageArea.height() >= 300,
             qPrintable(QString("%1x%2").arg(pageArea.width()).arg(pageArea.height())));
    QVERIFY(printShows);
}

void TstReports::fileNameWithoutFolderGoesToDocuments()
{
    // HOME is this test's own folder: the documents folder lies in it.
    QTemporaryDir home, working;
    struct Restored {
        QByteArray home = qgetenv("HOME");
        QString working = QDir::currentPath();
        ~Restored()
        {
            QDir::setCurrent(working);
            qputenv("HOME", home);
        }
    } restored;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(home.path()));
    QVERIFY(QDir().mkpath(documents));
    // The program's working folder: nothing may be written there.
    QVERIFY(QDir::setCurrent(working.path()));
    m_mod->ReceiptLines = {"X1", "Item", "$1.00"};
    auto toFile = [this](const QString &name) {
        m_answers->onDialog([=](QDialog *d) {
            d->findChild<QRadioButton *>("File")->setChecked(true);
            d->findChild<QComboBox *>("Format")->setCurrentIndex(0);
            d->findChild<QLineEdit *>("FileName")->setText(name);
            pressButton(d, "OkButton");
            return ui::mrCancel;
        });
    };
    toFile("typed");
    m_mod->RunReport({"rec", {{"storename", "Corner Video"}}});
    QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join('|')));
    QVERIFY(pdfText(documents + "/typed.pdf").contains("Corner Video"));
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A folder that does not exist under it: the error names the full path.
    toFile("no such folder/typed.pdf");
    m_mod->RunReport({"rec", {{"storename", "Corner Video"}}});
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY2(m_answers->messages[0].text.contains(documents + "/no such folder/typed.pdf"),
             qPrintable(m_answers->messages[0].text));
}

VANTOREL_TEST_MAIN(TstReports)
#include "tst_reports.moc"
