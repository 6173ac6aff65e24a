// The renew screen without its window: the member's open rentals, what an
// extension of one needs (its category prices and the item's discount and
// tax columns), and the payment that stores the extensions. The payment's
// answers are collected before its transaction starts; the transaction
// writes the TRANS row, the account movements, the balance, each rental's
// new due date, its disc's due text and date and a RENEWALS row, and
// commits them together or not at all; the receipt prints and the drawer
// opens after the commit. Every value reaches SQL as a bound parameter.
#pragma once

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "counter/pricing/lineprice.h"
#include "counter/tenders.h"

class QWidget;
class StoreContext;
namespace storedb {
class Connection;
}

namespace counter {

// One open rental of the member, with what the screen made of it.
struct rendat {
    qint32 logid = 0;
    qint32 filmid = 0;
    QDateTime duedate;  // FILMLOG DUEDATE as loaded
    QDate tdate;        // TRANS TDATE of the rental
    double newdue = 0;  // day count; set by each extension
    bool renewed = false;
    Money cost;         // the extensions' prices, before taxes
    QString ref;
    QString title;
};

// The member's rentals not returned.
std::vector<rendat> readOpenRentalsToRenew(storedb::Connection &conn, qint32 subsid);

// The day count an extension of the row counts from: the new due date of an
// earlier extension on the screen, else the stored due date; a rental stored
// without a due date counts from today.
double extensionStart(const rendat &row, const QDate &today);

// Whether the member has rentals out, and of those any past due.
struct RentalsOut {
    bool any = false;
    bool overdue = false;
};
RentalsOut readRentalsOut(storedb::Connection &conn, qint32 subsid);

// An item's category prices and its own terms.
struct ExtensionTerms {
    CategoryPrices category;
    ItemTerms terms;
};
// The terms of the items, by FILMID, read together; an item without a
// category row, or no longer in the store, has none.
QHash<qint32, ExtensionTerms> readExtensionTerms(storedb::Connection &conn, const QList<qint32> &filmids);

struct RenewalPaymentInput {
    qint32 subsid = 0;
    qint32 famid = 0;
    QString comment;
    std::vector<rendat> rows; // in list order; those renewed are stored
    Money subtotal;
    Money tax1;
    Money tax2;
    Money total() const { return subtotal + tax1 + tax2; }
    bool printReceipt = false;
};

struct StoredRenewal {
    qint32 transid = 0; // the TRANS row's number, which the RENEWALS rows carry
};

// Writes the payment in one transaction: always a TRANS row, also for
// extensions that cost nothing (a payment of nothing), so that every
// renewal can be viewed and voided. Throws (PaymentError when a
// rental is no longer out with the due date the screen loaded, storedb
// errors) with nothing stored.
StoredRenewal storeRenewalPayment(storedb::Connection &conn, const RenewalPaymentInput &input,
                                  const PaymentAnswers &answers, int wid, const QDate &today);

// The receipt rows of the payment: per extended row its new due date, its
// title and its cost.
QStringList renewalReceiptRows(const RenewalPaymentInput &input);

// "Take Payment" as the renew screen runs it: true when the screen is to
// close with OK (stored, or nothing to store); false when the clerk
// cancelled or the payment failed, which has been said.
bool TakeRenewalPayment(StoreContext &store, QWidget *owner, const RenewalPaymentInput &input);

} // namespace counter
