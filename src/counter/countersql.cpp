#include "counter/countersql.h"

#include "storedb/fbclient.h"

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

// The balance is a floating column: each move keeps it to 1/10000, as the
// money it holds, so that moves that cancel out leave exactly 0.
const QString ChangeBalance =
    QStringLiteral("UPDATE SUBSCRIBERS SET ACCBAL = ROUND(COALESCE(ACCBAL, 0) + ?, 4) WHERE SUBSID = ?");

// The count moves only while it stays within the least and the most its
// column holds (the last two parameters); the change is cast to INTEGER so
// that a change larger than the column itself reaches the comparison.
const QString ChangePrepaid = QStringLiteral(
    "UPDATE SUBSCRIBERS SET PRERENTALS = COALESCE(PRERENTALS, 0) + CAST(? AS INTEGER) WHERE SUBSID = ?"
    " AND COALESCE(PRERENTALS, 0) + CAST(? AS INTEGER) BETWEEN ? AND ?");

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

const QString NextTransNumber = QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE");

const QString NextAccountNumber = QStringLiteral("SELECT Gen_ID(GEN_ACCOUNTS_ID,1) as id FROM RDB$DATABASE");

const QString InsertTrans = QStringLiteral(
    "INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL, TRANSTYPE, CASH, CHECKS, CCARD,"
    " DCARD, GIFT, OTHER, FAMID, GIFTCODE, CHECKNO, CREDITNO, DEBITNO, TENDERED, \"CHANGE\", POINTS, COMMENT,"
    " DISCOUNT, CREDIT, DEBIT)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Without a transaction TRANSID keeps its column's default.
const QString InsertAccount = QStringLiteral(
    "INSERT INTO ACCOUNTS (ACCID, TDATE, SUBSID, ITEM, TYPE, NOTES, AMOUNT, TAX1, TAX2)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString InsertTransAccount = QStringLiteral(
    "INSERT INTO ACCOUNTS (ACCID, TDATE, SUBSID, ITEM, TYPE, NOTES, AMOUNT, TAX1, TAX2, TRANSID)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString InsertFilmLog = QStringLiteral(
    "INSERT INTO FILMLOG (TRANSID, FILMID, DUEDATE, SUBTOTAL, TAX1, TAX2, TOTAL, RETURNED, PREPAID)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)");

const QString MoveRentalDue =
    QStringLiteral("UPDATE FILMLOG SET DUEDATE = ? WHERE LOGID = ? AND RETURNED = 0 AND DUEDATE = ?");

const QString MoveUndatedRentalDue =
    QStringLiteral("UPDATE FILMLOG SET DUEDATE = ? WHERE LOGID = ? AND RETURNED = 0 AND DUEDATE IS NULL");

const QString InsertRenewal = QStringLiteral(
    "INSERT INTO RENEWALS (RENID, TRANSID, LOGID, FILMID, RENTED, OLDDUE, NEWDUE, COST)"
    " VALUES (GEN_ID(GEN_RENEWALS_ID, 1), ?, ?, ?, ?, ?, ?, ?)");

const QString MoveLaterRenewalsStart =
    QStringLiteral("UPDATE RENEWALS SET OLDDUE = ? WHERE LOGID = ? AND RENID > ? AND OLDDUE = ?");

const QString InsertSale = QStringLiteral(
    "INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT, OLDAVAIL)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString InsertPrepaid = QStringLiteral(
    "INSERT INTO PREPAID (PREPID, TRANSID, AMOUNT, TAX1, TAX2, PTS) VALUES (GEN_ID(GEN_PREPAID_ID, 1), ?, ?, ?, ?, ?)");

const QString RemoveTrans = QStringLiteral(
    "DELETE FROM TRANS WHERE TRANSID = ?"
    " RETURNING WID, TDATE, SUBSID, SUBTOTAL, TAX1, TAX2, TOTAL, POINTS, DEBIT, CREDIT, TRANSTYPE");

const QString RemoveSales = QStringLiteral("DELETE FROM SALES WHERE TRANSREF = ?");

const QString RemoveFilmLog = QStringLiteral("DELETE FROM FILMLOG WHERE TRANSID = ?");

const QString RemoveRenewals = QStringLiteral("DELETE FROM RENEWALS WHERE TRANSID = ?");

const QString RemovePrepaid = QStringLiteral("DELETE FROM PREPAID WHERE TRANSID = ?");

// As ChangePrepaid: the level moves only while it stays within its column.
const QString ChangeStock = QStringLiteral(
    "UPDATE PRODUCTS SET STOCKLEVEL = COALESCE(STOCKLEVEL, 0) + CAST(? AS INTEGER) WHERE PRODID = ?"
    " AND COALESCE(STOCKLEVEL, 0) + CAST(? AS INTEGER) BETWEEN ? AND ? RETURNING STOCKLEVEL, REORDERLEVEL, NAME");

const QString StockOf = QStringLiteral("SELECT COALESCE(STOCKLEVEL, 0), NAME FROM PRODUCTS WHERE PRODID = ?");

const QString PrepaidCountOf = QStringLiteral("SELECT COALESCE(PRERENTALS, 0) FROM SUBSCRIBERS WHERE SUBSID = ?");

const QString CountOffer1 = QStringLiteral("UPDATE POINTS SET %1 = COALESCE(%1, 0) + 1 WHERE SUBSID = ?");

const QString UseOffer1 = QStringLiteral("UPDATE POINTS SET %1 = COALESCE(%1, 0) - ? WHERE SUBSID = ?");

const QString Offer1Count = QStringLiteral("select %1 from points where subsid = ?");

// ---- the renew screen

// From the member's transactions by their index to their open log rows and
// items. The left joins keep that order whatever the index statistics say,
// so the large tables are never read from their first row.
const QString OpenRentalsToRenew = QStringLiteral(
    "select inventory.filmid, filmlog.logid, inventory.ref, inventory.title, filmlog.duedate, trans.tdate"
    " from trans left join filmlog on filmlog.transid = trans.transid"
    " left join inventory on inventory.filmid = filmlog.filmid"
    " where trans.subsid = ? and filmlog.returned = 0 and inventory.filmid is not null order by filmlog.logid");

const QString FirstRentalOut = QStringLiteral(
    "select first 1 filmlog.logid from trans left join filmlog on filmlog.transid = trans.transid"
    " where trans.subsid = ? and filmlog.returned = 0");

const QString FirstRentalOverdue = FirstRentalOut + QStringLiteral(" and filmlog.duedate < ?");

// The terms of several items in one look-up: each item's discount and tax
// columns and its category's prices, DAY1 to DAY30 last; %1 is the items'
// parameter marks. An item without a category number is priced as
// category 0, the number its empty CATID reads as when one item is looked up
// (findRentalItem, then readCategory), so that a renewal prices it as the
// rental did.
const QString ExtensionTerms = QStringLiteral(
    "select inventory.filmid, mediacategory.catid, inventory.discounta, inventory.discountp, inventory.tax1,"
    " inventory.tax2, mediacategory.weekend, mediacategory.defaultt, mediacategory.offer1, mediacategory.offer3,"
    " mediacategory.day1, mediacategory.day2, mediacategory.day3, mediacategory.day4, mediacategory.day5,"
    " mediacategory.day6, mediacategory.day7, mediacategory.day8, mediacategory.day9, mediacategory.day10,"
    " mediacategory.day11, mediacategory.day12, mediacategory.day13, mediacategory.day14, mediacategory.day15,"
    " mediacategory.day16, mediacategory.day17, mediacategory.day18, mediacategory.day19, mediacategory.day20,"
    " mediacategory.day21, mediacategory.day22, mediacategory.day23, mediacategory.day24, mediacategory.day25,"
    " mediacategory.day26, mediacategory.day27, mediacategory.day28, mediacategory.day29, mediacategory.day30"
    " from inventory left join mediacategory on mediacategory.catid = coalesce(inventory.catid, 0)"
    " where inventory.filmid in (%1)");

const QString MemberExists = QStringLiteral("select subsid from subscribers where subsid = ?");

const QString MemberRow = QStringLiteral("select * from subscribers where subsid = :subsid");

// ---- holds and recall

const QString NextHoldNumber = QStringLiteral("SELECT Gen_ID(GEN_HTABLE_ID,1) as id FROM RDB$DATABASE");

const QString NextHeldLineNumber = QStringLiteral("SELECT Gen_ID(GEN_Hdetail_ID,1) as id FROM RDB$DATABASE");

const QString InsertHold = QStringLiteral(
    "INSERT INTO HTABLE (HID, TDATE, TTIME, SUBSID, WID, SUBTOTAL, FAMID, COMMENT, DISCOUNTP)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString InsertHeldRentalLine = QStringLiteral(
    "INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, RENTALSALE, OF3AMT, OFFER4AMT,"
    " OFFER2AMT, OF1, OF2, OF3, OF4, DAYS, ISPREPAID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString InsertHeldLine = QStringLiteral(
    "INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, RENTALSALE)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString HoldHeader =
    QStringLiteral("SELECT SUBSID, FAMID, COMMENT, DISCOUNTP, SUBTOTAL FROM HTABLE WHERE HID = ?");

const QString HeldLines = QStringLiteral(
    "SELECT HDID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, RENTALSALE, OF3AMT, OFFER4AMT, OFFER2AMT, OF1, OF2, OF3,"
    " OF4, DAYS, ISPREPAID FROM HDETAIL WHERE HID = ? ORDER BY HDID");

const QString AnySaleHold = QStringLiteral("SELECT FIRST 1 HID FROM HTABLE WHERE SUBSID = 0");

const QString AnyRentalHold = QStringLiteral("SELECT FIRST 1 HID FROM HTABLE WHERE SUBSID > 0");

const QString TakeHeldLine = QStringLiteral("DELETE FROM HDETAIL WHERE HDID = ? AND HID = ?");

const QString DeleteHold = QStringLiteral("DELETE FROM HTABLE WHERE HID = ?");

const QString ReduceHold = QStringLiteral("UPDATE HTABLE SET SUBTOTAL = SUBTOTAL - ? WHERE HID = ?");

const QString AnyHeldLine = QStringLiteral("SELECT FIRST 1 HDID FROM HDETAIL WHERE HID = ?");

const QString DeleteHeldLines = QStringLiteral("DELETE FROM HDETAIL WHERE HID = ?");

// Left joins keep the holds the driving table, walked by the descending HID
// index; a hold whose worker or member is gone is still listed, so that it
// can be deleted.
const QString HeldSalesPage = QStringLiteral(
    "select first %1 w.firstname as name, h.hid, h.tdate, h.ttime, h.subtotal, w.id"
    " from htable h left join workers w on w.wid = h.wid"
    " where h.subsid = 0 and h.hid < ? order by h.hid desc");

const QString HeldRentalsPage = QStringLiteral(
    "select first %1 s.firstname || ' ' || s.lastname as name, h.hid, h.tdate, h.ttime,"
    " h.subtotal, w.id from htable h left join workers w on w.wid = h.wid"
    " left join subscribers s on s.subsid = h.subsid"
    " where h.subsid > 0 and h.hid < ? order by h.hid desc");

const QString RecallProduct =
    QStringLiteral("SELECT ID, NAME, DISCOUNTA, DISCOUNTP, TAX1, TAX2 FROM PRODUCTS WHERE PRODID = ?");

const QString RecallItem = QStringLiteral(
    "SELECT REF, TITLE, CATID, AVAIL, STATE, DISCOUNTA, DISCOUNTP, TAX1, TAX2 FROM INVENTORY WHERE FILMID = ?");

const QString RecallSoldItem = QStringLiteral("SELECT REF, TITLE FROM INVENTORY WHERE FILMID = ?");

const QString ItemStored = QStringLiteral("SELECT COUNT(*) FROM INVENTORY WHERE FILMID = ?");

const QString RecallSaleProduct = QStringLiteral("SELECT ID, NAME FROM PRODUCTS WHERE PRODID = ?");

const QString RecallMember =
    QStringLiteral("SELECT PRERENTALS, RPLAN, \"EXPIRY DATE\" FROM SUBSCRIBERS WHERE SUBSID = ?");

// ---- the void

const QString AnyProductSale =
    QStringLiteral("select first 1 salesid from sales where transref = ? and rentalsale = 0");

const QString NextVoidNumber = QStringLiteral("SELECT Gen_ID(GEN_DELTRANS_ID,1) as id FROM RDB$DATABASE");

const QString ArchiveTrans = QStringLiteral(
    "INSERT INTO DELTRANS (DTID, DDATE, DWID, TRANSID, WID, TDATE, SUBSID, SUBTOTAL, TAX1, TAX2, TOTAL)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString ArchiveLine = QStringLiteral(
    "INSERT INTO DELDETAIL (DTID, TTYPE, SUBTOTAL, TAX1, TAX2, TOTAL, DUEDATE, ITEMID, QTY, RENTALSALE, PTS)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString VoidProductSales = QStringLiteral(
    "select prodid, qty, rentalsale, subtotal, tax1, tax2, total from sales where transref = ? and rentalsale = 0");

const QString VoidItemSales = QStringLiteral(
    "select sales.oldavail, inventory.ref from sales left join inventory on inventory.filmid = sales.prodid"
    " where sales.transref = ? and sales.rentalsale = 1");

const QString VoidRentals = QStringLiteral(
    "select filmlog.filmid, filmlog.duedate, filmlog.subtotal, filmlog.tax1, filmlog.tax2, filmlog.total,"
    " filmlog.prepaid, filmlog.returned, inventory.ref from filmlog"
    " left join inventory on inventory.filmid = filmlog.filmid where filmlog.transid = ?");

const QString VoidPrepaid = QStringLiteral("select amount, tax1, tax2, pts from prepaid where transid = ?");

const QString VoidRenewals = QStringLiteral(
    "select renewals.logid, renewals.olddue, renewals.newdue, inventory.ref, renewals.renid"
    " from renewals left join inventory on inventory.filmid = renewals.filmid where renewals.transid = ?");

const QString RentalStillOut = QStringLiteral("select 1 from filmlog where logid = ? and returned = 0");

// ---- new reservations and the reservation list

const QString NextReservationNumber =
    QStringLiteral("SELECT Gen_ID(GEN_RESERVATIONS_ID,1) as id FROM RDB$DATABASE");

const QString InsertReservation = QStringLiteral(
    "insert into reservations (resid, custid, filmid, rentaldate, duedate) values (?, ?, ?, ?, ?)");

// From the reservations by their required-date index; the item and the
// member by their keys.
const QString ReservationsInRange = QStringLiteral(
    "select reservations.resid, reservations.custid, reservations.rentaldate, reservations.duedate,"
    " inventory.ref, inventory.title, subscribers.id, subscribers.firstname, subscribers.lastname"
    " from reservations left join inventory on inventory.filmid = reservations.filmid"
    " left join subscribers on subscribers.subsid = reservations.custid"
    " where reservations.rentaldate >= ? and reservations.rentaldate <= ?"
    " order by reservations.rentaldate, reservations.resid");

const QString MemberNames = QStringLiteral("select firstname, lastname from subscribers where subsid = ?");

const QString ItemTitle = QStringLiteral("select title from inventory where filmid = ?");

const QString MemberById = QStringLiteral("select first 1 subsid from subscribers where lower(id) = ?");

const QString ItemIdByRef = QStringLiteral("select first 1 filmid from inventory where lower(ref) = ?");

// Whether there is any row at all: the first along the key's index.
const QString AnyMember = QStringLiteral("select first 1 subsid from subscribers order by subsid");

const QString AnyItem = QStringLiteral("select first 1 filmid from inventory order by filmid");

const QString ItemState = QStringLiteral("select state from inventory where filmid = ?");

// ---- the receipt and the special offers

const QString StoreTaxNames = QStringLiteral("SELECT TAX1, TAX2 FROM CLOSDAYS");

const QString ActiveOffers = QStringLiteral("select offer2days, offer4active, offer5x from offers");

const QString OfferColumns = QStringLiteral("select %1 from offers");

const QString StoreOffers = QStringLiteral("update offers set %1");

const QString CategoryOffers = QStringLiteral("select catid, name, %1 from mediacategory order by catid");

const QString StoreCategoryOffer = QStringLiteral("update mediacategory set %1 = ? where catid = ?");

qint32 nextNumber(storedb::Connection &conn, const QString &statement)
{
    return qint32(conn.scalar(statement).toLongLong());
}

const std::vector<Statement> &all()
{
#define STATEMENT(n) Statement{#n, &n},
#define TEMPLATE(n, filled) Statement{#n, &n, filled},
    static const std::vector<Statement> list = {COUNTER_STATEMENTS(STATEMENT, TEMPLATE)};
#undef TEMPLATE
#undef STATEMENT
    return list;
}

} // namespace counter::sql
