// The rental screen's side commands: prepaid rentals bought in the
// "Add Prepaid rentals" dialog and paid, the account, history and current
// rentals dialogs reached through the records' hooks, the accounts right,
// RETURN with its late fees in the balance, and the comment placeholder.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "builders.h"
#include "core/money.h"
#include "counter/PointForm.h"
#include "counter/RetForm.h"
#include "counter/counter.h"
#include "counter/payinfo.h"
#include "shell/storecontext.h"
#include "counter/rentform.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "testcontext.h"

namespace {

Money M(double v) { return Money::fromDouble(v); }

QString label(QDialog *d, const char *name) { return d->findChild<QLabel *>(name)->text(); }

} // namespace

class TstRentalSide : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void prepaidDialog_data();
    void prepaidDialog();
    void prepaidDialogRefusals();
    void prepaidNegativeOrNoneRefused();
    void prepaidBoughtAndPaid();
    void prepaidCountWithinColumn();
    void accountsRight_data();
    void accountsRight();
    void recordsDialogsForMember();
    void returnShowsFees();
    void commentPlaceholder();

private:
    storedb::Connection &conn() { return *m_ctx->store.DataConn; }
    QVariant val(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }
    void refresh();
    // Rent (F7) for member 1 with `steps` on the open screen.
    void rent(const std::function<void(TFRent *)> &steps);

    AnsweredContext *m_ctx = nullptr;
};

void TstRentalSide::init()
{
    m_ctx = new AnsweredContext;
    m_ctx->store.Records.selectMember = [](StoreContext &, QWidget *) { return 1; };
    rows::insert(conn(), rows::Member{.subsid = 1, .prepaidRentals = 3});
    rows::insert(conn(), rows::Category{.lateFee = Money::fromInt(1)});
    refresh();
}

void TstRentalSide::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
}

void TstRentalSide::refresh()
{
    for (storedb::Table *t : m_ctx->store.SharedTables())
        if (t->Active())
            t->Refresh();
}

void TstRentalSide::rent(const std::function<void(TFRent *)> &steps)
{
    m_ctx->answers.onDialog([steps](QDialog *d) {
        steps(static_cast<TFRent *>(d));
        return ui::mrCancel;
    });
    counter::SpeedButton5Click(m_ctx->store, nullptr);
}

void TstRentalSide::prepaidDialog_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("rate1");
    QTest::addColumn<QString>("boxes"); // tax 1, tax 2, total
    QTest::addColumn<Money>("tax1");
    // 20.00 x 0.05 = 1.00; total 21.00.
    QTest::newRow("20.00 at 5 %") << "10" << "20" << 5.0 << "1.00|0.00|21.00" << M(1);
    // 19.99 x 0.075 = 1.49925, a tie at 1/10000 rounded to even: 1.4992;
    // boxes 1.50 and 19.99 + 1.4992 = 21.4892 -> 21.49.
    QTest::newRow("19.99 at 7.5 %, tie to even") << "3" << "19.99" << 7.5 << "1.50|0.00|21.49" << M(1.4992);
    // Tax 1 is the rate times the amount, then times 0.01, each factor made
    // money and each product rounded: 8.8750 x 10.00 = 88.7500, x 0.0100 =
    // 0.8875 (not 10.00 x 0.0887, the rate's factor rounded first, 0.8870);
    // boxes 0.89 and 10.8875 -> 10.89.
    QTest::newRow("10.00 at 8.875 %") << "5" << "10" << 8.875 << "0.89|0.00|10.89" << Money::fromUnits(8875);
    // No amount typed: accepted at 0.
    QTest::newRow("no amount") << "1" << "" << 5.0 << "||" << Money();
}

