// Returns as the clerk makes them: the bulk return of a member's rentals
// with their late fees, the return of one scanned item, and the view of a
// stored transaction with its comment and the reprint of its receipt.
#include <QtTest>
#include <QHeaderView>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "counter/RetForm.h"
#include "counter/ReturnForm.h"
#include "counter/SelTrans.h"
#include "counter/TransForm.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "shell/MainForm.h"
#include "shell/receiptheader.h"
#include "storedb/dataset.h"
#include "testprogram.h"

namespace {

using P = TestProgram;

// Member 1 (ID "100", balance 0, offer-1 points 0); category 1 "New" with a
// late fee of 2.00 a day, taking part in offer 1; every weekday open.
// Items: L1 taxable (TAX1), and a second title on the same disc L1; L2 not
// taxable; L3; L4; AB12; SOLD1 (sold, no open rental); SHELF (Available).
void seedStore(storedb::Connection &c)
{
    c.execute("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, INITIAL, LASTNAME, ADDRESS, ACCBAL, PRERENTALS, RPLAN)"
              " VALUES (1, '100', 'Ann', 'B', 'Lee', '1 Main St', 0, 0, 0)");
    c.execute("INSERT INTO POINTS (SUBSID, PTS) VALUES (1, 0)");
    c.execute("INSERT INTO MEDIACATEGORY (CATID, NAME, LATEFEE, DAY1, DEFAULTT, OFFER1) VALUES (1, 'New', 2.00, 1.50,"
              " 1, 1)");
    const char *items[][5] = {{"1", "L1", "Alpha", "1", "Due: "},       {"2", "L1", "Alpha Two", "0", "Due: "},
                              {"3", "L2", "Bravo", "0", "Due: "},       {"4", "L3", "Charlie", "0", "Due: "},
                              {"5", "L4", "Delta", "0", "Due: "},       {"6", "AB12", "Echo", "0", "Due: "},
                              {"7", "SOLD1", "Foxtrot", "0", "**Sold**"}, {"8", "SHELF", "Golf", "0", "Available"}};
    for (const auto &i : items)
        c.execute("INSERT INTO INVENTORY (FILMID, REF, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA, DISCOUNTP,"
                  " TAX1, TAX2) VALUES (?, ?, ?, 1, ?, 0, 9.99, 0, 0, ?, 0)",
                  {QString(i[0]).toInt(), i[1], i[2], i[4], QString(i[3]).toInt()});
    c.execute("UPDATE CLOSDAYS SET SUN = 0, MON = 0, TUE = 0, WED = 0, THUR = 0, FRI = 0, SAT = 0");
    c.execute("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL, TRANSTYPE, FAMID)"
              " VALUES (1, 1, ?, 1, 0, 0, 0, 0, 1, 0)",
              {QDate::currentDate().addDays(-5)});
    c.execute("SET GENERATOR GEN_TRANS_ID TO 1");
}

// An open rental of an item, due `hoursLate` hours ago (negative: ahead).
void rentOut(storedb::Connection &c, int filmid, double hoursLate)
{
    const QDateTime due = QDateTime::currentDateTime().addSecs(qint64(-hoursLate * 3600));
    c.execute("INSERT INTO FILMLOG (TRANSID, FILMID, RETURNED, SUBTOTAL, TAX1, TAX2, TOTAL, DUEDATE)"
              " VALUES (1, ?, 0, 1.50, 0, 0, 1.50, ?)",
              {filmid, due});
}

int rowOf(QTreeWidget *list, const QString &ref)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == ref)
            return i;
    return -1;
}

// The transaction picker's answer: the newest number, OK.
int pickNewestTransaction(QDialog *d)
{
    static_cast<TSelTrans *>(d)->ComboBox1()->setCurrentIndex(0);
    pressButton(d, "Button1");
    return ui::mrCancel;
}

} // namespace

class TstReturns : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bulkReturnChargesTickedRows();
    void bulkReturnWithoutFees();
    void bulkReturnRollsBackWhole();
    void bulkReturnDueShowsWhole();
    void singleReturn_data();
    void singleReturn();
    void returnedMeanwhileAtAnotherCounter_data();
    void returnedMeanwhileAtAnotherCounter();
    void singleReturnRefusals_data();
    void singleReturnRefusals();
    void transactionView();
    void commentOfVoidedTransaction();
    void pickerWithoutChoice();
    void pickerTakesTypedNumber();
    void mainWindowCommands();

