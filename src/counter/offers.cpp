/*
 * Lets the clerk view and change the special offer settings and writes them back. A menu command
 * first checks for offers that exclude it, then runOffer makes the dialog, fills it with Load,
 * shows it and passes the result of Values to storeOfferValues. A control takes part when its
 * "column" property holds a name isOfferColumn accepts, so Load and Values follow the layout and
 * need no list of controls. Those names are pasted into the SQL text, which is why the same test
 * is repeated before the write.
 */
#include "counter/offers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "core/amounttext.h"
#include "core/money.h"
#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/tenders.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "ui_Offer1.h"
#include "ui_Offer2.h"
#include "ui_Offer3.h"
#include "ui_Offer4.h"
#include "ui_Offer5.h"
#include "ui_Offer6.h"

namespace {

const char kColumn[] = "column";

// A control without the property gives an empty name, which isOfferColumn refuses, so labels and
// buttons drop out of the loops below.
QString columnOf(const QObject *o) { return o->property(kColumn).toString(); }

// Column names come from the layouts, never from typed text.
bool isOfferColumn(const QString &name)
{
    if (name.isEmpty())
        return false;
    // Uppercase letters and digits leave no room for a space, comma or quote: "OFFER1" passes,
    // "OFFER1 = 0" stops at the space.
    for (QChar c : name)
        if (!(c.isUpper() || c.isDigit()))
            return false;
    return name.startsWith(QLatin1String("OFFER"));
}

} // namespace

namespace counter {

void storeOfferValues(storedb::Connection &conn, const OfferValues &values)
{
    // The guard spans both the OFFERS row and the category flags. An exception on the way leaves
    // before commit is reached.
    storedb::TransactionGuard guard(conn);
    if (!values.columns.isEmpty()) {
        QStringList sets;
        QVariantList params;
        // Both lists grow in step, so each "?" meets its own value: columns A and B with 3 and 1
        // give "A = ?, B = ?" and the parameters 3, 1.
        for (const auto &c : values.columns) {
            // A column name cannot be a bound parameter, so it is tested before it enters the
            // text. The throw comes before the statement for the row is run.
            if (!isOfferColumn(c.first))
                throw std::runtime_error("not an offer column");
            sets << c.first + QStringLiteral(" = ?");
            params << c.second;
        }
        conn.execute(sql::StoreOffers.arg(sets.join(QStringLiteral(", "))), params);
    }
    // A dialog without a category list leaves this name empty and skips the flags. Otherwise each
    // category gets its own statement, with the flag as 1 or 0, the form Load tests for.
    if (isOfferColumn(values.categoryColumn))
        for (const CategoryFlag &f : values.categories)
            conn.execute(sql::StoreCategoryOffer.arg(values.categoryColumn), {f.on ? 1 : 0, f.catid});
    guard.commit();
}

} // namespace counter

TOfferDialog::TOfferDialog(QWidget *parent) : QDialog(parent)
{
    // No control exists yet at this point. The derived constructor makes them with setupUi and
    // then calls Finish.
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
}

// Must run after setupUi, since findChild sees just the controls already made; a button that is
// not found is left unwired.
void TOfferDialog::Finish()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (auto *ok = findChild<QPushButton *>(QStringLiteral("Button1")))
        connect(ok, &QPushButton::clicked, this, [this] {
            // Values reads the amounts again without catching AmountTooLarge, so each amount is
            // tried here first. The first one too large keeps the dialog open with the focus in
            // its box.
            for (QLineEdit *edit : findChildren<QLineEdit *>()) {
                if (!isOfferColumn(columnOf(edit)))
                    continue;
                try {
                    (void)counter::leadingMoney(edit->text());
                } catch (const AmountTooLarge &) {
                    ui::messageBox(shell::tx(amountTooLargeText(ui::boxCaption(edit))), kMessageCaption,
                                   ui::Icon::Warning, ui::Buttons::Ok);
                    edit->setFocus();
                    return;
                }
            }
            done(ui::mrOk);
        });
    if (auto *cancel = findChild<QPushButton *>(QStringLiteral("Button2")))
        connect(cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    if (auto *amount = findChild<QLineEdit *>())
        amount->setAlignment(Qt::AlignRight);
}