void TstRentalSide::prepaidDialog()
{
    QFETCH(QString, count);
    QFETCH(QString, amount);
    QFETCH(double, rate1);
    QFETCH(QString, boxes);
    QFETCH(Money, tax1);
    TPointForm form(counter::TaxRates{rate1, 0});
    form.Edit(1)->setText(count);
    form.Edit(2)->setText(amount);
    QCOMPARE(QStringList({form.Edit(3)->text(), form.Edit(4)->text(), form.Edit(5)->text()}).join('|'), boxes);
    pressButton(&form, "Button1");
    QCOMPARE(form.result(), int(ui::mrOk));
    QCOMPARE(form.Count, count.toInt());
    QCOMPARE(form.Amount, amount.isEmpty() ? Money() : M(amount.toDouble()));
    QCOMPARE(form.Tax1, tax1);
    QCOMPARE(form.Tax2, Money());
}

void TstRentalSide::prepaidDialogRefusals()
{
    TPointForm form(counter::TaxRates{10, 0});
    form.Edit(2)->setText("2");
    form.Edit(2)->setText("2x"); // unreadable: warned, 2 stays in force
    QCOMPARE(form.Amount, M(2));
    QCOMPARE(form.Edit(5)->text(), QString("2.20"));
    pressButton(&form, "Button1"); // no count
    form.CountLimit = 5;
    form.Edit(1)->setText("6"); // more than the member's count can take
    pressButton(&form, "Button1");
    QCOMPARE(m_ctx->answers.texts(),
             QStringList({"Invalid Price entered?", "Number of prepaid rentals to add not entered?",
                          "The member cannot hold that many prepaid rentals."}));
    QVERIFY(form.result() != ui::mrOk);
    form.Edit(1)->clear();
    QTest::keyClicks(form.Edit(1), "4a5"); // digits only
    QCOMPARE(form.Edit(1)->text(), QString("45"));
}