private:
    void start(const std::function<void(storedb::Connection &)> &extra = {});
    // Opens Bulk Return (F10) for member 1, ticks the rows of `refs`, and
    // answers Return with `answer` and the receipt question with No.
    QStringList bulkReturn(const QStringList &refs, int answer = ui::mrYes);
    storedb::Connection &conn() { return *m_main->Store().DataConn; }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }

    TestProgram *m_program = nullptr;
    ScriptedAnswerer *m_answers = nullptr;
    TMain *m_main = nullptr;
};

void TstReturns::init()
{
    m_program = new TestProgram;
    m_answers = &m_program->answers;
}

void TstReturns::cleanup()
{
    delete m_program;
    m_program = nullptr;
    m_main = nullptr;
}

void TstReturns::start(const std::function<void(storedb::Connection &)> &extra)
{
    {
        storedb::Connection c;
        storedb::Connection::Params p;
        p.database = m_program->databasePath();
        c.open(p);
        seedStore(c);
        if (extra)
            extra(c);
    }
    m_answers->onDialog(P::logIn("Admin", ""));
    m_main = m_program->start();
    // The start fills the records hooks; here the member selection picks
    // member 1.
    m_main->Store().Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
    m_answers->clear();
    m_main->Store().TaxRate1 = 5;
    m_main->Store().TaxRate2 = 0;
    m_main->Store().TaxLateFees = true;
}

QStringList TstReturns::bulkReturn(const QStringList &refs, int answer)
{
    QStringList cells;
    m_answers->onDialog([&](QDialog *d) {
        auto *form = static_cast<TRetForm *>(d);
        QTreeWidget *list = form->ChoiceView();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            cells << list->topLevelItem(i)->text(1) + "=" + list->topLevelItem(i)->text(5);
        for (const QString &ref : refs)
            list->topLevelItem(rowOf(list, ref))->setCheckState(0, Qt::Checked);
        pressButton(d, "Ok");
        return ui::mrCancel;
    });
    m_answers->replyToMessages({answer, ui::mrNo});
    counter::BulkReturn1Click(m_main->Store(), m_main);
    cells.sort();
    return cells;
}

