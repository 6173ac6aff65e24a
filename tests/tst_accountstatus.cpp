#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "answerer.h"
#include "records/FAcc.h"
#include "storedb/dataset.h"
#include "builders.h"
#include "testcontext.h"

namespace {

struct Row {
    int type;
    double amount, tax1, tax2;
    bool pending = false;
    int transId = 5;
};

// What the dialog shows: the six figures and the listed rows.
struct Shown {
    QStringList figures;
    QStringList amounts;
    QString tax1Title, tax1Label;
};

const char *const kFigures[] = {"CreditFigure", "LateFeeFigure", "ArrearsFigure",
                                "Tax1Figure",   "Tax2Figure",    "BalanceFigure"};

Shown read(QDialog *d)
{
    Shown s;
    for (const char *f : kFigures)
        s.figures << d->findChild<QLabel *>(f)->text();
    auto *list = d->findChild<QTreeWidget *>("ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        s.amounts << list->topLevelItem(i)->text(2);
    s.tax1Title = list->headerItem()->text(3);
    s.tax1Label = d->findChild<QLabel *>("Tax1Label")->text();
    return s;
}

} // namespace

Q_DECLARE_METATYPE(QList<Row>)

class TstAccountStatus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void totals_data();
    void totals();
    void voidItem();

private:
    void start();
    void addRows(const QList<Row> &rows);
    Shown show(const std::function<void(QDialog *)> &also = {});
    void exec(const QString &sql, const QVariantList &params = {}) { m_main->DataConn->execute(sql, params); }

    // The account status on a store of its own, without the main window.
    using Fixture = AnsweredContext;
    Fixture *m_program = nullptr;
    StoreContext *m_main = nullptr;
    // The account items a rental in progress would settle.
    QList<accdat> m_pending;
};

void TstAccountStatus::init() { m_program = new Fixture; }

void TstAccountStatus::cleanup()
{
    delete m_program;
    m_program = nullptr;
    m_main = nullptr;
    m_pending.clear();
}

void TstAccountStatus::start()
{
    m_main = &m_program->store;
    exec("UPDATE CLOSDAYS SET TAX1 = 'GST', TAX2 = 'PST'");
    rows::insert(*m_main->DataConn, rows::Member{.subsid = 1, .id = "M1"});
    rows::insert(*m_main->DataConn, rows::Member{.subsid = 2, .id = "M2"});
    // Another member's row never counts.
    exec("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, TYPE, TRANSID)"
         " VALUES (100, 2, 'CREDIT', 99, 1, 1, 0, 6)");
    m_main->ClosDays->Refresh();
    m_main->Subscribers->Refresh();
    QVERIFY(m_main->Subscribers->Locate("SubsID", 1));
}

void TstAccountStatus::addRows(const QList<Row> &rows)
{
    const char *items[] = {"CREDIT", "LATE FEE", "DEBIT"};
    int accid = 0;
    for (const Row &r : rows) {
        ++accid;
        exec("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, TDATE, TYPE, TRANSID)"
             " VALUES (?, 1, ?, ?, ?, ?, CURRENT_DATE, ?, ?)",
             {accid, QString(r.type >= 0 && r.type <= 2 ? items[r.type] : "OTHER"), r.amount, r.tax1, r.tax2,
              r.type, r.transId});
        if (r.pending) {
            accdat p;
            p.accid = accid;
            m_pending.append(p);
        }
    }
}

Shown TstAccountStatus::show(const std::function<void(QDialog *)> &also)
{
    Shown s;
    m_program->answers.onDialog([&](QDialog *d) {
        s = read(d);
        if (also)
            also(d);
        return ui::mrCancel;
    });
    TFAcc dialog(*m_main, 1, m_pending);
    ui::showModal(&dialog);
    return s;
}

