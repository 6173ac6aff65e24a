// The counter's writes to the store, one writer per kind of row: the
// transaction (TRANS), account movements (ACCOUNTS) and the items a payment
// settles, rented items (FILMLOG) with their returns and due dates,
// renewals (RENEWALS), sales (SALES) and prepaid purchases (PREPAID), and a
// void's removal of them; the next numbers drawn from the generators, the
// member's running figures (balance, prepaid count, offer-1 counts, the
// plan's fee date), the stock of a product and the state of a disc (its
// AVAIL text and due date), as rentals, sales, returns, renewals, voids and
// Adjust Stock change them. The balance, prepaid count, offer-1 counts and
// stock move only here, and only relative to what is stored at the moment
// of the statement, never to a value read earlier, so that a change made
// meanwhile at another counter is kept; a 16-bit count (stock, prepaid
// rentals) that would leave its column's range is refused (CountOutOfRange)
// with nothing of the move written. A figure set outright rather than moved
// is written where it is set, not here: what a clerk types into an office
// editor (a product's stock and order levels, a member's plan date, an
// item's state), the starting figures of a new row (a new product's stock
// 0, a new item "Available", a new member's offer-1 count 0, a new
// category's offer-1 counts 0), and the values the CSV import reads. The
// writers run inside the caller's transaction; every value reaches SQL as a
// bound parameter.
#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "core/countrange.h"
#include "core/money.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/tenders.h"

namespace storedb {
class Connection;
}