void TstReturns::bulkReturnChargesTickedRows()
{
    // No closed weekdays: L1 due 54 hours ago: 2.25 days rounded up = 3 late
    // days, 3 x 2.00 = 6.00, taxable at 5 %: 0.30, cell 6.30. L2 due 25
    // hours ago: 2 days, 4.00, not taxable: 4.00. L3 due in 60 hours: -2,
    // none. L4 late but left unticked.
    start([](storedb::Connection &c) {
        rentOut(c, 1, 54);
        rentOut(c, 3, 25);
        rentOut(c, 4, -60);
        rentOut(c, 5, 30);
    });
    const QStringList cells = bulkReturn({"L1", "L2", "L3"});
    QCOMPARE(cells, QStringList({"L1=6.30", "L2=4.00", "L3=none", "L4=4.00"}));
    QCOMPARE(m_answers->texts(),
             QStringList({"Are you sure you want to return the selected items and add the Late fee to customers "
                          "account?",
                          "Do you want to print a receipt?"}));
    // One TRANS of type 10: fees 6.00 + 4.00 = 10.00, tax 0.30, total and
    // debit 10.30; two account rows sharing its number.
    const QVariant transid = value("SELECT TRANSID FROM TRANS WHERE TRANSTYPE = 10");
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS WHERE TRANSTYPE = 10").toInt(), 1);
    QCOMPARE(value("SELECT SUBTOTAL FROM TRANS WHERE TRANSID = ?", {transid}).toDouble(), 10.00);
    QCOMPARE(value("SELECT TAX1 FROM TRANS WHERE TRANSID = ?", {transid}).toDouble(), 0.30);
    QCOMPARE(value("SELECT TOTAL FROM TRANS WHERE TRANSID = ?", {transid}).toDouble(), 10.30);
    QCOMPARE(value("SELECT DEBIT FROM TRANS WHERE TRANSID = ?", {transid}).toDouble(), 10.30);
    QCOMPARE(value("SELECT FAMID FROM TRANS WHERE TRANSID = ?", {transid}).toInt(), -1);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS WHERE ITEM = 'LATE FEE' AND TYPE = 1 AND SUBSID = 1"
                   " AND TRANSID = ?", {transid}).toInt(), 2);
    QCOMPARE(value("SELECT AMOUNT FROM ACCOUNTS WHERE NOTES = 'Alpha'").toDouble(), 6.00);
    QCOMPARE(value("SELECT TAX1 FROM ACCOUNTS WHERE NOTES = 'Alpha'").toDouble(), 0.30);
    QCOMPARE(value("SELECT AMOUNT FROM ACCOUNTS WHERE NOTES = 'Bravo'").toDouble(), 4.00);
    QCOMPARE(value("SELECT TAX1 FROM ACCOUNTS WHERE NOTES = 'Bravo'").toDouble(), 0.00);
    // The balance drops by 10.30; three returned rows count for offer 1.
    QCOMPARE(value("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1").toDouble(), -10.30);
    QCOMPARE(value("SELECT PTS FROM POINTS WHERE SUBSID = 1").toInt(), 3);
    // Both titles on disc L1 are back; L4 is untouched.
    QCOMPARE(value("SELECT COUNT(*) FROM INVENTORY WHERE FILMID <= 4 AND AVAIL = 'Available'").toInt(), 4);
    QCOMPARE(value("SELECT AVAIL FROM INVENTORY WHERE FILMID = 5").toString(), QString("Due: "));
    QCOMPARE(value("SELECT COUNT(*) FROM FILMLOG WHERE RETURNED = 1 AND RETDATE IS NOT NULL").toInt(), 3);
    QCOMPARE(value("SELECT RETURNED FROM FILMLOG WHERE FILMID = 5").toInt(), 0);
}

void TstReturns::bulkReturnWithoutFees()
{
    // Only a row on time ticked: returned and counted, no charge, no receipt
    // question. Answering No to Return changes nothing.
    start([](storedb::Connection &c) {
        rentOut(c, 4, -60);
        rentOut(c, 5, 30);
    });
    bulkReturn({"L3", "L4"}, ui::mrNo);
    QCOMPARE(value("SELECT COUNT(*) FROM FILMLOG WHERE RETURNED = 1").toInt(), 0);
    m_answers->clear();
    bulkReturn({"L3"});
    QCOMPARE(m_answers->texts().size(), 1);
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS WHERE TRANSTYPE = 10").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 0);
    QCOMPARE(value("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1").toDouble(), 0.0);
    QCOMPARE(value("SELECT PTS FROM POINTS WHERE SUBSID = 1").toInt(), 1);
    QCOMPARE(value("SELECT RETURNED FROM FILMLOG WHERE FILMID = 4").toInt(), 1);
}

void TstReturns::bulkReturnRollsBackWhole()
{
    // Offer 1 by category, but POINTS has no column for category 1: the
    // statement fails after the fee rows were written, and nothing remains.
    start([](storedb::Connection &c) {
        c.execute("UPDATE OFFERS SET OFFER1SAMECAT = 1");
        rentOut(c, 1, 54);
    });
    bool stayedOpen = false;
    m_answers->onDialog([&](QDialog *d) {
        auto *form = static_cast<TRetForm *>(d);
        form->ChoiceView()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        pressButton(d, "Ok");
        stayedOpen = d->isVisible();
        return ui::mrCancel;
    });
    m_answers->replyToMessages({ui::mrYes});
    counter::BulkReturn1Click(m_main->Store(), m_main);
    QVERIFY(stayedOpen);
    QCOMPARE(m_answers->messages.size(), 2); // the question, then the error
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS").toInt(), 1);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM FILMLOG WHERE RETURNED = 1").toInt(), 0);
    QCOMPARE(value("SELECT AVAIL FROM INVENTORY WHERE FILMID = 1").toString(), QString("Due: "));
    QCOMPARE(value("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1").toDouble(), 0.0);
}

