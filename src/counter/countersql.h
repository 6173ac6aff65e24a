// The statements the counter runs per scan, per payment, per return and per
// opening, kept together so that their plans can be read back in one place.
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
extern const QString ChangePrepaid;    // count, subsid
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

struct Statement {
    const char *name;
    const QString *text;
};
// Every statement above, by name.
const std::vector<Statement> &all();

} // namespace counter::sql
