// Taking payment for a rental: the payment dialog's boxes, prompts, Enter
// order and refusal, and the one transaction that stores a rental, on a
// real store with the lines built by the pricing core.
#include <QtTest>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "answerer.h"
#include "layoutcheck.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "counter/TransForm.h"
#include "counter/counter.h"
#include "counter/transview.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "counter/rentform.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/rentalpayment.h"
#include "pdfread.h"
#include "pty.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportrender.h"
#include "shell/MainForm.h"
#include "shell/finput.h"
#include "storedb/dataset.h"
#include "testprogram.h"

using namespace counter;

namespace {

// The payment receipt laid out as the receipt printer would get it, written
// to the PDF file named by `pdf` at the time of printing.
std::function<void(const QStringList &, const ReceiptHeader &)> receiptToPdf(TDataMod &mod, const QString &pdf)
{
    return [&mod, &pdf](const QStringList &rows, const ReceiptHeader &header) {
        mod.ReceiptLines = rows;
        TReportProject &project = mod.RvProj;
        project.Open();
        project.SelectReport("rec");
        mod.SetReceiptParams(header);
        reports::writePdf(project.Generate(), pdf);
        project.Close();
    };
}

Money M(double value) { return Money::fromDouble(value); }

// Due in three days at 6 PM.
double dueIn3() { return toDayCount(QDateTime(QDate::currentDate().addDays(3), QTime(18, 0))); }

// Items of the fixture: FILMID, REF, TITLE, AVAIL, STATE. M1 is a disc with
// two titles.
const struct {
    int filmid;
    const char *ref;
    const char *title;
    const char *avail;
    int state;
} kItems[] = {{101, "R1", "Alpha", "Available", 0},  {102, "R2", "Beta", "Available", 0},
              {103, "M1", "Gamma", "Available", 0},  {104, "M1", "Delta", "Available", 0},
              {105, "S1", "Sold Title", "For Sale", 1}};

// Sets a dialog's box and leaves it, as tabbing out of it does.
void type(Tfpayinfo *d, const char *box, const QString &text)
{
    d->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(text);
    QVERIFY(QMetaObject::invokeMethod(d, (QByteArray(box) + "Exit").constData()));
}

QString text(QDialog *d, const char *name)
{
    if (auto *e = d->findChild<QLineEdit *>(QString::fromLatin1(name)))
        return e->text();
    return d->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// The input dialog's answer to a number prompt.
ScriptedAnswerer::DialogStep giveNumber(const QString &number)
{
    return [number](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText(number);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

} // namespace

class TstPayment : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void leadingAmount_data();
    void leadingAmount();
    void dialogOpensWithDueInCash();
    void dialogChangeAndDue();
    void dialogRefusesWhileDue();
    void dialogTenderNumbers();
    void dialogEnterOrder();
    void dialogViewModeKeepsValues();
    void dialogTotalsShowWhole();

    void twoRentalsWithDiscount();
    void accountChargeAndPayment_data();
    void accountChargeAndPayment();
    void prepaidPurchaseAndUse();
    void saleLineProductAndReorder_data();
    void saleLineProductAndReorder();
    void unlimitedPlanFreeLinesAndOffer1();
    void negativeTotalIsCreditedOnly();
    void failureOnLastRowStoresNothing();
    void itemTakenMeanwhileFails_data();
    void itemTakenMeanwhileFails();
    void numbersStoredEnciphered();
    void numberPromptsFitTheirColumns_data();
    void numberPromptsFitTheirColumns();
    void wholeRoadReceiptAndDrawer();
    void changesMeanwhileAreKept();
    void twoCountersOneItemAtOnce();
    void receiptFirstPrintAndReprintAgree();
    void noReceiptPrinterChosen();

private:
    QVariant val(const QString &sql, const QVariantList &params = {});
    void exec(const QString &sql, const QVariantList &params = {});
    RentalPricing pricing() const;
    // A rental line of the fixture's item at 3.00 (or the price given),
    // tax 1 on it.
    void rent(RentalPricing &p, int filmid, double price = 3.00, bool usePrepaid = false);
    RentalPaymentInput input(const RentalPricing &p) const;
    // A snapshot of every table the payment writes.
    QString storeState();
    // The payment dialog step: sets the boxes, leaves each, presses Accept.
    static ScriptedAnswerer::DialogStep pay(QList<QPair<QString, QString>> boxes = {});

    TestProgram *m_program = nullptr;
    TMain *m_main = nullptr;
};

void TstPayment::init()
{
    m_program = new TestProgram;
    m_program->answers.onDialog(TestProgram::logIn("Admin", ""));
    m_main = m_program->start();
    m_program->answers.clear();
    m_main->Store().ReceiptPaper = 2; // no receipt unless a test asks for one
    exec("insert into subscribers (subsid, id, firstname, initial, lastname, accbal, prerentals)"
         " values (1, 'C-100', 'Ada', 'Q', 'Quill', 20.00, 0)");
    exec("insert into points (subsid, pts) values (1, 12)");
    for (const auto &i : kItems)
        exec("insert into inventory (filmid, ref, title, avail, state, catid, tax1, tax2) values (?, ?, ?, ?, ?, 1, 1, 0)",
             {i.filmid, i.ref, i.title, i.avail, i.state});
    exec("insert into products (prodid, id, name, price, stocklevel, reorderlevel) values (201, 'P1', 'Pop Corn', 2.00, 5, 3)");
    exec("update closdays set tax1 = 'GST', tax2 = 'PST'");
}

void TstPayment::cleanup()
{
    delete m_program;
    m_program = nullptr;
    m_main = nullptr;
}

QVariant TstPayment::val(const QString &sql, const QVariantList &params) { return m_main->Store().DataConn->scalar(sql, params); }

void TstPayment::exec(const QString &sql, const QVariantList &params) { m_main->Store().DataConn->execute(sql, params); }

RentalPricing TstPayment::pricing() const
{
    OfferSettings offers;
    offers.offer1Days = 10;
    return RentalPricing(offers, TaxRates{10, 0}, QDate::currentDate());
}

void TstPayment::rent(RentalPricing &p, int filmid, double price, bool usePrepaid)
{
    RentalLineInput in;
    in.filmid = filmid;
    for (const auto &i : kItems)
        if (i.filmid == filmid)
            in.ref = QString::fromLatin1(i.ref);
    in.category.catid = 1;
    in.price = M(price);
    in.days = 3;
    in.duedate = dueIn3();
    in.terms.tax1 = true;
    in.usePrepaid = usePrepaid;
    p.addRentalLine(in);
}

RentalPaymentInput TstPayment::input(const RentalPricing &p) const
{
    QStringList titles;
    for (int i = 0; i < p.lineCount(); ++i)
        titles << QStringLiteral("Title %1").arg(i + 1);
    RentalPaymentInput in = paymentInput(p, titles);
    in.subsid = 1;
    in.comment = QStringLiteral("Comment");
    in.discountPercent = 0;
    in.discountAmount = Money();
    return in;
}

QString TstPayment::storeState()
{
    QStringList out;
    const char *const queries[] = {
        "select list(transid || ':' || total || ':' || cash, ',') from trans",
        "select list(filmid || ':' || total, ',') from filmlog",
        "select list(prodid || ':' || qty, ',') from sales",
        "select list(accid || ':' || item || ':' || amount, ',') from accounts",
        "select list(pts || ':' || amount, ',') from prepaid",
        "select list(filmid || ':' || avail || ':' || coalesce(due, ''), ',') from inventory",
        "select list(prodid || ':' || stocklevel, ',') from products",
        "select list(subsid || ':' || accbal || ':' || prerentals, ',') from subscribers",
        "select list(subsid || ':' || pts, ',') from points",
    };
    for (const char *q : queries)
        out << val(QString::fromLatin1(q)).toString();
    return out.join('|');
}

ScriptedAnswerer::DialogStep TstPayment::pay(QList<QPair<QString, QString>> boxes)
{
    return [boxes](QDialog *d) {
        auto *p = qobject_cast<Tfpayinfo *>(d);
        if (!p)
            qFatal("not the payment dialog: %s", qPrintable(d->objectName()));
        for (const auto &b : boxes)
            type(p, b.first.toLatin1().constData(), b.second);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

// ---------------------------------------------------------------- dialog

void TstPayment::leadingAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.50" << 12.5;
    QTest::newRow("blanks before") << "  7.25" << 7.25;
    QTest::newRow("letters after") << "12abc" << 12.0;
    QTest::newRow("thousands separator ends it") << "1,200" << 1.0;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "2e2x" << 200.0;
    QTest::newRow("e without digits") << "3e" << 3.0;
    QTest::newRow("point alone") << "." << 0.0;
}

void TstPayment::leadingAmount()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(counter::leadingAmount(text), value);
}

void TstPayment::dialogOpensWithDueInCash()
{
    for (double due : {12.5, 0.0}) {
        Tfpayinfo d;
        d.AmountDue = M(due);
        d.show();
        const QString amount = due > 0 ? "12.50" : "0.00";
        QCOMPARE(text(&d, "Edit1"), amount);
        QCOMPARE(text(&d, "Edit9"), amount);
        QCOMPARE(text(&d, "Label14"), amount);
        QCOMPARE(text(&d, "Label15"), QString("0.00"));
        QCOMPARE(text(&d, "Label16"), QString("0.00"));
        QCOMPARE(text(&d, "Label24"), QString());
        QCOMPARE(layoutProblems(&d), QStringList());
        pressButton(&d, "Button1");
        QCOMPARE(d.result(), int(ui::mrOk));
    }
    QVERIFY(m_program->answers.messages.isEmpty());
}

void TstPayment::dialogChangeAndDue()
{
    Tfpayinfo d;
    d.AmountDue = M(12.5);
    d.show();
    type(&d, "Edit1", "20");
    QCOMPARE(text(&d, "Edit1"), QString("20.00"));
    QCOMPARE(text(&d, "Edit2"), QString("7.50"));
    QCOMPARE(text(&d, "Label16"), QString("7.50"));
    QCOMPARE(text(&d, "Label15"), QString("0.00"));
    // Cash typed as a negative number or letters becomes 0.00; digits
    // followed by letters keep the digits; a thousands separator ends it.
    const QList<QPair<QString, QString>> cash = {{"-3", "0.00"}, {"abc", "0.00"}, {"12xy", "12.00"}, {"1,200", "1.00"}};
    for (const auto &c : cash) {
        type(&d, "Edit1", c.first);
        QCOMPARE(text(&d, "Edit1"), c.second);
    }
    // 1.00 cash of 12.50: 11.50 still due.
    QCOMPARE(text(&d, "Label15"), QString("11.50"));
    // Cash 0 and the whole amount charged to the account.
    type(&d, "Edit1", "0");
    type(&d, "Edit6", "12.50");
    QCOMPARE(text(&d, "Edit9"), QString("12.50"));
    QCOMPARE(text(&d, "Label15"), QString("0.00"));
    pressButton(&d, "Button1");
    QCOMPARE(d.result(), int(ui::mrOk));
    const PaymentAnswers a = d.Answers();
    QCOMPARE(a.cash, Money());
    QCOMPARE(a.debit, M(12.5));
    QCOMPARE(a.tendered, M(12.5));
}

void TstPayment::dialogRefusesWhileDue()
{
    Tfpayinfo d;
    d.AmountDue = M(12.5);
    d.show();
    // 10.00 onto the account needs 22.50 in all.
    type(&d, "Edit7", "10");
    QCOMPARE(text(&d, "Label15"), QString("10.00"));
    pressButton(&d, "Button1");
    QVERIFY(d.isVisible());
    QCOMPARE(m_program->answers.texts(), QStringList{"The tendered is less than amount due"});
    QCOMPARE(m_program->answers.messages.first().icon, ui::Icon::Warning);
    type(&d, "Edit1", "22.50");
    QCOMPARE(text(&d, "Label15"), QString("0.00"));
    QCOMPARE(text(&d, "Label16"), QString("0.00"));
    pressButton(&d, "Button1");
    QCOMPARE(d.result(), int(ui::mrOk));
    QCOMPARE(d.Answers().credit, M(10));
}

void TstPayment::dialogTenderNumbers()
{
    Tfpayinfo d;
    d.AmountDue = M(30);
    d.show();
    type(&d, "Edit1", "0");
    ScriptedAnswerer &a = m_program->answers;
    a.onDialog(giveNumber("CHK-1"));
    type(&d, "Edit3", "10");
    QCOMPARE(text(&d, "Label24"), QString("CHK-1"));
    // A cancelled prompt keeps the amount and the old number, and recomputes
    // nothing; asking again starts from the number already given.
    QString offered;
    a.onDialog([&offered](QDialog *in) {
        offered = in->findChild<QLineEdit *>("Edit1")->text();
        return ui::mrCancel;
    });
    type(&d, "Edit3", "15");
    QCOMPARE(offered, QString("CHK-1"));
    QCOMPARE(text(&d, "Edit3"), QString("15.00"));
    QCOMPARE(text(&d, "Label24"), QString("CHK-1"));
    QCOMPARE(text(&d, "Edit9"), QString("10.00"));
    // A cheque amount of 0 clears the number.
    type(&d, "Edit3", "0");
    QCOMPARE(text(&d, "Label24"), QString());
    a.onDialog(giveNumber("4111"));
    type(&d, "Edit5", "20");
    a.onDialog(giveNumber("5222"));
    type(&d, "Edit4", "5");
    a.onDialog(giveNumber("GIFT-9"));
    type(&d, "Edit8", "5");
    QCOMPARE(text(&d, "Edit9"), QString("30.00"));
    pressButton(&d, "Button1");
    QCOMPARE(d.result(), int(ui::mrOk));
    const PaymentAnswers p = d.Answers();
    QCOMPARE(p.creditNo, QString("4111"));
    QCOMPARE(p.debitNo, QString("5222"));
    QCOMPARE(p.giftCode, QString("GIFT-9"));
    QCOMPARE(p.checkNo, QString());
    QCOMPARE(a.dialogs.size(), 5);
    QCOMPARE(a.unexpectedDialogs, 0);
}

void TstPayment::dialogEnterOrder()
{
    for (bool saleScreen : {false, true}) {
        Tfpayinfo d;
        d.AmountDue = Money();
        if (saleScreen)
            for (const char *name : {"Edit6", "Edit7", "Label8", "Label9", "Label10"})
                d.findChild<QWidget *>(name)->hide();
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < (saleScreen ? 5 : 7); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visited << QApplication::focusWidget()->objectName();
        }
        const QStringList expected = saleScreen
            ? QStringList{"Edit1", "Edit3", "Edit5", "Edit4", "Edit8", "Button1"}
            : QStringList{"Edit1", "Edit3", "Edit5", "Edit4", "Edit6", "Edit7", "Edit8", "Button1"};
        QCOMPARE(visited, expected);
    }
    // Entering through the boxes left each one formatted; no prompt came.
    QCOMPARE(m_program->answers.dialogs, QStringList());
}

void TstPayment::dialogViewModeKeepsValues()
{
    Tfpayinfo d;
    d.SetViewMode();
    d.Edit1()->setText("5.94");
    d.Edit9()->setText("10.00");
    d.Edit2()->setText("4.06");
    d.Label(14)->setText("5.94");
    d.Label(16)->setText("4.06");
    d.Label(24)->setText("CHK-1");
    d.show();
    QCOMPARE(text(&d, "Edit1"), QString("5.94"));
    QCOMPARE(text(&d, "Edit9"), QString("10.00"));
    QCOMPARE(text(&d, "Label14"), QString("5.94"));
    QCOMPARE(text(&d, "Label16"), QString("4.06"));
    QCOMPARE(text(&d, "Label24"), QString("CHK-1"));
    QVERIFY(d.Button1()->isHidden());
    QCOMPARE(d.Button2()->text(), QString("&Close"));
    QVERIFY(!d.Edit1()->isEnabled());
}

// ---------------------------------------------------------------- storing

// The totals show a 14-character amount whole: the most a screen's total
// may be (100,000,000.00) as the transaction total and still due, and as
// much change.
void TstPayment::dialogTotalsShowWhole()
{
    const QString widest = "100,000,000.00";
    QStringList cut;
    const auto check = [&](Tfpayinfo &d, const char *label) {
        auto *l = d.findChild<QLabel *>(QString::fromLatin1(label));
        if (l->text() != widest)
            cut << QString("%1 shows %2").arg(label, l->text());
        else if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            cut << QString("%1 is cut").arg(label);
    };
    {
        Tfpayinfo d;
        d.AmountDue = Money::fromInt(100'000'000);
        d.show();
        type(&d, "Edit1", "0");
        check(d, "Label14");
        check(d, "Label15");
        QCOMPARE(layoutProblems(&d), QStringList());
    }
    {
        Tfpayinfo d;
        d.AmountDue = Money();
        d.show();
        type(&d, "Edit1", "100000000");
        check(d, "Label16");
    }
    QCOMPARE(cut, QStringList());
}

void TstPayment::twoRentalsWithDiscount()
{
    // Two rentals of 3.00 with tax 1 at 10 %: each line 3.00 + 0.30 = 3.30.
    // Sums 6.00 and 0.60; "Discount (%)" 10 gives f = 0.9: TRANS SUBTOTAL
    // 6.00 x 0.9 = 5.40, TAX1 0.60 x 0.9 = 0.54, TOTAL 6.60 x 0.9 = 5.94, and
    // the discount box shows 6.00 x 0.1 = 0.60.
    RentalPricing p = pricing();
    rent(p, 101);
    rent(p, 103); // the disc with two titles
    RentalPaymentInput in = input(p);
    in.discountPercent = 10;
    in.discountAmount = totalsFigures(p.totals(), 10).discount;
    QCOMPARE(in.discountAmount.format(), QString("0.60"));
    QString opened;
    m_program->answers.onDialog([&opened](QDialog *d) {
        opened = text(d, "Edit1");
        type(qobject_cast<Tfpayinfo *>(d), "Edit1", "10");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(opened, QString("5.94"));
    QCOMPARE(m_program->answers.texts(), QStringList());

    auto cur = m_main->Store().DataConn->openCursor(
        "select transid, subsid, transtype, subtotal, tax1, tax2, total, discount, cash, tendered, \"CHANGE\", wid,"
        " tdate, comment, famid, credit, debit from trans");
    QVariantList t;
    QVERIFY(cur->fetch(t));
    const int transid = t[0].toInt();
    QCOMPARE(t[1].toInt(), 1);
    QCOMPARE(t[2].toInt(), 1);
    QCOMPARE(M(t[3].toDouble()), M(5.40));
    QCOMPARE(M(t[4].toDouble()), M(0.54));
    QCOMPARE(M(t[5].toDouble()), Money());
    QCOMPARE(M(t[6].toDouble()), M(5.94));
    QCOMPARE(M(t[7].toDouble()), M(0.60));
    QCOMPARE(M(t[8].toDouble()), M(10));
    QCOMPARE(M(t[9].toDouble()), M(10));
    QCOMPARE(M(t[10].toDouble()), M(4.06)); // 10.00 - 5.94
    QCOMPARE(t[11].toInt(), m_main->Store().WorkerWID);
    QCOMPARE(t[12].toDate(), QDate::currentDate());
    QCOMPARE(t[13].toString(), QString("Comment"));
    QCOMPARE(t[14].toInt(), 0);
    QVERIFY(!cur->fetch(t));
    cur.reset();

    cur = m_main->Store().DataConn->openCursor(
        "select filmid, subtotal, tax1, tax2, total, returned, prepaid, duedate from filmlog where transid = ? order by logid",
        {transid});
    for (int filmid : {101, 103}) {
        QVERIFY(cur->fetch(t));
        QCOMPARE(t[0].toInt(), filmid);
        QCOMPARE(M(t[1].toDouble()), M(3.00));
        QCOMPARE(M(t[2].toDouble()), M(0.30));
        QCOMPARE(M(t[4].toDouble()), M(3.30));
        QCOMPARE(t[5].toInt(), 0);
        QCOMPARE(t[6].toInt(), 0);
        QCOMPARE(t[7].toDateTime(), fromDayCount(dueIn3()));
    }
    cur.reset();
    // Every title of the disc goes out.
    const QString due = "Due: " + QLocale().toString(QDate::currentDate().addDays(3), QLocale::ShortFormat) + " "
        + formatLongTime(QTime(18, 0));
    for (int filmid : {101, 103, 104}) {
        QCOMPARE(val("select avail from inventory where filmid = ?", {filmid}).toString(), due);
        QCOMPARE(val("select due from inventory where filmid = ?", {filmid}).toDate(), QDate::currentDate().addDays(3));
        QCOMPARE(val("select lastrented from inventory where filmid = ?", {filmid}).toDate(), QDate::currentDate());
    }
    QCOMPARE(val("select avail from inventory where filmid = 102").toString(), QString("Available"));
    QCOMPARE(val("select count(*) from accounts").toInt(), 0);
    QCOMPARE(M(val("select accbal from subscribers where subsid = 1").toDouble()), M(20));
}

void TstPayment::accountChargeAndPayment_data()
{
    QTest::addColumn<double>("charge");
    QTest::addColumn<double>("onto");
    QTest::addColumn<double>("balance");
    // The member starts at 20.00; one rental of 3.30 is due.
    QTest::newRow("charge 3.30") << 3.30 << 0.0 << 16.70;
    QTest::newRow("pay 10 onto the account") << 0.0 << 10.0 << 30.00;
    QTest::newRow("both: charge 3.30, pay 10") << 3.30 << 10.0 << 26.70;
}

void TstPayment::accountChargeAndPayment()
{
    QFETCH(double, charge);
    QFETCH(double, onto);
    QFETCH(double, balance);
    RentalPricing p = pricing();
    rent(p, 101);
    // Cash covers the rest: 3.30 - charge + onto.
    const double cash = 3.30 - charge + onto;
    m_program->answers.onDialog(pay({{"Edit6", QString::number(charge)},
                                     {"Edit7", QString::number(onto)},
                                     {"Edit1", QString::number(cash, 'f', 2)}}));
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(m_program->answers.texts(), QStringList());
    const int transid = val("select transid from trans").toInt();
    QCOMPARE(M(val("select debit from trans").toDouble()), M(charge));
    QCOMPARE(M(val("select credit from trans").toDouble()), M(onto));
    QCOMPARE(val("select count(*) from accounts where item = 'DEBIT' and type = 2 and amount = ? and transid = ?"
                 " and tdate = current_date and subsid = 1",
                 {charge, transid})
                 .toInt(),
             charge > 0 ? 1 : 0);
    QCOMPARE(val("select count(*) from accounts where item = 'CREDIT' and type = 0 and amount = ? and transid = ?",
                 {onto, transid})
                 .toInt(),
             onto > 0 ? 1 : 0);
    QCOMPARE(val("select count(*) from accounts").toInt(), (charge > 0) + (onto > 0));
    QCOMPARE(M(val("select accbal from subscribers where subsid = 1").toDouble()), M(balance));
}

void TstPayment::prepaidPurchaseAndUse()
{
    // The member holds 2 prepaid rentals, buys 10 for 20.00 (no tax) and
    // uses one on a rental, which then costs 0: 2 + 10 - 1 = 11 left.
    exec("update subscribers set prerentals = 2 where subsid = 1");
    RentalPricing p = pricing();
    p.prepaid().initial = 2;
    transdat buy;
    buy.itype = lkPrepaidPurchase;
    buy.itemid = 10;
    buy.subtotal = M(20);
    buy.duedate = todayDayCount();
    p.addLine(buy);
    rent(p, 101, 3.00, true);
    m_program->answers.onDialog(pay());
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    const int transid = val("select transid from trans").toInt();
    QCOMPARE(val("select points from trans").toInt(), 10);
    QCOMPARE(M(val("select total from trans").toDouble()), M(20));
    QCOMPARE(val("select pts from prepaid where transid = ?", {transid}).toInt(), 10);
    QCOMPARE(M(val("select amount from prepaid where transid = ?", {transid}).toDouble()), M(20));
    QCOMPARE(val("select prepaid from filmlog where transid = ?", {transid}).toInt(), 1);
    QCOMPARE(M(val("select total from filmlog where transid = ?", {transid}).toDouble()), Money());
    QCOMPARE(val("select prerentals from subscribers where subsid = 1").toInt(), 11);
}

void TstPayment::saleLineProductAndReorder_data()
{
    QTest::addColumn<bool>("deleteSold");
    QTest::newRow("sold item marked") << false;
    QTest::newRow("sold item deleted") << true;
}

void TstPayment::saleLineProductAndReorder()
{
    QFETCH(bool, deleteSold);
    // S1 sells at 15.00 with tax 1 at 10 %: 15.00 + 1.50. Two Pop Corn at
    // 2.00: 4.00 + 0.40; stock 5 - 2 = 3 reaches the reorder level 3.
    RentalPricing p = pricing();
    ItemTerms taxed;
    taxed.tax1 = true;
    p.addLine(saleLine(105, "S1", "Sold Title", M(15), taxed, p.taxRates()), taxed);
    p.addLine(productLine(201, 2, M(2), taxed, p.taxRates()), taxed);
    m_program->answers.replyToMessages({deleteSold ? ui::mrYes : ui::mrNo});
    m_program->answers.onDialog(pay());
    RentalPaymentInput in = input(p);
    in.lines[1].title = "Pop Corn  X2";
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(m_program->answers.texts(), (QStringList{"Do you want to delete sold Rental items from database?",
                                                      "Pop Corn has reached the reorder level"}));
    const int transid = val("select transid from trans").toInt();
    auto cur = m_main->Store().DataConn->openCursor(
        "select prodid, qty, subtotal, tax1, total, rentalsale, product from sales where transref = ? order by salesid",
        {transid});
    QVariantList s;
    QVERIFY(cur->fetch(s));
    QCOMPARE(s[0].toInt(), 105);
    QCOMPARE(s[1].toInt(), 1);
    QCOMPARE(M(s[2].toDouble()), M(15));
    QCOMPARE(M(s[3].toDouble()), M(1.5));
    QCOMPARE(M(s[4].toDouble()), M(16.5));
    QCOMPARE(s[5].toInt(), 1);
    QCOMPARE(s[6].toString(), QString("Sold Title"));
    QVERIFY(cur->fetch(s));
    QCOMPARE(s[0].toInt(), 201);
    QCOMPARE(s[1].toInt(), 2);
    QCOMPARE(M(s[4].toDouble()), M(4.4));
    QCOMPARE(s[5].toInt(), 0);
    cur.reset();
    QCOMPARE(val("select stocklevel from products where prodid = 201").toInt(), 3);
    if (deleteSold)
        QCOMPARE(val("select count(*) from inventory where filmid = 105").toInt(), 0);
    else
        QCOMPARE(val("select avail from inventory where filmid = 105").toString(), QString("**Sold**"));
}

void TstPayment::unlimitedPlanFreeLinesAndOffer1()
{
    // A paid-up plan prices every rental at 0; the TRANS row is still
    // written. Offer 1 gave the free rental at a count of 12 with
    // OFFER1DAYS 10: POINTS keeps 12 mod 10 = 2.
    RentalPricing p = pricing();
    RentalLineInput in;
    in.filmid = 101;
    in.ref = "R1";
    in.category.catid = 1;
    in.category.offer1 = true;
    in.price = basePrice(in.category, 3, false, true);
    in.days = 3;
    in.duedate = dueIn3();
    in.offer1Count = 12;
    in.offer1Accepted = true;
    p.addRentalLine(in);
    rent(p, 102, basePrice(in.category, 3, false, true).toDouble());
    QCOMPARE(p.offerState().offer1Points, 12);
    m_program->answers.onDialog(pay());
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(val("select count(*) from filmlog where total = 0").toInt(), 2);
    QCOMPARE(M(val("select total from trans").toDouble()), Money());
    QCOMPARE(M(val("select cash from trans").toDouble()), Money());
    QCOMPARE(val("select pts from points where subsid = 1").toInt(), 2);
}

void TstPayment::negativeTotalIsCreditedOnly()
{
    // A line priced by hand at -5.00 (no tax): the member gets 5.00 back.
    // It goes onto the account as one CREDIT row and raises ACCBAL from
    // 20.00 to 25.00; no cash is paid out, the dialog asks for nothing.
    RentalPricing p = pricing();
    p.addLine(productLine(201, 1, M(2), ItemTerms(), p.taxRates()));
    p.setLinePrice(0, M(-5));
    QString opened;
    m_program->answers.onDialog([&opened](QDialog *d) {
        opened = text(d, "Edit1") + "|" + text(d, "Label14");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(opened, QString("0.00|0.00"));
    QCOMPARE(M(val("select cash from trans").toDouble()), Money());
    QCOMPARE(M(val("select tendered from trans").toDouble()), Money());
    QCOMPARE(M(val("select total from trans").toDouble()), M(-5));
    QCOMPARE(val("select count(*) from accounts").toInt(), 1);
    // The credit belongs to the payment, which counts it as money put onto
    // the account, so that a void takes it back.
    QCOMPARE(val("select count(*) from accounts where item = 'CREDIT' and type = 0 and amount = 5"
                 " and transid = (select transid from trans)")
                 .toInt(),
             1);
    QCOMPARE(M(val("select credit from trans").toDouble()), M(5));
    QCOMPARE(M(val("select accbal from subscribers where subsid = 1").toDouble()), M(25));
}

void TstPayment::failureOnLastRowStoresNothing()
{
    // Every kind of row before the failing one: offer 1, a rental, a sale,
    // a product, a settled account item, a charge, then the prepaid
    // purchase whose PREPAID row the store refuses.
    exec("insert into accounts (accid, subsid, item, amount, type, tdate) values (900, 1, 'LATE FEE', 2.00, 1, current_date)");
    exec("create exception no_prepaid 'no prepaid today'");
    exec("create trigger prepaid_refuse for prepaid before insert as begin exception no_prepaid; end");
    RentalPricing p = pricing();
    RentalLineInput free;
    free.filmid = 101;
    free.ref = "R1";
    free.category.catid = 1;
    free.category.offer1 = true;
    free.price = M(3);
    free.duedate = dueIn3();
    free.offer1Count = 12;
    free.offer1Accepted = true;
    p.addRentalLine(free);
    p.addLine(saleLine(105, "S1", "Sold Title", M(15), ItemTerms(), p.taxRates()));
    p.addLine(productLine(201, 2, M(2), ItemTerms(), p.taxRates()));
    transdat buy;
    buy.itype = lkPrepaidPurchase;
    buy.itemid = 10;
    buy.subtotal = M(20);
    p.addLine(buy);
    RentalPaymentInput in = input(p);
    in.pendingAccountItems = {accdat{M(2), Money(), Money(), 900, 1}};
    in.accountLinesTotal = M(2);
    const QString before = storeState();
    const RentalPaymentInput kept = in;

    m_program->answers.onDialog(pay({{"Edit6", "5"}}));
    QVERIFY(!TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(storeState(), before);
    QCOMPARE(m_program->answers.messages.size(), 2); // the sold-items question, then the failure
    QVERIFY2(m_program->answers.texts().last().contains("no prepaid today"), qPrintable(m_program->answers.texts().last()));
    QVERIFY(m_program->answers.texts().last().startsWith("The payment has not been stored."));
    QCOMPARE(val("select count(*) from accounts where accid = 900").toInt(), 1);
    QCOMPARE(in.lines.size(), kept.lines.size());
    QCOMPARE(in.offer1Points, 12);

    // The same payment goes through once the store takes it.
    exec("drop trigger prepaid_refuse");
    m_program->answers.clear();
    m_program->answers.onDialog(pay({{"Edit6", "5"}}));
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(val("select count(*) from accounts where accid = 900").toInt(), 0);
    QCOMPARE(val("select pts from points where subsid = 1").toInt(), 2);
    // 20.00 - 5.00 charged - 2.00 settled.
    QCOMPARE(M(val("select accbal from subscribers where subsid = 1").toDouble()), M(13));
}

void TstPayment::itemTakenMeanwhileFails_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message");
    QTest::newRow("rented at another counter")
        << "update inventory set avail = 'Due: elsewhere' where filmid = 102"
        << "The rental item R2 is no longer available: it has been rented or sold at another counter since it was"
           " put on this screen. Nothing has been stored.";
    QTest::newRow("deleted at the office")
        << "delete from inventory where filmid = 102"
        << "The rental item R2 is no longer in the store: it has been deleted since it was put on this screen."
           " Nothing has been stored.";
}

void TstPayment::itemTakenMeanwhileFails()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    RentalPricing p = pricing();
    rent(p, 101);
    rent(p, 102);
    // Another counter or the office changes R2 after it was put on this
    // screen.
    exec(meanwhile);
    const QString before = storeState();
    m_program->answers.onDialog(pay());
    QVERIFY(!TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(storeState(), before);
    QCOMPARE(m_program->answers.texts(), QStringList{message});
}

void TstPayment::numbersStoredEnciphered()
{
    const QString cheque = "CHQ-77881", card = "4929001122334455", debit = "6011998877665544";
    RentalPricing p = pricing();
    rent(p, 101, 30.00); // 30.00 + 3.00
    ScriptedAnswerer &a = m_program->answers;
    a.onDialog(pay({{"Edit1", "0"}, {"Edit3", "10"}, {"Edit5", "20"}, {"Edit4", "3"}}));
    a.onDialog(giveNumber(cheque));
    a.onDialog(giveNumber(card));
    a.onDialog(giveNumber(debit));
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(a.unexpectedDialogs, 0);
    const QString checkNo = val("select checkno from trans").toString();
    const QString creditNo = val("select creditno from trans").toString();
    const QString debitNo = val("select debitno from trans").toString();
    QCOMPARE(DecryptText(checkNo), cheque);
    QCOMPARE(DecryptText(creditNo), card);
    QCOMPARE(DecryptText(debitNo), debit);
    QVERIFY(checkNo != cheque && creditNo != card && debitNo != debit);
    // Shown by their last four characters only.
    const std::optional<StoredTenders> shown = readStoredTenders(*m_main->Store().DataConn, val("select transid from trans").toInt());
    QVERIFY(shown);
    QCOMPARE(QStringList({shown->checkNo, shown->creditNo, shown->debitNo}),
             QStringList({"****7881", "****4455", "****5544"}));
    // Nowhere in the database file in clear.
    m_main->Store().DataConn->close();
    QFile file(m_program->databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString &secret : {cheque, card, debit})
        QVERIFY2(!bytes.contains(secret.toLatin1()), qPrintable(secret));
}

// Each number prompt of the payment dialog takes only what its column keeps
// and refuses a letter the store's code page lacks, naming the prompt, with
// the prompt still open: the payment then stores the number shown.
void TstPayment::numberPromptsFitTheirColumns_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<int>("longest");
    // CHECKNO, CREDITNO and DEBITNO are 255 wide and keep the Base64 of the
    // number's bytes, 4 characters for every 3 bytes begun: 63 groups (252
    // characters) hold 189 characters, and 190 would take 64 groups (256).
    // GIFTCODE is 100 wide and keeps the code as typed.
    QTest::newRow("cheque") << "Edit3" << "Check No." << "checkno" << true << 189;
    QTest::newRow("credit card") << "Edit5" << "Credit Card No." << "creditno" << true << 189;
    QTest::newRow("debit card") << "Edit4" << "Debit Card No." << "debitno" << true << 189;
    QTest::newRow("gift certificate") << "Edit8" << "Gift Certificate Code" << "giftcode" << false << 100;
}

void TstPayment::numberPromptsFitTheirColumns()
{
    QFETCH(QString, box);
    QFETCH(QString, prompt);
    QFETCH(QString, column);
    QFETCH(bool, enciphered);
    QFETCH(int, longest);
    RentalPricing p = pricing();
    rent(p, 101, 30.00); // 30.00 + 3.00 tax: 3.00 in cash, 30.00 by the number's tender
    ScriptedAnswerer &a = m_program->answers;
    a.onDialog(pay({{"Edit1", "3"}, {box, "30"}}));
    const QString typed = QString(150, '1') + QString(150, '2');
    bool openAfterRefusal = false;
    QString shown;
    a.onDialog([&](QDialog *d) {
        auto *number = d->findChild<QLineEdit *>("Edit1");
        number->setText(QStringLiteral("G") + QChar(0x0416) + QStringLiteral("1")); // a Cyrillic Zhe
        pressButton(d, "Button1");
        openAfterRefusal = d->isVisible();
        number->setText(typed);
        shown = number->text();
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, input(p)));
    QCOMPARE(a.unexpectedDialogs, 0);
    QCOMPARE(a.texts(), QStringList{"The field " + prompt + " may only hold letters of the Windows code page."});
    QVERIFY(openAfterRefusal);
    QCOMPARE(shown, typed.left(longest));
    const QString stored = val("select " + column + " from trans").toString();
    QCOMPARE(enciphered ? DecryptText(stored) : stored, typed.left(longest));
}

void TstPayment::wholeRoadReceiptAndDrawer()
{
    // Rent (F7) for member 1, three items scanned at the category's default
    // 3 days (DAY3 3.00, tax 1 at 10 %: 3.30 each, 9.90 in all), paid in
    // cash with 20.00: change 10.10. The receipt goes to a PDF, the
    // drawer's bytes to a pseudo-terminal.
    Pty pty;
    if (pty.master < 0)
        QSKIP("no pseudo-terminals on this machine");
    m_main->Store().Devices.portName = [&pty](const QString &) { return pty.slave; };
    exec("update pdata set drwconnected = 1, drwporttype = 2, drwportnum = 1, drwcontstr = '27+112+0+25+250'");
    exec("update closdays set alwaysdefault = 1");
    exec("insert into mediacategory (catid, name, day3, defaultt, offer1, offer3) values (1, 'New', 3.00, 3, 0, 0)");
    for (storedb::Table *t : {m_main->Store().PData, m_main->Store().ClosDays, m_main->Store().MediaCategory, m_main->Store().Subscribers})
        t->Refresh();
    m_main->Store().TaxRate1 = 10;
    m_main->Store().ReceiptPaper = 1;
    m_main->Store().PrintReceipts = true;
    m_main->Store().Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
    QTemporaryDir out;
    const QString pdf = out.filePath("receipt.pdf");
    m_main->Store().PrintPaymentReceipt = receiptToPdf(m_program->dataModule(), pdf);
    bool paymentEnabled = false;
    m_program->answers.onDialog([&paymentEnabled](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        for (const char *ref : {"R1", "R2", "M1"}) {
            screen->Edit6()->setText(ref);
            QTest::keyClick(screen->Edit6(), Qt::Key_Return);
        }
        auto *takePayment = d->findChild<QPushButton *>("BitBtn1");
        paymentEnabled = takePayment->isEnabled();
        takePayment->click();
        return ui::mrCancel;
    });
    m_program->answers.onDialog(pay({{"Edit1", "20"}}));
    counter::SpeedButton5Click(m_main->Store(), m_main);
    QVERIFY(paymentEnabled);
    QCOMPARE(m_program->answers.unexpectedDialogs, 0);
    QCOMPARE(m_program->answers.texts(), QStringList{"Receipt printed!"});

    const int transid = val("select transid from trans").toInt();
    QCOMPARE(M(val("select total from trans").toDouble()), M(9.90));
    QCOMPARE(M(val("select cash from trans").toDouble()), M(20));
    QCOMPARE(M(val("select \"CHANGE\" from trans").toDouble()), M(10.10));
    QCOMPARE(val("select count(*) from filmlog where transid = ? and total = 3.30", {transid}).toInt(), 3);
    QCOMPARE(val("select count(*) from inventory where avail starting with 'Due: '").toInt(), 4);
    // The pole's clearing carriage returns share the port here.
    QCOMPARE(pty.readAll().replace('\r', QByteArray()), QByteArray("\x1b\x70\x00\x19\xfa", 5));

    const QStringList lines = pdfread::lines(pdfread::pdfText(pdf));
    // The due column breaks its date and time over lines under the row, the
    // time whole on the last of them; the store's default return time is
    // 11 PM; the disc with two titles shows the title its rental stored.
    const QString all = lines.join('|');
    const QString date = QLocale().toString(QDate::currentDate().addDays(3), QLocale::ShortFormat);
    const QString time = formatLongTime(QTime(23, 0));
    for (const QString title : {"Alpha", "Beta", "Gamma"}) {
        const qsizetype at = lines.indexOf(QRegularExpression("(.* )?" + QRegularExpression::escape(title) + " \\$3\\.00"));
        QVERIFY2(at >= 0, qPrintable(all));
        QStringList stamp{lines[at].section(title, 0, 0).trimmed()};
        for (qsizetype i = at + 1; i < lines.size() && !lines[i].contains('$'); ++i)
            stamp << lines[i];
        QCOMPARE(stamp.join(' ').simplified(), date + " " + time);
        QCOMPARE(stamp.last(), time);
    }
    QCOMPARE(all.count("$3.00"), 3);
    for (const QString &want : {QString("Receipt #: %1").arg(transid), QString("Cust #: C-100"),
                                QString("Name: Ada Q Quill"), QString("Total: $9.90"), QString("Tendered: $20.00"),
                                QString("Change: $10.10"), QString("GST $0.90"), QString("Account: 20.00")})
        QVERIFY2(lines.contains(want), qPrintable(want + " not in: " + all));
}

void TstPayment::changesMeanwhileAreKept()
{
    // Member 1 opens the rental screen with balance 20.00, 3 prepaid rentals
    // and an offer-1 count of 12 (OFFER1DAYS 10). While the screen is open
    // another counter adds 7.00 to the balance, 2 prepaid rentals and 1 to
    // the count after the items are on the screen. On the screen: R1 paid by
    // a prepaid rental (0.00), R2 at the free rental of offer 1 (0.00), the
    // count read as 12; paid 10.00 onto the account in cash.
    // Balance: 20.00 + 7.00 (meanwhile) + 10.00 (this payment) = 37.00.
    // Prepaid: 3 + 2 (meanwhile) - 1 (used here) = 4.
    // Offer-1 count: 12 + 1 (meanwhile) - 10 (the free rental) = 3.
    exec("update subscribers set prerentals = 3 where subsid = 1");
    exec("update offers set offer1days = 10, offer1samecat = 0");
    exec("update closdays set alwaysdefault = 1");
    exec("insert into mediacategory (catid, name, day3, defaultt, offer1, offer3) values (1, 'New', 3.00, 3, 1, 0)");
    for (storedb::Table *t : {m_main->Store().Offers, m_main->Store().ClosDays, m_main->Store().MediaCategory, m_main->Store().Subscribers})
        t->Refresh();
    m_main->Store().Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
    ScriptedAnswerer &a = m_program->answers;
    // R1: use a prepaid rental (Yes), not the free rental (Cancel); R2: no
    // prepaid rental (No), the free rental (OK).
    a.replyToMessages({ui::mrYes, ui::mrCancel, ui::mrNo, ui::mrOk});
    a.onDialog([this](QDialog *d) {
        auto *screen = static_cast<TFRent *>(d);
        for (const char *ref : {"R1", "R2"}) {
            screen->Edit6()->setText(ref);
            QTest::keyClick(screen->Edit6(), Qt::Key_Return);
        }
        storedb::Connection other;
        storedb::Connection::Params params;
        params.database = m_program->databasePath();
        other.open(params);
        other.execute("update subscribers set accbal = accbal + 7, prerentals = prerentals + 2 where subsid = 1");
        other.execute("update points set pts = pts + 1 where subsid = 1");
        other.close();
        d->findChild<QPushButton *>("BitBtn1")->click();
        return ui::mrCancel;
    });
    a.onDialog(pay({{"Edit1", "10"}, {"Edit7", "10"}}));
    counter::SpeedButton5Click(m_main->Store(), m_main);
    QCOMPARE(a.unexpectedDialogs, 0);
    const QString prepaid = "You have prepaid rentals. Do you want to use it?";
    const QString free = "Customer has qualified for 1 free rental. Apply now?";
    QCOMPARE(a.texts(), QStringList({prepaid, free, prepaid, free}));
    QCOMPARE(val("select count(*) from filmlog").toInt(), 2);
    QCOMPARE(M(val("select accbal from subscribers where subsid = 1").toDouble()), M(37));
    QCOMPARE(val("select prerentals from subscribers where subsid = 1").toInt(), 4);
    QCOMPARE(val("select pts from points where subsid = 1").toInt(), 3);
}

void TstPayment::twoCountersOneItemAtOnce()
{
    // Another counter is paying for R2 at this moment: its transaction has
    // taken R2's row and has not committed yet. This counter's payment for
    // R1 and R2 meets that row: it names R2 and stores nothing.
    RentalPricing p = pricing();
    rent(p, 101);
    rent(p, 102);
    const QString before = storeState();
    storedb::Connection other;
    storedb::Connection::Params params;
    params.database = m_program->databasePath();
    other.open(params);
    other.startTransaction();
    QCOMPARE(other.execute("update inventory set avail = 'Due: other counter' where filmid = 102"
                           " and avail in ('Available', 'For Sale')"),
             1);
    m_program->answers.onDialog(pay());
    const bool paid = TakeRentalPayment(m_main->Store(), nullptr, input(p));
    const QString after = storeState();
    other.commit();
    other.close();
    QVERIFY(!paid);
    QCOMPARE(after, before);
    QCOMPARE(m_program->answers.texts().size(), 1);
    const QString said = m_program->answers.texts().first();
    QVERIFY2(said.startsWith("The rental item R2 is no longer available"), qPrintable(said));
    QVERIFY2(said.endsWith("Nothing has been stored."), qPrintable(said));
    // R1 is still free; R2 went to the other counter.
    QCOMPARE(val("select avail from inventory where filmid = 101").toString(), QString("Available"));
    QCOMPARE(val("select avail from inventory where filmid = 102").toString(), QString("Due: other counter"));
}

void TstPayment::receiptFirstPrintAndReprintAgree()
{
    // Two rentals at 3.00, tax 1 at 10 %, "Discount (%)" 10 (box 0.60):
    // TRANS SUBTOTAL 6.00 x 0.9 = 5.40, DISCOUNT 0.60, TAX1 0.54, TOTAL
    // 6.60 x 0.9 = 5.94. The receipt prints the sub total before the
    // discount, 5.40 + 0.60 = 6.00, so that 6.00 - 0.60 + 0.54 = 5.94; the
    // payment's print and the reprint of the view read back the same.
    m_main->Store().ReceiptPaper = 1;
    QTemporaryDir out;
    QString pdf;
    m_main->Store().PrintPaymentReceipt = receiptToPdf(m_program->dataModule(), pdf);
    auto readBack = [](const QString &file) { return pdfread::lines(pdfread::pdfText(file)); };
    RentalPricing p = pricing();
    rent(p, 101);
    rent(p, 102);
    RentalPaymentInput in = input(p);
    in.discountPercent = 10;
    in.discountAmount = M(0.60);
    in.printReceipt = true;
    pdf = out.filePath("first.pdf");
    m_program->answers.onDialog(pay({{"Edit1", "10"}}));
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(m_program->answers.texts(), QStringList{"Receipt printed!"});
    const QStringList first = readBack(pdf);

    const int transid = val("select transid from trans").toInt();
    pdf = out.filePath("reprint.pdf");
    TTransForm view(m_main->Store(), transid);
    view.Fill();
    view.Button2Click();
    const QStringList reprint = readBack(pdf);

    QVERIFY(!first.isEmpty());
    QCOMPARE(first, reprint);
    const QString all = first.join('|');
    for (const QString &want : {QString("Sub Total: $6.00"), QString("Discount: 0.60"), QString("GST $0.54"),
                                QString("Total: $5.94")})
        QVERIFY2(first.contains(want), qPrintable(want + " not in: " + all));
}

// With no receipt printer chosen, the print after a payment and the reprint
// of the view say the same thing: where the printer is chosen.
void TstPayment::noReceiptPrinterChosen()
{
    const QString message = "No receipt printer has been chosen. Choose one in File > Options, on the page "
                            "\"Receipt Printer\".";
    m_main->Store().ReceiptPaper = 1;
    m_main->Store().ReceiptPrinter.clear();
    const int jobs = reports::printJobsStarted();
    RentalPricing p = pricing();
    rent(p, 101);
    RentalPaymentInput in = input(p);
    in.printReceipt = true;
    m_program->answers.onDialog(pay({{"Edit1", "10"}}));
    QVERIFY(TakeRentalPayment(m_main->Store(), nullptr, in));
    QCOMPARE(m_program->answers.texts(), QStringList{message});

    m_program->answers.clear();
    TTransForm view(m_main->Store(), val("select transid from trans").toInt());
    view.Fill();
    view.findChild<QPushButton *>("Button2")->click(); // Reprint Receipt
    QCOMPARE(m_program->answers.texts(), QStringList{message});
    QCOMPARE(reports::printJobsStarted(), jobs);
}

QTEST_MAIN(TstPayment)
#include "tst_payment.moc"