void TstReturns::bulkReturnDueShowsWhole()
{
    // The due stamp (date and time) shows whole in its column, and every
    // column lies inside the list at the form's own size.
    start([](storedb::Connection &c) { rentOut(c, 1, 54); });
    QStringList problems;
    m_answers->onDialog([&](QDialog *d) {
        QTreeWidget *list = static_cast<TRetForm *>(d)->ChoiceView();
        QHeaderView *header = list->header();
        const QString due = list->topLevelItem(0)->text(4);
        if (due.isEmpty() || list->fontMetrics().horizontalAdvance(due) + 6 > header->sectionSize(4))
            problems << QString("due \"%1\" in %2 px").arg(due).arg(header->sectionSize(4));
        for (int c = 0; c < header->count(); ++c) {
            const int left = header->sectionViewportPosition(c);
            if (left < 0 || left + header->sectionSize(c) > list->viewport()->width())
                problems << QString("column %1 at %2..%3 of %4")
                                .arg(c)
                                .arg(left)
                                .arg(left + header->sectionSize(c))
                                .arg(list->viewport()->width());
        }
        return ui::mrCancel;
    });
    counter::BulkReturn1Click(m_main->Store(), m_main);
    QCOMPARE(m_answers->unexpectedDialogs, 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TstReturns::singleReturn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("hoursLate");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("charged");
    // 40 hours late: 1.67 days rounded up = 2 days x 2.00 = 4.00; not
    // taxable, so 4.00.
    QTest::newRow("blanks and case, fine applied") << " ab12 " << 40.0 << int(ui::mrYes) << "4.00" << 4.00;
    QTest::newRow("fine declined") << "AB12" << 40.0 << int(ui::mrNo) << "none" << 0.0;
    QTest::newRow("on time") << "ab12" << -5.0 << -1 << "none" << 0.0;
}

void TstReturns::singleReturn()
{
    QFETCH(QString, typed);
    QFETCH(double, hoursLate);
    QFETCH(int, answer);
    QFETCH(QString, cell);
    QFETCH(double, charged);
    start([hoursLate](storedb::Connection &c) { rentOut(c, 6, hoursLate); });
    QString shown, box = "?";
    m_answers->onDialog([&](QDialog *d) {
        auto *form = static_cast<TReturnForm *>(d);
        form->Edit1()->setText(typed);
        QTest::keyClick(form->Edit1(), Qt::Key_Return);
        if (form->ListView1()->topLevelItemCount() == 1) {
            const QTreeWidgetItem *row = form->ListView1()->topLevelItem(0);
            shown = row->text(0) + "|" + row->text(1) + "|" + row->text(2) + "|" + row->text(5);
        }
        box = form->Edit1()->text();
        pressButton(d, "Button1");
        return ui::mrOk;
    });
    if (answer >= 0)
        m_answers->replyToMessages({answer});
    counter::SpeedButton6Click(m_main->Store(), m_main);
    QCOMPARE(m_answers->texts(), answer >= 0 ? QStringList({"Item is 2 day(s) overdue. Apply fine?"}) : QStringList());
    QCOMPARE(shown, typed.trimmed() + "|Echo|100|" + cell);
    QCOMPARE(box, QString());
    QCOMPARE(value("SELECT AVAIL FROM INVENTORY WHERE FILMID = 6").toString(), QString("Available"));
    QCOMPARE(value("SELECT RETURNED FROM FILMLOG WHERE FILMID = 6").toInt(), 1);
    QCOMPARE(value("SELECT PTS FROM POINTS WHERE SUBSID = 1").toInt(), 1);
    QCOMPARE(value("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1").toDouble(), -charged);
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS WHERE TRANSTYPE = 10").toInt(), charged > 0 ? 1 : 0);
    if (charged > 0) {
        QCOMPARE(value("SELECT TOTAL FROM TRANS WHERE TRANSTYPE = 10").toDouble(), charged);
        QCOMPARE(value("SELECT AMOUNT FROM ACCOUNTS WHERE ITEM = 'LATE FEE' AND TRANSID ="
                       " (SELECT TRANSID FROM TRANS WHERE TRANSTYPE = 10)")
                     .toDouble(),
                 charged);
    }
}

void TstReturns::returnedMeanwhileAtAnotherCounter_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::newRow("single return, while the fine is asked") << false;
    QTest::newRow("bulk return, while its question is up") << true;
}

