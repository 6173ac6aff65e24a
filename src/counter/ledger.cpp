/*
 * Binds the counter's row structs and changes to the statements of countersql.h and runs them on
 * the caller's connection. No transaction is opened here, so several calls commit or roll back
 * together with the caller's. paymentTrans() and accountCharge() only fill a TransRow; nothing is
 * stored until writeTrans() gets it. Where a row may have vanished meanwhile, the answer is a row
 * count, a false or an empty optional, which the caller has to check, while a count leaving its
 * range throws. Parameters are bound by position, so each list has to keep the order of its
 * statement.
 */
#include "counter/ledger.h"

#include "core/countrange.h"
#include "core/datetext.h"
#include "core/fieldcipher.h"
#include "counter/countersql.h"
#include "counter/pricing/calendar.h"
#include "core/daycount.h"
#include "storedb/fbclient.h"
#include "storedb/storeschema.h"

namespace counter::ledger {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }

// A text column gets '' for a text never set, never NULL.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// A TRANS row with its head filled, the rest empty.
TransRow headed(const TransHead &head)
{
    // Fields not set here keep the defaults of TransRow, among them famid 0 and encipherNumbers
    // true, both of which accountCharge() replaces.
    TransRow row;
    row.transid = head.transid;
    row.subsid = head.subsid;
    row.tdate = head.tdate;
    row.wid = head.wid;
    row.transtype = head.transtype;
    row.comment = head.comment;
    return row;
}

} // namespace

// A generator does not take a number back on rollback, so gaps in the numbers are normal.
qint32 nextTransId(storedb::Connection &conn) { return sql::nextNumber(conn, sql::NextTransNumber); }

qint32 nextAccountId(storedb::Connection &conn) { return sql::nextNumber(conn, sql::NextAccountNumber); }

TransRow paymentTrans(const TransHead &head, qint32 famid, const TransFigures &figures, const PaymentAnswers &tenders,
                      const AccountMoves &moves)
{
    TransRow row = headed(head);
    row.famid = famid;
    row.subtotal = figures.subtotal;
    row.tax1 = figures.tax1;
    row.tax2 = figures.tax2;
    row.total = figures.total;
    row.discount = figures.discount;
    row.cash = tenders.cash;
    row.checks = tenders.checks;
    row.ccard = tenders.ccard;
    row.dcard = tenders.dcard;
    row.gift = tenders.gift;
    row.giftCode = tenders.giftCode;
    row.checkNo = tenders.checkNo;
    row.creditNo = tenders.creditNo;
    row.debitNo = tenders.debitNo;
    row.tendered = tenders.tendered;
    row.change = tenders.change;
    // Both sources add up: 5.00 of credit from the dialog and 2.00 from `moves` give a CREDIT of
    // 7.00. DEBIT is built the same way.
    row.credit = tenders.credit + moves.credit;
    row.debit = tenders.debit + moves.debit;
    row.points = moves.points;
    return row;
}

void writeTrans(storedb::Connection &conn, const TransRow &row)
{
    // text() is applied last, so a number never typed ends up as '' on either path. The gift code
    // does not pass through here and is stored as given.
    auto number = [&row](const QString &typed) { return text(row.encipherNumbers ? EncryptText(typed) : typed); };
    // OTHER, a tender the counter never takes, is stored as 0.
    const Money other;
    conn.execute(sql::InsertTrans,
                 {row.transid, row.subsid, row.tdate, row.wid, money(row.subtotal), money(row.tax1), money(row.tax2),
                  money(row.total), row.transtype, money(row.cash), money(row.checks), money(row.ccard),
                  money(row.dcard), money(row.gift), money(other), row.famid, text(row.giftCode),
                  number(row.checkNo), number(row.creditNo), number(row.debitNo), money(row.tendered),
                  money(row.change), row.points, text(row.comment), money(row.discount), money(row.credit),
                  money(row.debit)});
}

TransRow accountCharge(const TransHead &head, Money fee, Money tax1, Money tax2)
{
    TransRow row = headed(head);
    row.subtotal = fee;
    row.tax1 = tax1;
    row.tax2 = tax2;
    // A fee of 10.00 with taxes of 0.80 and 0.20 gives a total of 11.00, and the same 11.00
    // becomes the debit below, while the subtotal stays at 10.00.
    row.total = fee + tax1 + tax2;
    row.famid = -1;
    // The three tender numbers are unset in such a row; with this off they are stored as ''
    // without going through EncryptText().
    row.encipherNumbers = false;
    row.debit = row.total;
    return row;
}

