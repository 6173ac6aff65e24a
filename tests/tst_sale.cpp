// The sale screen driven as the clerk drives it, on a store context
// without the main window: lines, quantities, the sale discount and the
// totals, the payment to stored rows, stock and reorder notices, an item
// sold at another counter meanwhile, and hold and recall of sales.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "builders.h"
#include "core/money.h"
#include "counter/FormSale.h"
#include "counter/RecForm.h"
#include "counter/counter.h"
#include "counter/countertotals.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/holds.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "counter/PointForm.h"
#include "layoutcheck.h"
#include "shell/receiptheader.h"
#include "core/amounttext.h"
#include "pty.h"
#include "testcontext.h"

namespace {

QString four(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : storedb::moneyValue(v).format("0.0000"); }

// The payment dialog: the amount due stays in cash; Accept.
int payCash(QDialog *d)
{
    if (!qobject_cast<Tfpayinfo *>(d))
        qFatal("not the payment dialog: %s", qPrintable(d->objectName()));
    pressButton(d, "Button1");
    return ui::mrCancel;
}

// An untaxed product with stock 5.
rows::Product untaxed(qint32 prodid, const char *id, Money price)
{
    rows::Product p;
    p.prodid = prodid;
    p.id = QString::fromLatin1(id);
    p.name = p.id;
    p.price = price;
    p.stock = 5;
    p.tax1 = 0;
    return p;
}

QString rowTexts(QTreeWidget *list)
{
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < 5; ++c)
            cols << list->topLevelItem(r)->text(c);
        rows << cols.join('|');
    }
    return rows.join(',');
}

// One sale of the table: what the store holds, what the clerk adds and the
// discount typed, and what the payment stores.
struct SaleCase {
    const char *name;
    double rate1;
    std::function<void(storedb::Connection &)> seed;
    std::function<void(TSaleForm *)> add;
    const char *discount;  // typed in "Discount (%)"
    const char *trans;     // SUBTOTAL|TAX1|TOTAL|DISCOUNT
    const char *sales;     // per line SUBTOTAL:TAX1:TOTAL:RENTALSALE:PRODUCT
};

const SaleCase kSales[] = {
    // 3 x 1.00 + 1 x 2.50 = 5.50, no tax; 10 %: f = 0.9, 5.50 x 0.9 = 4.95,
    // the discount box 5.50 x 0.1 = 0.55. The lines keep 3.00 and 2.50.
    {"two products, 10 %", 0,
     [](storedb::Connection &c) {
         rows::insert(c, rows::Product{.prodid = 1, .id = "A", .name = "Apple", .price = Money::fromInt(1),
                                       .stock = 10, .tax1 = 0});
         rows::insert(c, rows::Product{.prodid = 2, .id = "B", .name = "Bun", .price = Money::fromDouble(2.5),
                                       .stock = 10, .tax1 = 0});
     },
     [](TSaleForm *s) {
         s->AddProduct("A", 3);
         s->AddProduct("B", 1);
     },
     "10", "4.9500|0.0000|4.9500|0.5500", "3.0000:0.0000:3.0000:0:,2.5000:0.0000:2.5000:0:"},
    // SELLPRICE 2.99, DISCOUNTP 15: 2.99 x 85 / 100 = 2.5415; tax 1 at
    // 7.5 %: 2.5415 x 0.075 = 0.1906125, to 1/10000 0.1906. Total 2.7321.
    {"item for sale, percent off, tax", 7.5,
     [](storedb::Connection &c) {
         rows::insert(c, rows::Item{.filmid = 7, .ref = "S7", .title = "Seven", .avail = "For Sale", .state = 1,
                                    .sellPrice = Money::fromDouble(2.99), .discountPercent = 15, .tax1 = 1});
     },
     [](TSaleForm *s) { s->AddRentalItem("S7"); }, "0", "2.5415|0.1906|2.7321|0.0000",
     "2.5415:0.1906:2.7321:1:Seven"},
    // PRICE 1.50 x 2 = 3.00, DISCOUNTA 2.00 taken once: 1.00.
    {"amount off once for the quantity", 0,
     [](storedb::Connection &c) {
         rows::insert(c, rows::Product{.prodid = 3, .id = "C", .name = "Candy", .price = Money::fromDouble(1.5),
                                       .stock = 10, .discountAmount = Money::fromInt(2), .tax1 = 0});
     },
     [](TSaleForm *s) { s->AddProduct("C", 2); }, "0", "1.0000|0.0000|1.0000|0.0000", "1.0000:0.0000:1.0000:0:"},
};

} // namespace