// A late rental (40 hours: a fine of 4.00) returned at another counter while
// this one asks its question: this return is refused whole, so no second
// fine, no second offer-1 count, and the first return's rows stand.
void TstReturns::returnedMeanwhileAtAnotherCounter()
{
    QFETCH(bool, bulk);
    start([](storedb::Connection &c) { rentOut(c, 6, 40); });
    const QVariant logid = value("SELECT LOGID FROM FILMLOG WHERE FILMID = 6");
    const QDateTime firstReturn(QDate(2026, 12, 1), QTime(10, 0));
    m_answers->whileShown = [&](const ui::MessageRecord &m) {
        if (m.buttons != ui::Buttons::Ok)
            conn().execute("UPDATE FILMLOG SET RETURNED = 1, RETDATE = ? WHERE LOGID = ?", {firstReturn, logid});
    };
    if (bulk) {
        bulkReturn({"AB12"});
    } else {
        m_answers->onDialog([&](QDialog *d) {
            auto *form = static_cast<TReturnForm *>(d);
            form->Edit1()->setText("AB12");
            QTest::keyClick(form->Edit1(), Qt::Key_Return);
            pressButton(d, "Button1");
            return ui::mrOk;
        });
        m_answers->replyToMessages({ui::mrYes});
        counter::SpeedButton6Click(m_main->Store(), m_main);
    }
    QCOMPARE(m_answers->texts().last(), QString("The rental item AB12 has been returned at another counter since this"
                                                " screen loaded it. Nothing has been stored."));
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS WHERE TRANSTYPE = 10").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 0);
    QCOMPARE(value("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1").toDouble(), 0.0);
    QCOMPARE(value("SELECT PTS FROM POINTS WHERE SUBSID = 1").toInt(), 0);
    QCOMPARE(value("SELECT RETDATE FROM FILMLOG WHERE LOGID = ?", {logid}).toDateTime(), firstReturn);
}

void TstReturns::singleReturnRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("not in the store") << "ZZ9" << "Film item not in inventory!";
    QTest::newRow("on the shelf") << "shelf" << "Item not on rental list";
    // Sold: not Available, but no open rental either.
    QTest::newRow("sold") << "SOLD1" << "Item not on rental list";
}

void TstReturns::singleReturnRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    start();
    QString box;
    m_answers->onDialog([&](QDialog *d) {
        auto *form = static_cast<TReturnForm *>(d);
        form->Edit1()->setText(typed);
        pressButton(d, "Button2");
        box = form->Edit1()->text();
        pressButton(d, "Button1");
        return ui::mrOk;
    });
    counter::SpeedButton6Click(m_main->Store(), m_main);
    QCOMPARE(m_answers->texts(), QStringList({message}));
    QCOMPARE(box, typed);
    QCOMPARE(value("SELECT AVAIL FROM INVENTORY WHERE FILMID = 7").toString(), QString("**Sold**"));
    QCOMPARE(value("SELECT COUNT(*) FROM FILMLOG WHERE RETURNED = 1").toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 0);
}

