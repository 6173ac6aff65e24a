// TAKE PAYMENT of the rental screen without its window: the screen's lines,
// totals and counts and the clerk's answers become one stored transaction of
// the member. Every answer is collected before the database transaction
// starts; the transaction writes the TRANS row, the account movements, one
// row per line with the items' and products' new state, the prepaid counts,
// the balance and the offer-1 count, and commits them together or not at
// all; the receipt prints and the drawer opens only after the commit. Every
// value reaches SQL as a bound parameter.
#pragma once

#include <functional>
#include <stdexcept>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/pricing/totals.h"
#include "counter/pricing/transdat.h"
#include "counter/tenders.h"
#include "shell/accountitem.h"

class QWidget;
class StoreContext;
namespace storedb {
class Connection;
class Table;
} // namespace storedb

namespace counter {

// One row of the screen's list: its record and its "Title" text.
struct PaymentLine {
    transdat line;
    QString title;
};

// What the rental screen hands over.
struct RentalPaymentInput {
    qint32 subsid = 0;
    qint32 famid = 0;                // the family member chosen, 0 for the member
    QString comment;                 // the comment memo
    double discountPercent = 0;      // "Discount (%)" as a number
    Money discountAmount;            // "Discount", as the box shows it
    QList<PaymentLine> lines;        // in list order
    RunningTotals totals;            // before the transaction discount
    qint32 prepaidAdded = 0;         // prepaid rentals bought on the screen
    qint32 prepaidChange = 0;        // bought less used on the screen
    Offer1Counter offer1Counter;     // the POINTS count of offer 1
    qint32 offer1Points = 0;         // 0 unless the free rental of offer 1 went to a line
    qint32 offer1Days = 0;           // OFFERS OFFER1DAYS
    Money accountLinesTotal;         // taken off the balance for account-entry lines
    QList<accdat> pendingAccountItems; // ACCOUNTS rows the rental settles
    bool printReceipt = false;       // "Print Receipt"
};

// The clerk's answers: the tenders and whether sold rental items leave the
// store's list of items.
struct RentalPaymentAnswers {
    PaymentAnswers tenders;
    bool deleteSoldItems = false;
};

// What the transaction stored.
struct StoredRentalPayment {
    qint32 transid = 0; // 0 when nothing called for a TRANS row
    Money subtotal;     // TRANS SUBTOTAL, TAX1, TAX2, TOTAL, DISCOUNT
    Money tax1;
    Money tax2;
    Money total;
    Money discount;
    QStringList reorderNotices; // products that reached their reorder level
};

// The part of the input that the screen's pricing state holds: its lines
// (with the rows' "Title" texts, in the same order), the running sums, the
// prepaid counts and the offer-1 count. The screen adds its boxes, the
// member and the family member.
RentalPaymentInput paymentInput(const RentalPricing &pricing, const QStringList &titles);

// A payment refused for a reason the clerk can act on; nothing was stored.
class PaymentError : public std::runtime_error {
public:
    explicit PaymentError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The amount the payment dialog asks for: the screen's total after the
// discount as its total box shows it. Money going back to the member (a
// negative total) is credited to the account, never paid out, so the dialog
// then asks for nothing.
Money amountDue(const RentalPaymentInput &input);

// Writes the payment in one transaction of the connection and gives back
// what was stored. Throws (PaymentError, storedb errors) with nothing
// stored: any failure inside the transaction rolls back every row. The
// member's balance, prepaid count and offer-1 count move by this payment's
// effect on what is stored at the time, so that a change made meanwhile
// (another counter, a void) is kept.
StoredRentalPayment storeRentalPayment(storedb::Connection &conn, const RentalPaymentInput &input,
                                       const RentalPaymentAnswers &answers, int wid, const QDate &today);

// TAKE PAYMENT as the rental screen runs it, on the given store: the pole,
// the sold-items question and the payment dialog (owner: the screen), the
// transaction, then the reorder notices, the receipt, the drawer and the
// refreshed shared tables. True when the payment was stored (the screen
// closes with OK); false when the clerk cancelled or the payment failed,
// which has been said, and the screen stays as it was.
bool TakeRentalPayment(StoreContext &store, QWidget *owner, const RentalPaymentInput &input);

// What the sale screen hands over: a sale has no member, no account and no
// prepaid rentals; its lines are products and sold rental items.
struct SalePaymentInput {
    QString comment;            // the comment memo
    double discountPercent = 0; // "Discount (%)" as a number
    Money discountAmount;       // "Discount", as the box shows it
    QList<PaymentLine> lines;   // in list order
    RunningTotals totals;       // before the sale discount
    bool printReceipt = false;  // "Print Receipt"
};

// Writes a sale in one transaction: the TRANS row of type 2 with no member,
// one SALES row per line, the stock of each product and the state of each
// sold item (an item no longer available or for sale fails the whole sale
// with a PaymentError). Throws with nothing stored.
StoredRentalPayment storeSalePayment(storedb::Connection &conn, const SalePaymentInput &input,
                                     const RentalPaymentAnswers &answers, int wid, const QDate &today);

// TAKE PAYMENT of the sale screen: the same run as the rental's (answers
// first, one transaction, then notices, receipt and drawer), with the
// dialog's account boxes hidden. An empty list stops before the dialog.
bool TakeSalePayment(StoreContext &store, QWidget *owner, const SalePaymentInput &input);

// The run both payments share: the pole, the sold-items question and the
// payment dialog, then `write` (the one transaction), then the reorder
// notices, the receipt, the drawer and the refreshed shared tables.
struct PaymentRun {
    Money due;
    QString poleLine1;
    QString poleLine2;
    bool poleOnType1Only = false; // the pole shows the total only on a 2 x 20 "Default" display
    bool soldItems = false;       // ask whether sold items leave the store's list
    bool emptyList = false;       // nothing to pay: stop after the question
    bool hideAccountBoxes = false;
    bool printReceipt = false;
    // The receipt's lines; empty: the lines as stored, as a reprint prints them.
    QStringList receiptRows;
    QString receiptErrorText = QStringLiteral("Error printing receipt! To setup receipt printer go to options");
    std::function<StoredRentalPayment(const RentalPaymentAnswers &)> write;
    // The shared tables the payment can change, read again after the commit
    // when open; none named: the items, products, reservations and accounts.
    QList<storedb::Table *> changedTables;
    // The pole's lines of a payment: "Total:" over the amount (the sum of
    // the lines before the discount and the taxes).
    void setPoleTotal(Money subtotal);
};
bool runPayment(StoreContext &store, QWidget *owner, const PaymentRun &run);

} // namespace counter