class TstSale : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paymentStores_data();
    void paymentStores();
    void discountByAmount();
    void totalBelowZeroStoresWhatDialogShows();
    void refusedDiscountNeverStored_data();
    void refusedDiscountNeverStored();
    void discountRefusedOnce_data();
    void discountRefusedOnce();
    void commentOutsideCodePageRefused_data();
    void commentOutsideCodePageRefused();
    void lineBeyondPaymentLimitRefused();
    void stockAndReorder_data();
    void stockAndReorder();
    void stockPastItsColumnRefused();
    void linePole_data();
    void linePole();
    void qtyPlusStopsAtStock_data();
    void qtyPlusStopsAtStock();
    void itemSoldElsewhereStoresNothing_data();
    void itemSoldElsewhereStoresNothing();
    void soldItemsMarkedOrDeleted_data();
    void soldItemsMarkedOrDeleted();
    void receiptAfterCommit();
    void poleLines_data();
    void poleLines();
    void formsLaidOutCleanly();

private:
    // Sell (F9) with `steps` run on the open screen.
    void sell(const std::function<void(TSaleForm *)> &steps);
    storedb::Connection &conn() { return *m_ctx->store.DataConn; }
    QVariant val(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }
    void refresh();

    AnsweredContext *m_ctx = nullptr;
};

void TstSale::init()
{
    m_ctx = new AnsweredContext;
}

void TstSale::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
}

void TstSale::refresh()
{
    for (storedb::Table *t : m_ctx->store.SharedTables())
        if (t->Active())
            t->Refresh();
}

void TstSale::sell(const std::function<void(TSaleForm *)> &steps)
{
    m_ctx->answers.onDialog([steps](QDialog *d) {
        auto *screen = qobject_cast<TSaleForm *>(d);
        if (!screen)
            qFatal("not the sale screen: %s", qPrintable(d->objectName()));
        steps(screen);
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
}

void TstSale::paymentStores_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kSales)); ++i)
        QTest::newRow(kSales[i].name) << i;
}

void TstSale::paymentStores()
{
    QFETCH(int, index);
    const SaleCase &c = kSales[index];
    c.seed(conn());
    refresh();
    m_ctx->store.TaxRate1 = c.rate1;
    bool closedOk = false;
    sell([&](TSaleForm *s) {
        c.add(s);
        s->Edit2()->setText(c.discount);
        s->Edit2Exit();
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
        closedOk = s->result() == ui::mrOk;
    });
    QVERIFY(closedOk);
    QCOMPARE(m_ctx->answers.unexpectedDialogs, 0);
    auto cur = conn().openCursor("SELECT SUBTOTAL, TAX1, TOTAL, DISCOUNT, SUBSID, FAMID, TRANSTYPE, CREDIT, DEBIT,"
                                 " POINTS, TRANSID FROM TRANS");
    QVariantList t;
    QVERIFY(cur->fetch(t));
    QCOMPARE(QStringList({four(t[0]), four(t[1]), four(t[2]), four(t[3])}).join('|'), QString(c.trans));
    // A sale has no member, no family member and no account movement.
    QCOMPARE(QVariantList({t[4].toInt(), t[5].toInt(), t[6].toInt(), four(t[7]), four(t[8]), t[9].toInt()}),
             QVariantList({-1, -1, 2, "0.0000", "0.0000", 0}));
    QStringList sales;
    auto s = conn().openCursor("SELECT SUBTOTAL, TAX1, TOTAL, RENTALSALE, PRODUCT FROM SALES WHERE TRANSREF = ?"
                               " ORDER BY SALESID",
                               {t[10]});
    QVariantList r;
    while (s->fetch(r))
        sales << four(r[0]) + ":" + four(r[1]) + ":" + four(r[2]) + ":" + r[3].toString() + ":" + r[4].toString();
    QCOMPARE(sales.join(','), QString(c.sales));
}