void TstReturns::transactionView()
{
    // Transaction 1 of member 1 (whose worker has since been deleted): one
    // rented item L2 at 1.50, a sold item Echo at 9.99, five prepaid rentals
    // at 10.00 and a product; sub total 26.49 after a discount of 1.00.
    start([](storedb::Connection &c) {
        rentOut(c, 3, -24);
        c.execute("UPDATE TRANS SET SUBTOTAL = 25.49, DISCOUNT = 1.00, TAX1 = 1.27, TAX2 = 0, TOTAL = 26.76,"
                  " TENDERED = 30, \"CHANGE\" = 3.24, WID = 99 WHERE TRANSID = 1");
        c.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT)"
                  " VALUES (1, 6, 1, 9.99, 0, 0, 9.99, 1, 'Echo')");
        c.execute("INSERT INTO PREPAID (PREPID, TRANSID, AMOUNT, TAX1, TAX2, PTS) VALUES (1, 1, 10.00, 0, 0, 5)");
        c.execute("INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, STOCKLEVEL) VALUES (1, 'POP', 'Popcorn', 2.5, 3)");
        c.execute("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE)"
                  " VALUES (1, 1, 2, 5.00, 0, 0, 5.00, 0)");
    });
    QStringList rows, labels;
    QStringList printed;
    ReceiptHeader header;
    m_main->Store().PrintPaymentReceipt = [&](const QStringList &r, const ReceiptHeader &h) {
        printed = r;
        header = h;
    };
    m_answers->onDialog(pickNewestTransaction);
    m_answers->onDialog([&](QDialog *d) {
        auto *view = static_cast<TTransForm *>(d);
        for (int i = 0; i < view->ListView1()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = view->ListView1()->topLevelItem(i);
            rows << row->text(0) + "|" + row->text(1) + "|" + row->text(2);
        }
        for (const char *name : {"Label2", "Label8", "Label4", "Label11", "Label15", "Label16", "Label12"})
            labels << d->findChild<QLabel *>(name)->text();
        labels << d->windowTitle();
        view->Memo1()->setPlainText("Comment");
        pressButton(d, "Button3"); // not stored, nothing said
        view->Memo1()->setPlainText("Ann's card");
        pressButton(d, "Button3");
        pressButton(d, "Button2");
        pressButton(d, "Button4");
        pressButton(d, "Button1");
        return ui::mrOk;
    });
    QStringList payment;
    m_answers->onDialog([&](QDialog *d) {
        auto *pay = static_cast<Tfpayinfo *>(d);
        payment << pay->Edit1()->text() << pay->Edit2()->text() << pay->Edit3()->text() << pay->Label(24)->text()
                << pay->Label(14)->text() << QString::number(pay->Edit1()->isEnabled() + pay->Button1()->isVisible());
        return ui::mrCancel;
    });
    conn().execute("UPDATE TRANS SET CHECKS = 10, CASH = 20, CHECKNO = ? WHERE TRANSID = 1",
                   {EncryptText(QStringLiteral("CHQ-4711"))});
    counter::ViewTransaction1Click(m_main->Store(), m_main);
    QCOMPARE(rows, QStringList({"L2|Bravo|1.50", "|PURCHASED PREPAID RENTALS 5|10.00", "AB12|Echo  **Sold|9.99",
                                "POP|Popcorn|5.00"}));
    // Sub total shown = 25.49 + 1.00; tax 1.27 + 0; the worker is gone.
    QCOMPARE(labels, QStringList({"Ann Lee", "Self", "", "26.49", "1.00", "1.27", "26.76",
                                  "Details for Transaction # 1"}));
    QCOMPARE(m_answers->texts(), QStringList({"Comment updated!"}));
    QCOMPARE(value("SELECT COMMENT FROM TRANS WHERE TRANSID = 1").toString(), QString("Ann's card"));
    // The reprint: the listed lines as receipt rows, the payment's texts.
    QCOMPARE(printed.size(), 12);
    QCOMPARE(printed.mid(3, 3), QStringList({"", "PURCHASED PREPAID RENTALS 5", "$10.00"}));
    QCOMPARE(header.receiptnum, QString("1"));
    QCOMPARE(header.total, QString("$26.76"));
    QCOMPARE(header.change, QString("$3.24"));
    QCOMPARE(header.paidby, QString("Cash:"));
    // The name as the counter shows it, as the payment's own print has it.
    QCOMPARE(header.name, QString("Ann B Lee"));
    // The payment as stored; of the cheque number only its last four.
    QCOMPARE(payment, QStringList({"20.00", "3.24", "10.00", "****4711", "26.76", "0"}));
}

