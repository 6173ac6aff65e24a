// The store database described once: every table with its columns (SQL type,
// width, NOT NULL, default), its key and how the key is drawn, its look-up
// indexes, the upgrade step that brought each table and column, and what the
// shared data sets make of each column (field kind and size, required flag,
// display format). A new store's schema version 1, the upgrade's target and
// the shared data sets' fields are all made from this one table of tables.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace storedb {

class DataSet;
class Table;
enum class FieldType;

namespace schema {

// The steps that bring a store from schema version 1 to the current one, in
// the order the upgrade runs them. Each names what an earlier release of
// this program added.
enum class Step {
    FirstForm,               // schema version 1: a new store is made in it, then upgraded
    ReturnTimes,             // CLOSDAYS: latest return time of each weekday
    Family,                  // FAMILY
    ItemDiscounts,           // INVENTORY: discounts and tax flags
    ItemThirdDiscount,       // INVENTORY: DISCOUNTX; discount columns retyped
    AccountTransaction,      // ACCOUNTS: TRANSID
    TransactionPayments,     // TRANS: comment, cheque and card numbers, gift, discount
    ProductDiscounts,        // PRODUCTS: discounts and tax flags
    ProductThirdDiscount,    // PRODUCTS: DISCOUNTX; discount columns retyped
    LongRentalPrices,        // MEDIACATEGORY: DAY8 to DAY30
    WorkerTextPassword,      // WORKERS: a text NPASSWORD beside the plain "PASSWORD"
    WorkerExtendedRentals,   // WORKERS: XTENDED
    WorkerEncipheredPassword,// WORKERS: NPASSWORD renamed NNPASSWORD, a new numeric NPASSWORD
    RentalPlanCharges,       // CLOSDAYS: RENTPLAN1, RENTPLAN2
    PrepaidRentalLines,      // FILMLOG: PREPAID
    HeldLines,               // HDETAIL
    HeldTransactions,        // HTABLE
    HeldOffer4Amount,        // HDETAIL: OFFER4AMT
    HeldOffer2Amount,        // HDETAIL: OFFER2AMT
    HeldDiscount,            // HTABLE: DISCOUNTX; the connection is made again
    HeldComment,             // HTABLE: COMMENT, DISCOUNTP
    ReturnDates,             // FILMLOG: RETDATE
    WiderWorkerPassword,     // WORKERS: NNPASSWORD wide enough for any enciphered old password
    WorkerPasswordMove,      // WORKERS: plain "PASSWORD" enciphered into NNPASSWORD and dropped
    RentalFamilyMember,      // TRANS: FAMID
    ItemDetails,             // INVENTORY: synopsis, notes, picture and film details
    HeldFamilyMember,        // HTABLE: FAMID
    MemberRentalPlan,        // SUBSCRIBERS: RPLAN
    HeldRentalSale,          // HDETAIL: RENTALSALE
    LookupIndexes,           // the indexes of the counter's look-ups
    ArchiveTables,           // DELTRANS and DELDETAIL, made together or not at all
    PrepaidPurchases,        // PREPAID, made at start-up
    KeyCheck,                // KEYCHECK: a known text enciphered with the store's pass phrase
    LabelHeightFraction,     // BARCODE: LABELHEIGHT floating, so a typed 2.5 in keeps its half
    HeldAmountsToTheUnit,    // HDETAIL, HTABLE: amounts kept to 1/10000, as the money they hold
    VoidRecords,             // SALES: OLDAVAIL; SETTLED: what a void gives back
    None,                    // no step: a column never retyped or dropped
};

enum class Sql { None, Integer, SmallInt, VarChar, Double, Numeric, Decimal, Date, Time, Timestamp, Memo, Bool };

struct SqlType {
    Sql kind = Sql::None;
    int size = 0;  // characters of a VARCHAR, precision of a NUMERIC or DECIMAL
    int scale = 0; // digits after the point of a NUMERIC or DECIMAL

    QString ddl() const;
    FieldType fieldType() const;
    int fieldSize() const { return kind == Sql::VarChar ? size : 0; }
};

// The display formats of amounts in the shared data sets.
inline constexpr const char *kMoneyFormat = "###,##0.00";

struct Column {
    const char *name;
    SqlType type;
    Step since = Step::FirstForm;
    const char *defaultValue = nullptr; // SQL literal filled in by an insert that gives none
    bool notNull = false;
    bool required = false;              // the shared data set refuses a post without a value
    const char *format = nullptr;       // the shared data set's display format
    bool field = true;                  // the shared data set declares a field for it
    // What the upgrade writes into the rows that exist when it adds the
    // column. Firebird leaves an added column NULL in them, and NULL is what
    // they mean unless a value is given here.
    const char *fillExisting = nullptr;
    // The name and type the column was first added with, when later steps
    // renamed or retyped it.
    const char *firstName = nullptr;
    SqlType firstType;
    Step retypedAt = Step::None;
    Step droppedAt = Step::None;

    QString definition() const;      // as it is today: "NAME TYPE [DEFAULT x] [NOT NULL]"
    QString firstDefinition() const; // as it was first added
    QString quotedName() const;
};

enum class Key {
    None,      // no key column
    Declared,  // a primary key the program fills itself (SETUP, MAIL)
    Generator, // the program draws the key from GEN_<TABLE>_ID before it posts
    Trigger,   // a before-insert trigger draws it from GEN_<TABLE>_ID when the insert gives none
};

struct Index {
    const char *name;
    const char *on;         // the column (columns, comma-separated), or the expression of a computed index
    bool computed = false;
    bool descending = false; // walked newest first
};

struct TableDef {
    const char *name;
    Step since;
    const char *key; // key column, or nullptr
    Key keyFrom;
    std::vector<Column> columns; // in the table's column order
    std::vector<Index> indexes;

    const Column *column(const QString &name) const;
    QString generator() const { return QStringLiteral("GEN_%1_ID").arg(QLatin1String(name)); }
    QString trigger() const { return QStringLiteral("%1_BI").arg(QLatin1String(name)); }
    QString primaryKey() const { return QStringLiteral("PK_%1").arg(QLatin1String(name)); }
    // The columns a table of the current form has, in their order.
    std::vector<const Column *> currentColumns() const;

    QString createSql() const;            // CREATE TABLE with the columns the table was made with
    QString triggerSql() const;           // the key trigger, Key::Trigger only
    QString indexSql(const Index &index) const;
};

// Every table of the store, the tables of schema version 1 first.
const std::vector<TableDef> &tables();
const TableDef *table(const QString &name);

// The statements that make an empty database into a store of schema version 1:
// the domain, the tables, their generators and key triggers.
QStringList firstFormDdl();

// The POINTS column that counts a member's offer-1 rentals of one rental
// category: "A" and the category number. Formed from the number alone, so
// it is always a plain identifier and may stand in a statement.
QString pointsColumn(qint64 catId);

} // namespace schema

// Declares on the table component a field for each stored column of its table,
// with the field kind and size, required flag and display format described above.
void addDeclaredFields(Table &table);
// The same on a data set over rows of the named table (a query on it).
void addDeclaredFields(DataSet &set, const QString &table);

} // namespace storedb
