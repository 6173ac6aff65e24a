// The reading side of a stored transaction, without a window: its header
// (member, worker, family member, amounts and tenders), its lines by kind in
// the order they are listed, and its stored tenders with the numbers
// deciphered and shown by their last four characters only. The transaction
// view and its receipt reprint read through it.
#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/money.h"
#include "shell/receiptheader.h"

namespace storedb {
class Connection;
}

namespace counter {

// One line of a stored transaction: as the details list shows it, and the
// due date and amount its receipt row prints.
struct TransLine {
    QString ref;
    QString item;
    QString amountText;
    Money amount;
    QString due;
};

// The TRANS row with its member and worker. The member or the worker may
// have been deleted since: the transaction still shows.
struct TransHeader {
    bool found = false;
    int type = 0;
    qint32 subsid = -1;
    bool memberFound = false;
    QString memberId;
    QString memberName;
    QString workerName;
    QString familyName;
    qint32 famid = 0;
    QDate date;
    QString comment;
    Money subtotal, discount, tax1, tax2, total;
    Money cash, checks, ccard, dcard, gift, debit, credit, tendered, change;
    Money accbal;
    qint32 prerentals = 0;
    QString memberFullName; // first name, initial and last name, as the counter shows them
};

// The TRANS row of a transaction; `found` false when there is none.
TransHeader readTransHeader(storedb::Connection &conn, int transid);

// The lines in the order the details list shows them: late fees, rented
// items, prepaid purchases, sold items, renewals, sold items no longer in
// the catalogue, products.
std::vector<TransLine> readTransLines(storedb::Connection &conn, int transid, int transtype);

// The receipt of a stored transaction, as the payment prints it after its
// commit and a reprint prints it later: three texts per listed line (due or
// quantity, item, price) and the header's texts, all read from the store so
// that one transaction always prints the same figures. Empty when there is
// no such transaction.
struct StoredReceipt {
    QStringList rows;
    ReceiptHeader header;
};
StoredReceipt readReceipt(storedb::Connection &conn, int transid, const QString &worker);

// The tenders a transaction stored; of the cheque and card numbers only
// the last four characters, behind "****".
struct StoredTenders {
    Money cash, change, checks, ccard, dcard, debit, credit, gift, tendered, total;
    QString giftCode;
    QString checkNo;
    QString creditNo;
    QString debitNo;
};
std::optional<StoredTenders> readStoredTenders(storedb::Connection &conn, int transid);

// A card or cheque number as it may be shown: "****" and its last four
// characters; empty for none.
QString lastFourOnly(const QString &number);

} // namespace counter
