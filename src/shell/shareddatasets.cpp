// The shared table components of the main form: one per table that several
// screens share, with a declared field for every column (so a table that
// lacks a column fails to open), their required flags, display formats,
// look-up fields and event hooks, and their opening in a fixed order.
#include "shell/storedata.h"

using storedb::DataSource;
using storedb::Field;
using storedb::Table;
using F = storedb::FieldType;

namespace {

struct FieldDef {
    const char *column;
    F type;
    int size;
};

struct TableDef {
    const char *component;
    const char *table;
    const char *source;
    std::initializer_list<FieldDef> fields;
};

// In the order the upgrade opens them.
const TableDef kTables[] = {
    {"Transaction", "TRANS", "TransSource",
     {{"TRANSID", F::Integer, 0}, {"SUBSID", F::Integer, 0}, {"WID", F::Integer, 0}, {"TDATE", F::Date, 0},
      {"TRANSTYPE", F::Integer, 0}, {"SUBTOTAL", F::Float, 0}, {"TAX1", F::Float, 0},
      {"TAX2", F::Float, 0}, {"TOTAL", F::Float, 0}, {"CASH", F::Float, 0}, {"CHECKS", F::Float, 0},
      {"OTHER", F::Float, 0}, {"CREDIT", F::Float, 0}, {"DEBIT", F::Float, 0}, {"TENDERED", F::Float, 0},
      {"CCARD", F::Float, 0}, {"CHANGE", F::Float, 0}, {"SELLPRICE", F::Float, 0},
      {"POINTS", F::Integer, 0}, {"COMMENT", F::Memo, 0}, {"CHECKNO", F::String, 255},
      {"GIFT", F::Float, 0}, {"CREDITNO", F::String, 255}, {"DEBITNO", F::String, 255},
      {"GIFTCODE", F::String, 100}, {"DISCOUNT", F::Float, 0}, {"DCARD", F::Float, 0},
      {"FAMID", F::Integer, 0},}},
    {"Subscribers", "SUBSCRIBERS", "SubscribersSource",
     {{"SUBSID", F::Integer, 0}, {"ID", F::String, 60}, {"FIRSTNAME", F::String, 40},
      {"LASTNAME", F::String, 40}, {"INITIAL", F::String, 1}, {"PASSWORD", F::String, 100},
      {"TEL", F::String, 30}, {"ADDRESS", F::String, 250}, {"NEXTOFKIN", F::String, 40},
      {"SSN", F::String, 40}, {"SERVICETYPE", F::Integer, 0}, {"EXPIRY DATE", F::Date, 0},
      {"ACCBAL", F::Float, 0}, {"EMAIL", F::String, 50}, {"COMMENT", F::String, 250},
      {"CREDIT CARD", F::String, 50}, {"CCEXPIRY", F::Date, 0}, {"DOB", F::Date, 0},
      {"JOINDATE", F::Date, 0}, {"STATUS", F::Integer, 0}, {"PRERENTALS", F::Integer, 0},
      {"PICFILE", F::String, 250}, {"DAT1", F::String, 100}, {"DAT2", F::String, 100},
      {"DAT3", F::String, 100}, {"DAT4", F::String, 100}, {"RPLAN", F::Integer, 0},}},
    {"Inventory", "INVENTORY", "InvSource",
     {{"FILMID", F::Integer, 0}, {"TITLE", F::String, 150}, {"CATID", F::Integer, 0},
      {"GENRE", F::String, 150}, {"RATING", F::String, 50}, {"LASTRENTED", F::Date, 0},
      {"REF", F::String, 60}, {"DIRECTOR", F::String, 100}, {"RELYEAR", F::Date, 0},
      {"COSTPRICE", F::Float, 0}, {"PURCHASEDATE", F::Date, 0}, {"DAT1", F::String, 150},
      {"DAT2", F::String, 150}, {"DAT3", F::String, 150}, {"COMMENT", F::String, 240},
      {"STATUS", F::Integer, 0}, {"LOCATION", F::String, 100}, {"DUE", F::Date, 0},
      {"STATE", F::Integer, 0}, {"RENTPRICE", F::Float, 0}, {"AVAIL", F::String, 200},
      {"SELLPRICE", F::Float, 0}, {"ACTORS", F::String, 200}, {"FORMAT", F::Integer, 0},
      {"GROUP", F::String, 40}, {"DISCOUNTA", F::Float, 0}, {"DISCOUNTP", F::Float, 0},
      {"TAX1", F::Integer, 0}, {"TAX2", F::Integer, 0}, {"DISCOUNTX", F::Float, 0},
      {"SYNOPSIS", F::Memo, 0}, {"NOTES", F::Memo, 0}, {"IMAGE", F::String, 255},
      {"LANGUAGE", F::String, 100}, {"RUNTIMES", F::String, 40}, {"STUDIO", F::String, 100},
      {"PRODUCER", F::String, 100}, {"SCREENFORMAT", F::String, 50}, {"AWARDS", F::String, 100},}},
    {"FilmLog", "FILMLOG", "LogSource",
     {{"LOGID", F::Integer, 0}, {"TRANSID", F::Integer, 0}, {"FILMID", F::Integer, 0},
      {"RETURNED", F::Integer, 0}, {"SUBTOTAL", F::Float, 0}, {"TAX1", F::Float, 0}, {"TAX2", F::Float, 0},
      {"TOTAL", F::Float, 0}, {"DUEDATE", F::DateTime, 0}, {"PREPAID", F::Integer, 0},
      {"RETDATE", F::DateTime, 0},}},
    {"Workers", "WORKERS", "WorkersSource",
     {{"WID", F::Integer, 0}, {"FIRSTNAME", F::String, 40}, {"LASTNAME", F::String, 40},
      {"ID", F::String, 60}, {"REPORTS", F::Integer, 0}, {"RENT", F::Integer, 0}, {"ITEMS", F::Integer, 0},
      {"PRODUCTS", F::Integer, 0}, {"RENTALS", F::Integer, 0}, {"ACCOUNTS", F::Integer, 0},
      {"PROGOPTIONS", F::Integer, 0}, {"MODUSERS", F::Integer, 0}, {"VOIDTRANS", F::Integer, 0},
      {"MEMBERS", F::Integer, 0}, {"NNPASSWORD", F::String, 30}, {"XTENDED", F::Integer, 0},
      {"NPASSWORD", F::Integer, 0},}},
    {"MediaCategory", "MEDIACATEGORY", "CatSource",
     {{"CATID", F::Integer, 0}, {"NAME", F::String, 50}, {"PRICE", F::Float, 0}, {"LATEFEE", F::Float, 0},
      {"DURATION", F::Integer, 0}, {"DAY1", F::Float, 0}, {"DAY2", F::Float, 0}, {"DAY3", F::Float, 0},
      {"DAY4", F::Float, 0}, {"DAY5", F::Float, 0}, {"DAY6", F::Float, 0}, {"DAY7", F::Float, 0},
      {"DEFAULTT", F::Integer, 0}, {"SCHEME", F::Integer, 0}, {"WEEKEND", F::Float, 0},
      {"OFFER1", F::Integer, 0}, {"OFFER3", F::Integer, 0}, {"OFFER5", F::Integer, 0},
      {"OFFER1COUNT", F::Integer, 0}, {"DAY8", F::Float, 0}, {"DAY9", F::Float, 0}, {"DAY10", F::Float, 0},
      {"DAY11", F::Float, 0}, {"DAY12", F::Float, 0}, {"DAY13", F::Float, 0}, {"DAY14", F::Float, 0},
      {"DAY15", F::Float, 0}, {"DAY16", F::Float, 0}, {"DAY17", F::Float, 0}, {"DAY18", F::Float, 0},
      {"DAY19", F::Float, 0}, {"DAY20", F::Float, 0}, {"DAY21", F::Float, 0}, {"DAY22", F::Float, 0},
      {"DAY23", F::Float, 0}, {"DAY24", F::Float, 0}, {"DAY25", F::Float, 0}, {"DAY26", F::Float, 0},
      {"DAY27", F::Float, 0}, {"DAY28", F::Float, 0}, {"DAY29", F::Float, 0}, {"DAY30", F::Float, 0},}},
    {"Products", "PRODUCTS", "ProdSource",
     {{"PRODID", F::Integer, 0}, {"ID", F::String, 40}, {"NAME", F::String, 70}, {"PRICE", F::Float, 0},
      {"CATEGORY", F::String, 70}, {"TAXED", F::Integer, 0}, {"INFO", F::String, 200},
      {"STOCKLEVEL", F::Integer, 0}, {"REORDERLEVEL", F::Integer, 0}, {"ORDERLEVEL", F::Integer, 0},
      {"SUPPLIER", F::String, 100}, {"SPHONE", F::String, 70}, {"UNITCOST", F::Float, 0},
      {"OUNITCOST", F::Float, 0}, {"OUNITCOUNT", F::Integer, 0}, {"SUPSTOCKNUMBER", F::String, 100},
      {"DISCOUNTA", F::Float, 0}, {"DISCOUNTP", F::Float, 0}, {"TAX1", F::Integer, 0},
      {"TAX2", F::Integer, 0}, {"DISCOUNTX", F::Float, 0},}},
    {"Accounts", "ACCOUNTS", "AccSource",
     {{"ACCID", F::Integer, 0}, {"SUBSID", F::Integer, 0}, {"ITEM", F::String, 200},
      {"AMOUNT", F::Float, 0}, {"TAX1", F::Float, 0}, {"TAX2", F::Float, 0}, {"NOTES", F::String, 200},
      {"TDATE", F::Date, 0}, {"TYPE", F::Integer, 0}, {"TRANSID", F::Integer, 0},}},
    {"Sales", "SALES", "",
     {{"SALESID", F::Integer, 0}, {"TRANSREF", F::Integer, 0}, {"PRODID", F::Integer, 0},
      {"QTY", F::Integer, 0}, {"SUBTOTAL", F::Float, 0}, {"TAX1", F::Float, 0}, {"TAX2", F::Float, 0},
      {"TOTAL", F::Float, 0}, {"RENTALSALE", F::Integer, 0}, {"PRODUCT", F::String, 100},}},
    {"Reservations", "RESERVATIONS", "ResSource",
     {{"RESID", F::Integer, 0}, {"CUSTID", F::Integer, 0}, {"FILMID", F::Integer, 0},
      {"RENTALDATE", F::Date, 0}, {"TAGGED", F::Integer, 0}, {"DURATION", F::Integer, 0},
      {"DUEDATE", F::Date, 0},}},
    {"Setup", "SETUP", "",
     {{"SID", F::Integer, 0}, {"STR", F::String, 100}, {"INTT", F::Integer, 0},}},
    {"ClosDays", "CLOSDAYS", "ClosSource",
     {{"SUN", F::Integer, 0}, {"MON", F::Integer, 0}, {"TUE", F::Integer, 0}, {"WED", F::Integer, 0},
      {"THUR", F::Integer, 0}, {"FRI", F::Integer, 0}, {"SAT", F::Integer, 0}, {"START", F::String, 10},
      {"ENDD", F::String, 10}, {"TAX1", F::String, 10}, {"TAX2", F::String, 10},
      {"ALWAYSDEFAULT", F::Integer, 0}, {"RETMON", F::Time, 0}, {"RETTUE", F::Time, 0},
      {"RETWED", F::Time, 0}, {"RETTHUR", F::Time, 0}, {"RETFRI", F::Time, 0}, {"RETSAT", F::Time, 0},
      {"RETSUN", F::Time, 0}, {"RENTPLAN1", F::Float, 0}, {"RENTPLAN2", F::Float, 0},}},
    {"Offers", "OFFERS", "OfferSource",
     {{"OFFER1DAYS", F::Integer, 0}, {"OFFER1SAMECAT", F::Integer, 0}, {"OFFER2DAYS", F::Integer, 0},
      {"OFFER2ITEMS", F::Integer, 0}, {"OFFER2AMOUNT", F::Float, 0}, {"OFFER2SUN", F::Integer, 0},
      {"OFFER2MON", F::Integer, 0}, {"OFFER2TUE", F::Integer, 0}, {"OFFER2WED", F::Integer, 0},
      {"OFFER2THUR", F::Integer, 0}, {"OFFER2FRI", F::Integer, 0}, {"OFFER2SAT", F::Integer, 0},
      {"OFFER3SUN", F::Integer, 0}, {"OFFER3MON", F::Integer, 0}, {"OFFER3TUE", F::Integer, 0},
      {"OFFER3WED", F::Integer, 0}, {"OFFER3THUR", F::Integer, 0}, {"OFFER3FRI", F::Integer, 0},
      {"OFFER3SAT", F::Integer, 0}, {"OFFER3X", F::Integer, 0}, {"OFFER3Y", F::Integer, 0},
      {"OFFER4ACTIVE", F::Integer, 0}, {"OFFER5X", F::Integer, 0}, {"OFFER6SUN", F::Integer, 0},
      {"OFFER6MON", F::Integer, 0}, {"OFFER6TUE", F::Integer, 0}, {"OFFER6WED", F::Integer, 0},
      {"OFFER6THUR", F::Integer, 0}, {"OFFER6FRI", F::Integer, 0}, {"OFFER6SAT", F::Integer, 0},}},
    {"PData", "PDATA", "PDataSource",
     {{"POLPORTTYPE", F::Integer, 0}, {"POLPORTNUM", F::Integer, 0}, {"POLBAUD", F::Integer, 0},
      {"POLDATA", F::Integer, 0}, {"POLSTOP", F::Integer, 0}, {"POLPARITY", F::String, 10},
      {"POLCONNECTED", F::Integer, 0}, {"POLDISPTYPE", F::Integer, 0}, {"DRWPORTTYPE", F::Integer, 0},
      {"DRWPORTNUM", F::Integer, 0}, {"DRWBAUD", F::Integer, 0}, {"DRWDATA", F::Integer, 0},
      {"DRWSTOP", F::Integer, 0}, {"DRWCONNECTED", F::Integer, 0}, {"DRWPARITY", F::String, 10},
      {"DRWCONTSTR", F::String, 30}, {"DRWCHECKS", F::Integer, 0}, {"DRWCCARD", F::Integer, 0},
      {"POLTRANSSTART2", F::String, 20}, {"POLDEFAULT1", F::String, 20}, {"POLDEFAULT2", F::String, 20},
      {"POLTRANSSTART1", F::String, 20}, {"SERVERNAME", F::String, 100}, {"USERNAME", F::String, 50},
      {"EMAIL", F::String, 100}, {"TNAME", F::String, 100}, {"PORT", F::Integer, 0},
      {"PASS", F::String, 100},}},
    {"htable", "HTABLE", "",
     {{"HID", F::Integer, 0}, {"TDATE", F::Date, 0}, {"TTIME", F::Time, 0}, {"SUBSID", F::Integer, 0},
      {"SUBTOTAL", F::Float, 0}, {"WID", F::Integer, 0}, {"DISCOUNTX", F::Float, 0},
      {"COMMENT", F::Memo, 0}, {"DISCOUNTP", F::Float, 0}, {"FAMID", F::Integer, 0},}},
    {"hdetail", "HDETAIL", "",
     {{"HDID", F::Integer, 0}, {"HID", F::Integer, 0}, {"ITEMID", F::Integer, 0}, {"ITYPE", F::Integer, 0},
      {"PRICE", F::Float, 0}, {"SUBTOTAL", F::Float, 0}, {"TAX1", F::Float, 0}, {"TAX2", F::Float, 0},
      {"QTY", F::Integer, 0}, {"DAYS", F::Integer, 0}, {"ISPREPAID", F::Integer, 0},
      {"OF1", F::Integer, 0}, {"OF2", F::Integer, 0}, {"OF3", F::Integer, 0}, {"OF4", F::Integer, 0},
      {"OF3AMT", F::Float, 0}, {"ISPREPBUYING", F::Integer, 0}, {"OFFER4AMT", F::Float, 0},
      {"OFFER2AMT", F::Float, 0}, {"RENTALSALE", F::Integer, 0},}},
    {"tblDelTrans", "DELTRANS", "srcDelTrans",
     {{"DTID", F::Integer, 0}, {"DDATE", F::Date, 0}, {"DWID", F::Integer, 0}, {"TRANSID", F::Integer, 0},
      {"WID", F::Integer, 0}, {"TDATE", F::Date, 0}, {"SUBSID", F::Integer, 0}, {"SUBTOTAL", F::Float, 0},
      {"TAX1", F::Float, 0}, {"TAX2", F::Float, 0}, {"TOTAL", F::Float, 0},}},
    {"tblDelDetail", "DELDETAIL", "srcDelDetail",
     {{"DDID", F::Integer, 0}, {"TTYPE", F::Integer, 0}, {"SUBTOTAL", F::Float, 0}, {"TAX1", F::Float, 0},
      {"TAX2", F::Float, 0}, {"TOTAL", F::Float, 0}, {"DUEDATE", F::Date, 0}, {"ITEMID", F::Integer, 0},
      {"QTY", F::Integer, 0}, {"RENTALSALE", F::Integer, 0}, {"PTS", F::Integer, 0},
      {"DTID", F::Integer, 0},}},
};

const char *const kRequired[] = {
    "Workers.WID", "Workers.REPORTS", "Workers.RENT", "Workers.ITEMS", "Workers.PRODUCTS", "Workers.RENTALS",
    "Workers.ACCOUNTS", "Workers.PROGOPTIONS", "Workers.MODUSERS", "Workers.VOIDTRANS", "Workers.MEMBERS",
    "Setup.SID", "Subscribers.ID", "Products.ID", "Products.NAME", "Products.PRICE", "Inventory.REF",
    "MediaCategory.CATID",
    "PData.POLDATA", "PData.POLSTOP", "PData.POLPARITY", "PData.POLDISPTYPE", "PData.DRWPORTTYPE",
    "PData.DRWPORTNUM", "PData.DRWBAUD", "PData.DRWDATA", "PData.DRWSTOP", "PData.DRWPARITY",
    "ClosDays.RETMON", "ClosDays.RETTUE", "ClosDays.RETWED", "ClosDays.RETTHUR", "ClosDays.RETFRI",
    "ClosDays.RETSAT", "ClosDays.RETSUN",
    "Offers.OFFER1DAYS", "Offers.OFFER2DAYS", "Offers.OFFER2ITEMS", "Offers.OFFER2AMOUNT", "Offers.OFFER3X",
    "Offers.OFFER3Y", "Offers.OFFER5X", "Offers.OFFER6SUN", "Offers.OFFER6MON", "Offers.OFFER6TUE",
    "Offers.OFFER6WED", "Offers.OFFER6THUR", "Offers.OFFER6FRI", "Offers.OFFER6SAT",
    "tblDelTrans.DTID", "hdetail.HDID", "hdetail.HID", "htable.HID",
};

const char *const kMoneyFormat[] = {
    "Transaction.SUBTOTAL", "Transaction.TAX1", "Transaction.TAX2", "Transaction.TOTAL", "Transaction.CASH",
    "Transaction.CHECKS", "Transaction.OTHER", "Transaction.CREDIT", "Transaction.DEBIT", "Transaction.TENDERED",
    "Transaction.CCARD", "Transaction.CHANGE", "Transaction.SELLPRICE", "Subscribers.ACCBAL",
    "Sales.SUBTOTAL", "Sales.TAX1", "Sales.TAX2", "Sales.TOTAL", "Products.PRICE", "Products.UNITCOST",
    "Products.OUNITCOST", "Accounts.AMOUNT", "Accounts.TAX1", "Accounts.TAX2", "Inventory.COSTPRICE",
    "Inventory.SELLPRICE", "Inventory.RRent", "MediaCategory.PRICE", "MediaCategory.LATEFEE",
    "MediaCategory.WEEKEND", "Offers.OFFER2AMOUNT",
};

} // namespace

