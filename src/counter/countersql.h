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

// Every statement, in one list from which both their declarations below
// and all() come, so that none can be declared without the plan test
// reading it: S(name) a statement, T(name, filled) a text its caller
// completes, with what the plan test puts for its "%1". Each is followed by
// what it is bound with.
#define COUNTER_STATEMENTS(S, T) \
    /* ---- the rental screen: a scan, the opening */                                                                \
    S(ItemByRef)              /* ref */                                                                              \
    S(CategoryById)           /* catid */                                                                            \
    S(EarlierTitle)           /* subsid, title (lower-cased) */                                                      \
    S(EarlierDisc)            /* ref (lower-cased), subsid */                                                        \
    S(MemberDates)            /* subsid */                                                                           \
    S(ProductById)            /* id (trimmed, lower-cased) */                                                        \
    S(RentalCounts)           /* subsid */                                                                           \
    S(ReservedToday)          /* subsid, date */                                                                     \
    S(FamilyOfMember)         /* subsid */                                                                           \
    S(MemberPlan)             /* subsid */                                                                           \
    S(DeleteReservation)      /* resid */                                                                            \
    /* ---- the payment */                                                                                           \
    S(TakeItem)               /* avail, filmid; returns the AVAIL it had */                                          \
    S(RentDisc)               /* avail, due, lastrented, ref */                                                      \
    S(DeleteSoldDisc)         /* ref */                                                                              \
    S(MarkDiscSold)           /* ref */                                                                              \
    S(SettleAccountItem)      /* accid */                                                                            \
    S(ReceiptMember)          /* subsid */                                                                           \
    /* ---- the returns */                                                                                           \
    S(OpenRentals)            /* subsid */                                                                           \
    S(TaxFlagsOfRef)          /* ref (lower-cased), ref */                                                           \
    S(FreeDiscExact)          /* ref (lower-cased), ref */                                                           \
    S(FreeDisc)               /* ref (lower-cased) */                                                                \
    S(MarkReturned)           /* logid */                                                                            \
    S(CategoryOffer1)         /* catid */                                                                            \
    S(ScannedItem)            /* ref (lower-cased) */                                                                \
    S(ScannedCategory)        /* catid */                                                                            \
    S(OpenRentalOfRef)        /* ref (lower-cased) */                                                                \
    /* ---- reservations */                                                                                          \
    S(RefOfItem)              /* filmid */                                                                           \
    S(ReservationOfRef)       /* ref (lower-cased), from, to */                                                      \
    S(ReservationOfMemberRef) /* ref (lower-cased), from, to, custid */                                              \
    S(ItemAvailability)       /* filmid */                                                                           \
    /* ---- viewing a transaction and the picker */                                                                  \
    S(TransHeader)            /* transid */                                                                          \
    S(TransLateFees)          /* transid */                                                                          \
    S(TransRentals)           /* transid */                                                                          \
    S(TransPrepaid)           /* transid */                                                                          \
    S(TransItemSales)         /* transid */                                                                          \
    S(TransRenewals)          /* transid */                                                                          \
    S(TransGoneItemSales)     /* transid */                                                                          \
    S(TransProductSales)      /* transid */                                                                          \
    S(TransTenders)           /* transid */                                                                          \
    S(TransComment)           /* comment, transid */                                                                 \
    S(LastTransNumber)        /* none */                                                                             \
    S(LatestTransIds)         /* the bound below the numbers shown */                                                \
    S(TransExists)            /* transid */                                                                          \
    /* ---- the ledger's writers that find their row */                                                              \
    S(ChangeBalance)          /* amount, subsid */                                                                   \
    S(ChangePrepaid)          /* change, subsid, change, least, most */                                              \
    S(SetPlanFeeDate)         /* date, subsid */                                                                     \
    S(PlanFeeDate)            /* subsid */                                                                           \
    S(MovePlanFeeDate)        /* date, subsid, date it had */                                                        \
    S(KeepSettledItem)        /* settled by, accid */                                                                \
    S(DeleteTransAccounts)    /* transid */                                                                          \
    S(LockSettledItems)       /* settled by */                                                                       \
    S(RestoreSettledItems)    /* settled by */                                                                       \
    S(ForgetSettledBy)        /* settled by */                                                                       \
    S(ForgetSettledOf)        /* transid */                                                                          \
    S(GiveBackSoldDisc)       /* avail, ref (lower-cased) */                                                         \
    S(SetDiscDue)             /* avail, due, ref (lower-cased) */                                                    \
    S(NextTransNumber)        /* none */                                                                             \
    S(NextAccountNumber)      /* none */                                                                             \
    S(InsertTrans)            /* every column of TRANS, as ledger::writeTrans binds them */                          \
    S(InsertAccount)          /* accid, tdate, subsid, item, type, notes, amount, tax1, tax2 */                      \
    S(InsertTransAccount)     /* the same, then transid */                                                           \
    S(InsertFilmLog)          /* transid, filmid, duedate, subtotal, tax1, tax2, total, prepaid */                   \
    S(MoveRentalDue)          /* due, logid, due it had */                                                           \
    S(MoveUndatedRentalDue)   /* due, logid */                                                                       \
    S(InsertRenewal)          /* transid, logid, filmid, rented, olddue, newdue, cost */                             \
    S(MoveLaterRenewalsStart) /* olddue, logid, renid, olddue it had */                                              \
    S(InsertSale)             /* transref, prodid, qty, subtotal, tax1, tax2, total, rentalsale, product, oldavail */ \
    S(InsertPrepaid)          /* transid, amount, tax1, tax2, pts */                                                 \
    S(RemoveTrans)            /* transid; returns the columns a void undoes */                                       \
    S(RemoveSales)            /* transid */                                                                          \
    S(RemoveFilmLog)          /* transid */                                                                          \
    S(RemoveRenewals)         /* transid */                                                                          \
    S(RemovePrepaid)          /* transid */                                                                          \
    S(ChangeStock)            /* change, prodid, change, least, most; returns the new level */                       \
    S(StockOf)                /* prodid */                                                                           \
    S(PrepaidCountOf)         /* subsid */                                                                           \
    T(CountOffer1, "PTS")     /* subsid; %1 the POINTS column */                                                     \
    T(UseOffer1, "PTS")       /* used, subsid; %1 the POINTS column */                                               \
    T(Offer1Count, "PTS")     /* subsid; %1 the POINTS column */                                                     \
    /* ---- the renew screen */                                                                                      \
    S(OpenRentalsToRenew)     /* subsid */                                                                           \
    S(FirstRentalOut)         /* subsid */                                                                           \
    S(FirstRentalOverdue)     /* subsid, now */                                                                      \
    T(ExtensionTerms, "?, ?") /* filmids; %1 their parameter marks */                                                \
    S(MemberExists)           /* subsid */                                                                           \
    S(MemberRow)              /* :subsid (the rental screen's member) */                                             \
    /* ---- holds and recall */                                                                                      \
    S(NextHoldNumber)         /* none */                                                                             \
    S(NextHeldLineNumber)     /* none */                                                                             \
    S(InsertHold)             /* hid, tdate, ttime, subsid, wid, subtotal, famid, comment, discountp */              \
    S(InsertHeldRentalLine)   /* hdid, hid, the line's columns with offers, days and prepaid flag */                 \
    S(InsertHeldLine)         /* hdid, hid, itype, subtotal, tax1, tax2, itemid, qty, rentalsale */                  \
    S(HoldHeader)             /* hid */                                                                              \
    S(HeldLines)              /* hid */                                                                              \
    S(AnySaleHold)            /* none */                                                                             \
    S(AnyRentalHold)          /* none */                                                                             \
    S(TakeHeldLine)           /* hdid, hid */                                                                        \
    S(DeleteHold)             /* hid */                                                                              \
    S(ReduceHold)             /* amount, hid */                                                                      \
    S(AnyHeldLine)            /* hid */                                                                              \
    S(DeleteHeldLines)        /* hid */                                                                              \
    T(HeldSalesPage, "50")    /* below hid; %1 the page size */                                                      \
    T(HeldRentalsPage, "50")  /* below hid; %1 the page size */                                                      \
    S(RecallProduct)          /* prodid */                                                                           \
    S(RecallItem)             /* filmid */                                                                           \
    S(RecallSoldItem)         /* filmid */                                                                           \
    S(ItemStored)             /* filmid: 1 while the item's row is there, else 0 */                                  \
    S(RecallSaleProduct)      /* prodid */                                                                           \
    S(RecallMember)           /* subsid */                                                                           \
    /* ---- the void */                                                                                              \
    S(AnyProductSale)         /* transid */                                                                          \
    S(NextVoidNumber)         /* none */                                                                             \
    S(ArchiveTrans)           /* dtid, ddate, dwid, transid, wid, tdate, subsid, subtotal, tax1, tax2, total */      \
    S(ArchiveLine)            /* dtid, ttype, subtotal, tax1, tax2, total, duedate, itemid, qty, rentalsale, pts */  \
    S(VoidProductSales)       /* transid */                                                                          \
    S(VoidItemSales)          /* transid */                                                                          \
    S(VoidRentals)            /* transid */                                                                          \
    S(VoidPrepaid)            /* transid */                                                                          \
    S(VoidRenewals)           /* transid */                                                                          \
    S(RentalStillOut)         /* logid */                                                                            \
    /* ---- new reservations and the reservation list */                                                             \
    S(NextReservationNumber)  /* none */                                                                             \
    S(InsertReservation)      /* resid, custid, filmid, rentaldate, duedate */                                       \
    S(ReservationsInRange)    /* from, to */                                                                         \
    S(MemberNames)            /* subsid */                                                                           \
    S(ItemTitle)              /* filmid */                                                                           \
    S(MemberById)             /* id (lower-cased) */                                                                 \
    S(ItemIdByRef)            /* ref (lower-cased) */                                                                \
    S(AnyMember)              /* none */                                                                             \
    S(AnyItem)                /* none */                                                                             \
    S(ItemState)              /* filmid */                                                                           \
    /* ---- the receipt and the special offers */                                                                    \
    S(StoreTaxNames)          /* none */                                                                             \
    S(ActiveOffers)           /* none */                                                                             \
    T(OfferColumns, "OFFER1DAYS, OFFER4ACTIVE") /* none; %1 the OFFERS columns */                                    \
    T(StoreOffers, "OFFER1DAYS = ?, OFFER4ACTIVE = ?") /* the values; %1 "COLUMN = ?" for each */                    \
    T(CategoryOffers, "OFFER1") /* none; %1 the MEDIACATEGORY offer column */                                        \
    T(StoreCategoryOffer, "OFFER1") /* flag, catid; %1 the MEDIACATEGORY offer column */

#define COUNTER_SQL_DECLARE(name, ...) extern const QString name;
COUNTER_STATEMENTS(COUNTER_SQL_DECLARE, COUNTER_SQL_DECLARE)
#undef COUNTER_SQL_DECLARE

// The number one of the Next...Number statements draws.
qint32 nextNumber(storedb::Connection &conn, const QString &statement);

struct Statement {
    const char *name;
    const QString *text;
    // What the plan test puts for "%1" in a text that has it.
    const char *filled = nullptr;
};
// Every statement of COUNTER_STATEMENTS, by name, in its order.
const std::vector<Statement> &all();

} // namespace counter::sql