void TstSale::discountByAmount()
{
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "T", .name = "Tape", .price = Money::fromInt(75),
                                       .stock = 5, .tax1 = 0});
    refresh();
    QString percent, discount, total;
    sell([&](TSaleForm *s) {
        s->AddProduct("T", 1);
        // 25 of 75.00 is 33.333... %, shown "##0.##": 33.33.
        s->Edit3()->setText("25");
        s->Edit3Exit();
        percent = s->Edit2()->text();
        discount = s->Edit3()->text();
        total = s->findChild<QLabel *>("Label34")->text();
        pressButton(s, "BitBtn2");
    });
    QCOMPARE(percent, QString("33.33"));
    // f = (100 - 33.33) x 0.01 = 0.6667: 75.00 x 0.3333 = 24.9975 -> 25.00;
    // total 75.00 x 0.6667 = 50.0025 -> 50.00.
    QCOMPARE(discount, QString("25.00"));
    QCOMPARE(total, QString("50.00"));
    QCOMPARE(val("SELECT COUNT(*) FROM TRANS").toInt(), 0);
}

// A product priced -50.00 (money going back), no tax: the sale's total is
// -50.00. The cash box holds no amount below 0, so the payment dialog opens
// with Cash 0.00, Total (tendered) 0.00 and Change 0.00 - (-50.00) = 50.00,
// keeps them when the clerk's click on Accept takes the focus out of the
// cash box, and the TRANS row stores what it showed.
void TstSale::totalBelowZeroStoresWhatDialogShows()
{
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "R", .name = "Return", .price = Money::fromInt(-50),
                                       .stock = 5, .tax1 = 0});
    refresh();
    QStringList opened, left;
    sell([&](TSaleForm *s) {
        s->AddProduct("R", 1);
        m_ctx->answers.onDialog([&](QDialog *d) {
            auto shown = [d] {
                QStringList texts; // cash, tendered, change
                for (const char *box : {"Edit1", "Edit9", "Edit2"})
                    texts << d->findChild<QLineEdit *>(box)->text();
                return texts;
            };
            opened = shown();
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(d->findChild<QLineEdit *>("Edit1"), &out);
            left = shown();
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        pressButton(s, "BitBtn5");
    });
    QCOMPARE(opened, (QStringList{"0.00", "0.00", "50.00"}));
    QCOMPARE(left, opened);
    auto cur = conn().openCursor("SELECT TOTAL, CASH, TENDERED, \"CHANGE\" FROM TRANS");
    QVariantList t;
    QVERIFY(cur->fetch(t));
    QCOMPARE(QStringList({four(t[0]), four(t[1]), four(t[2]), four(t[3])}),
             (QStringList{"-50.0000", "0.0000", "0.0000", "50.0000"}));
}

// A text the "Discount" box does not take (no percent up to 100 of the
// sub total, grouped beyond it, too large) puts back the amount of the
// accepted percent, 0.00; the payment stores that discount and no other.
void TstSale::refusedDiscountNeverStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");
    // 2.4900001 of 2.49 is more than 100 %; "1,000" reads 1000, far more.
    QTest::newRow("just above the sub total") << "2.4900001" << QStringList();
    QTest::newRow("grouped, above the sub total") << "1,000" << QStringList();
    QTest::newRow("too large") << "1e400"
                               << QStringList({"The amount in \"Discount\" is too large: no amount above"
                                               " 100,000,000.00 is accepted."});
}

void TstSale::refusedDiscountNeverStored()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
    rows::insert(conn(), untaxed(1, "P1", Money::fromDouble(2.49)));
    refresh();
    QString shown;
    sell([&](TSaleForm *s) {
        s->findChild<QCheckBox *>("CheckBox2")->setChecked(false); // no receipt
        s->AddProduct("P1", 1);
        s->Edit3()->setText(typed);
        s->Edit3Exit();
        shown = s->Edit3()->text();
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    QCOMPARE(m_ctx->answers.texts(), said);
    QCOMPARE(shown, QString("0.00"));
    // No discount: sub total and total 2.49, discount 0.
    QCOMPARE(QStringList({four(val("SELECT SUBTOTAL FROM TRANS")), four(val("SELECT TOTAL FROM TRANS")),
                          four(val("SELECT DISCOUNT FROM TRANS"))})
                 .join('|'),
             QString("2.4900|2.4900|0.0000"));
}

namespace {

// A message box takes the focus from the box the clerk was typing in, as
// the real one does (once: a second box opened meanwhile finds it gone).
class FocusTakingAnswerer : public ScriptedAnswerer {
public:
    QWidget *box = nullptr;
    int answerMessage(const ui::MessageRecord &message) override
    {
        if (box && !m_taking) {
            m_taking = true;
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(box, &out);
            m_taking = false;
        }
        return ScriptedAnswerer::answerMessage(message);
    }

private:
    bool m_taking = false;
};

} // namespace

// Enter on a refused discount, then EXIT: one message, and the box holds
// the figure it went back to.
void TstSale::discountRefusedOnce_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("after");
    QTest::newRow("percent, no number") << "Edit2" << "abc" << "Invalid discount entered" << "0";
    QTest::newRow("amount, too large")
        << "Edit3" << "900000000000000"
        << "The amount in \"Discount\" is too large: no amount above 100,000,000.00 is accepted." << "0.00";
}