namespace counter::ledger {

// Next numbers of the generators.
qint32 nextTransId(storedb::Connection &conn);
qint32 nextAccountId(storedb::Connection &conn);

// TRANSTYPE values the counter writes.
enum TransType { ttRental = 1, ttSale = 2, ttRenewal = 4, ttLateFee = 10, ttPlanPayment = 20 };

// One TRANS row, as the builders below fill it. The cheque, credit-card and
// debit-card numbers are given as typed; the writer stores them enciphered
// when `encipherNumbers` (the payments), else as given (rows that carry no
// tender numbers store '').
struct TransRow {
    qint32 transid = 0;
    qint32 subsid = 0;
    QDate tdate;
    int wid = 0;
    Money subtotal;
    Money tax1;
    Money tax2;
    Money total;
    int transtype = ttRental;
    Money cash;
    Money checks;
    Money ccard;
    Money dcard;
    Money gift;
    qint32 famid = 0;
    QString giftCode;
    QString checkNo;
    QString creditNo;
    QString debitNo;
    bool encipherNumbers = true;
    Money tendered;
    Money change;
    qint32 points = 0;
    QString comment;
    Money discount;
    Money credit;
    Money debit;
};
void writeTrans(storedb::Connection &conn, const TransRow &row);

// Whose transaction it is, when and by whom, its kind and its comment.
struct TransHead {
    qint32 transid = 0;
    qint32 subsid = 0;
    QDate tdate;
    int wid = 0;
    int transtype = ttRental;
    QString comment;
};

// The figures of a payment's TRANS row: its totals after the transaction's
// discount and that discount.
struct TransFigures {
    Money subtotal;
    Money tax1;
    Money tax2;
    Money total;
    Money discount;
};

// What a payment does to the member's account besides the dialog's tenders
// (money back to the member put onto the account, account items it
// settles), and the prepaid rentals it buys.
struct AccountMoves {
    Money credit;
    Money debit;
    qint32 points = 0;
};

// The TRANS row of a payment taken through the payment dialog (a rental, a
// sale, a renewal), whole: who and when, the family member, its figures,
// the dialog's tenders (amounts, tendered, change, the numbers as typed,
// stored enciphered), and CREDIT and DEBIT as the dialog's plus `moves`.
TransRow paymentTrans(const TransHead &head, qint32 famid, const TransFigures &figures, const PaymentAnswers &tenders,
                      const AccountMoves &moves = {});
// The TRANS row of a charge put on the member's account with no tender (a
// late fee, a plan month), whole: the fee and its taxes, DEBIT the whole
// total, no family member, no tender numbers.
TransRow accountCharge(const TransHead &head, Money fee, Money tax1, Money tax2);

// Account row types.
enum AccountType { atCredit = 0, atLateFee = 1, atDebit = 2 };

// One ACCOUNTS row; ACCID drawn from its generator. Without a transid the
// column keeps its default.
struct AccountRow {
    QDate tdate;
    qint32 subsid = 0;
    QString item;
    int type = atCredit;
    QString notes;
    std::optional<qint32> transid;
    Money amount;
    Money tax1;
    Money tax2;
};
// Returns the new ACCID.
qint32 writeAccount(storedb::Connection &conn, const AccountRow &row);

// One FILMLOG row (LOGID assigned by the database), not yet returned.
struct FilmLogRow {
    qint32 transid = 0;
    qint32 filmid = 0;
    QDateTime duedate;
    Money subtotal;
    Money tax1;
    Money tax2;
    Money total;
    qint32 prepaid = 0;
};
void writeFilmLog(storedb::Connection &conn, const FilmLogRow &row);
// The rental brought back now, when it is still out. Returns the rows
// changed: 0 when it was returned meanwhile at another counter.
int markReturned(storedb::Connection &conn, qint32 logid);
// The rental's due date moved from `from` to `to` (either may be null: a
// rental without a due date), only while it is still out on `from`: a
// rental returned or moved meanwhile at another counter is left alone.
// Returns the rows moved, 0 or 1.
int moveRentalDue(storedb::Connection &conn, qint32 logid, const QVariant &from, const QVariant &to);

// One RENEWALS row (RENID drawn from its generator): a rental's due date
// moved from OLDDUE to NEWDUE by transaction TRANSID.
struct RenewalRow {
    qint32 transid = 0;
    qint32 logid = 0;
    qint32 filmid = 0;
    QVariant rented;
    QVariant olddue; // null: the rental had no due date
    QDateTime newdue;
    Money cost;
};
void writeRenewal(storedb::Connection &conn, const RenewalRow &row);
// The renewals of the same rental made after renewal `renid` that start
// where it ended (`from`) start where it started (`to`) instead: its void
// then leaves the later ones in one line with the rental's first due date.
void moveLaterRenewalsStart(storedb::Connection &conn, qint32 logid, qint32 renid, const QVariant &from,
                            const QVariant &to);

// The comment of a stored transaction. Returns the rows changed: 0 when the
// transaction is gone (voided meanwhile).
int setTransComment(storedb::Connection &conn, qint32 transid, const QString &comment);

// One SALES row (SALESID assigned by the database).
struct SaleRow {
    qint32 transref = 0;
    qint32 prodid = 0;
    qint32 qty = 0;
    Money subtotal;
    Money tax1;
    Money tax2;
    Money total;
    bool rentalsale = false;
    QString product;
    QString oldAvail; // a sold rental item's AVAIL before the sale, for its void
};
void writeSale(storedb::Connection &conn, const SaleRow &row);

// One PREPAID row; PREPID drawn from its generator.
struct PrepaidRow {
    qint32 transid = 0;
    Money amount;
    Money tax1;
    Money tax2;
    qint32 pts = 0;
};
void writePrepaid(storedb::Connection &conn, const PrepaidRow &row);

// ---- a void takes a transaction's rows away.

// The TRANS row as the void took it: the columns it archives as stored, and
// those it undoes.
struct RemovedTrans {
    QVariant wid;
    QVariant tdate;
    QVariant subsid; // null when the row named no member
    QVariant subtotal;
    QVariant tax1;
    QVariant tax2;
    QVariant total;
    qint32 points = 0; // prepaid rentals bought
    Money debit;
    Money credit;
    int transtype = 0;
};
// Deletes the TRANS row. Nothing comes back when it is gone already (voided
// at another counter meanwhile, or never there), so that a transaction is
// never undone twice.
std::optional<RemovedTrans> removeTrans(storedb::Connection &conn, qint32 transid);
// The transaction's SALES, FILMLOG, RENEWALS and PREPAID rows deleted.
void removeSales(storedb::Connection &conn, qint32 transid);
void removeFilmLog(storedb::Connection &conn, qint32 transid);
void removeRenewals(storedb::Connection &conn, qint32 transid);
void removePrepaid(storedb::Connection &conn, qint32 transid);

// The member's balance moved by `change` (positive: in the member's favour),
// the sum kept to 1/10000 (the column is floating). Returns the rows changed: 0 when the member is not in the store.
int changeBalance(storedb::Connection &conn, qint32 subsid, Money change);
// The member's prepaid rentals moved by `change`. Returns the rows changed:
// 0 when the member is not in the store. Throws CountOutOfRange, moving
// nothing, when the count would leave its column's range.
int changePrepaidCount(storedb::Connection &conn, qint32 subsid, qint32 change);

// The account item `accid` settled by payment `settledBy`: it leaves the
// account and is kept as it was, for a void of the payment to put back.
// False when the item is no longer on the account (settled or voided at
// another counter meanwhile): the payment must not go on.
bool settleAccountItem(storedb::Connection &conn, qint32 accid, qint32 settledBy);
// A void of transaction `transid`: its own account rows go, the items it
// settled come back onto their accounts, and its account items that a later
// payment settled are forgotten (a void of that payment brings nothing back
// of a transaction no longer there). The balance moves apart (by the
// transaction's DEBIT - CREDIT).
void undoAccountRows(storedb::Connection &conn, qint32 transid);

// The plan's next fee date, a month having been booked.
void setPlanFeeDate(storedb::Connection &conn, qint32 subsid, const QDate &feeDate);
// A voided plan payment made on `paidOn`: when it is the member's latest
// (the fee date lies less than 32 days after it) the fee date goes back one
// plan month, to the date that payment moved it from, so that the plan
// counts as due again and the next opening books that month once. An older
// payment, paid again since, leaves the date alone.
void returnPlanMonth(storedb::Connection &conn, qint32 subsid, const QDate &paidOn);

// ---- the stock of a product.

// A product's stock after a change.
struct ProductStock {
    qint64 level = 0;
    qint64 reorderLevel = 0; // 0 when none is set
    QString name;            // null when the product has no name
};
// The product's stock moved by `change` relative to what is stored (a sale
// takes, a voided sale put back and Adjust Stock add); it may fall below 0.
// Nothing comes back when the product is not in the store; a level its
// column cannot hold throws CountOutOfRange (naming the product, the level
// and the range) with the stock left as it was.
std::optional<ProductStock> changeStock(storedb::Connection &conn, qint32 prodid, qint32 change);

// ---- the state of a disc. A disc is every INVENTORY row of one reference
// (its titles); `ref` is compared lower-cased.

// Takes item `filmid` off the shelf when it is still free ("Available" or
// "For Sale"): its AVAIL becomes `avail`. Returns the AVAIL it had, nothing
// when another counter took it meanwhile.
std::optional<QString> takeItem(storedb::Connection &conn, qint32 filmid, const QString &avail);
// The disc goes out on a rental: its due text, due day and the day rented.
void rentDisc(storedb::Connection &conn, const QString &ref, const QString &avail, const QDate &due,
              const QDate &lastRented);
// A sold disc: marked "**Sold**", or gone from the store's list of items.
void sellDisc(storedb::Connection &conn, const QString &ref, bool deleteSold);
// A voided sale gives the disc back with the AVAIL it had before the sale;
// only its titles still marked "**Sold**" change.
void giveBackSoldDisc(storedb::Connection &conn, const QString &ref, const QString &oldAvail);
// The disc back on the shelf; with `exactRef` only the rows whose REF is
// exactly `ref` as well (the bulk return matches so).
void freeDisc(storedb::Connection &conn, const QString &ref, bool exactRef = false);
// The disc's due text and day after a renewal or its void; a null `due`
// (a rental without a due date) gives "Due: " and no day.
void setDiscDue(storedb::Connection &conn, const QString &ref, const QDateTime &due);

// The POINTS column an offer-1 count lives in.
QString pointsColumn(const Offer1Counter &counter);
// One more rental towards offer 1.
void countOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter);
// A free rental of offer 1 given: `used` taken off the count.
void useOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter, qint32 used);

} // namespace counter::ledger