// Transaction 1 voided at another counter while its details are open: the
// comment's Update says so and stores nothing, never "Comment updated!".
void TstReturns::commentOfVoidedTransaction()
{
    start();
    m_answers->onDialog(pickNewestTransaction);
    m_answers->onDialog([&](QDialog *d) {
        auto *view = static_cast<TTransForm *>(d);
        conn().execute("DELETE FROM TRANS WHERE TRANSID = 1");
        view->Memo1()->setPlainText("Ann's card");
        pressButton(d, "Button3");
        return ui::mrOk;
    });
    counter::ViewTransaction1Click(m_main->Store(), m_main);
    QCOMPARE(m_answers->texts(), QStringList({"There is no transaction with this number."}));
    QCOMPARE(value("SELECT COUNT(*) FROM TRANS").toInt(), 0);
}

void TstReturns::pickerWithoutChoice()
{
    start();
    m_answers->onDialog([](QDialog *d) {
        pressButton(d, "Button1");
        pressButton(d, "Button2");
        return ui::mrCancel;
    });
    counter::ViewTransaction1Click(m_main->Store(), m_main);
    QCOMPARE(m_answers->texts(), QStringList({"No transaction selected!"}));
}

// The picker lists only the newest numbers and finds any other typed one in
// the store; a number that is not there is refused, also the number of a
// free renewal stored by an earlier release (RENEWALS rows, no TRANS row).
void TstReturns::pickerTakesTypedNumber()
{
    // Transaction 1 belongs to the member's own rows, 2 to 151 are added
    // here and the number generator stands at 151: the list holds the 100
    // newest numbers, 151 down to 52.
    start([](storedb::Connection &c) {
        for (int id = 2; id <= 151; ++id)
            c.execute("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL, TRANSTYPE, FAMID)"
                      " VALUES (?, 1, ?, 1, 0, 0, 0, 0, 1, 0)",
                      {id, QDate::currentDate()});
        c.execute("SET GENERATOR GEN_TRANS_ID TO 151");
        c.execute("INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, COST) VALUES (1, 160, 1, 1, 0)");
    });
    const QString noSuch = "There is no transaction with this number.";
    const QList<QPair<QString, QString>> refused = {
        {"9999", noSuch}, {"160", noSuch}, {"0", noSuch}, {"abc", "No transaction selected!"}};
    const QList<QPair<QString, int>> cases = {{"151", 151}, {"7", 7}, {" 52 ", 52}, {"9999", 0}, {"160", 0},
                                              {"0", 0}, {"abc", 0}};
    for (const auto &c : cases) {
        m_answers->clear();
        TSelTrans picker(m_main->Store(), m_main);
        QCOMPARE(picker.ComboBox1()->count(), 100);
        QCOMPARE(picker.ComboBox1()->itemText(0), QStringLiteral("151"));
        QCOMPARE(picker.ComboBox1()->itemText(99), QStringLiteral("52"));
        picker.ComboBox1()->setEditText(c.first);
        picker.Button1Click();
        if (c.second) {
            QCOMPARE(picker.result(), int(ui::mrOk));
            QCOMPARE(picker.TransId, c.second);
            QVERIFY(m_answers->texts().isEmpty());
        } else {
            QVERIFY(picker.result() != int(ui::mrOk));
            for (const auto &r : refused)
                if (r.first == c.first)
                    QCOMPARE(m_answers->texts(), QStringList({r.second}));
        }
    }
}

void TstReturns::mainWindowCommands()
{
    // Each command is enabled and opens its own dialog.
    start();
    const QList<QPair<QString, QString>> commands = {{"ReturnItem1", "TReturnForm"},
                                                     {"BulkReturn1", "TRetForm"},
                                                     {"ViewTransaction1", "TSelTrans"},
                                                     {"ReprintReceipt1", "TSelTrans"}};
    for (const auto &c : commands) {
        auto *action = m_main->findChild<QAction *>(c.first);
        QVERIFY(action && action->isEnabled());
        m_answers->clear();
        m_answers->onDialog([](QDialog *) { return ui::mrCancel; });
        action->trigger();
        QCOMPARE(m_answers->dialogs, QStringList({c.second}));
    }
    for (const char *name : {"SpeedButton6", "BulkReturnButton"})
        QVERIFY(m_main->findChild<QToolButton *>(name)->isEnabled());
}

QTEST_MAIN(TstReturns)
#include "tst_returns.moc"