qint32 writeAccount(storedb::Connection &conn, const AccountRow &row)
{
    // The number is drawn before the insert so that it can be both bound and returned.
    const qint32 accid = nextAccountId(conn);
    QVariantList params = {accid,           row.tdate,         row.subsid,      text(row.item), row.type,
                           text(row.notes), money(row.amount), money(row.tax1), money(row.tax2)};
    // The transaction number is the tenth value, after the nine that both statements share, so it
    // has to be appended last and only for InsertTransAccount.
    if (row.transid)
        params << *row.transid;
    conn.execute(row.transid ? sql::InsertTransAccount : sql::InsertAccount, params);
    return accid;
}

void writeFilmLog(storedb::Connection &conn, const FilmLogRow &row)
{
    conn.execute(sql::InsertFilmLog,
                 {row.transid, row.filmid, row.duedate, money(row.subtotal), money(row.tax1), money(row.tax2),
                  money(row.total), row.prepaid});
}

int markReturned(storedb::Connection &conn, qint32 logid) { return conn.execute(sql::MarkReturned, {logid}); }

int moveRentalDue(storedb::Connection &conn, qint32 logid, const QVariant &from, const QVariant &to)
{
    // In SQL an equals comparison with NULL is never true, so a rental without a due date needs a
    // statement of its own; through the other one it would never be found and the answer would be
    // 0.
    if (from.isNull())
        return conn.execute(sql::MoveUndatedRentalDue, {to, logid});
    return conn.execute(sql::MoveRentalDue, {to, logid, from});
}

void writeRenewal(storedb::Connection &conn, const RenewalRow &row)
{
    conn.execute(sql::InsertRenewal,
                 {row.transid, row.logid, row.filmid, row.rented, row.olddue, row.newdue, money(row.cost)});
}

void moveLaterRenewalsStart(storedb::Connection &conn, qint32 logid, qint32 renid, const QVariant &from,
                            const QVariant &to)
{
    // If one renewal moved a rental from the 1st to the 3rd and a later one from the 3rd to the
    // 5th, voiding the first passes the 3rd as `from` and the 1st as `to`, and the later one then
    // runs from the 1st to the 5th.
    conn.execute(sql::MoveLaterRenewalsStart, {to, logid, renid, from});
}

int setTransComment(storedb::Connection &conn, qint32 transid, const QString &comment)
{
    return conn.execute(sql::TransComment, {comment, transid});
}

void writeSale(storedb::Connection &conn, const SaleRow &row)
{
    // An `oldAvail` never set is stored as NULL, unlike the product name, which becomes ''. This
    // keeps a sale without an earlier AVAIL apart from an item whose AVAIL was empty.
    conn.execute(sql::InsertSale,
                 {row.transref, row.prodid, row.qty, money(row.subtotal), money(row.tax1), money(row.tax2),
                  money(row.total), row.rentalsale ? 1 : 0, text(row.product),
                  row.oldAvail.isNull() ? QVariant() : QVariant(row.oldAvail)});
}

void writePrepaid(storedb::Connection &conn, const PrepaidRow &row)
{
    conn.execute(sql::InsertPrepaid,
                 {row.transid, money(row.amount), money(row.tax1), money(row.tax2), row.pts});
}

std::optional<RemovedTrans> removeTrans(storedb::Connection &conn, qint32 transid)
{
    QVariantList r;
    // The delete itself hands back the old column values in `r`, so there is no gap between
    // reading the row and removing it in which another counter could change it.
    if (conn.execute(sql::RemoveTrans, {transid}, &r) == 0)
        return std::nullopt;
    RemovedTrans t;
    // The archived columns stay as QVariant so that a NULL is still a NULL in the archive; only
    // the figures the void calculates with or decides by are converted below.
    t.wid = r.value(0);
    t.tdate = r.value(1);
    t.subsid = r.value(2);
    t.subtotal = r.value(3);
    t.tax1 = r.value(4);
    t.tax2 = r.value(5);
    t.total = r.value(6);
    t.points = qint32(r.value(7).toLongLong());
    t.debit = storedb::moneyValue(r.value(8));
    t.credit = storedb::moneyValue(r.value(9));
    t.transtype = int(r.value(10).toLongLong());
    return t;
}