void TstAccountStatus::totals_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("figures"); // credit, late fines, arrears, tax 1, tax 2, balance
    QTest::addColumn<int>("listed");
    QTest::newRow("no rows") << QList<Row>{} << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"} << 0;
    // 10.00 - 0.50 = 9.50: taxes count against the balance on credits too.
    QTest::newRow("taxed credit") << QList<Row>{{0, 10, 0.5, 0}}
                                  << QStringList{"10.00", "0.00", "0.00", "0.50", "0.00", "9.50"} << 1;
    // 20.00 - 3.00 - 5.00 - 0.45 = 11.55.
    QTest::newRow("credit, late fee, debit") << QList<Row>{{0, 20, 0.45, 0}, {1, 3, 0, 0}, {2, 5, 0, 0}}
                                             << QStringList{"20.00", "3.00", "5.00", "0.45", "0.00", "11.55"} << 3;
    // 10.00 - 0.50 - 0.25 = 9.25.
    QTest::newRow("both taxes") << QList<Row>{{0, 10, 0.5, 0.25}}
                                << QStringList{"10.00", "0.00", "0.00", "0.50", "0.25", "9.25"} << 1;
    // Type 7 is listed and its taxes counted, its amount in no total: 0 - 0.20 - 0.10.
    QTest::newRow("type outside 0 to 2") << QList<Row>{{7, 4, 0.2, 0.1}}
                                         << QStringList{"0.00", "0.00", "0.00", "0.20", "0.10", "-0.30"} << 1;
    // 0.10 + 0.20 + 0.70 in exact amounts: 1.00; less 1.99 of late fees: -0.99.
    QTest::newRow("exact sums") << QList<Row>{{0, 0.1, 0, 0}, {0, 0.2, 0, 0}, {0, 0.7, 0, 0}, {1, 1.99, 0, 0}}
                                << QStringList{"1.00", "1.99", "0.00", "0.00", "0.00", "-0.99"} << 4;
    // The pending credit of 10.00 and its tax are left out: 2.00 remains.
    QTest::newRow("pending item") << QList<Row>{{0, 10, 0.5, 0, true}, {0, 2, 0, 0}}
                                  << QStringList{"2.00", "0.00", "0.00", "0.00", "0.00", "2.00"} << 1;
}

void TstAccountStatus::totals()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, figures);
    QFETCH(int, listed);
    start();
    addRows(rows);
    const Shown s = show();
    QCOMPARE(s.figures, figures);
    QCOMPARE(s.amounts.size(), listed);
    QCOMPARE(s.tax1Title, QString("GST"));
    QCOMPARE(s.tax1Label, QString("GST"));
    // The caller finds the member and the filter as it left them.
    QCOMPARE(m_main->Subscribers->FieldByName("SUBSID")->asInteger(), 1);
    QVERIFY(m_main->Accounts->Filtered());
}

void TstAccountStatus::voidItem()
{
    start();
    // A row of no transaction (-1, 0) and one of transaction 5.
    addRows({{0, 1, 0, 0, false, -1}, {0, 2, 0, 0, false, 0}, {2, 3, 0, 0, false, 5}});
    // Without the counter's void the button stays disabled.
    bool enabled = true;
    show([&](QDialog *d) { enabled = d->findChild<QPushButton *>("Button2")->isEnabled(); });
    QVERIFY(!enabled);

    QList<int> voided;
    m_main->VoidTransaction = [&](QWidget *, int transId) {
        voided << transId;
        exec("DELETE FROM ACCOUNTS WHERE TRANSID = ?", {transId});
        m_main->Subscribers->Refresh();
    };
    auto pressOn = [](int row) {
        return [row](QDialog *d) {
            auto *list = d->findChild<QTreeWidget *>("ListView1");
            if (row >= 0)
                list->setCurrentItem(list->topLevelItem(row));
            d->findChild<QPushButton *>("Button2")->click();
        };
    };
    // No selection: nothing at all.
    show(pressOn(-1));
    QVERIFY(m_program->answers.messages.isEmpty());
    // No transaction behind the row: refused before anything is asked.
    for (int row : {0, 1}) {
        m_program->answers.clear();
        show(pressOn(row));
        QCOMPARE(m_program->answers.texts(), QStringList{"This item belongs to no transaction and cannot be voided."});
    }
    QVERIFY(voided.isEmpty());
    // Declined: nothing changes.
    m_program->answers.clear();
    m_program->answers.replyToMessages({ui::mrNo});
    show(pressOn(2));
    QCOMPARE(m_program->answers.texts(),
             QStringList{"Are you sure you want to void the transaction associated with this item?"});
    QVERIFY(voided.isEmpty());
    // Yes: the void runs and the list is loaded again from what remains.
    m_program->answers.clear();
    Shown after;
    show([&](QDialog *d) {
        pressOn(2)(d);
        after = read(d);
    });
    QCOMPARE(voided, QList<int>{5});
    QCOMPARE(after.amounts, QStringList({"1.00", "2.00"}));
    QCOMPARE(after.figures, QStringList({"3.00", "0.00", "0.00", "0.00", "0.00", "3.00"}));
    QCOMPARE(m_main->DataConn->scalar("SELECT COUNT(*) FROM ACCOUNTS WHERE SUBSID = 2").toInt(), 1);
    // Without the right, with checking on: refused.
    m_main->RightVoidTrans = false;
    m_program->answers.clear();
    show(pressOn(0));
    QCOMPARE(m_program->answers.texts(), QStringList{"You do not have rights to void transactions!"});
}

QTEST_MAIN(TstAccountStatus)
#include "tst_accountstatus.moc"