void TstSale::discountRefusedOnce()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    QFETCH(QString, after);
    rows::insert(conn(), untaxed(1, "P1", Money::fromInt(10)));
    refresh();
    FocusTakingAnswerer answers;
    ui::setAnswerer(&answers);
    QString shown;
    answers.onDialog([&](QDialog *d) {
        auto *s = static_cast<TSaleForm *>(d);
        s->AddProduct("P1", 1);
        auto *edit = s->findChild<QLineEdit *>(box);
        edit->setText(typed);
        answers.box = edit;
        QTest::keyClick(edit, Qt::Key_Return);
        // EXIT takes the focus from the box on its way.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        shown = edit->text();
        pressButton(s, "BitBtn2");
        return ui::mrCancel;
    });
    counter::SpeedButton7Click(m_ctx->store, nullptr);
    ui::setAnswerer(&m_ctx->answers);
    QCOMPARE(answers.texts(), QStringList({said}));
    QCOMPARE(shown, after);
}

// A comment with a letter the store's code page lacks is refused, naming
// the box, before HOLD or TAKE PAYMENT writes anything.
void TstSale::commentOutsideCodePageRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("HOLD") << "BitBtn3";
    QTest::newRow("TAKE PAYMENT") << "BitBtn5";
}

void TstSale::commentOutsideCodePageRefused()
{
    QFETCH(QString, button);
    rows::insert(conn(), untaxed(1, "P1", Money::fromInt(2)));
    refresh();
    bool open = false;
    sell([&](TSaleForm *s) {
        s->AddProduct("P1", 1);
        s->findChild<QPlainTextEdit *>("Memo1")->setPlainText(QString::fromUtf8("Paid by \u03a9mega"));
        pressButton(s, button);
        open = s->result() == 0;
    });
    QVERIFY(open);
    QCOMPARE(m_ctx->answers.texts(), QStringList({"The field Comment may only hold letters of the Windows code page."}));
    QCOMPARE(m_ctx->answers.unexpectedDialogs, 0);
    QCOMPARE(val("SELECT (SELECT COUNT(*) FROM TRANS) + (SELECT COUNT(*) FROM HTABLE) FROM RDB$DATABASE").toInt(), 0);
}