void removeSales(storedb::Connection &conn, qint32 transid)
{
    // The row count is dropped here and in the three removers below, since a transaction need not
    // have rows of every kind.
    conn.execute(sql::RemoveSales, {transid});
}

void removeFilmLog(storedb::Connection &conn, qint32 transid)
{
    conn.execute(sql::RemoveFilmLog, {transid});
}

void removeRenewals(storedb::Connection &conn, qint32 transid)
{
    conn.execute(sql::RemoveRenewals, {transid});
}

void removePrepaid(storedb::Connection &conn, qint32 transid)
{
    conn.execute(sql::RemovePrepaid, {transid});
}

int changeBalance(storedb::Connection &conn, qint32 subsid, Money change)
{
    return conn.execute(sql::ChangeBalance, {money(change), subsid});
}

int changePrepaidCount(storedb::Connection &conn, qint32 subsid, qint32 change)
{
    // `change` is bound twice, once as the movement and once for the range test, so test and
    // update are a single statement. With kMostCount - 1 stored and a change of 3 no row is
    // changed, and the message below names kMostCount + 2.
    const int changed = conn.execute(sql::ChangePrepaid, {change, subsid, change, kLeastCount, kMostCount});
    if (changed == 0) {
        // No row changed can mean a missing member or a refused count. Only a member who is found
        // leads to the exception; otherwise the 0 goes back to the caller.
        const QVariant count = conn.scalar(sql::PrepaidCountOf, {subsid});
        if (count.isValid())
            throw CountOutOfRange(QStringLiteral("The member's prepaid rentals cannot become %1: a count of prepaid"
                                                 " rentals is %2.")
                                      .arg(count.toLongLong() + change)
                                      .arg(countRangeText()));
    }
    return changed;
}

bool settleAccountItem(storedb::Connection &conn, qint32 accid, qint32 settledBy)
{
    // The copy has to come before the delete, because it is made from the row that
    // SettleAccountItem removes.
    conn.execute(sql::KeepSettledItem, {settledBy, accid});
    // Gone already: another payment settled it (the copy above then copied
    // nothing, and the caller's rollback takes back the rest).
    return conn.execute(sql::SettleAccountItem, {accid}) > 0;
}

void undoAccountRows(storedb::Connection &conn, qint32 transid)
{
    // The settled rows are taken before anything else, so that two voids
    // racing over one settled item (the void of the payment that settled it
    // and the void of the item's own transaction) meet on the same rows and
    // the later one is refused as a conflict: the items this transaction
    // settled are locked before they are put back, and the settled copies of
    // its own items go before its account rows do. A void that comes after
    // the other's commit then finds the rows as that void left them.
    conn.execute(sql::LockSettledItems, {transid});
    conn.execute(sql::ForgetSettledOf, {transid});
    conn.execute(sql::DeleteTransAccounts, {transid});
    // The kept copies are the source of the restored items, so they may be deleted only after this
    // statement.
    conn.execute(sql::RestoreSettledItems, {transid});
    conn.execute(sql::ForgetSettledBy, {transid});
}

void setPlanFeeDate(storedb::Connection &conn, qint32 subsid, const QDate &feeDate)
{
    conn.execute(sql::SetPlanFeeDate, {feeDate, subsid});
}

void returnPlanMonth(storedb::Connection &conn, qint32 subsid, const QDate &paidOn)
{
    // A fee date less than this many days after the payment is the one that
    // payment set: it is the member's latest.
    constexpr qint64 kLatestWithin = 32;
    const QVariant stored = conn.scalar(sql::PlanFeeDate, {subsid});
    // A member not found and a member without a fee date both end here, with nothing changed.
    if (stored.isNull() || !paidOn.isValid())
        return;
    const QDate feeDate = stored.toDate();
    // For a payment on 1 March the limit is 2 April: a fee date of 1 April goes back a month,
    // while 2 April or 1 May stays. At 32 days even a month of 31 days falls inside.
    if (feeDate >= paidOn.addDays(kLatestWithin))
        return;
    // The fee date just read is bound as the last value, so that the move applies to that date and
    // not to one set at another counter since.
    conn.execute(sql::MovePlanFeeDate, {planMonthBefore(feeDate), subsid, feeDate});
}

