#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include "answerer.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportrender.h"
#include "reports/datasetview.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "core/money.h"
#include "core/textformat.h"
#include "testcontext.h"
#include "testmain.h"
#include "testprogram.h"

namespace {

// Runs a command-line tool and gives its standard output.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", args << pdf << "-");
}

int pdfPages(const QString &pdf)
{
    const QString info = run("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The non-empty lines of a text, trimmed and with runs of blanks made one.
QStringList lines(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split('\n')) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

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
        m_store = m_main;
        m_mod = DataMod;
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
    run("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, outPath("labels")});
    QStringList decoded = run("zbarimg", {"-q", outPath("labels.png")}).split('\n', Qt::SkipEmptyParts);
    decoded.sort();
    QCOMPARE(decoded, (QStringList{"CODE-128:A1001", "CODE-128:B2002", "CODE-128:C3003", "CODE-128:D4004"}));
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
    m_main->ReceiptPrinter = "No Such Printer 7781";
    m_main->PrintTimes = 2;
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
    const TDataMod::ReportRun run{"rec", nullptr, QString(), {{"storename", "Corner Video"}}};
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
    m_mod->RunReport({"rec", nullptr, QString(), {}});
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files).size(), 3);
}

void TstReports::failingReportRunIsShownAndSqlKept()
{
    const QString stored = m_mod->Query1->SQL();
    m_mod->RunReport({"NoSuchReport", m_mod->Query1, " and TRANS.TDATE>='2024-03-01'", {}});
    QCOMPARE(m_answers->texts(), QStringList{"The report project has no report \"NoSuchReport\""});
    QCOMPARE(m_mod->Query1->SQL(), stored);
    QVERIFY(!m_mod->RvProj.Active());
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

VANTOREL_TEST_MAIN(TstReports)
#include "tst_reports.moc"