// Every total the screen shows can be paid: a line that would take it
// beyond 100,000,000.00 is refused at the line.
void TstSale::lineBeyondPaymentLimitRefused()
{
    rows::insert(conn(), untaxed(1, "BIG", Money::fromInt(100'000'000)));
    rows::insert(conn(), untaxed(2, "CENT", Money::fromDouble(0.01)));
    refresh();
    int lines = -1;
    QString total;
    sell([&](TSaleForm *s) {
        s->findChild<QCheckBox *>("CheckBox2")->setChecked(false); // no receipt
        s->AddProduct("BIG", 1); // exactly the limit: taken
        s->AddProduct("CENT", 1);
        lines = s->findChild<QTreeWidget *>("ListView1")->topLevelItemCount();
        total = s->findChild<QLabel *>("Label34")->text();
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    QCOMPARE(m_ctx->answers.texts(),
             QStringList({"The line is refused: the total of the transaction cannot go above 100,000,000.00."}));
    QCOMPARE(lines, 1);
    QCOMPARE(total, QString("100,000,000.00"));
    QCOMPARE(four(val("SELECT TOTAL FROM TRANS")), QString("100000000.0000"));
}

void TstSale::stockAndReorder_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("stockAfter");
    QTest::addColumn<bool>("notice");
    // Stock 5, reorder level 3: 5 - 2 = 3 reaches it; 5 - 1 = 4 does not.
    QTest::newRow("sold 2") << 2 << 3 << true;
    QTest::newRow("sold 1") << 1 << 4 << false;
}

void TstSale::stockAndReorder()
{
    QFETCH(int, qty);
    QFETCH(int, stockAfter);
    QFETCH(bool, notice);
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = 5, .reorderLevel = 3, .tax1 = 0});
    refresh();
    sell([&](TSaleForm *s) {
        s->AddProduct("P", qty);
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    QCOMPARE(val("SELECT STOCKLEVEL FROM PRODUCTS WHERE PRODID = 1").toInt(), stockAfter);
    QCOMPARE(m_ctx->answers.texts().contains("Popcorn has reached the reorder level"), notice);
}

// Three Popcorn on the screen while the stock falls to -32767 meanwhile:
// the sale would leave -32770, which the 16-bit level cannot hold. The
// payment is refused in the program's words, naming the product, the level
// and the range, and nothing is stored; the screen keeps its line.
void TstSale::stockPastItsColumnRefused()
{
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = 5, .tax1 = 0});
    refresh();
    int lines = 0;
    sell([&](TSaleForm *s) {
        s->AddProduct("P", 3);
        conn().execute("UPDATE PRODUCTS SET STOCKLEVEL = -32767 WHERE PRODID = 1");
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
        lines = s->findChild<QTreeWidget *>("ListView1")->topLevelItemCount();
    });
    QCOMPARE(m_ctx->answers.texts(),
             QStringList({"The payment has not been stored.\nThe stock of \"Popcorn\" cannot become -32770: a stock"
                          " level is a whole number from -32768 to 32767."}));
    QCOMPARE(lines, 1);
    QCOMPARE(val("SELECT STOCKLEVEL FROM PRODUCTS WHERE PRODID = 1").toInt(), -32767);
    QCOMPARE(val("SELECT COUNT(*) FROM TRANS").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM SALES").toInt(), 0);
}

// The pole lines of one changed line, as both counter screens compose
// them: 12.50 of "Popcorn Large Tub" (17 characters), line 2 holding
// "before" from the last change.
void TstSale::linePole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("detailed");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    // "Default": the name cut to 10, the amount right-aligned in the next
    // 10; line 2 stays.
    QTest::newRow("default, a product") << 1 << true << "3" << 5 << "Popcorn La     12.50" << "before";
    // 2 x 20: the name on line 1 padded to 20; the detail in its width and
    // the amount right-aligned in the rest of the 20 on line 2.
    QTest::newRow("2 x 20, a product") << 2 << true << "3" << 5 << "Popcorn Large Tub   "
                                       << "3              12.50";
    QTest::newRow("2 x 20, a sale") << 2 << true << "Sale" << 10 << "Popcorn Large Tub   "
                                    << "Sale           12.50";
    // A rental line has no detail: the one-line form whatever the pole.
    QTest::newRow("2 x 20, a rental") << 2 << false << "" << 0 << "Popcorn La     12.50" << "before";
}

void TstSale::linePole()
{
    QFETCH(int, type);
    QFETCH(bool, detailed);
    QFETCH(QString, detail);
    QFETCH(int, width);
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    conn().execute("UPDATE PDATA SET POLDISPTYPE = ?", {type});
    refresh();
    QLineEdit percent, discount, subtotal, tax;
    QLabel total;
    QPlainTextEdit comment;
    const counter::RentalPricing lines(counter::OfferSettings(), counter::TaxRates(), QDate::currentDate());
    counter::CounterTotals totals(m_ctx->store, {&percent, &discount, &subtotal, &tax, &total, &comment},
                                  [&]() -> const counter::RentalPricing & { return lines; }, nullptr);
    totals.PoleLine2 = "before";
    using Detail = counter::CounterTotals::PoleDetail;
    totals.setLinePole("Popcorn Large Tub", Money::fromDouble(12.5),
                       detailed ? std::optional<Detail>(Detail{detail, width}) : std::nullopt);
    QCOMPARE(totals.PoleLine1, line1);
    QCOMPARE(totals.PoleLine2, line2);
}