void TOfferDialog::Load(storedb::Connection &conn)
{
    QStringList columns;
    QList<QWidget *> bound;
    // The search also returns inner widgets, such as the line edit within a spin box; these carry
    // no column and are passed over. columns and bound are filled together, so field i of the row
    // belongs to bound[i].
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QListWidget *>(w) || !isOfferColumn(columnOf(w)))
            continue;
        columns << columnOf(w);
        bound << w;
    }
    if (!columns.isEmpty()) {
        auto cur = conn.openCursor(counter::sql::OfferColumns.arg(columns.join(QStringLiteral(", "))));
        QVariantList row;
        // With no row the controls keep the values of the layout.
        if (cur->fetch(row)) {
            for (int i = 0; i < bound.size(); ++i) {
                const QVariant v = row.value(i);
                if (auto *spin = qobject_cast<QSpinBox *>(bound[i]))
                    spin->setValue(int(v.toLongLong()));
                else if (auto *box = qobject_cast<QCheckBox *>(bound[i]))
                    box->setChecked(v.toLongLong() == 1);
                else if (auto *edit = qobject_cast<QLineEdit *>(bound[i]))
                    edit->setText(storedb::moneyValue(v).format(QStringLiteral("0.00")));
            }
        }
    }
    if (auto *list = findChild<QListWidget *>(QStringLiteral("DBCtrlGrid1"))) {
        // Emptied first, so that a second Load does not list the categories twice.
        list->clear();
        const QString column = columnOf(list);
        if (!isOfferColumn(column))
            return;
        auto cur = conn.openCursor(counter::sql::CategoryOffers.arg(column));
        QVariantList row;
        while (cur->fetch(row)) {
            auto *item = new QListWidgetItem(row.value(1).toString(), list);
            // The category's id travels hidden in the item; Values needs it to say whose flag it
            // hands back, as the text is just the name.
            item->setData(Qt::UserRole, row.value(0));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // A flag other than 1, null included, shows unticked, and OK then stores it as 0.
            item->setCheckState(row.value(2).toLongLong() == 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Applies the same filter as Load. Text that starts with no number gives a zero amount; an amount
// too large throws, which the OK handler has ruled out beforehand.
counter::OfferValues TOfferDialog::Values() const
{
    counter::OfferValues v;
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString column = columnOf(w);
        if (qobject_cast<QListWidget *>(w) || !isOfferColumn(column))
            continue;
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            v.columns.append({column, spin->value()});
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            v.columns.append({column, box->isChecked() ? 1 : 0});
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            v.columns.append({column, QVariant::fromValue(counter::leadingMoney(edit->text()))});
    }
    if (auto *list = findChild<QListWidget *>(QStringLiteral("DBCtrlGrid1"))) {
        v.categoryColumn = columnOf(list);
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            v.categories.push_back({qint32(item->data(Qt::UserRole).toLongLong()), item->text(),
                                    item->checkState() == Qt::Checked});
        }
    }
    return v;
}

// Finish comes after setupUi because it looks up the controls. The destructor is defined here,
// where the Ui class is complete, since the header only declares it and unique_ptr needs the full
// type to delete it.
#define VANTOREL_OFFER_DIALOG_IMPL(N)                                                                                 \
    TFOffer##N::TFOffer##N(QWidget *parent) : TOfferDialog(parent), ui(new Ui::TFOffer##N)                           \
    {                                                                                                                 \
        ui->setupUi(this);                                                                                            \
        Finish();                                                                                                     \
    }                                                                                                                 \
    TFOffer##N::~TFOffer##N() = default;
VANTOREL_OFFER_DIALOG_IMPL(1)
VANTOREL_OFFER_DIALOG_IMPL(2)
VANTOREL_OFFER_DIALOG_IMPL(3)
VANTOREL_OFFER_DIALOG_IMPL(4)
VANTOREL_OFFER_DIALOG_IMPL(5)
VANTOREL_OFFER_DIALOG_IMPL(6)
#undef VANTOREL_OFFER_DIALOG_IMPL

namespace counter {

namespace {

// All false when the OFFERS query returns no row, so nothing is refused then.
struct ActiveOffers {
    bool offer2 = false;
    bool offer4 = false;
    bool offer5 = false;
};

ActiveOffers readActiveOffers(storedb::Connection &conn)
{
    ActiveOffers a;
    auto cur = conn.openCursor(sql::ActiveOffers);
    QVariantList row;
    if (cur->fetch(row)) {
        // Offers 2 and 5 count as active from 1 upwards, offer 4 at exactly 1: a stored 3 makes
        // offer 2 active but not offer 4.
        a.offer2 = row.value(0).toLongLong() >= 1;
        a.offer4 = row.value(1).toLongLong() == 1;
        a.offer5 = row.value(2).toLongLong() >= 1;
    }
    return a;
}

// A refusal ends the command.
bool refused(bool active, const char *text)
{
    // The result is the flag itself, so callers can chain checks with ||; the first active offer
    // stops the chain and just one message appears.
    if (active)
        ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    return active;
}

const char kOffer2Active[] = "This offer is unavailable because offer rent x, for y amount is active!";
const char kOffer4Active[] = "This offer is unavailable because offer rent 1,next for half price is active!";
const char kOffer5Active[] = "This offer is unavailable because offer rent x for price of 1 is active!";

// The dialog is made for the command: every control it has shows a stored
// value, so nothing of an earlier showing is left to keep.
template <typename Dialog>
void runOffer(StoreContext &store, QWidget *parent)
{
    storedb::Connection &conn = *store.DataConn;
    Dialog dialog(parent);
    dialog.Load(conn);
    // Any other way of closing the dialog ends here, before anything is written.
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    storeOfferValues(conn, dialog.Values());
    // Tables already open still hold the rows read before the write. One that is missing or closed
    // has nothing to refresh.
    for (storedb::Table *table : {store.Offers, store.MediaCategory})
        if (table && table->Active())
            table->Refresh();
}

} // namespace

// Offers 1, 3 and 6 exclude no other offer and open without a check.
void Get1freeAfterxrentals1Click(StoreContext &store, QWidget *parent) { runOffer<TFOffer1>(store, parent); }

void Rentxforyamount1Click(StoreContext &store, QWidget *parent)
{
    // Read anew for each command, as another dialog may have changed the row. The offer's own
    // state is not tested, so an active offer 2 can still be opened and changed.
    const ActiveOffers a = readActiveOffers(*store.DataConn);
    if (refused(a.offer4, kOffer4Active) || refused(a.offer5, kOffer5Active))
        return;
    runOffer<TFOffer2>(store, parent);
}

void Rentxgety1Click(StoreContext &store, QWidget *parent) { runOffer<TFOffer3>(store, parent); }

void Rent1nexthalfprice1Click(StoreContext &store, QWidget *parent)
{
    // With offer 2 stored as 3, for instance, this command is refused until that value falls below
    // 1.
    const ActiveOffers a = readActiveOffers(*store.DataConn);
    if (refused(a.offer2, kOffer2Active) || refused(a.offer5, kOffer5Active))
        return;
    runOffer<TFOffer4>(store, parent);
}

void Rentxforpriceof11Click(StoreContext &store, QWidget *parent)
{
    const ActiveOffers a = readActiveOffers(*store.DataConn);
    if (refused(a.offer4, kOffer4Active)
        || refused(a.offer2, "This offer is unavailable because offer rent x for y amount is active is active!"))
        return;
    runOffer<TFOffer5>(store, parent);
}

void Halfpricedays1Click(StoreContext &store, QWidget *parent) { runOffer<TFOffer6>(store, parent); }

} // namespace counter
