/*
 * Holds the fixed table behind the report tree and two ways to read it: the whole list, or one row
 * found by its caption. A row ties a query to a layout, its captions and the part of the range it
 * takes. A query with a "%s" has a condition in its row, and a query without one has none. The
 * markers in a condition must be those the row's range use supplies, plus :days for the late
 * rentals, so query, condition and range use change together. The summary, box-office and chart
 * rows carry no SQL.
 */
#include "reports/reportrows.h"

#include "reports/RGraph.h"

namespace reports {

namespace {

// The rental lines; "%s" is where a report's condition goes.
const char kRentalLinesSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.returned from \n"
    "subscribers, inventory,filmlog,trans\n"
    "where \n"
    "subscribers.subsid= trans.subsid and trans.transid=filmlog.transid\n"
    "and filmlog.filmid = inventory.filmid \n"
    "%s\n"
    "order by trans.tdate asc, trans.transid asc, filmlog.logid asc";

// The same lines over a range of days, read from the range's transactions
// by their date and then each one's lines by its index: the outer join
// keeps the engine from starting at every rental line of the store when the
// index statistics are stale. A transaction without lines finds no item, so
// the rows are those of the plain joins.
const char kRangeRentalLinesSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.returned from \n"
    "trans left join filmlog on filmlog.transid = trans.transid\n"
    "join inventory on inventory.filmid = filmlog.filmid\n"
    "join subscribers on subscribers.subsid = trans.subsid\n"
    "where 1=1\n"
    "%s\n"
    "order by trans.tdate asc, trans.transid asc, filmlog.logid asc";

// The lists read only the columns they print: no card number, SSN or
// password ever enters a report's data.
const char kItemListSql[] = "select ref,title,location,lastrented from inventory order by title asc";
// Every member is read, whatever the balance; the row takes no range, so there is no "%s" here.
// The sort is by first name before last name, the reverse of the two balance lists: a member with
// first name B and last name Y comes before one with C and A here, but after that one there.
const char kCustomerListSql[] =
    "select id,firstname,lastname,tel,address,accbal from subscribers order by firstname asc, lastname asc";
// No order is asked for, so the rows come in whatever sequence the engine delivers them and
// nothing may count on one. PRICE is the only column its row gives a display format; the stock and
// reorder levels go out as they are.
const char kProductListSql[] = "select id,name,price,stocklevel,reorderlevel from products";

// Rentals are counted per title and genre, not per item: two copies of one title in the same
// genre, rented 3 and 4 times in the range, make one row of 7. Titles with equal counts follow
// each other alphabetically. The query sets no limit itself and yields a row for every title
// rented in the range. The condition joins a where clause already begun, so it has to start with
// "and".
const char kRankedTitlesSql[] =
    "select count (title) as rentals,title,genre from filmlog,inventory,trans where filmlog.filmid = inventory.filmid and \n"
    "trans.transid = filmlog.transid \n"
    "%s \n"
    "group by title,genre order by rentals desc,title asc \n";

// The day is fixed inside the query by CURRENT_DATE, the database server's date, so the row has
// neither a condition nor a range. Only reservations whose rental starts today are read, however
// long they run. Sorting by the member's id keeps one member's reservations together. The plain
// joins drop a reservation whose member or item is no longer there.
const char kReservationsSql[] =
    "select inventory.ref, inventory.title, subscribers.id,subscribers.firstname,\n"
    "subscribers.lastname, reservations.rentaldate,reservations.duedate\n"
    "  from reservations,subscribers,inventory where \n"
    "reservations.custId = subscribers.subsid and\n"
    "reservations.filmid = inventory.filmid\n"
    "and reservations.rentaldate=CURRENT_DATE\n"
    "order by subscribers.id";

// One row per item with its number of rentals in the range: items are grouped by reference as well
// as title, so two copies with different references stay apart, unlike in the ranked titles. An
// item without a rental in the range gives no row rather than a zero, and one without a matching
// category is dropped by the join. Within each category, by name, the most rented item comes
// first.
const char kItemRentalsSql[] =
    "select count(*) as num , inventory.title, inventory.lastrented, inventory.ref ,mediacategory.name from "
    "filmlog,trans,mediacategory,inventory where filmlog.transid=trans.transid and filmlog.filmid = "
    "inventory.filmid and inventory.catid = mediacategory.catid \n"
    "%s\n"
    "group by inventory.ref,inventory.title,inventory.lastrented,mediacategory.name  order by name asc, num desc\n";

// Here "num" is the item's filmid and not a count, although the performance report reads a count
// under that name through the same connection. The left join keeps an item that has no category;
// its category name is then null. The condition stands directly after "where", so it must not
// begin with "and".
const char kItemsNotRentedSql[] =
    "select inventory.title, inventory.filmid as num ,  inventory.lastrented, inventory.filmid  ,mediacategory.name "
    "from inventory left join mediacategory on mediacategory.catid=inventory.catid where %s order by "
    "inventory.title asc";

// Member balances; the amount without its sign is "bal".
const char kDebtorsSql[] = "select id,firstname,lastname,accbal,abs(accbal) as bal from subscribers where accbal<0 "
                           "ORDER BY LASTNAME ASC, FIRSTNAME ASC";
// The counterpart of the debtors' query, with the same columns because both feed the "debtors"
// layout. A balance of 25 appears here with accbal and bal both 25; one of -25 appears among the
// debtors with accbal -25 and bal 25. A balance of zero or null is in neither list.
const char kCreditSql[] = "select id,firstname,lastname,accbal,abs(accbal) as bal from subscribers where accbal>0 "
                          "ORDER BY LASTNAME ASC, FIRSTNAME ASC";

// One row per prepaid entry, reached through its transaction, which supplies the date that the
// range is tested on and the member to name. A transaction whose member is gone is left out by the
// join. Rows follow the transaction number and not the date, so the entries of one transaction
// stay next to each other.
const char kPrepaidSql[] =
    "select trans.transid,subscribers.firstname,trans.tdate,subscribers.lastname,subscribers.tel,subscribers.id\n"
    ",prepaid.amount,prepaid.pts from trans,subscribers,prepaid\n"
    " where subscribers.subsid = trans.subsid \n"
    " and trans.transid = prepaid.transid\n"
    "%s\n"
    "order by trans.transid\n";

// One row per renewed item, while trans.total belongs to the whole transaction: a transaction of
// 10.00 that renews three items gives three rows, each with 10.00, so adding the column up over
// the rows would count it three times. Sorting by transaction first keeps those rows together for
// grouping, with the titles in order inside each one.
const char kRenewalsSql[] =
    "select subscribers.id,subscribers.firstname,subscribers.lastname, trans.transid,\n"
    "trans.tdate, trans.total,inventory.ref,inventory.title,renewals.rented,renewals.olddue,\n"
    "renewals.newdue from inventory,subscribers,trans, renewals where \n"
    "renewals.transid =trans.transid and subscribers.subsid = trans.subsid and\n"
    "inventory.filmid = renewals.filmid \n"
    "%s\n"
    "order by transid asc,title asc";

// The returned lines; the range condition follows the stored text.
const char kReturnsSql[] =
    "select subscribers.firstname,subscribers.lastname,subscribers.tel,subscribers.id,\n"
    "trans.tdate,trans.transid,inventory.title,filmlog.duedate,inventory.ref,\n"
    "filmlog.retdate  from \n"
    "subscribers, inventory,filmlog,trans\n"
    "where filmlog.returned = 1  and\n"
    "subscribers.subsid= trans.subsid and trans.transid=filmlog.transid\n"
    "and filmlog.filmid = inventory.filmid \n"
    "%s";
// The last day ends at the next midnight: a return at 23:59:59.5 is in.
const char kReturnsCondition[] =
    " and filmlog.retDATE>=:firstmoment and filmlog.retDATE<:daybeyond order by filmlog.retdate asc, "
    "filmlog.logid asc";

// The sale lines, each naming what it sold in the same query: a sold rental
// item by its title and reference (the name stored with the line and no
// reference when the item is gone), a product by its name and number (both
// empty when it is gone).
const char kSaleLinesSql[] =
    "select trans.tdate, sales.subtotal, sales.total,sales.tax1,sales.tax2,sales.qty,\n"
    "sales.prodid,SALES.PRODUCT,sales.rentalsale,\n"
    "case when sales.rentalsale = 1 then (case when inventory.filmid is not null then inventory.title "
    "else sales.product end) else products.name end as item,\n"
    "case when sales.rentalsale = 1 then inventory.ref else products.id end as itemnum\n"
    "from sales join trans on trans.Transid = sales.transref\n"
    "left join inventory on sales.rentalsale = 1 and inventory.filmid = sales.prodid\n"
    "left join products on coalesce(sales.rentalsale, 0) <> 1 and products.prodid = sales.prodid\n"
    "where 1=1\n"
    "%s\n"
    "order by trans.tdate asc, sales.salesid asc\n";

// The voided transactions with their member and both workers named in the
// same query; one that is gone leaves its name empty.
const char kVoidedSql[] =
    "select deltrans.*,\n"
    "case when subscribers.subsid is not null then coalesce(subscribers.firstname,'') || ' ' || "
    "coalesce(subscribers.lastname,'') end as cname, subscribers.id as cid,\n"
    "case when dw.wid is not null then coalesce(dw.firstname,'') || ' ' || coalesce(dw.lastname,'') end as dworker,\n"
    "case when ew.wid is not null then coalesce(ew.firstname,'') || ' ' || coalesce(ew.lastname,'') end as eworker\n"
    "from deltrans\n"
    "left join subscribers on subscribers.subsid = deltrans.subsid\n"
    "left join workers dw on dw.wid = deltrans.dwid\n"
    "left join workers ew on ew.wid = deltrans.wid\n"
    "where %s\n"
    "order by deltrans.ddate asc, deltrans.dtid asc\n";
// Starts without "and" because kVoidedSql puts it right after "where"; kRangeCondition does start
// with "and", which is why the queries that have no other test say "where 1=1" before their "%s".
// The range is tested on ddate, the column the rows are also sorted by, and both its first and
// last day are included.
const char kVoidedCondition[] = " deltrans.dDATE>=:datefrom and deltrans.dDATE<=:dateto";

// The conditions: fixed texts whose values are bound.
const char kRangeCondition[] = " and TRANS.TDATE>=:datefrom and TRANS.TDATE<=:dateto";
// A line is late once its due moment plus the days has passed and it is still out: due on the 10th
// at 18:00 with 3 days, it is listed from just after 18:00 on the 13th. With 0 days every open
// line past its due moment matches. The cast gives the marker a type, which a bare marker inside
// an addition does not show the engine.
const char kLateCondition[] =
    " and (filmlog.duedate+cast(:days as integer))<CURRENT_TIMESTAMP and filmlog.returned = 0";
// An item that was never rented has a null date, which no comparison matches, so it needs its own
// test to be listed. The comparison is strict: with a range from 1 May, an item last rented on 30
// April is listed and one rented on 1 May is not. Only :datefrom occurs, which is what
// RangeUse::SinceFirstDay binds. The brackets keep the two tests together should another be added
// beside them.
const char kNotRentedCondition[] = "( inventory.lastrented<:datefrom or inventory.lastrented is null)";

// The caption parameters the rental reports share.
const QList<ReportCaption> kRentalCaptions = {
    {"P1", "Name", ReportCaption::Colon},      {"P2", "Tel", ReportCaption::Colon},
    {"P3", "ID", ReportCaption::Colon},        {"P4", "Invoice #", ReportCaption::Colon},
    {"P5", "Ref #", ReportCaption::Colon},     {"P6", "Title", ReportCaption::Colon},
    {"P7", "Rented", ReportCaption::Colon},    {"P8", "Due", ReportCaption::Colon},
};

// Shared by the debtors and the credit rows, which print the same layout and differ only in title
// and query; a change here shows in both. The ID caption is cut to two characters after
// translation, so a longer translated word still fits its narrow column.
const QList<ReportCaption> kBalanceCaptions = {
    {"P1", "ID", ReportCaption::FirstOf, 2},   {"P2", "Name"}, {"P3", "Amount"},
    {"P5", "Total", ReportCaption::Colon},     {"P4", "Total Number", ReportCaption::Colon},
};

// The keys are field names of the two balance queries: ACCBAL is the signed balance and "bal" the
// alias given to its amount without the sign. Renaming the alias in the SQL means renaming it here
// too. The pattern groups thousands and fixes two decimals: 1234.5 becomes 1,234.50 and 0 becomes
// 0.00.
const QHash<QString, QString> kBalanceFormats = {{QStringLiteral("ACCBAL"), QStringLiteral("#,##0.00")},
                                                 {QStringLiteral("bal"), QStringLiteral("#,##0.00")}};
// Shared by the sale revenue and voided transactions rows, the same two that ask for the store's
// tax names. Quantities are not among the keys, so they get no decimals from here.
const QHash<QString, QString> kAmountFormats = {{QStringLiteral("SUBTOTAL"), QStringLiteral("#,##0.00")},
                                                {QStringLiteral("TOTAL"), QStringLiteral("#,##0.00")},
                                                {QStringLiteral("TAX1"), QStringLiteral("#,##0.00")},
                                                {QStringLiteral("TAX2"), QStringLiteral("#,##0.00")}};

// The rental reports: one layout, told apart by "Type".
ReportRow rentalRow(const char *name, const char *type, const char *title, const char *sql, const char *condition,
                    RangeUse range = RangeUse::None)
{
    // Layout, title parameter, connection and captions are the same for every rental report, so
    // any query passed in must select the columns of kRentalLinesSql; kRangeRentalLinesSql does.
    // The condition has to start with "and", since both queries have a where clause open at that
    // point. The row keeps the pointers and does not copy the texts, so they must live as long as
    // the program, as literals do. Formats, tax names and the question for late days stay at their
    // defaults.
    return {.name = name,
            .layout = "RentalReports",
            .title = title,
            .titleParam = "Tit",
            .type = type,
            .range = range,
            .connection = "RvDataSetConnection4",
            .sql = sql,
            .condition = condition,
            .captions = kRentalCaptions};
}

} // namespace

// The order of the entries is the order of the tree's nodes, so moving one here moves it on
// screen. A new report needs only a new entry, as long as its kind is one the runner knows.
// Captions also serve as the key of reportRow() and must therefore differ from each other.
const QList<ReportRow> &reportRows()
{
    // Built on the first call and kept until the program ends; C++ makes that first construction
    // happen once even with several threads. It copies the caption and format lists above, which
    // are themselves set up at start-up, so another file's global initialiser must not call this:
    // it could run before those lists exist. Fields have to be named in the order ReportRow
    // declares them, and one left out takes its default there, such as no range or no tax names.
    static const QList<ReportRow> rows = {
        {.name = "Top 20 Rental Items",
         .layout = "Top20",
         .title = "Top 20 Rental Items",
         .titleParam = "P1",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection5",
         .sql = kRankedTitlesSql,
         .condition = " and TRANS.TDATE>=:datefrom and TRANS.TDATE<=:dateto ",
         .captions = {{"P2", "Position", ReportCaption::FirstOf, 8},
                      {"P3", "Title"},
                      {"P4", "Genre"},
                      {"P5", "Rentals"},
                      {"P6", "Total Number", ReportCaption::Colon}}},
        {.name = "Rental Item Performance Over Time",
         .layout = "movieperformance",
         .title = "Movie Performance Report",
         .titleParam = "Tit",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection11",
         .sql = kItemRentalsSql,
         .condition = kRangeCondition,
         .captions = {{"P1", "Ref #"}, {"P2", "Title"}, {"P3", "Last Rented"}, {"P4", "Rentals"}}},
        rentalRow("Rentals Over Period", "TR", "Rentals Report", kRangeRentalLinesSql, kRangeCondition, RangeUse::Days),
        // The open lines are found by their index (IDX_FILMLOG_OUT_...).
        rentalRow("Current Rentals", "TC", "Current Rentals", kRentalLinesSql, " and filmlog.returned = 0"),
        // Not rented from the first day of the range up to today.
        {.name = "Items not Rented",
         .layout = "Undermovie",
         .title = "Items not Rented",
         .titleParam = "Tit",
         .range = RangeUse::SinceFirstDay,
         .connection = "RvDataSetConnection11",
         .sql = kItemsNotRentedSql,
         .condition = kNotRentedCondition,
         .captions = {{"P2", "Title"}, {"P3", "Last Rented"}}},
        [] {
            // Cancel in the days dialog still runs the report, with every late rental.
            ReportRow late = rentalRow("Late Rentals", "TL", "Late Rentals", kRentalLinesSql, kLateCondition);
            // Belongs with kLateCondition: its :days marker gets its value from the days asked
            // for, not from a range, and this row has no range. rentalRow() has no parameter for
            // the flag, so the row is made first, changed, and then returned into the list by a
            // lambda called on the spot.
            late.asksLateDays = true;
            return late;
        }(),
        rentalRow("Rentals Due Today", "TD", "Rentals Due Today", kRentalLinesSql,
                  " and CAST(FILMLOG.DUEDATE AS DATE)=CURRENT_DATE and filmlog.returned = 0"),
        rentalRow("Today's Rentals", "TT", "Today's Rentals", kRentalLinesSql, " and TRANS.TDATE=CURRENT_DATE "),
        {.name = "Today's Reservations",
         .layout = "reservations",
         .title = "Today's Reservations",
         .titleParam = "P1",
         .connection = "RvDataSetConnection6",
         .sql = kReservationsSql,
         .captions = {{"P2", "Ref #", ReportCaption::FirstOf, 3},
                      {"P3", "Title"},
                      {"P4", "Cust #", ReportCaption::FirstOf, 3},
                      {"P5", "Name"},
                      {"P6", "Date Out"},
                      {"P7", "Date In"},
                      {"P8", "Total Number", ReportCaption::Colon}}},
        {.name = "List of Customers",
         .layout = "memlist",
         .title = "Customers",
         .titleParam = "P1",
         .connection = "RvDataSetConnection2",
         .sql = kCustomerListSql,
         .formats = {{QStringLiteral("ACCBAL"), QStringLiteral("###,##0.00")}},
         .captions = {{"P2", "ID", ReportCaption::FirstOf, 3},
                      {"P3", "Name"},
                      {"P4", "Tel"},
                      {"P5", "Address"},
                      {"P6", "On Account"},
                      {"P7", "Total Number", ReportCaption::Colon}}},
        {.name = "List of Rental items",
         .layout = "RentItems",
         .title = "Rental Items",
         .titleParam = "P1",
         .connection = "RvDataSetConnection1",
         .sql = kItemListSql,
         .captions = {{"P2", "Ref #", ReportCaption::FirstOf, 3},
                      {"P3", "Title"},
                      {"P4", "Location"},
                      {"P5", "Last Rented"},
                      {"P6", "Total Number", ReportCaption::Colon}}},
        {.name = "List of Products",
         .layout = "prodlist",
         .title = "Products",
         .titleParam = "P1",
         .connection = "RvDataSetConnection3",
         .sql = kProductListSql,
         .formats = {{QStringLiteral("PRICE"), QStringLiteral("#,##0.00")}},
         .captions = {{"P2", "ID", ReportCaption::FirstOf, 3},
                      {"P3", "Name"},
                      {"P4", "Price"},
                      {"P5", "Stock Level"},
                      {"P6", "Reorder Level"},
                      {"P7", "Total Number", ReportCaption::Colon}}},
        {.name = "America's most rented movies", .kind = ReportKind::BoxOffice},
        {.name = "Customer's in Debt",
         .layout = "debtors",
         .title = "Customers in Debt",
         .titleParam = "title",
         .connection = "RvDataSetConnection8",
         .sql = kDebtorsSql,
         .formats = kBalanceFormats,
         .captions = kBalanceCaptions},
        {.name = "Customer's with Credit on Account",
         .layout = "debtors",
         .title = "Customers with Credit",
         .titleParam = "title",
         .connection = "RvDataSetConnection8",
         .sql = kCreditSql,
         .formats = kBalanceFormats,
         .captions = kBalanceCaptions},
        {.name = "Prepaid Rental Sales",
         .layout = "PREPAID",
         .title = "Prepaid Rentals Report",
         .titleParam = "Tit",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection9",
         .sql = kPrepaidSql,
         .condition = kRangeCondition,
         .formats = {{QStringLiteral("AMOUNT"), QStringLiteral("#,##0.00")}},
         .captions = {{"P1", "Name", ReportCaption::Colon},
                      {"P2", "Tel", ReportCaption::Colon},
                      {"P3", "ID", ReportCaption::Colon},
                      {"P4", "Invoice #", ReportCaption::Colon},
                      {"P5", "Date"},
                      {"P6", "Prepaid Rentals"},
                      {"P7", "Amount"}}},
        {.name = "Rental Renewal Report",
         .layout = "renreport",
         .title = "Renewed Rentals Report",
         .titleParam = "Tit",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection12",
         .sql = kRenewalsSql,
         .condition = " and TRANS.TDATE>=:datefrom and TRANS.TDATE<=:dateto ",
         .formats = {{QStringLiteral("TOTAL"), QStringLiteral("#,##0.00")}},
         .captions = {{"P1", "ID", ReportCaption::Colon},
                      {"P2", "Name", ReportCaption::Colon},
                      {"P3", "Renewed", ReportCaption::Colon},
                      {"P5", "Invoice #", ReportCaption::Colon},
                      {"P4", "Total", ReportCaption::Colon},
                      {"P6", "Ref"},
                      {"P7", "Title"},
                      {"P8", "Rented"},
                      {"P9", "Old Due Date"},
                      {"P10", "New Due Date"}}},
        {.name = "Items Returned over period",
         .layout = "Returns",
         .title = "Items Returned",
         .titleParam = "Tit",
         .range = RangeUse::Moments,
         .connection = "RvDataSetConnection13",
         .sql = kReturnsSql,
         .condition = kReturnsCondition,
         .captions = {{"P1", "Name", ReportCaption::Colon},
                      {"P2", "Tel", ReportCaption::Colon},
                      {"P3", "ID", ReportCaption::Colon},
                      {"P4", "Invoice #", ReportCaption::Colon},
                      {"P5", "Ref #", ReportCaption::Colon},
                      {"P6", "Title", ReportCaption::Colon},
                      {"P7", "Rented", ReportCaption::Colon},
                      {"P8", "Returned", ReportCaption::Colon}}},
        {.name = "Sale Revenue",
         .layout = "salesrep",
         .title = "Sales Revenue",
         .titleParam = "Tit",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection7",
         .sql = kSaleLinesSql,
         .condition = kRangeCondition,
         .formats = kAmountFormats,
         .captions = {{"P1", "Date"},
                      {"P2", "Item #"},
                      {"P3", "Item"},
                      {"P4", "Qty"},
                      {"P5", "Sub Total"},
                      {"P6", "Total"},
                      {"P7", "Total", ReportCaption::Colon}},
         .taxNames = true},
        {.name = "Voided Transactions",
         .layout = "voidtrans",
         .title = "Voided Transactions Report",
         .titleParam = "Tit",
         .range = RangeUse::Days,
         .connection = "RvDataSetConnection10",
         .sql = kVoidedSql,
         .condition = kVoidedCondition,
         .formats = kAmountFormats,
         .captions = {{"P1", "Invoice #", ReportCaption::Colon},
                      {"P2", "Date", ReportCaption::Colon},
                      {"P3", "Date Voided", ReportCaption::Colon},
                      {"P4", "Entered by", ReportCaption::Colon},
                      {"P5", "Voided by", ReportCaption::Colon},
                      {"P6", "Cust #", ReportCaption::Colon},
                      {"P7", "Cust. name", ReportCaption::Colon},
                      {"P8", "Sub Total", ReportCaption::Colon},
                      {"P9", "Total", ReportCaption::Colon}},
         .taxNames = true},
        // Its figures are summed apart and given as parameters; its tax names
        // take a colon.
        {.name = "Revenue Summary",
         .kind = ReportKind::Summary,
         .layout = "revreport",
         .title = "Revenue Summary",
         .titleParam = "Title",
         .range = RangeUse::Days,
         .captions = {{"P1", "Payments Received", ReportCaption::Colon},
                      {"P2", "Cash", ReportCaption::Colon},
                      {"P3", "Debit Card", ReportCaption::Colon},
                      {"P4", "Credit Card", ReportCaption::Colon},
                      {"P5", "Checks", ReportCaption::Colon},
                      {"P22", "Gift Certificates", ReportCaption::Colon},
                      {"P6", "Total Payments Received", ReportCaption::Colon},
                      {"P7", "Revenue Received", ReportCaption::Colon},
                      {"P8", "Total Sales", ReportCaption::Colon},
                      {"P9", "Rental Revenue", ReportCaption::Colon},
                      {"P10", "Prepaid Rentals", ReportCaption::Colon},
                      {"P11", "Late Fees", ReportCaption::Colon},
                      {"P12", "Total Revenue Received", ReportCaption::Colon},
                      {"P13", "Payments Summary", ReportCaption::Colon},
                      {"P14", "Total Payments", ReportCaption::Colon},
                      {"P15", "Debited From Account", ReportCaption::Colon},
                      {"P16", "Credited To Account", ReportCaption::Colon},
                      {"P17", "Total", ReportCaption::Colon},
                      {"P18", "Revenue Summary", ReportCaption::Colon},
                      {"P19", "Total Revenue", ReportCaption::Colon},
                      {"P20", "Total", ReportCaption::Colon},
                      {"P21", "Gross Discount", ReportCaption::Colon}}},
        {.name = "Revenue Over Time", .kind = ReportKind::Chart, .chart = &ShowRevenueChart},
        {.name = "Rentals Over Time", .kind = ReportKind::Chart, .chart = &ShowRentalsChart},
    };
    // Handed out by reference and never changed afterwards, so the address of a row stays valid;
    // the report tree's nodes and the callers of reportRow() keep such addresses. Returning a copy
    // would leave them pointing at rows already destroyed.
    return rows;
}

// Looks the caption up as it is written in the table, in English and not translated. The result
// points into the shared list: the caller does not own it and must not delete it.
const ReportRow *reportRow(const QString &name)
{
    // Goes through the list from the top and stops at the first match, comparing exactly, with
    // upper and lower case distinct: "Late Rentals" is found, "late rentals" is not. The loop
    // variable must stay a reference, since the address returned has to be that of the list's own
    // row and not of a local copy.
    for (const ReportRow &row : reportRows())
        if (QLatin1String(row.name) == name)
            return &row;
    // An empty or unknown caption ends up here, so callers test the pointer before they use it.
    return nullptr;
}

} // namespace reports
