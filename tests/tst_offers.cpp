// The special offer settings: the dialogs show the stored values, OK
// stores the OFFERS columns and the category flags together, Cancel stores
// nothing, and offers 2, 4 and 5 exclude one another, on a real store.
#include <QtTest>
#include <QCheckBox>
#include <QListWidget>
#include <QSpinBox>

#include "builders.h"
#include "layoutcheck.h"
#include "counter/counter.h"
#include "counter/offers.h"
#include "storedb/fbclient.h"
#include "testcontext.h"

using namespace counter;

namespace {

// Three categories, none in any offer; no offer active.
void seed(storedb::Connection &conn)
{
    // Ids run from 1 in list order, so list row r in the dialogs stands for category r + 1.
    for (int c = 1; c <= 3; ++c) {
        rows::Category cat;
        cat.catid = c;
        cat.name = QStringLiteral("Cat %1").arg(c);
        rows::insert(conn, cat);
    }
    // Both updates have no where clause and reset every row. The offers table is updated and not
    // inserted into, so its row must already be in the store.
    conn.execute("update mediacategory set offer1 = 0, offer3 = 0, offer5 = 0");
    conn.execute("update offers set offer1days = 0, offer1samecat = 0, offer2days = 0, offer4active = 0, offer5x = 0,"
                 " offer6mon = 0, offer6tue = 0, offer6wed = 0, offer6thur = 0, offer6fri = 0, offer6sat = 0,"
                 " offer6sun = 0");
}

// Returns one character per category in catid order, so 101 means the first and third are in the
// offer. The column name is pasted into the SQL text, so callers pass fixed names.
QString flags(storedb::Connection &conn, const char *column)
{
    return conn
        .scalar(QStringLiteral("select list(%1, '') from (select %1 from mediacategory order by catid)")
                    .arg(QLatin1String(column)))
        .toString();
}

// Ticks the categories at the given rows, then presses the button.
ScriptedAnswerer::DialogStep tickAndPress(QList<int> rows, const char *button)
{
    // The step runs later, when the dialog opens. The rows are copied into it, but the button name
    // is kept as a pointer and must outlive the call, as a string literal does.
    return [rows, button](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("DBCtrlGrid1");
        // Rows count from zero and must exist, since item() returns null past the end of the list.
        for (int r : rows)
            list->item(r)->setCheckState(Qt::Checked);
        pressButton(d, button);
        // The button press does the work under test; offer1OkStoresRowAndFlags expects stored
        // values although this step answers with cancel.
        return int(ui::mrCancel);
    };
}

} // namespace

// The tests that touch the store build their own context and seed it first, so no test depends on
// what another left behind. Dialog steps must be queued before the command that opens the dialog.
class TstOffers : public QObject {
    Q_OBJECT
private slots:
    void offer1OkStoresRowAndFlags();
    void cancelStoresNothing();
    void halfPriceDays();
    void exclusions_data();
    void exclusions();
    void onlyTwoCommandsOnTheMenu();
    void dialogsLaidOutCleanly();
};

void TstOffers::offer1OkStoresRowAndFlags()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    // A value other than the seeded 0 shows that the dialog reads the stored number.
    conn.execute("update offers set offer1days = 4");
    ctx.answers.onDialog([](QDialog *d) {
        auto *days = d->findChild<QSpinBox *>("DBEdit1");
        // On a mismatch the step leaves without pressing OK, so nothing is stored and the
        // comparison with 6:1 below fails.
        if (days->value() != 4 || d->windowTitle() != QLatin1String("After x rentals get 1 free"))
            return int(ui::mrCancel);
        days->setValue(6);
        d->findChild<QCheckBox *>("DBCheckBox1")->setChecked(true);
        // Builds the shared step and runs it at once on the dialog already open, after the count
        // and the check box are set.
        return tickAndPress({0, 2}, "Button1")(d);
    });
    Get1freeAfterxrentals1Click(ctx.store, nullptr);
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);
    // Joins days and the same-category flag, so 6:1 checks both columns in one comparison.
    QCOMPARE(conn.scalar("select offer1days || ':' || offer1samecat from offers").toString(), QStringLiteral("6:1"));
    QCOMPARE(flags(conn, "offer1"), QStringLiteral("101"));
    // The next opening shows what was stored.
    ctx.answers.onDialog([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("DBCtrlGrid1");
        const bool shown = d->findChild<QSpinBox *>("DBEdit1")->value() == 6 && list->count() == 3
            && list->item(0)->checkState() == Qt::Checked && list->item(1)->checkState() == Qt::Unchecked;
        return int(shown ? ui::mrCancel : ui::mrAbort);
    });
    Get1freeAfterxrentals1Click(ctx.store, nullptr);
    QCOMPARE(ctx.answers.unexpectedDialogs, 0);
}

// Two categories ticked and a new count typed, then Cancel: nothing moves.
void TstOffers::cancelStoresNothing()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    ctx.answers.onDialog([](QDialog *d) {
        d->findChild<QSpinBox *>("DBEdit1")->setValue(9);
        return tickAndPress({0, 1}, "Button2")(d);
    });
    Get1freeAfterxrentals1Click(ctx.store, nullptr);
    // The flags and the count sit in different tables, so both are read back to show that neither
    // was written.
    QCOMPARE(flags(conn, "offer1"), QStringLiteral("000"));
    QCOMPARE(conn.scalar("select offer1days from offers").toInt(), 0);
}

