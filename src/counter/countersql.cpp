#include "counter/countersql.h"

namespace counter::sql {

// ---- the rental screen

const QString ItemByRef = QStringLiteral(
    "select FILMID, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA, DISCOUNTP, TAX1, TAX2 from inventory"
    " where lower(ref) = ?");

const QString CategoryById = QStringLiteral("select * from mediacategory where catid = ?");

// From the member's transactions to their log rows and on to each row's
// item: a long-standing member has a few hundred rows to look at, however
// large the store.
const QString EarlierTitle = QStringLiteral(
    "select first 1 trans.subsid from trans where trans.subsid = ?"
    " and exists (select 1 from filmlog where filmlog.transid = trans.transid"
    " and exists (select 1 from inventory where inventory.filmid = filmlog.filmid"
    " and lower(inventory.title) = ?))");

// From the disc's own rows to their rentals and on to the member.
const QString EarlierDisc = QStringLiteral(
    "select first 1 inventory.filmid from inventory where lower(inventory.ref) = ?"
    " and exists (select 1 from filmlog where filmlog.filmid = inventory.filmid"
    " and exists (select 1 from trans where trans.transid = filmlog.transid and trans.subsid = ?))");

const QString MemberDates =
    QStringLiteral("select CCEXPIRY, \"EXPIRY DATE\", RPLAN from subscribers where subsid = ?");

const QString ProductById = QStringLiteral(
    "select PRODID, NAME, PRICE, STOCKLEVEL, DISCOUNTA, DISCOUNTP, TAX1, TAX2 from products"
    " where lower(trim(id)) = ?");

// The outer join keeps the member's transactions first; the condition on
// the log row makes it an inner one in effect.
const QString RentalCounts = QStringLiteral(
    "select count(*) as outcount,"
    " coalesce(sum(iif(filmlog.duedate <= current_timestamp, 1, 0)), 0) as duecount"
    " from trans left join filmlog on filmlog.transid = trans.transid"
    " where trans.subsid = ? and filmlog.returned = 0");

const QString ReservedToday = QStringLiteral(
    "select inventory.title from reservations left join inventory on inventory.filmid = reservations.filmid"
    " where reservations.custid = ? and reservations.rentaldate = ? order by reservations.resid");

const QString FamilyOfMember = QStringLiteral("select famid, name from family where subsid = ?");

const QString MemberPlan = QStringLiteral("select rplan, \"EXPIRY DATE\", accbal from subscribers where subsid = ?");

const QString DeleteReservation = QStringLiteral("delete from reservations where resid = ?");

// ---- the payment

const QString TakeItem = QStringLiteral(
    "UPDATE INVENTORY SET AVAIL = ? WHERE FILMID = ? AND AVAIL IN ('Available', 'For Sale') RETURNING OLD.AVAIL");

const QString RentDisc =
    QStringLiteral("UPDATE INVENTORY SET AVAIL = ?, DUE = ?, LASTRENTED = ? WHERE LOWER(REF) = ?");

const QString DeleteSoldDisc = QStringLiteral("DELETE FROM INVENTORY WHERE LOWER(REF) = ?");

const QString MarkDiscSold = QStringLiteral("UPDATE INVENTORY SET AVAIL = '**Sold**' WHERE LOWER(REF) = ?");

const QString SettleAccountItem = QStringLiteral("DELETE FROM ACCOUNTS WHERE ACCID = ?");

const QString ReceiptMember =
    QStringLiteral("SELECT ID, FIRSTNAME, INITIAL, LASTNAME, ACCBAL FROM SUBSCRIBERS WHERE SUBSID = ?");

// ---- the returns

// The member's open rentals with what their late fees need, category
// included, in one statement; a row whose category is missing has a null
// category key. Starts from the member's transactions.
const QString OpenRentals = QStringLiteral(
    "select filmlog.logid, inventory.tax1, inventory.tax2, inventory.ref, inventory.catid,"
    " inventory.title, filmlog.duedate, trans.tdate, subscribers.id, mediacategory.catid, mediacategory.latefee"
    " from trans left join filmlog on filmlog.transid = trans.transid"
    " left join inventory on inventory.filmid = filmlog.filmid"
    " left join subscribers on subscribers.subsid = trans.subsid"
    " left join mediacategory on mediacategory.catid = inventory.catid"
    " where trans.subsid = ? and filmlog.returned = 0 and inventory.filmid is not null"
    " and subscribers.subsid is not null"
    " order by filmlog.logid");

// The bulk return matches references exactly; the lower-cased condition
// beside it lets the reference index find the rows.
const QString TaxFlagsOfRef =
    QStringLiteral("select first 1 tax1, tax2 from inventory where lower(ref) = ? and ref = ?");

const QString FreeDiscExact =
    QStringLiteral("update inventory set avail = 'Available' where lower(ref) = ? and ref = ?");

const QString FreeDisc = QStringLiteral("update inventory set avail = 'Available' where lower(ref) = ?");

const QString MarkReturned =
    QStringLiteral("update filmlog set returned = 1, retdate = CURRENT_TIMESTAMP where logid = ? and returned = 0");

const QString CategoryOffer1 = QStringLiteral("select offer1 from mediacategory where catid = ?");

const QString ScannedItem =
    QStringLiteral("select filmid, catid, title, avail, tax1, tax2 from inventory where lower(ref) = ?");

const QString ScannedCategory = QStringLiteral("select latefee, offer1 from mediacategory where catid = ?");

// From the disc's own rows to their open log rows, then the transaction and
// its member.
const QString OpenRentalOfRef = QStringLiteral(
    "select first 1 trans.tdate, filmlog.duedate, filmlog.logid, trans.subsid, subscribers.id"
    " from inventory left join filmlog on filmlog.filmid = inventory.filmid"
    " left join trans on trans.transid = filmlog.transid"
    " left join subscribers on subscribers.subsid = trans.subsid"
    " where lower(inventory.ref) = ? and filmlog.returned = 0 and trans.transid is not null"
    " and subscribers.subsid is not null");

// ---- reservations

const QString RefOfItem = QStringLiteral("select ref from inventory where filmid = ?");

// A reservation holds its item from its required date to its due date, both
// days counted, as the range asked about counts both of its ends: the two
// overlap when they share a day, so one that ends on the day another begins
// blocks it. A reservation without a due date holds its required day only.
const QString ReservationOfRef = QStringLiteral(
    "select reservations.resid, reservations.rentaldate from inventory"
    " left join reservations on reservations.filmid = inventory.filmid"
    " where lower(inventory.ref) = ?"
    " and coalesce(reservations.duedate, reservations.rentaldate) >= ? and reservations.rentaldate <= ?");

const QString ReservationOfMemberRef = ReservationOfRef + QStringLiteral(" and reservations.custid = ?");

const QString ItemAvailability = QStringLiteral("select avail, due from inventory where filmid = ?");

// ---- viewing a transaction and the picker

const QString TransHeader = QStringLiteral(
    "select trans.transtype, trans.subsid, subscribers.subsid, subscribers.id,"
    " subscribers.firstname || ' ' || subscribers.lastname,"
    " workers.firstname || ' ' || workers.lastname, family.name, trans.famid, trans.tdate,"
    " trans.comment, trans.subtotal, trans.discount, trans.tax1, trans.tax2, trans.total,"
    " trans.cash, trans.checks, trans.ccard, trans.dcard, trans.gift, trans.debit, trans.credit,"
    " trans.tendered, trans.\"CHANGE\", subscribers.accbal, subscribers.prerentals,"
    " subscribers.firstname, subscribers.initial, subscribers.lastname"
    " from trans left join subscribers on subscribers.subsid = trans.subsid"
    " left join workers on workers.wid = trans.wid"
    " left join family on family.famid = trans.famid where trans.transid = ?");

const QString TransLateFees = QStringLiteral("select notes, amount from accounts where transid = ? order by accid");

const QString TransRentals = QStringLiteral(
    "select inventory.title, filmlog.subtotal, inventory.ref, filmlog.duedate from filmlog"
    " left join inventory on filmlog.filmid = inventory.filmid"
    " where filmlog.transid = ? and inventory.filmid is not null order by filmlog.logid");

const QString TransPrepaid =
    QStringLiteral("select pts, amount from prepaid where prepaid.transid = ? order by prepid");

const QString TransItemSales = QStringLiteral(
    "select inventory.title, sales.subtotal, inventory.ref, sales.qty from sales"
    " left join inventory on sales.prodid = inventory.filmid"
    " where sales.rentalsale = 1 and sales.transref = ? and inventory.filmid is not null"
    " order by sales.salesid");

const QString TransRenewals = QStringLiteral(
    "select inventory.ref, inventory.title, renewals.cost, inventory.filmid, renewals.newdue"
    " from renewals left join inventory on inventory.filmid = renewals.filmid"
    " where renewals.transid = ? order by renewals.renid");

// Items sold and since gone from the store; NOT IN would read the whole
// item table for its null check.
const QString TransGoneItemSales = QStringLiteral(
    "select sales.product, sales.subtotal, sales.qty from sales where sales.rentalsale = 1"
    " and sales.prodid is not null"
    " and not exists (select 1 from inventory where inventory.filmid = sales.prodid) and sales.transref = ?"
    " order by sales.salesid");

const QString TransProductSales = QStringLiteral(
    "select sales.subtotal, products.name, products.id, sales.qty from sales"
    " join products on sales.prodid = products.prodid"
    " where sales.rentalsale = 0 and sales.transref = ? order by sales.salesid");

const QString TransTenders = QStringLiteral(
    "select cash, \"CHANGE\", checks, ccard, dcard, debit, credit, gift, tendered, total, giftcode,"
    " checkno, creditno, debitno from trans where transid = ?");

const QString TransComment = QStringLiteral("update trans set comment = ? where transid = ?");

// The newest numbers: those above a bound taken from the number generator's
// last value, found along the key's index instead of by sorting every
// transaction.
const QString LastTransNumber = QStringLiteral("select gen_id(GEN_TRANS_ID, 0) from rdb$database");
const QString LatestTransIds = QStringLiteral("select transid from trans where transid > ? order by transid desc");

const QString TransExists = QStringLiteral("select transid from trans where transid = ?");

// ---- the ledger

const QString ChangeBalance = QStringLiteral("UPDATE SUBSCRIBERS SET ACCBAL = COALESCE(ACCBAL, 0) + ? WHERE SUBSID = ?");

const QString ChangePrepaid =
    QStringLiteral("UPDATE SUBSCRIBERS SET PRERENTALS = COALESCE(PRERENTALS, 0) + ? WHERE SUBSID = ?");

const QString SetPlanFeeDate = QStringLiteral("UPDATE SUBSCRIBERS SET \"EXPIRY DATE\" = ? WHERE SUBSID = ?");

const QString PlanFeeDate = QStringLiteral("SELECT \"EXPIRY DATE\" FROM SUBSCRIBERS WHERE SUBSID = ?");

// Only from the date read just before, so a month booked meanwhile at
// another counter is not undone.
const QString MovePlanFeeDate =
    QStringLiteral("UPDATE SUBSCRIBERS SET \"EXPIRY DATE\" = ? WHERE SUBSID = ? AND \"EXPIRY DATE\" = ?");

const QString KeepSettledItem = QStringLiteral(
    "INSERT INTO SETTLED (SETTLEDBY, ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE, TRANSID)"
    " SELECT ?, ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE, TRANSID FROM ACCOUNTS WHERE ACCID = ?");

const QString DeleteTransAccounts = QStringLiteral("DELETE FROM ACCOUNTS WHERE TRANSID = ?");

// An update that changes nothing, for the row locks it takes.
const QString LockSettledItems = QStringLiteral("UPDATE SETTLED SET SETTLEDBY = SETTLEDBY WHERE SETTLEDBY = ?");

const QString RestoreSettledItems = QStringLiteral(
    "INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE, TRANSID)"
    " SELECT ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE, TRANSID FROM SETTLED"
    " WHERE SETTLEDBY = ? ORDER BY SETID");

const QString ForgetSettledBy = QStringLiteral("DELETE FROM SETTLED WHERE SETTLEDBY = ?");

const QString ForgetSettledOf = QStringLiteral("DELETE FROM SETTLED WHERE TRANSID = ?");

const QString GiveBackSoldDisc =
    QStringLiteral("UPDATE INVENTORY SET AVAIL = ? WHERE LOWER(REF) = ? AND AVAIL = '**Sold**'");

const QString SetDiscDue = QStringLiteral("UPDATE INVENTORY SET AVAIL = ?, DUE = ? WHERE LOWER(REF) = ?");

const std::vector<Statement> &all()
{
#define STATEMENT(n) Statement{#n, &n}
    static const std::vector<Statement> list = {
        STATEMENT(ItemByRef), STATEMENT(CategoryById), STATEMENT(EarlierTitle), STATEMENT(EarlierDisc),
        STATEMENT(MemberDates), STATEMENT(ProductById), STATEMENT(RentalCounts), STATEMENT(ReservedToday),
        STATEMENT(FamilyOfMember), STATEMENT(MemberPlan), STATEMENT(DeleteReservation), STATEMENT(TakeItem),
        STATEMENT(RentDisc), STATEMENT(DeleteSoldDisc), STATEMENT(MarkDiscSold), STATEMENT(SettleAccountItem), STATEMENT(ReceiptMember),
        STATEMENT(OpenRentals), STATEMENT(TaxFlagsOfRef), STATEMENT(FreeDiscExact),
        STATEMENT(FreeDisc), STATEMENT(MarkReturned), STATEMENT(CategoryOffer1), STATEMENT(ScannedItem),
        STATEMENT(ScannedCategory), STATEMENT(OpenRentalOfRef), STATEMENT(RefOfItem), STATEMENT(ReservationOfRef),
        STATEMENT(ReservationOfMemberRef), STATEMENT(ItemAvailability), STATEMENT(TransHeader),
        STATEMENT(TransLateFees), STATEMENT(TransRentals), STATEMENT(TransPrepaid), STATEMENT(TransItemSales),
        STATEMENT(TransRenewals), STATEMENT(TransGoneItemSales), STATEMENT(TransProductSales),
        STATEMENT(TransTenders), STATEMENT(TransComment), STATEMENT(LastTransNumber), STATEMENT(LatestTransIds), STATEMENT(TransExists),
        STATEMENT(ChangeBalance), STATEMENT(ChangePrepaid),
        STATEMENT(SetPlanFeeDate), STATEMENT(PlanFeeDate), STATEMENT(MovePlanFeeDate), STATEMENT(KeepSettledItem),
        STATEMENT(DeleteTransAccounts), STATEMENT(LockSettledItems), STATEMENT(RestoreSettledItems), STATEMENT(ForgetSettledBy),
        STATEMENT(ForgetSettledOf), STATEMENT(GiveBackSoldDisc), STATEMENT(SetDiscDue),
    };
#undef STATEMENT
    return list;
}

} // namespace counter::sql