void TstRentalSide::prepaidNegativeOrNoneRefused()
{
    // Count 5 at -50.00 once gave the member 50.00 of credit and 5 rentals
    // for nothing; a count of 0 bought nothing. Both are refused with the
    // dialog left open, and so is an amount above the typed limit; the
    // clerk then cancels and nothing is stored.
    bool stayedOpen = true;
    int lines = -1;
    rent([&](TFRent *s) {
        m_ctx->answers.onDialog([&](QDialog *d) {
            auto *f = static_cast<TPointForm *>(d);
            const struct {
                const char *count;
                const char *amount;
            } tries[] = {{"5", "-50"}, {"0", "10"}, {"5", "100000000.01"}};
            for (const auto &t : tries) {
                f->Edit(1)->setText(t.count);
                f->Edit(2)->setText(t.amount);
                pressButton(d, "Button1");
                stayedOpen = stayedOpen && d->result() != ui::mrOk;
            }
            return ui::mrCancel;
        });
        pressButton(s, "Button6");
        lines = s->ListView1()->topLevelItemCount();
        pressButton(s, "Button14");
    });
    QVERIFY(stayedOpen);
    QCOMPARE(lines, 0);
    QCOMPARE(m_ctx->answers.texts(),
             QStringList({"The price cannot be negative.", "At least one prepaid rental must be bought.",
                          // typed, then again at OK
                          "The amount in \"Amount\" is too large: no amount above 100,000,000.00 is accepted.",
                          "The amount in \"Amount\" is too large: no amount above 100,000,000.00 is accepted."}));
    QCOMPARE(val("SELECT COUNT(*) FROM PREPAID").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM ACCOUNTS").toInt(), 0);
    QCOMPARE(val("SELECT COUNT(*) FROM TRANS").toInt(), 0);
    QCOMPARE(val("SELECT PRERENTALS FROM SUBSCRIBERS WHERE SUBSID = 1").toInt(), 3);
    QCOMPARE(storedb::moneyValue(val("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = 1")), Money());
}

// PRERENTALS is a SMALLINT: holding 3, the member may buy at most
// 32767 - 3 = 32764; a larger count is refused in the dialog, before a line
// is made, and the payment of the largest stores 32767.
void TstRentalSide::prepaidCountWithinColumn()
{
    QStringList lines;
    rent([&](TFRent *s) {
        s->findChild<QAbstractButton *>("CheckBox2")->setChecked(false); // no receipt
        m_ctx->answers.onDialog([](QDialog *d) {
            auto *f = static_cast<TPointForm *>(d);
            f->Edit(2)->setText("1");
            for (const char *count : {"40000", "32765", "32764"}) {
                f->Edit(1)->setText(count);
                pressButton(d, "Button1");
            }
            return d->result();
        });
        pressButton(s, "Button6");
        for (int i = 0; i < s->ListView1()->topLevelItemCount(); ++i)
            lines << s->ListView1()->topLevelItem(i)->text(1);
        m_ctx->answers.onDialog([](QDialog *d) {
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        pressButton(s, "BitBtn1");
    });
    QCOMPARE(m_ctx->answers.texts(), QStringList({"The member cannot hold that many prepaid rentals.",
                                                  "The member cannot hold that many prepaid rentals."}));
    QCOMPARE(lines, QStringList({"Prepaid rental"}));
    QCOMPARE(val("SELECT PRERENTALS FROM SUBSCRIBERS WHERE SUBSID = 1").toInt(), 32767);
    QCOMPARE(val("SELECT PTS FROM PREPAID").toInt(), 32764);
}

void TstRentalSide::prepaidBoughtAndPaid()
{
    m_ctx->store.TaxRate1 = 10;
    QString added, available, subtotal, tax, row;
    rent([&](TFRent *s) {
        m_ctx->answers.onDialog([](QDialog *d) {
            auto *f = static_cast<TPointForm *>(d);
            f->Edit(1)->setText("10");
            f->Edit(2)->setText("20");
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        pressButton(s, "Button6");
        added = label(s, "Label21");
        available = label(s, "Label26");
        subtotal = s->findChild<QLineEdit *>("Edit4")->text();
        tax = s->findChild<QLineEdit *>("Edit5")->text();
        QTreeWidgetItem *r = s->ListView1()->topLevelItem(0);
        row = QStringList({r->text(0), r->text(1), r->text(2), r->text(3), r->text(4), r->text(5)}).join('|');
        // A void made meanwhile (through the account dialog) took one
        // prepaid rental back; the payment keeps it.
        conn().execute("UPDATE SUBSCRIBERS SET PRERENTALS = PRERENTALS - 1 WHERE SUBSID = 1");
        m_ctx->answers.onDialog([](QDialog *d) {
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        pressButton(s, "BitBtn1");
    });
    // Holding 3, 10 bought: added 10, available 13; 20.00 and 10 % tax 2.00.
    QCOMPARE(added, QString("10"));
    QCOMPARE(available, QString("13"));
    QCOMPARE(subtotal, QString("20.00"));
    QCOMPARE(tax, QString("2.00"));
    QCOMPARE(row, QString("--|Prepaid rental|--|--|20.00|2.00"));
    QCOMPARE(val("SELECT PTS || ':' || CAST(AMOUNT AS NUMERIC(15,2)) || ':' || CAST(TAX1 AS NUMERIC(15,2))"
                 " FROM PREPAID")
                 .toString(),
             QString("10:20.00:2.00"));
    // 3 - 1 (the void) + 10 = 12, not the screen's 13.
    QCOMPARE(val("SELECT PRERENTALS FROM SUBSCRIBERS WHERE SUBSID = 1").toInt(), 12);
}

void TstRentalSide::accountsRight_data()
{
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("opened");
    QTest::newRow("password checking on: refused") << true << false;
    QTest::newRow("password checking off: opens") << false << true;
}

void TstRentalSide::accountsRight()
{
    QFETCH(bool, checking);
    QFETCH(bool, opened);
    m_ctx->store.setAllRights(false);
    m_ctx->store.PasswordChecking = checking;
    bool shown = false;
    m_ctx->store.Records.showAccount = [&](StoreContext &store, QWidget *, int subsid, const QList<accdat> &) {
        shown = subsid == 1;
        // The dialog may change the balance.
        store.DataConn->execute("UPDATE SUBSCRIBERS SET ACCBAL = 7.5 WHERE SUBSID = 1");
    };
    QString balance;
    rent([&](TFRent *s) {
        pressButton(s, "Button5");
        balance = label(s, "Label18");
    });
    QCOMPARE(shown, opened);
    QCOMPARE(m_ctx->answers.texts().contains("You do not have rights to access accounts!"), !opened);
    QCOMPARE(balance, QString(opened ? "7.50" : "0.00"));
}

void TstRentalSide::recordsDialogsForMember()
{
    QStringList calls;
    auto &hooks = m_ctx->store.Records;
    hooks.showCurrentRentals = [&](StoreContext &, QWidget *, int subsid) { calls << "rentals:" + QString::number(subsid); };
    hooks.showHistory = [&](StoreContext &, QWidget *, int subsid) { calls << "history:" + QString::number(subsid); };
    bool reserveEnabled = false;
    rent([&](TFRent *s) {
        pressButton(s, "Button4");
        pressButton(s, "Button9"); // HISTORY (F5)
        QCOMPARE(s->findChild<QPushButton *>("Button9")->shortcut(), QKeySequence(Qt::Key_F5));
        reserveEnabled = s->findChild<QPushButton *>("BitBtn8")->isEnabled();
    });
    QCOMPARE(calls, QStringList({"rentals:1", "history:1"}));
    QVERIFY(reserveEnabled); // RESERVE ITEM (F7) opens the reservation list
}

void TstRentalSide::returnShowsFees()
{
    rows::insert(conn(), rows::Item{.filmid = 1, .ref = "R1", .title = "One", .tax1 = 0});
    rows::insert(conn(), rows::Item{.filmid = 2, .ref = "R2", .title = "Two", .tax1 = 0});
    const QDateTime late = QDateTime::currentDateTime().addSecs(-25 * 3600);
    rows::insert(conn(), rows::Rental{.transid = 1000, .subsid = 1, .lines = {{.filmid = 1, .due = late},
                                                                           {.filmid = 2, .due = late}}});
    refresh();
    QStringList before, after;
    rent([&](TFRent *s) {
        before << label(s, "Label15") << label(s, "Label17") << label(s, "Label18");
        m_ctx->answers.onDialog([](QDialog *d) {
            QTreeWidget *list = static_cast<TRetForm *>(d)->ChoiceView();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
            pressButton(d, "Ok");
            return ui::mrCancel;
        });
        m_ctx->answers.replyToMessages({ui::mrYes, ui::mrNo});
        pressButton(s, "Button10");
        after << label(s, "Label15") << label(s, "Label17") << label(s, "Label18");
    });
    // Both out and both due; returned 25 hours late: 2 late days each at
    // LATEFEE 1.00, no tax: 4.00 off the balance.
    QCOMPARE(before, QStringList({"2", "2", "0.00"}));
    QCOMPARE(after, QStringList({"0", "0", "-4.00"}));
}

void TstRentalSide::commentPlaceholder()
{
    QStringList seen;
    rent([&](TFRent *s) {
        auto *memo = s->findChild<QPlainTextEdit *>("Memo1");
        auto *box = s->findChild<QLineEdit *>("Edit2");
        s->activateWindow();
        memo->setFocus();
        QApplication::processEvents();
        seen << memo->toPlainText();
        box->setFocus();
        QApplication::processEvents();
        seen << memo->toPlainText();
        memo->setFocus();
        memo->setPlainText("Gift");
        box->setFocus();
        QApplication::processEvents();
        seen << memo->toPlainText();
        pressButton(s, "Button14"); // EXIT writes nothing
    });
    QCOMPARE(seen, QStringList({"", "Comment", "Gift"}));
    QCOMPARE(val("SELECT COUNT(*) FROM TRANS").toInt(), 0);
}

QTEST_MAIN(TstRentalSide)
#include "tst_rentalside.moc"