std::optional<ProductStock> changeStock(storedb::Connection &conn, qint32 prodid, qint32 change)
{
    QVariantList r;
    // As with the prepaid count, `change` serves as movement and as range test in one statement,
    // which also returns the new level, the reorder level and the name. A reorder level of NULL
    // reads as 0.
    if (conn.execute(sql::ChangeStock, {change, prodid, change, kLeastCount, kMostCount}, &r) > 0)
        return ProductStock{r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toString()};
    QVariantList product;
    // This read runs only after a refused update and tells a product that is not there from a
    // level out of range.
    if (!conn.openCursor(sql::StockOf, {prodid})->fetch(product))
        return std::nullopt;
    // The sum is formed in 64 bits, so the message shows the level that was refused rather than a
    // wrapped one.
    throw CountOutOfRange(QStringLiteral("The stock of \"%1\" cannot become %2: a stock level is %3.")
                              .arg(product.value(1).toString().trimmed())
                              .arg(product.value(0).toLongLong() + change)
                              .arg(countRangeText()));
}

std::optional<QString> takeItem(storedb::Connection &conn, qint32 filmid, const QString &avail)
{
    QVariantList old;
    // Checking that the item is free and marking it happen in one statement, so two counters
    // cannot both get it. No row also means an item number that does not exist.
    if (conn.execute(sql::TakeItem, {avail, filmid}, &old) == 0)
        return std::nullopt;
    return old.value(0).toString();
}

void rentDisc(storedb::Connection &conn, const QString &ref, const QString &avail, const QDate &due,
              const QDate &lastRented)
{
    conn.execute(sql::RentDisc, {avail, due, lastRented, ref.toLower()});
}

void sellDisc(storedb::Connection &conn, const QString &ref, bool deleteSold)
{
    // Once the rows are deleted, a later giveBackSoldDisc() has none of them left to change;
    // marked rows can still be given back.
    conn.execute(deleteSold ? sql::DeleteSoldDisc : sql::MarkDiscSold, {ref.toLower()});
}

void giveBackSoldDisc(storedb::Connection &conn, const QString &ref, const QString &oldAvail)
{
    conn.execute(sql::GiveBackSoldDisc, {oldAvail, ref.toLower()});
}

void freeDisc(storedb::Connection &conn, const QString &ref, bool exactRef)
{
    // With `ref` "AB12" the plain form frees rows stored as "AB12" and as "ab12", the exact form
    // only the first.
    if (exactRef)
        conn.execute(sql::FreeDiscExact, {ref.toLower(), ref});
    else
        conn.execute(sql::FreeDisc, {ref.toLower()});
}

void setDiscDue(storedb::Connection &conn, const QString &ref, const QDateTime &due)
{
    // The time of day survives only in the text; the date column gets the day alone, or NULL when
    // there is no due date.
    const bool dated = due.isValid();
    conn.execute(sql::SetDiscDue, {QStringLiteral("Due: ") + (dated ? dateTimeText(toDayCount(due)) : QString()),
                                   dated ? QVariant(due.date()) : QVariant(), ref.toLower()});
}

QString pointsColumn(const Offer1Counter &counter)
{
    // Without a count per category the shared PTS column is used and `catid` is ignored.
    return counter.perCategory ? storedb::schema::pointsColumn(counter.catid) : QStringLiteral("PTS");
}

// A bound parameter can stand for a value but not for a column name, so the column is put into the
// statement's text and only the member is bound.
void countOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter)
{
    // The column name is formed from the category number alone.
    conn.execute(sql::CountOffer1.arg(pointsColumn(counter)), {subsid});
}

void useOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter, qint32 used)
{
    // The column must come from the same `counter` that countOffer1() was given, or the free
    // rental would be taken off a different count.
    conn.execute(sql::UseOffer1.arg(pointsColumn(counter)), {used, subsid});
}

} // namespace counter::ledger
