#include "counter/void.h"

#include <QVariantList>

#include "core/texts.h"
#include "counter/SelTrans.h"
#include "counter/countersql.h"
#include "counter/ledger.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"

namespace counter {

namespace {

using shell::tx;

QVariant money(Money m) { return QVariant::fromValue(m); }

// Archive line kinds.
enum DetailType { dtRental = 1, dtProductSale = 2, dtPrepaid = 3 };

void archiveLine(storedb::Connection &conn, qint32 dtid, int ttype, const QVariantList &amounts, const QVariant &due,
                 const QVariant &itemid, const QVariant &qty, const QVariant &rentalsale, const QVariant &pts)
{
    // A column the kind of line does not fill keeps the column's default.
    auto or_ = [](const QVariant &v, int fallback) { return v.isNull() ? QVariant(fallback) : v; };
    conn.execute(sql::ArchiveLine,
                 {dtid, ttype, or_(amounts.value(0), 0), or_(amounts.value(1), 0), or_(amounts.value(2), 0),
                  or_(amounts.value(3), 0), due, or_(itemid, -1), or_(qty, 0), or_(rentalsale, 0), or_(pts, 0)});
}

// Calls f for each row; says whether there was one.
template <typename F>
bool eachRow(storedb::Connection &conn, const QString &sql, const QVariantList &params, F &&f)
{
    auto cur = conn.openCursor(sql, params);
    QVariantList row;
    std::vector<QVariantList> rows;
    while (cur->fetch(row))
        rows.push_back(row);
    cur.reset();
    for (const QVariantList &r : rows)
        f(r);
    return !rows.empty();
}

} // namespace

VoidPreview previewVoid(storedb::Connection &conn, int transid)
{
    VoidPreview p;
    p.found = !conn.scalar(sql::TransExists, {transid}).isNull();
    if (p.found)
        p.productSales = !conn.scalar(sql::AnyProductSale, {transid}).isNull();
    return p;
}

namespace {

// The transaction's header archived under the worker who voids it; the
// number of its archive.
qint32 archiveTrans(storedb::Connection &conn, const ledger::RemovedTrans &trans, int transid, int wid,
                    const QDate &today)
{
    const qint32 dtid = sql::nextNumber(conn, sql::NextVoidNumber);
    conn.execute(sql::ArchiveTrans,
                 {dtid, today, wid, transid, trans.wid, trans.tdate, trans.subsid, trans.subtotal, trans.tax1,
                  trans.tax2, trans.total});
    return dtid;
}

// Products sold: archived, and back into stock when the clerk said so.
// Sold rental items go without an archive row. An item still in the
// store's list comes back with the AVAIL it had before the sale; a sale of
// an older release kept none, and its item stays as it is.
void voidSales(storedb::Connection &conn, int transid, qint32 dtid, bool restock, VoidedRows &changed)
{
    changed.sales = eachRow(conn, sql::VoidProductSales, {transid}, [&](const QVariantList &r) {
        archiveLine(conn, dtid, dtProductSale, r.mid(3, 4), QVariant(), r.value(0), r.value(1), r.value(2),
                    QVariant());
        if (restock) {
            ledger::changeStock(conn, qint32(r.value(0).toLongLong()), qint32(r.value(1).toLongLong()));
            changed.stock = true;
        }
    });
    if (eachRow(conn, sql::VoidItemSales, {transid}, [&](const QVariantList &r) {
        if (!r.value(0).isNull() && !r.value(1).isNull())
            ledger::giveBackSoldDisc(conn, r.value(1).toString(), r.value(0).toString());
    }))
        changed.sales = changed.items = true;
    ledger::removeSales(conn, transid);
}

// Rented items: archived; an item still out comes back to the shelf. One
// returned since may be out again on another rental, which keeps it.
// Returns how many of the rentals were prepaid ones.
qint32 voidRentals(storedb::Connection &conn, int transid, qint32 dtid, VoidedRows &changed)
{
    qint32 prepaidUsed = 0;
    changed.items |= eachRow(conn, sql::VoidRentals, {transid}, [&](const QVariantList &r) {
        const QVariant due = r.value(1).isNull() ? QVariant() : QVariant(r.value(1).toDateTime().date());
        archiveLine(conn, dtid, dtRental, r.mid(2, 4), due, r.value(0), QVariant(), QVariant(), QVariant());
        if (r.value(6).toLongLong() != 0)
            ++prepaidUsed;
        if (r.value(7).toLongLong() == 0 && !r.value(8).isNull())
            ledger::freeDisc(conn, r.value(8).toString());
    });
    ledger::removeFilmLog(conn, transid);
    return prepaidUsed;
}

// The member's prepaid rentals and balance, relative to what is stored
// now: the transaction's CREDIT less DEBIT is what it did to the balance.
// A member deleted since has nothing to correct.
void correctMember(storedb::Connection &conn, const ledger::RemovedTrans &trans, qint32 prepaidUsed,
                   VoidedRows &changed)
{
    if (trans.subsid.isNull())
        return;
    const qint32 member = qint32(trans.subsid.toLongLong());
    ledger::changePrepaidCount(conn, member, prepaidUsed - trans.points);
    ledger::changeBalance(conn, member, trans.debit - trans.credit);
    changed.member = true;
}

// Prepaid rentals bought: archived.
void archivePrepaid(storedb::Connection &conn, int transid, qint32 dtid)
{
    eachRow(conn, sql::VoidPrepaid, {transid}, [&](const QVariantList &r) {
        const Money amount = storedb::moneyValue(r.value(0));
        const Money total = amount + storedb::moneyValue(r.value(1)) + storedb::moneyValue(r.value(2));
        archiveLine(conn, dtid, dtPrepaid, {money(amount), r.value(1), r.value(2), money(total)}, QVariant(),
                    QVariant(), QVariant(), QVariant(), r.value(3));
    });
}

// Renewals: a rental still out on the renewed due date gets its old due
// date back, and its disc the matching due text and date. One returned or
// gone is left alone. One renewed again since keeps its due date, but the
// later renewal now starts where this one did: its OLDDUE moves back to
// this one's, so that a void of it too leaves the rental due as before
// both.
void undoRenewals(storedb::Connection &conn, int transid, VoidedRows &changed)
{
    changed.items |= eachRow(conn, sql::VoidRenewals, {transid}, [&](const QVariantList &r) {
        if (r.value(2).isNull())
            return;
        // A rental renewed without a due date gets its empty one back.
        const bool hadDue = !r.value(1).isNull();
        const QDateTime oldDue = r.value(1).toDateTime();
        const QVariant oldDueValue = hadDue ? QVariant(oldDue) : QVariant();
        const qint32 logid = qint32(r.value(0).toLongLong());
        const int moved = ledger::moveRentalDue(conn, logid, r.value(2), oldDueValue);
        if (moved > 0 && !r.value(3).isNull())
            ledger::setDiscDue(conn, r.value(3).toString(), hadDue ? oldDue : QDateTime());
        // Still out on another due date: renewed again since.
        if (moved == 0 && !conn.scalar(sql::RentalStillOut, {r.value(0)}).isNull())
            ledger::moveLaterRenewalsStart(conn, logid, qint32(r.value(4).toLongLong()), r.value(2),
                                           oldDueValue);
    });
    ledger::removeRenewals(conn, transid);
}

} // namespace

VoidedRows voidTransaction(storedb::Connection &conn, int transid, int wid, const QDate &today, bool restock)
{
    storedb::TransactionGuard guard(conn);
    VoidedRows changed;

    // Taking the TRANS row first makes a second void of the same number (here
    // or at another counter) find nothing and change nothing.
    const std::optional<ledger::RemovedTrans> trans = ledger::removeTrans(conn, transid);
    if (!trans)
        return changed; // the guard rolls back

    const qint32 dtid = archiveTrans(conn, *trans, transid, wid, today);
    voidSales(conn, transid, dtid, restock, changed);
    const qint32 prepaidUsed = voidRentals(conn, transid, dtid, changed);
    // Its account rows go and the items it settled come back.
    ledger::undoAccountRows(conn, transid);
    correctMember(conn, *trans, prepaidUsed, changed);
    archivePrepaid(conn, transid, dtid);
    undoRenewals(conn, transid, changed);
    ledger::removePrepaid(conn, transid);

    // The latest plan payment voided: the plan is due again from the date
    // that payment moved it from.
    if (trans->transtype == ledger::ttPlanPayment && !trans->subsid.isNull())
        ledger::returnPlanMonth(conn, qint32(trans->subsid.toLongLong()), trans->tdate.toDate());

    guard.commit();
    changed.voided = true;
    return changed;
}

void VoidTransaction(StoreContext &store, QWidget *parent, int transid)
{
    Q_UNUSED(parent);
    storedb::Connection &conn = *store.DataConn;
    const VoidPreview preview = previewVoid(conn, transid);
    if (!preview.found) {
        noSuchTransaction();
        return;
    }
    bool restock = false;
    if (preview.productSales)
        restock = ui::messageBox(tx(QStringLiteral("Do you want to place voided items back into stock?")),
                                 kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
            == ui::mrYes;
    VoidedRows changed;
    try {
        changed = voidTransaction(conn, transid, store.WorkerWID, QDate::currentDate(), restock);
    } catch (const CountOutOfRange &e) {
        // A stock or prepaid count given back past its column: nothing voided.
        ui::messageBox(e.message() + QLatin1Char(' ') + tx(QStringLiteral("The transaction has not been voided.")),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    if (!changed) {
        noSuchTransaction();
        return;
    }
    ui::messageBox(tx(QStringLiteral("Transaction voided!")), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    // The shared tables the void changed are read again; reading them all
    // would double the time the clerk waits.
    const std::pair<storedb::Table *, bool> tables[] = {
        {store.Transaction, true},          {store.FilmLog, changed.items}, {store.Inventory, changed.items},
        {store.Sales, changed.sales},       {store.Products, changed.stock}, {store.Subscribers, changed.member}};
    for (const auto &[table, touched] : tables)
        if (touched && table && table->Active())
            table->Refresh();
    store.NotifyStoreChanged();
}

void VoidTransaction1Click(StoreContext &store, QWidget *parent)
{
    TSelTrans picker(store, parent);
    if (ui::showModal(&picker) != ui::mrOk)
        return;
    if (ui::messageBox(tx(QStringLiteral("Are you sure you want to void transaction %1?")).arg(picker.TransId),
                       kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    VoidTransaction(store, parent, picker.TransId);
}

} // namespace counter