void TstOffers::halfPriceDays()
{
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    // The boxes stand from Monday (CheckBox10) down to Sunday (CheckBox16).
    ctx.answers.onDialog([](QDialog *d) {
        d->findChild<QCheckBox *>("CheckBox10")->setChecked(true);
        d->findChild<QCheckBox *>("CheckBox16")->setChecked(true);
        pressButton(d, "Button1");
        return int(ui::mrCancel);
    });
    Halfpricedays1Click(ctx.store, nullptr);
    // The query puts Sunday first, unlike the dialog, so the ticked Monday and Sunday appear as
    // the two leading ones.
    QCOMPARE(conn.scalar("select offer6sun || offer6mon || offer6tue || offer6wed || offer6thur || offer6fri"
                         " || offer6sat from offers")
                 .toString(),
             QStringLiteral("1100000"));
}

void TstOffers::exclusions_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("offer");
    QTest::addColumn<QString>("refusal"); // empty: the dialog opens
    // Refusal texts are compared whole, so each row must match its command's message character for
    // character, including where two commands word the same reason differently.
    const QString by4 = "This offer is unavailable because offer rent 1,next for half price is active!";
    // Offer 4 active refuses 2 and 5 whatever the third offer's state.
    QTest::newRow("4 refuses 2") << "offer4active = 1" << 2 << by4;
    // With offers 4 and 5 both active, the refusal must name offer 4, which fixes the order of the
    // checks in the command for offer 2.
    QTest::newRow("4 refuses 2, 5 also on") << "offer4active = 1, offer5x = 3" << 2 << by4;
    QTest::newRow("4 refuses 5") << "offer4active = 1" << 5 << by4;
    QTest::newRow("4 refuses 5, 2 also on") << "offer4active = 1, offer2days = 2" << 5 << by4;
    QTest::newRow("5 refuses 2") << "offer5x = 1" << 2
                                 << "This offer is unavailable because offer rent x for price of 1 is active!";
    QTest::newRow("2 refuses 4") << "offer2days = 1" << 4
                                 << "This offer is unavailable because offer rent x, for y amount is active!";
    QTest::newRow("2 refuses 5") << "offer2days = 1" << 5
                                 << "This offer is unavailable because offer rent x for y amount is active is active!";
    // OFFER2ITEMS plays no part; with OFFER2DAYS and OFFER5X at 0 offer 4
    // opens.
    QTest::newRow("4 opens") << "offer2items = 5" << 4 << "";
    // Offer 3 stands outside the exclusions and opens even with the other three active.
    QTest::newRow("3 excludes nothing") << "offer2days = 1, offer4active = 1, offer5x = 1" << 3 << "";
}

void TstOffers::exclusions()
{
    QFETCH(QString, settings);
    QFETCH(int, offer);
    QFETCH(QString, refusal);
    AnsweredContext ctx;
    storedb::Connection &conn = *ctx.store.DataConn;
    seed(conn);
    // Each row's text is a ready set clause, applied after seeding so that only the named columns
    // differ from the inactive state.
    conn.execute("update offers set " + settings);
    const QString before = conn.scalar("select offer2days || ':' || offer4active || ':' || offer5x from offers").toString();
    // Indexed directly by offer number. Entries 0 and 1 are null fillers, so a row may use only
    // offers 2 to 5.
    void (*const commands[])(StoreContext &, QWidget *) = {nullptr, nullptr, &Rentxforyamount1Click, &Rentxgety1Click,
                                                           &Rent1nexthalfprice1Click, &Rentxforpriceof11Click};
    commands[offer](ctx.store, nullptr);
    if (refusal.isEmpty()) {
        QCOMPARE(ctx.answers.texts(), QStringList());
        // Exactly one dialog must have opened, and its recorded name must carry the offer number,
        // so a command that opens the wrong dialog fails here.
        QCOMPARE(ctx.answers.dialogs, QStringList{QStringLiteral("TFOffer%1").arg(offer)});
    } else {
        QCOMPARE(ctx.answers.texts(), QStringList{refusal});
        // A refused command must stop after its message and never reach the dialog.
        QVERIFY(ctx.answers.dialogs.isEmpty());
    }
    // The dialog was cancelled (or never shown): nothing changed.
    QCOMPARE(conn.scalar("select offer2days || ':' || offer4active || ':' || offer5x from offers").toString(), before);
}

void TstOffers::onlyTwoCommandsOnTheMenu()
{
    QStringList offerItems;
    for (const shell::Command &c : counter::commands())
        if (c.menuItem.contains(QLatin1String("free")) || c.menuItem.contains(QLatin1String("price"))
            || c.menuItem.startsWith(QLatin1String("Rentx")) || c.menuItem.startsWith(QLatin1String("Rent1n")))
            offerItems << c.menuItem;
    // The order counts as well as the names. The extra parentheses keep the comma inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(offerItems, (QStringList{"Get1freeAfterxrentals1", "Halfpricedays1"}));
}

// Every dialog shows its controls whole, with three categories listed.
void TstOffers::dialogsLaidOutCleanly()
{
    TestContext store;
    seed(*store.DataConn);
    // Declared after the store, so the dialogs are destroyed before it, also when a failed
    // comparison returns early.
    std::unique_ptr<TOfferDialog> dialogs[] = {std::make_unique<TFOffer1>(), std::make_unique<TFOffer2>(),
                                               std::make_unique<TFOffer3>(), std::make_unique<TFOffer4>(),
                                               std::make_unique<TFOffer5>(), std::make_unique<TFOffer6>()};
    for (auto &d : dialogs) {
        // Loading comes before showing so that the layout is checked with the category list
        // filled.
        d->Load(*store.DataConn);
        d->show();
        QCOMPARE(layoutProblems(d.get()), QStringList());
        d->close();
    }
}

// The dialogs are widgets and need the full application object that this macro creates, unlike a
// test without a GUI.
QTEST_MAIN(TstOffers)
#include "tst_offers.moc"
