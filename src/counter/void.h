// Voiding a stored transaction: its header and lines archived under the
// worker who voids it, what it did to stock, rented and sold items, prepaid
// rentals, the member's account items and balance, renewed due dates and the
// plan's fee date undone, and its rows deleted, all in one database
// transaction. The restock
// question is asked before the transaction starts; "Transaction voided!"
// comes after the commit.
#pragma once

#include <QDate>

class QWidget;
class StoreContext;
namespace storedb {
class Connection;
}

namespace counter {

// What the void needs to know before its transaction: whether the
// transaction exists and whether it sold products (the restock question).
struct VoidPreview {
    bool found = false;
    bool productSales = false;
};
VoidPreview previewVoid(storedb::Connection &conn, int transid);

// What a void changed, so that only those of the shared tables are read
// again. False when nothing was voided.
struct VoidedRows {
    bool voided = false;
    bool items = false;  // rented, renewed or sold discs (FILMLOG, INVENTORY)
    bool sales = false;  // SALES rows
    bool stock = false;  // product stock given back
    bool member = false; // the member's balance and prepaid rentals
    explicit operator bool() const { return voided; }
};

// The void itself in one transaction of the connection. The TRANS row is
// deleted first: when it is gone already (voided at another counter, or
// never there) nothing changes and false comes back, so a transaction is
// never voided twice. Throws with nothing changed on any failure.
VoidedRows voidTransaction(storedb::Connection &conn, int transid, int wid, const QDate &today, bool restock);

// The void as the menu and the account form run it: a missing number is
// refused with a message; the restock question when products were sold;
// the void; "Transaction voided!" and the refreshed shared tables. Errors
// go to the caller.
void VoidTransaction(StoreContext &store, QWidget *parent, int transid);

// Tools > Void Transaction: the picker, the question, the void.
void VoidTransaction1Click(StoreContext &store, QWidget *parent);

} // namespace counter