void TstSale::qtyPlusStopsAtStock_data()
{
    QTest::addColumn<int>("stock");
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("qtyAfter");
    QTest::addColumn<bool>("refused");
    QTest::newRow("5 of stock 5") << 5 << 5 << 5 << true;
    QTest::newRow("5 of stock 4 (stock fell meanwhile)") << 4 << 5 << 5 << true;
    QTest::newRow("4 of stock 5") << 5 << 4 << 5 << false;
}

void TstSale::qtyPlusStopsAtStock()
{
    QFETCH(int, stock);
    QFETCH(int, qty);
    QFETCH(int, qtyAfter);
    QFETCH(bool, refused);
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = stock, .tax1 = 0});
    refresh();
    QString shown;
    sell([&](TSaleForm *s) {
        s->AddProduct("P", qty);
        s->ListView1()->setCurrentItem(s->ListView1()->topLevelItem(0));
        pressButton(s, "Button3x");
        shown = rowTexts(s->ListView1());
        pressButton(s, "BitBtn2");
    });
    QCOMPARE(m_ctx->answers.texts().contains("Stock level reached!"), refused);
    // 2.00 a unit.
    QCOMPARE(shown, QString("P|Popcorn|%1|%2|0.00").arg(qtyAfter).arg(Money::fromInt(2 * qtyAfter).format()));
}

void TstSale::itemSoldElsewhereStoresNothing_data()
{
    // What another counter does while the sale is on the screen, and what
    // the payment then says.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("stockAfter"); // the product's stock, or -1 when it is gone
    QTest::newRow("item sold") << "UPDATE INVENTORY SET AVAIL = '**Sold**' WHERE FILMID = 7" << "no longer available"
                               << 5;
    QTest::newRow("product deleted") << "DELETE FROM PRODUCTS WHERE PRODID = 1" << "The product Popcorn is no longer"
                                     << -1;
}

void TstSale::itemSoldElsewhereStoresNothing()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, said);
    QFETCH(int, stockAfter);
    rows::insert(conn(), rows::Item{.filmid = 7, .ref = "S7", .title = "Seven", .avail = "For Sale", .state = 1,
                                    .sellPrice = Money::fromInt(5)});
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = 5, .tax1 = 0});
    refresh();
    bool stayedOpen = false;
    sell([&](TSaleForm *s) {
        s->AddProduct("P", 1);
        s->AddRentalItem("S7");
        // Another counter sells the item, or the office deletes the product.
        storedb::Connection other;
        storedb::Connection::Params p;
        p.database = m_ctx->store.databasePath();
        other.open(p);
        other.execute(meanwhile);
        m_ctx->answers.replyToMessages({ui::mrNo});
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
        stayedOpen = s->result() != ui::mrOk;
        pressButton(s, "BitBtn2");
    });
    QVERIFY(stayedOpen);
    QCOMPARE(m_ctx->answers.texts().filter(said).size(), 1);
    QCOMPARE(val("SELECT COUNT(*) FROM TRANS").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM SALES").toInt(), 0);
    QCOMPARE(val("SELECT COALESCE(MAX(STOCKLEVEL), -1) FROM PRODUCTS").toInt(), stockAfter);
}

void TstSale::soldItemsMarkedOrDeleted_data()
{
    QTest::addColumn<bool>("deleteThem");
    QTest::newRow("kept, marked sold") << false;
    QTest::newRow("deleted") << true;
}