void StoreData::CreateSharedDataSets()
{
    QObject *owner = m_owner.get();
    DataConn = new storedb::Connection;
    Query1 = new storedb::Query(owner, DataConn);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query2 = new storedb::Query(owner, DataConn);
    Query2->setObjectName(QStringLiteral("Query2"));

    Table **tableSlots[] = {&Transaction, &Subscribers, &Inventory, &FilmLog, &Workers, &MediaCategory, &Products,
                       &Accounts, &Sales, &Reservations, &Setup, &ClosDays, &Offers, &PData, &htable, &hdetail,
                       &tblDelTrans, &tblDelDetail};
    DataSource **sources[] = {&TransSource, &SubscribersSource, &InvSource, &LogSource, &WorkersSource,
                              &CatSource, &ProdSource, &AccSource, nullptr, &ResSource, nullptr, &ClosSource,
                              &OfferSource, &PDataSource, nullptr, nullptr, &srcDelTrans, &srcDelDetail};
    int i = 0;
    for (const TableDef &def : kTables) {
        Table *t = new Table(owner, DataConn);
        t->setObjectName(QString::fromLatin1(def.component));
        t->setTableName(QString::fromLatin1(def.table));
        for (const FieldDef &f : def.fields)
            t->addField(QString::fromLatin1(f.column), f.type, f.size);
        *tableSlots[i] = t;
        if (sources[i]) {
            *sources[i] = new DataSource(owner, t);
            (*sources[i])->setObjectName(QString::fromLatin1(def.source));
        }
        ++i;
    }
    QuerySource = new DataSource(owner);
    QuerySource->setObjectName(QStringLiteral("QuerySource"));
    InvSource2 = new DataSource(owner);
    InvSource2->setObjectName(QStringLiteral("InvSource2"));

    // Fields that are not stored: look-ups and the item's calculated rent.
    Inventory->addLookupField(QStringLiteral("RCategory"), F::String, 40, MediaCategory, QStringLiteral("CATID"),
                              QStringLiteral("CATID"), QStringLiteral("NAME"));
    Inventory->addCalcField(QStringLiteral("RRent"), F::Float);
    Inventory->addLookupField(QStringLiteral("RDays"), F::Integer, 0, MediaCategory, QStringLiteral("CATID"),
                              QStringLiteral("CATID"), QStringLiteral("DEFAULTT"));
    Reservations->addLookupField(QStringLiteral("Film"), F::String, 100, Inventory, QStringLiteral("FILMID"),
                                 QStringLiteral("FILMID"), QStringLiteral("TITLE"));
    Reservations->addLookupField(QStringLiteral("Firstname"), F::String, 40, Subscribers, QStringLiteral("CUSTID"),
                                 QStringLiteral("SUBSID"), QStringLiteral("FIRSTNAME"));
    Reservations->addLookupField(QStringLiteral("Lastname"), F::String, 40, Subscribers, QStringLiteral("CUSTID"),
                                 QStringLiteral("SUBSID"), QStringLiteral("LASTNAME"));
    Reservations->addLookupField(QStringLiteral("SID"), F::String, 40, Subscribers, QStringLiteral("CUSTID"),
                                 QStringLiteral("SUBSID"), QStringLiteral("ID"));
    Reservations->addLookupField(QStringLiteral("FID"), F::String, 40, Inventory, QStringLiteral("FILMID"),
                                 QStringLiteral("FILMID"), QStringLiteral("REF"));
    FilmLog->addLookupField(QStringLiteral("Film Title"), F::String, 150, Inventory, QStringLiteral("FILMID"),
                            QStringLiteral("FILMID"), QStringLiteral("TITLE"));

    auto field = [owner](const char *path) {
        const QString p = QString::fromLatin1(path);
        auto *t = owner->findChild<Table *>(p.section(QLatin1Char('.'), 0, 0), Qt::FindDirectChildrenOnly);
        return t->FieldByName(p.section(QLatin1Char('.'), 1));
    };
    for (const char *path : kRequired)
        field(path)->setRequired(true);
    for (const char *path : kMoneyFormat)
        field(path)->setDisplayFormat(QStringLiteral("###,##0.00"));
    for (int d = 1; d <= 30; ++d)
        MediaCategory->FieldByName(QStringLiteral("DAY%1").arg(d))->setDisplayFormat(QStringLiteral("###,##0.00"));
    Inventory->FieldByName(QStringLiteral("RENTPRICE"))->setDisplayFormat(QStringLiteral("###,##.00"));
    ClosDays->FieldByName(QStringLiteral("RENTPLAN1"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    ClosDays->FieldByName(QStringLiteral("ENDD"))->setDisplayLabel(QStringLiteral("END"));
}

void StoreData::OpenSharedTableSet()
{
    // The archive tables are created when missing before anything opens, so
    // only a real failure is left to report.
    for (Table *t : SharedTables()) {
        if (t->Active())
            continue;
        if (t == htable) {
            try {
                t->Open();
            } catch (const std::exception &) {
                t->Open(); // a second try before the failure counts
            }
        } else {
            t->Open();
        }
        if (t == ClosDays && !ClosDays->IsEmpty() && ClosDays->FieldByName(QStringLiteral("RENTPLAN1"))->isNull()) {
            ClosDays->Edit();
            ClosDays->FieldByName(QStringLiteral("RENTPLAN1"))->setAsFloat(20);
            ClosDays->Post();
        }
    }
}
