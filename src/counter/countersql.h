// Every statement the counter runs (its screens, its ledger, holds, voids,
// reservations and offers), kept together so that the plan test reads the
// plan of each: a statement that would read a large table from its first
// row fails it. A text with "%1" is completed by its caller with what only
// the caller knows (a column of POINTS or OFFERS, a list of parameter
// marks, a page size), never with typed text.
//
// A grown store may still carry the index statistics of an empty one, so each
// look-up over FILMLOG, TRANS or INVENTORY is written to leave the optimizer
// one sound order: it starts from the member's or the item's own rows by
// their index and reaches the other tables through nested EXISTS or LEFT
// JOINs (whose order the engine keeps), never by reading a large table from
// its first row. Table names are written out, not aliased, so that a plan
// names the tables it reads.
#pragma once

#include <vector>

#include <QString>
#include <QtGlobal>

namespace storedb {
class Connection;
}

namespace counter::sql {

// ---- the rental screen: a scan, the opening
extern const QString ItemByRef;        // ref
extern const QString CategoryById;     // catid
extern const QString EarlierTitle;     // subsid, title (lower-cased)
extern const QString EarlierDisc;      // ref (lower-cased), subsid
extern const QString MemberDates;      // subsid
extern const QString ProductById;      // id (trimmed, lower-cased)
extern const QString RentalCounts;     // subsid
extern const QString ReservedToday;    // subsid, date
extern const QString FamilyOfMember;   // subsid
extern const QString MemberPlan;       // subsid
extern const QString DeleteReservation; // resid

// ---- the payment
extern const QString TakeItem;         // avail, filmid; returns the AVAIL it had
extern const QString RentDisc;         // avail, due, lastrented, ref
extern const QString DeleteSoldDisc;   // ref
extern const QString MarkDiscSold;     // ref
extern const QString SettleAccountItem; // accid
extern const QString ReceiptMember;    // subsid

// ---- the returns
extern const QString OpenRentals;      // subsid
extern const QString TaxFlagsOfRef;    // ref (lower-cased), ref
extern const QString FreeDiscExact;    // ref (lower-cased), ref
extern const QString FreeDisc;         // ref (lower-cased)
extern const QString MarkReturned;     // logid
extern const QString CategoryOffer1;   // catid
extern const QString ScannedItem;      // ref (lower-cased)
extern const QString ScannedCategory;  // catid
extern const QString OpenRentalOfRef;  // ref (lower-cased)

// ---- reservations
extern const QString RefOfItem;        // filmid
extern const QString ReservationOfRef; // ref (lower-cased), from, to
extern const QString ReservationOfMemberRef; // ref (lower-cased), from, to, custid
extern const QString ItemAvailability; // filmid

// ---- viewing a transaction and the picker
extern const QString TransHeader;      // transid
extern const QString TransLateFees;    // transid
extern const QString TransRentals;     // transid
extern const QString TransPrepaid;     // transid
extern const QString TransItemSales;   // transid
extern const QString TransRenewals;    // transid
extern const QString TransGoneItemSales; // transid
extern const QString TransProductSales; // transid
extern const QString TransTenders;     // transid
extern const QString TransComment;     // comment, transid
extern const QString LastTransNumber;  // none
extern const QString LatestTransIds;   // the bound below the numbers shown
extern const QString TransExists;      // transid

// ---- the ledger's writers that find their row
extern const QString ChangeBalance;    // amount, subsid
extern const QString ChangePrepaid;    // change, subsid, change, least, most
extern const QString SetPlanFeeDate;   // date, subsid
extern const QString PlanFeeDate;      // subsid
extern const QString MovePlanFeeDate;  // date, subsid, date it had
extern const QString KeepSettledItem;  // settled by, accid
extern const QString DeleteTransAccounts; // transid
extern const QString LockSettledItems; // settled by
extern const QString RestoreSettledItems; // settled by
extern const QString ForgetSettledBy;  // settled by
extern const QString ForgetSettledOf;  // transid
extern const QString GiveBackSoldDisc; // avail, ref (lower-cased)
extern const QString SetDiscDue;       // avail, due, ref (lower-cased)
extern const QString NextTransNumber;  // none
extern const QString NextAccountNumber; // none
extern const QString InsertTrans;      // every column of TRANS, as ledger::writeTrans binds them
extern const QString InsertAccount;    // accid, tdate, subsid, item, type, notes, amount, tax1, tax2
extern const QString InsertTransAccount; // the same, then transid
extern const QString InsertFilmLog;    // transid, filmid, duedate, subtotal, tax1, tax2, total, prepaid
extern const QString MoveRentalDue;    // due, logid, due it had
extern const QString MoveUndatedRentalDue; // due, logid
extern const QString InsertRenewal;    // transid, logid, filmid, rented, olddue, newdue, cost
extern const QString MoveLaterRenewalsStart; // olddue, logid, renid, olddue it had
extern const QString InsertSale;       // transref, prodid, qty, subtotal, tax1, tax2, total, rentalsale, product, oldavail
extern const QString InsertPrepaid;    // transid, amount, tax1, tax2, pts
extern const QString RemoveTrans;      // transid; returns the columns a void undoes
extern const QString RemoveSales;      // transid
extern const QString RemoveFilmLog;    // transid
extern const QString RemoveRenewals;   // transid
extern const QString RemovePrepaid;    // transid
extern const QString ChangeStock;      // change, prodid, change, least, most; returns the new level
extern const QString StockOf;          // prodid
extern const QString PrepaidCountOf;   // subsid
extern const QString CountOffer1;      // subsid; %1 the POINTS column
extern const QString UseOffer1;        // used, subsid; %1 the POINTS column
extern const QString Offer1Count;      // subsid; %1 the POINTS column

// ---- the renew screen
extern const QString OpenRentalsToRenew; // subsid
extern const QString FirstRentalOut;   // subsid
extern const QString FirstRentalOverdue; // subsid, now
extern const QString ExtensionTerms;   // filmids; %1 their parameter marks
extern const QString MemberExists;     // subsid
extern const QString MemberRow;        // :subsid (the rental screen's member)

// ---- holds and recall
extern const QString NextHoldNumber;   // none
extern const QString NextHeldLineNumber; // none
extern const QString InsertHold;       // hid, tdate, ttime, subsid, wid, subtotal, famid, comment, discountp
extern const QString InsertHeldRentalLine; // hdid, hid, the line's columns with offers, days and prepaid flag
extern const QString InsertHeldLine;   // hdid, hid, itype, subtotal, tax1, tax2, itemid, qty, rentalsale
extern const QString HoldHeader;       // hid
extern const QString HeldLines;        // hid
extern const QString AnySaleHold;      // none
extern const QString AnyRentalHold;    // none
extern const QString TakeHeldLine;     // hdid, hid
extern const QString DeleteHold;       // hid
extern const QString ReduceHold;       // amount, hid
extern const QString AnyHeldLine;      // hid
extern const QString DeleteHeldLines;  // hid
extern const QString HeldSalesPage;    // below hid; %1 the page size
extern const QString HeldRentalsPage;  // below hid; %1 the page size
extern const QString RecallProduct;    // prodid
extern const QString RecallItem;       // filmid
extern const QString RecallSoldItem;   // filmid
extern const QString ItemStored;       // filmid: 1 while the item's row is there, else 0
extern const QString RecallSaleProduct; // prodid
extern const QString RecallMember;     // subsid

// ---- the void
extern const QString AnyProductSale;   // transid
extern const QString NextVoidNumber;   // none
extern const QString ArchiveTrans;     // dtid, ddate, dwid, transid, wid, tdate, subsid, subtotal, tax1, tax2, total
extern const QString ArchiveLine;      // dtid, ttype, subtotal, tax1, tax2, total, duedate, itemid, qty, rentalsale, pts
extern const QString VoidProductSales; // transid
extern const QString VoidItemSales;    // transid
extern const QString VoidRentals;      // transid
extern const QString VoidPrepaid;      // transid
extern const QString VoidRenewals;     // transid
extern const QString RentalStillOut;   // logid

// ---- new reservations and the reservation list
extern const QString NextReservationNumber; // none
extern const QString InsertReservation; // resid, custid, filmid, rentaldate, duedate
extern const QString ReservationsInRange; // from, to
extern const QString MemberNames;      // subsid
extern const QString ItemTitle;        // filmid
extern const QString MemberById;       // id (lower-cased)
extern const QString ItemIdByRef;      // ref (lower-cased)
extern const QString AnyMember;        // none
extern const QString AnyItem;          // none
extern const QString ItemState;        // filmid

// ---- the receipt and the special offers
extern const QString StoreTaxNames;    // none
extern const QString ActiveOffers;     // none
extern const QString OfferColumns;     // none; %1 the OFFERS columns
extern const QString StoreOffers;      // the values; %1 "COLUMN = ?" for each
extern const QString CategoryOffers;   // none; %1 the MEDIACATEGORY offer column
extern const QString StoreCategoryOffer; // flag, catid; %1 the MEDIACATEGORY offer column

// The number one of the Next...Number statements draws.
qint32 nextNumber(storedb::Connection &conn, const QString &statement);

struct Statement {
    const char *name;
    const QString *text;
    // What the plan test puts for "%1" in a text that has it.
    const char *filled = nullptr;
};
// Every statement above, by name.
const std::vector<Statement> &all();

} // namespace counter::sql
