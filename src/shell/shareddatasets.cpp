// The shared table components of the main form: one per table that several
// screens share, with a declared field for every column (so a table that
// lacks a column fails to open), their required flags, display formats,
// look-up fields and event hooks, and their opening in a fixed order.
#include "shell/storedata.h"
#include "storedb/storeschema.h"

using storedb::DataSource;
using storedb::Field;
using storedb::Table;
using F = storedb::FieldType;

namespace {

struct TableDef {
    const char *component;
    const char *table;
    const char *source;
};

// In the order the upgrade opens them. Their fields, required flags and
// display formats come from the store's description (storedb/storeschema.h).
const TableDef kTables[] = {
    {"Transaction", "TRANS", "TransSource"},
    {"Subscribers", "SUBSCRIBERS", "SubscribersSource"},
    {"Inventory", "INVENTORY", "InvSource"},
    {"FilmLog", "FILMLOG", "LogSource"},
    {"Workers", "WORKERS", "WorkersSource"},
    {"MediaCategory", "MEDIACATEGORY", "CatSource"},
    {"Products", "PRODUCTS", "ProdSource"},
    {"Accounts", "ACCOUNTS", "AccSource"},
    {"Sales", "SALES", ""},
    {"Reservations", "RESERVATIONS", "ResSource"},
    {"Setup", "SETUP", ""},
    {"ClosDays", "CLOSDAYS", "ClosSource"},
    {"Offers", "OFFERS", "OfferSource"},
    {"PData", "PDATA", "PDataSource"},
    {"htable", "HTABLE", ""},
    {"hdetail", "HDETAIL", ""},
    {"tblDelTrans", "DELTRANS", "srcDelTrans"},
    {"tblDelDetail", "DELDETAIL", "srcDelDetail"},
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
        storedb::addDeclaredFields(*t);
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

    Inventory->FieldByName(QStringLiteral("RRent"))->setDisplayFormat(QLatin1String(storedb::schema::kMoneyFormat));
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