void TstSale::soldItemsMarkedOrDeleted()
{
    QFETCH(bool, deleteThem);
    // Two titles on one disc share the reference; both go alike.
    rows::insert(conn(), rows::Item{.filmid = 7, .ref = "S7", .title = "Seven", .avail = "For Sale", .state = 1,
                                    .sellPrice = Money::fromInt(5)});
    rows::insert(conn(), rows::Item{.filmid = 8, .ref = "s7", .title = "Seven Two", .avail = "For Sale", .state = 1});
    refresh();
    sell([&](TSaleForm *s) {
        s->AddRentalItem("S7");
        m_ctx->answers.replyToMessages({deleteThem ? ui::mrYes : ui::mrNo});
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    QVERIFY(m_ctx->answers.texts().contains("Do you want to delete sold Rental items from database?"));
    if (deleteThem) {
        QCOMPARE(val("SELECT COUNT(*) FROM INVENTORY").toInt(), 0);
    } else {
        QCOMPARE(val("SELECT LIST(AVAIL || ':' || STATE, ',') FROM INVENTORY").toString(),
                 QString("**Sold**:1,**Sold**:1"));
    }
    QCOMPARE(val("SELECT COUNT(*) FROM SALES WHERE RENTALSALE = 1").toInt(), 1);
}

void TstSale::receiptAfterCommit()
{
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = 5, .tax1 = 0});
    refresh();
    m_ctx->store.ReceiptPaper = 1;
    m_ctx->store.PrintReceipts = true;
    QStringList printed;
    int storedWhenPrinted = -1;
    m_ctx->store.PrintPaymentReceipt = [&](const QStringList &rows, const ReceiptHeader &) {
        printed = rows;
        // Another counter already sees the sale: printed after the commit.
        storedb::Connection other;
        storedb::Connection::Params p;
        p.database = m_ctx->store.databasePath();
        other.open(p);
        storedWhenPrinted = other.scalar("SELECT COUNT(*) FROM SALES").toInt();
    };
    bool boxTicked = false;
    sell([&](TSaleForm *s) {
        boxTicked = s->findChild<QCheckBox *>("CheckBox2")->isChecked();
        s->AddProduct("P", 3);
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    QVERIFY(boxTicked);
    QCOMPARE(storedWhenPrinted, 1);
    // X3, the item's text and 3 x 2.00 = 6.00.
    QVERIFY2(printed.join('|').contains("Popcorn"), qPrintable(printed.join('|')));
    QVERIFY(m_ctx->answers.texts().contains("Receipt printed!"));
}

void TstSale::poleLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("shown");
    const auto lines = [](const QString &l1, const QString &l2) { return PadRight(l1, 20) + PadRight(l2, 20); };
    // 3 x 2.00 = 6.00 of Popcorn, then 5.00 of the item "Seven": 11.00.
    // Type 1: each line's name and amount on line 1, line 2 left empty; at
    // payment "Total:" over the sub total.
    QTest::newRow("default, 2 x 20") << 1
                                     << QStringList({lines("Popcorn         6.00", ""),
                                                     lines("Seven           5.00", ""),
                                                     lines("Total:", "               11.00")});
    // Type 2: the running sub total over the last line's name.
    QTest::newRow("2 x 20 chars") << 2
                                  << QStringList({lines("SubTotal:       6.00", "Popcorn"),
                                                  lines("SubTotal:      11.00", "Seven")});
}

void TstSale::poleLines()
{
    QFETCH(int, type);
    QFETCH(QStringList, shown);
    Pty pty;
    if (pty.master < 0)
        QSKIP("no pseudo-terminals on this machine");
    conn().execute("UPDATE PDATA SET POLCONNECTED = 1, POLDISPTYPE = ?", {type});
    rows::insert(conn(), rows::Product{.prodid = 1, .id = "P", .name = "Popcorn", .price = Money::fromInt(2),
                                       .stock = 5, .tax1 = 0});
    rows::insert(conn(), rows::Item{.filmid = 7, .ref = "S7", .title = "Seven", .avail = "For Sale", .state = 1,
                                    .sellPrice = Money::fromInt(5), .tax1 = 0});
    refresh();
    m_ctx->store.Devices.portName = [&](const QString &) { return pty.slave; };
    sell([&](TSaleForm *s) {
        s->AddProduct("P", 3);
        s->AddRentalItem("S7");
        m_ctx->answers.replyToMessages({ui::mrNo});
        m_ctx->answers.onDialog(payCash);
        pressButton(s, "BitBtn5");
    });
    const QString written = QString::fromLatin1(pty.readAll());
    int from = 0;
    for (const QString &l : shown) {
        const int at = written.indexOf(l, from);
        QVERIFY2(at >= 0, qPrintable(l + " not after " + QString::number(from) + " in: " + written));
        from = at + l.size();
    }
}

void TstSale::formsLaidOutCleanly()
{
    TSaleForm sale(m_ctx->store);
    TRecForm list(m_ctx->store, TRecForm::Rentals);
    TPointForm prepaid(counter::TaxRates{5, 0});
    for (QWidget *w : {static_cast<QWidget *>(&sale), static_cast<QWidget *>(&list), static_cast<QWidget *>(&prepaid)}) {
        w->show();
        QApplication::processEvents();
        QCOMPARE(layoutProblems(w), QStringList());
        w->hide();
    }
}

QTEST_MAIN(TstSale)
#include "tst_sale.moc"
