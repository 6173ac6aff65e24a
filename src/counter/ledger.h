// The counter's writes to the store, one writer per kind of row: the
// transaction (TRANS), account movements (ACCOUNTS), rented items (FILMLOG),
// sales (SALES) and prepaid purchases (PREPAID), the next numbers drawn from
// the generators, and the member's running figures. The member's balance,
// prepaid count and offer-1 counts change only relative to what is stored at
// the moment of the statement, never to a value read earlier, so that a
// change made meanwhile at another counter is kept. The writers run inside
// the caller's transaction; every value reaches SQL as a bound parameter.
#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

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
enum TransType { ttRental = 1, ttSale = 2, ttLateFee = 10, ttPlanPayment = 20 };

// One TRANS row. The cheque, credit-card and debit-card numbers are given
// as typed; the writer stores them enciphered when `encipherNumbers` (the
// payments), else as given (rows that carry no tender numbers store '').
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
    Money other;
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
// The payment dialog's tenders into the row: amounts, tendered, change,
// account credit and debit, and the numbers as typed.
void takeTenders(TransRow &row, const PaymentAnswers &tenders);
// A charge put on the member's account with no tender (a late fee, a plan
// month): DEBIT is the whole total, no family member, no tender numbers.
TransRow accountCharge(qint32 transid, qint32 subsid, const QDate &tdate, int wid, int transtype, Money fee,
                       Money tax1, Money tax2);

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

// The member's balance moved by `change` (positive: in the member's favour).
// Returns the rows changed: 0 when the member is not in the store.
int changeBalance(storedb::Connection &conn, qint32 subsid, Money change);
// The member's prepaid rentals moved by `change`. Returns the rows changed.
int changePrepaidCount(storedb::Connection &conn, qint32 subsid, qint32 change);

// The POINTS column an offer-1 count lives in.
QString pointsColumn(const Offer1Counter &counter);
// One more rental towards offer 1.
void countOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter);
// A free rental of offer 1 given: `used` taken off the count.
void useOffer1(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter, qint32 used);

} // namespace counter::ledger
