/*
 * Keeps one declarative description of the store's tables and derives from it both the SQL that
 * creates them and the fields of the data sets that read them. Every column carries the upgrade
 * step that added it and, where they differ, its first and its current form, so the same entry
 * serves a database being created and one already upgraded. The description is built once, on the
 * first call of tables(), and shared from then on; the pointers given out by the look-ups point
 * into it. firstFormDdl() turns the tables of the first step into statements in the order they
 * have to run, and addDeclaredFields() turns the current columns into fields.
 */
#include "storedb/storeschema.h"

#include <list>
#include <stdexcept>

#include "storedb/datasource.h"
#include "storedb/table.h"

namespace storedb {
namespace schema {

// The text is placed straight behind the column name. Size and scale are used just where the type
// has them: size 15 with scale 2 gives NUMERIC(15,2). Bool names the domain D_BOOL instead of a
// built-in type, so the domain has to exist before a table with such a column is created.
QString SqlType::ddl() const
{
    switch (kind) {
    case Sql::Integer: return QStringLiteral("INTEGER");
    case Sql::SmallInt: return QStringLiteral("SMALLINT");
    case Sql::VarChar: return QStringLiteral("VARCHAR(%1)").arg(size);
    case Sql::Double: return QStringLiteral("DOUBLE PRECISION");
    case Sql::Numeric: return QStringLiteral("NUMERIC(%1,%2)").arg(size).arg(scale);
    case Sql::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(size).arg(scale);
    case Sql::Date: return QStringLiteral("DATE");
    case Sql::Time: return QStringLiteral("TIME");
    case Sql::Timestamp: return QStringLiteral("TIMESTAMP");
    case Sql::Memo: return QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 1000");
    case Sql::Bool: return QStringLiteral("D_BOOL");
    case Sql::None: break;
    }
    // Reached for Sql::None, which stands for "no type given" in firstType. It must not get as far
    // as SQL, so a column left without a type stops here.
    throw std::logic_error("column without a type");
}

// Several SQL types share one field type. Bool is read as an integer because D_BOOL is a SMALLINT
// holding 0 or 1, and the exact NUMERIC and DECIMAL types are read as Float like DOUBLE PRECISION.
FieldType SqlType::fieldType() const
{
    switch (kind) {
    case Sql::Integer:
    case Sql::SmallInt:
    case Sql::Bool: return FieldType::Integer;
    case Sql::VarChar: return FieldType::String;
    case Sql::Double:
    case Sql::Numeric:
    case Sql::Decimal: return FieldType::Float;
    case Sql::Date: return FieldType::Date;
    case Sql::Time: return FieldType::Time;
    case Sql::Timestamp: return FieldType::DateTime;
    case Sql::Memo: return FieldType::Memo;
    case Sql::None: break;
    }
    throw std::logic_error("column without a type");
}

// Quoting is needed because some names hold a blank (EXPIRY DATE) or are SQL keywords (GROUP). A
// quoted name is case-sensitive in the database, so SQL written elsewhere has to spell it exactly
// as declared here.
QString Column::quotedName() const { return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"'); }

namespace {

// Shared by the current and the first form of a column, so that the two can differ in name and
// type but not in default or NOT NULL.
QString columnDefinition(const QString &quotedName, const SqlType &type, const char *defaultValue, bool notNull)
{
    // The default is pasted in as SQL, so a text default would need its own single quotes. A null
    // pointer means no DEFAULT clause at all, which differs from a default of "0".
    QString def = quotedName + QLatin1Char(' ') + type.ddl();
    if (defaultValue)
        def += QStringLiteral(" DEFAULT ") + QLatin1String(defaultValue);
    // NOT NULL has to follow DEFAULT; Firebird's grammar does not take them the other way round.
    if (notNull)
        def += QStringLiteral(" NOT NULL");
    return def;
}

} // namespace

// The column as it stands after all steps. For NNPASSWORD of WORKERS this is "NNPASSWORD"
// VARCHAR(44), while firstDefinition() gives "NPASSWORD" VARCHAR(30).
QString Column::definition() const { return columnDefinition(quotedName(), type, defaultValue, notNull); }

QString Column::firstDefinition() const
{
    // Name and type fall back separately: LABELHEIGHT of BARCODE changed only its type, so it
    // keeps its name here and comes out as "LABELHEIGHT" INTEGER.
    const QString first = firstName ? QLatin1Char('"') + QLatin1String(firstName) + QLatin1Char('"') : quotedName();
    return columnDefinition(first, firstType.kind != Sql::None ? firstType : type, defaultValue, notNull);
}

// Matches the current name without regard to case, not firstName, and finds dropped columns too; a
// caller that wants live columns has to look at droppedAt. The pointer is into this table's own
// vector and is null when nothing matches.
const Column *TableDef::column(const QString &columnName) const
{
    for (const Column &c : columns)
        if (columnName.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Leaves out columns that a later step drops and keeps the declared order of the rest. The
// pointers lead into columns, so they last as long as this TableDef is neither changed nor
// destroyed.
std::vector<const Column *> TableDef::currentColumns() const
{
    std::vector<const Column *> out;
    for (const Column &c : columns)
        if (c.droppedAt == Step::None)
            out.push_back(&c);
    return out;
}

// Builds the table as it looked at the step that introduced it, not as it looks now. Columns later
// dropped are therefore included, such as PASSWORD of WORKERS, and each one appears in its first
// form.
QString TableDef::createSql() const
{
    QStringList defs;
    for (const Column &c : columns) {
        // Columns of later steps are left to those steps: SUBSCRIBERS is created without RPLAN,
        // which belongs to MemberRentalPlan. Creating it here as well would make the later
        // addition fail on a duplicate column.
        if (c.since != since)
            continue;
        QString def = c.firstDefinition();
        // Schema version 1 declares its keys with the column; the tables the
        // upgrade makes get a named constraint of their own afterwards.
        if (since == Step::FirstForm && key && qstrcmp(c.name, key) == 0)
            def += QStringLiteral(" PRIMARY KEY");
        defs << def;
    }
    // Both values go in with one arg() call, so a percent sign inside the column list would not be
    // taken for a place marker.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), defs.join(QStringLiteral(", ")));
}

// Needs a table with a key, and its generator must exist when the statement runs. A number is
// drawn only if the insert left the key NULL, so rows that bring their own number keep it, but the
// generator does not advance for them.
QString TableDef::triggerSql() const
{
    // The body holds semicolons, so the statement has to be sent whole and not split at them. The
    // key stands unquoted, which the database folds to upper case; this matches the quoted column
    // because the key names are upper case and without blanks.
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION 0 AS BEGIN"
                          " IF (NEW.%3 IS NULL) THEN NEW.%3 = GEN_ID(%4, 1); END")
        .arg(trigger(), QLatin1String(name), QLatin1String(key), generator());
}

// An index is either computed, where on is one SQL expression, or plain, where on is a
// comma-separated list of column names.
QString TableDef::indexSql(const Index &index) const
{
    // The expression goes in as written, since quoting LOWER(ID) as a whole would turn it into a
    // column name. A query has to use the same expression for the database to choose this index.
    if (index.computed)
        return QStringLiteral("CREATE INDEX %1 ON %2 COMPUTED BY (%3)")
            .arg(QLatin1String(index.name), QLatin1String(name), QLatin1String(index.on));
    // Each name is trimmed before it is quoted, because a blank inside the quotes would belong to
    // the name: "RETURNED, TRANSID" becomes "RETURNED", "TRANSID". The order is kept, as it
    // decides which searches the index can serve.
    QStringList segments;
    for (const QString &column : QString::fromLatin1(index.on).split(QLatin1Char(',')))
        segments << QLatin1Char('"') + column.trimmed() + QLatin1Char('"');
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.descending ? QStringLiteral("DESCENDING ") : QString(), QLatin1String(index.name),
             QLatin1String(name), segments.join(QStringLiteral(", ")));
}

namespace {

// Column builder, so each column reads as one line of the table below.
struct Col {
    // Each setter changes this column and returns the builder, so calls chain on a temporary; the
    // finished column is copied out before the temporary ends.
    Column c{};
    Col(const char *name, SqlType type)
    {
        c.name = name;
        c.type = type;
    }
    Col &at(Step step) { c.since = step; return *this; }
    Col &byDefault(const char *value) { c.defaultValue = value; return *this; }
    Col &notNull() { c.notNull = true; return *this; }
    Col &required() { c.required = true; return *this; }
    // The two flags act in different places: notNull goes into the DDL, required goes to the field
    // in addDeclaredFields(). Either may stand alone: most generated keys are only notNull, while
    // the return times of CLOSDAYS are only required.
    Col &mandatory() { return notNull().required(); }
    Col &money() { return format(kMoneyFormat); }
    Col &format(const char *pattern) { c.format = pattern; return *this; }
    Col &noField() { c.field = false; return *this; }
    // The value is SQL text, so a literal carries its own quotes. It is separate from the default
    // because a default serves later inserts; rows that already exist read NULL in a newly added
    // nullable column.
    Col &fillExisting(const char *value) { c.fillExisting = value; return *this; }
    // For a column that was renamed as well as retyped; the overload below leaves firstName null,
    // so the name is taken as unchanged.
    Col &firstAs(const char *name, SqlType type) { c.firstName = name; c.firstType = type; return *this; }
    Col &firstAs(SqlType type) { c.firstType = type; return *this; }
    Col &retypedAt(Step step) { c.retypedAt = step; return *this; }
    // Also switches the field off, so that no data set asks for a column that is gone. The entry
    // itself has to stay, because createSql() still needs it to build the table's first form.
    Col &droppedAt(Step step) { c.droppedAt = step; c.field = false; return *this; }
    // Implicit on purpose: it lets brace lists of Col fill a vector of Column, and lets the loops
    // below push what their lambdas return.
    operator Column() const { return c; }
};

const SqlType Int{Sql::Integer};
const SqlType Small{Sql::SmallInt};
const SqlType Dbl{Sql::Double}; // amounts of schema version 1 (FLOAT is only 32-bit)
const SqlType Day{Sql::Date};
const SqlType TimeOfDay{Sql::Time};
const SqlType Stamp{Sql::Timestamp};
const SqlType Memo{Sql::Memo};
const SqlType Bool{Sql::Bool};
// The length counts characters, not bytes; the bytes needed depend on the database's character
// set.
SqlType varchar(int n) { return {Sql::VarChar, n}; }
// p is the total number of digits and s those behind the point, so numeric(15, 2) leaves 13 digits
// before it.
SqlType numeric(int p, int s) { return {Sql::Numeric, p, s}; }
SqlType decimal(int p, int s) { return {Sql::Decimal, p, s}; }

// Names made by a loop (DAY8 to DAY30, the import columns) live here.
const char *keptName(const QString &name)
{
    // Column holds bare char pointers, so a name built in a loop needs storage that outlives the
    // loop. A list does not move its elements as it grows, which keeps earlier pointers valid. The
    // list is finished before the table description that uses it, so it is also destroyed after
    // it.
    static std::list<QByteArray> names;
    names.push_back(name.toLatin1());
    return names.back().constData();
}

// Columns name1..nameN, each from make(name).
template <typename Make>
void numbered(std::vector<Column> &into, const char *prefix, int from, int to, Make make)
{
    // Both ends are included: "DAY", 8, 30 adds 23 columns, DAY8 to DAY30. A range with from above
    // to adds nothing.
    for (int i = from; i <= to; ++i)
        into.push_back(make(keptName(QLatin1String(prefix) + QString::number(i))));
}

// The seven weekday columns prefix+SUN .. prefix+SAT (Sunday first), or
// RETMON .. RETSUN (Monday first) for the return times.
template <typename Make>
void weekdays(std::vector<Column> &into, const char *prefix, const QStringList &days, Make make)
{
    // The list's order becomes the column order, and its spellings become part of the names:
    // prefix OFFER2 gives OFFER2SUN, OFFER2MON and so on, with Thursday as OFFER2THUR.
    for (const QString &d : days)
        into.push_back(make(keptName(QLatin1String(prefix) + d)));
}

// Set up with the other globals of this unit and read when tables() is first called, so that call
// must not come from the initialiser of a global elsewhere, which may run earlier.
const QStringList kSundayFirst = {QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"),
                                  QStringLiteral("WED"), QStringLiteral("THUR"), QStringLiteral("FRI"),
                                  QStringLiteral("SAT")};
const QStringList kMondayFirst = {QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"),
                                  QStringLiteral("THUR"), QStringLiteral("FRI"), QStringLiteral("SAT"),
                                  QStringLiteral("SUN")};

// Each entry gives name, first step, key column, source of the key, columns and indexes. A new
// column goes at the end of its table with at() naming its step. Neighbours of the same step may
// stand in any order, but a column placed after one of a later step makes the closing check throw,
// and then tables() fails for every caller.
std::vector<TableDef> describeStore()
{
    using S = Step;
    std::vector<TableDef> t;

    // Key::Generator gives the table a generator but no trigger, so nothing in the database fills
    // SUBSID; an insert without it fails on NOT NULL.
    t.push_back({"SUBSCRIBERS", S::FirstForm, "SUBSID", Key::Generator, {
        Col("SUBSID", Int).notNull(),
        Col("ID", varchar(60)).mandatory(),
        Col("FIRSTNAME", varchar(40)),
        Col("LASTNAME", varchar(40)),
        Col("INITIAL", varchar(1)),
        Col("PASSWORD", varchar(100)),
        Col("TEL", varchar(30)),
        Col("ADDRESS", varchar(250)),
        Col("NEXTOFKIN", varchar(40)),
        Col("SSN", varchar(40)),
        Col("SERVICETYPE", Small),
        Col("EXPIRY DATE", Day),
        Col("ACCBAL", Dbl).money(),
        Col("EMAIL", varchar(50)),
        Col("COMMENT", varchar(250)),
        Col("CREDIT CARD", varchar(50)),
        Col("CCEXPIRY", Day),
        Col("DOB", Day),
        Col("JOINDATE", Day),
        Col("STATUS", Small),
        Col("PRERENTALS", Small),
        Col("PICFILE", varchar(250)),
        Col("DAT1", varchar(100)),
        Col("DAT2", varchar(100)),
        Col("DAT3", varchar(100)),
        Col("DAT4", varchar(100)),
        Col("RPLAN", Int).at(S::MemberRentalPlan).byDefault("0"),
    }, {{"IDX_SUBSCRIBERS_LOWER_ID", "LOWER(ID)", true},
        // The search lists are ordered by the field searched: read in an
        // index's order, the first page is there without sorting the table.
        {"IDX_SUBSCRIBERS_FIRSTNAME", "FIRSTNAME"}, {"IDX_SUBSCRIBERS_LASTNAME", "LASTNAME"},
        {"IDX_SUBSCRIBERS_TEL", "TEL"}, {"IDX_SUBSCRIBERS_EMAIL", "EMAIL"}, {"IDX_SUBSCRIBERS_ID", "ID"}}});

    // Category columns "A" + CATID are added and dropped with the categories.
    t.push_back({"POINTS", S::FirstForm, nullptr, Key::None, {
        Col("SUBSID", Int),
        Col("PTS", Int),
    }, {{"IDX_POINTS_SUBSID", "SUBSID"}}});

    // An insert that leaves TRANSID out stores -1, not NULL, so a search for rows without a
    // transaction number has to look for -1 as well.
    t.push_back({"ACCOUNTS", S::FirstForm, "ACCID", Key::Generator, {
        Col("ACCID", Int).notNull(),
        Col("SUBSID", Int),
        Col("ITEM", varchar(200)),
        Col("AMOUNT", Dbl).money(),
        Col("TAX1", Dbl).money(),
        Col("TAX2", Dbl).money(),
        Col("NOTES", varchar(200)),
        Col("TDATE", Day),
        Col("TYPE", Small),
        Col("TRANSID", Int).at(S::AccountTransaction).byDefault("-1"),
    }, {{"IDX_ACCOUNTS_SUBSID", "SUBSID"}, {"IDX_ACCOUNTS_TRANSID", "TRANSID"}}});

    // The table is first created up to GROUP. The discount and tax columns come with
    // ItemDiscounts, DISCOUNTX with ItemThirdDiscount and the rest with ItemDetails, and their
    // order here has to follow those steps.
    t.push_back({"INVENTORY", S::FirstForm, "FILMID", Key::Generator, {
        Col("FILMID", Int).notNull(),
        Col("TITLE", varchar(150)),
        Col("CATID", Int),
        Col("GENRE", varchar(150)),
        Col("RATING", varchar(50)),
        Col("LASTRENTED", Day),
        Col("REF", varchar(60)).mandatory(),
        Col("DIRECTOR", varchar(100)),
        Col("RELYEAR", Day),
        Col("COSTPRICE", Dbl).money(),
        Col("PURCHASEDATE", Day),
        Col("DAT1", varchar(150)),
        Col("DAT2", varchar(150)),
        Col("DAT3", varchar(150)),
        Col("COMMENT", varchar(240)),
        Col("STATUS", Int),
        Col("LOCATION", varchar(100)),
        Col("DUE", Day),
        Col("STATE", Int),
        Col("RENTPRICE", Dbl).format("###,##.00"),
        Col("AVAIL", varchar(200)),
        Col("SELLPRICE", Dbl).money(),
        Col("ACTORS", varchar(200)),
        Col("FORMAT", Small),
        Col("GROUP", varchar(40)),
        Col("DISCOUNTA", numeric(15, 2)).at(S::ItemDiscounts).byDefault("0").retypedAt(S::ItemThirdDiscount),
        Col("DISCOUNTP", numeric(15, 3)).at(S::ItemDiscounts).byDefault("0").retypedAt(S::ItemThirdDiscount),
        Col("TAX1", Int).at(S::ItemDiscounts).byDefault("1"),
        Col("TAX2", Int).at(S::ItemDiscounts).byDefault("1"),
        Col("DISCOUNTX", numeric(15, 2)).at(S::ItemThirdDiscount).byDefault("0"),
        Col("SYNOPSIS", Memo).at(S::ItemDetails),
        Col("NOTES", Memo).at(S::ItemDetails),
        Col("IMAGE", varchar(255)).at(S::ItemDetails),
        Col("LANGUAGE", varchar(100)).at(S::ItemDetails),
        Col("RUNTIMES", varchar(40)).at(S::ItemDetails),
        Col("STUDIO", varchar(100)).at(S::ItemDetails),
        Col("PRODUCER", varchar(100)).at(S::ItemDetails),
        Col("SCREENFORMAT", varchar(50)).at(S::ItemDetails),
        Col("AWARDS", varchar(100)).at(S::ItemDetails),
    }, {{"IDX_INVENTORY_LOWER_REF", "LOWER(REF)", true},
        // The orders of the item search list (see SUBSCRIBERS).
        {"IDX_INVENTORY_REF", "REF"}, {"IDX_INVENTORY_TITLE", "TITLE"}, {"IDX_INVENTORY_RATING", "RATING"},
        {"IDX_INVENTORY_ACTORS", "ACTORS"}, {"IDX_INVENTORY_GENRE", "GENRE"},
        {"IDX_INVENTORY_LOCATION", "LOCATION"}}});

    {
        std::vector<Column> c = {
            Col("CATID", Int).mandatory(),
            Col("NAME", varchar(50)),
            Col("PRICE", Dbl).money(),
            Col("LATEFEE", Dbl).money(),
            Col("DURATION", Small),
        };
        // The first seven days belong to the first form of the table and are DOUBLE PRECISION,
        // unlike the later ones below.
        numbered(c, "DAY", 1, 7, [](const char *n) { return Col(n, Dbl).money(); });
        for (Column x : {Col("DEFAULTT", Int), Col("SCHEME", Int), Col("WEEKEND", Dbl).money(), Col("OFFER1", Small),
                         Col("OFFER3", Small), Col("OFFER5", Small), Col("OFFER1COUNT", Int)})
            c.push_back(x);
        // These cannot stand next to DAY7, where a reader would look for them: they came with
        // LongRentalPrices and so follow the last column of the first form, OFFER1COUNT. Code that
        // goes by column position must not expect DAY8 right behind DAY7.
        numbered(c, "DAY", 8, 30, [](const char *n) {
            return Col(n, decimal(15, 2)).at(S::LongRentalPrices).byDefault("0").money();
        });
        t.push_back({"MEDIACATEGORY", S::FirstForm, "CATID", Key::Generator, c, {}});
    }

    // DISCOUNTP was first made with two decimals and later widened: firstDefinition() gives
    // NUMERIC(15,2) DEFAULT 0 and definition() gives NUMERIC(15,3) DEFAULT 0.
    t.push_back({"PRODUCTS", S::FirstForm, "PRODID", Key::Generator, {
        Col("PRODID", Int).notNull(),
        Col("ID", varchar(40)).mandatory(),
        Col("NAME", varchar(70)).mandatory(),
        Col("PRICE", Dbl).mandatory().money(),
        Col("CATEGORY", varchar(70)),
        Col("TAXED", Small),
        Col("INFO", varchar(200)),
        Col("STOCKLEVEL", Small),
        Col("REORDERLEVEL", Small),
        Col("ORDERLEVEL", Small),
        Col("SUPPLIER", varchar(100)),
        Col("SPHONE", varchar(70)),
        Col("UNITCOST", Dbl).money(),
        Col("OUNITCOST", Dbl).money(),
        Col("OUNITCOUNT", Int),
        Col("SUPSTOCKNUMBER", varchar(100)),
        Col("DISCOUNTA", numeric(15, 2)).at(S::ProductDiscounts).byDefault("0").retypedAt(S::ProductThirdDiscount),
        Col("DISCOUNTP", numeric(15, 3)).at(S::ProductDiscounts).byDefault("0").firstAs(numeric(15, 2))
            .retypedAt(S::ProductThirdDiscount),
        Col("TAX1", Int).at(S::ProductDiscounts).byDefault("1"),
        Col("TAX2", Int).at(S::ProductDiscounts).byDefault("1"),
        Col("DISCOUNTX", numeric(15, 2)).at(S::ProductThirdDiscount),
    }, {{"IDX_PRODUCTS_LOWER_ID", "LOWER(ID)", true},
        // The orders of the product search list (see SUBSCRIBERS).
        {"IDX_PRODUCTS_NAME", "NAME"}, {"IDX_PRODUCTS_CATEGORY", "CATEGORY"},
        {"IDX_PRODUCTS_SUPPLIER", "SUPPLIER"}, {"IDX_PRODUCTS_ID", "ID"}}});

    {
        std::vector<Column> c = {
            Col("WID", Int).mandatory(),
            Col("FIRSTNAME", varchar(40)),
            Col("LASTNAME", varchar(40)),
            Col("ID", varchar(60)),
        };
        // None of these has a default, so an insert into WORKERS has to give a value for all ten
        // or the database refuses it.
        for (const char *right : {"REPORTS", "RENT", "ITEMS", "PRODUCTS", "RENTALS", "ACCOUNTS", "PROGOPTIONS",
                                  "MODUSERS", "VOIDTRANS", "MEMBERS"})
            c.push_back(Col(right, Small).mandatory());
        // NPASSWORD names two columns in turn: first the text column now called NNPASSWORD, later
        // the integer at the end. The text column has to be renamed before the integer one is
        // added, as a table cannot hold the name twice. column("NPASSWORD") finds the integer one.
        for (Column x : {
                 // The plain password of schema version 1, enciphered into NNPASSWORD by the move.
                 Col("PASSWORD", varchar(30)).droppedAt(S::WorkerPasswordMove),
                 // Wide enough for the enciphered form of any 30-character
                 // old password (Base64 of 30 bytes is 40 characters).
                 Col("NNPASSWORD", varchar(44)).at(S::WorkerTextPassword).firstAs("NPASSWORD", varchar(30))
                     .retypedAt(S::WiderWorkerPassword),
                 Col("XTENDED", Int).at(S::WorkerExtendedRentals).byDefault("1").fillExisting("1"),
                 Col("NPASSWORD", Int).at(S::WorkerEncipheredPassword).byDefault("1"),
             })
            c.push_back(x);
        t.push_back({"WORKERS", S::FirstForm, "WID", Key::Generator, c, {}});
    }

    {
        std::vector<Column> c = {
            Col("TRANSID", Int).notNull(),
            Col("SUBSID", Int),
            Col("WID", Int),
            Col("TDATE", Day),
            Col("TRANSTYPE", Int),
        };
        for (const char *amount : {"SUBTOTAL", "TAX1", "TAX2", "TOTAL", "CASH", "CHECKS", "OTHER", "CREDIT", "DEBIT",
                                   "TENDERED", "CCARD", "CHANGE", "SELLPRICE"})
            c.push_back(Col(amount, Dbl).money());
        // INVOICE is marked noField, so the database has the column but addDeclaredFields() makes
        // no field for it; reading it takes a query of its own.
        for (Column x : {
                 Col("POINTS", Int),
                 Col("COMMENT", Memo).at(S::TransactionPayments),
                 Col("CHECKNO", varchar(255)).at(S::TransactionPayments),
                 Col("GIFT", decimal(15, 2)).at(S::TransactionPayments).byDefault("0"),
                 Col("CREDITNO", varchar(255)).at(S::TransactionPayments),
                 Col("DEBITNO", varchar(255)).at(S::TransactionPayments),
                 Col("GIFTCODE", varchar(100)).at(S::TransactionPayments),
                 Col("DISCOUNT", decimal(15, 2)).at(S::TransactionPayments).byDefault("0"),
                 Col("DCARD", decimal(15, 2)).at(S::TransactionPayments).byDefault("0"),
                 Col("INVOICE", varchar(100)).at(S::TransactionPayments).noField(),
                 Col("FAMID", Int).at(S::RentalFamilyMember).byDefault("-1"),
             })
            c.push_back(x);
        t.push_back({"TRANS", S::FirstForm, "TRANSID", Key::Generator, c,
                     {{"IDX_TRANS_SUBSID", "SUBSID"}, {"IDX_TRANS_TDATE", "TDATE"}}});
    }

    // The trigger fills LOGID when an insert leaves it out. That goes together with NOT NULL
    // because the database checks the constraint after the BEFORE INSERT trigger has run.
    t.push_back({"FILMLOG", S::FirstForm, "LOGID", Key::Trigger, {
        Col("LOGID", Int).notNull(),
        Col("TRANSID", Int),
        Col("FILMID", Int),
        Col("RETURNED", Small),
        Col("SUBTOTAL", Dbl),
        Col("TAX1", Dbl),
        Col("TAX2", Dbl),
        Col("TOTAL", Dbl),
        Col("DUEDATE", Stamp),
        Col("PREPAID", Int).at(S::PrepaidRentalLines),
        Col("RETDATE", Stamp).at(S::ReturnDates),
    }, {{"IDX_FILMLOG_TRANSID", "TRANSID"}, {"IDX_FILMLOG_FILMID", "FILMID"},
        // The lines still out, alone or of a transaction or an item: with
        // the flag first, a look-up by transaction or item finds only its
        // own open lines, never every open line of the store.
        {"IDX_FILMLOG_OUT_TRANSID", "RETURNED, TRANSID"}, {"IDX_FILMLOG_OUT_FILMID", "RETURNED, FILMID"}}});

    t.push_back({"SALES", S::FirstForm, "SALESID", Key::Trigger, {
        Col("SALESID", Int).notNull(),
        Col("TRANSREF", Int),
        Col("PRODID", Int),
        Col("QTY", Int),
        Col("SUBTOTAL", Dbl).money(),
        Col("TAX1", Dbl).money(),
        Col("TAX2", Dbl).money(),
        Col("TOTAL", Dbl).money(),
        Col("RENTALSALE", Small),
        Col("PRODUCT", varchar(100)),
        // The AVAIL a sold rental item had before the sale, which a void of
        // the sale gives back; NULL on sales of products and of older releases.
        Col("OLDAVAIL", varchar(100)).at(S::VoidRecords),
    }, {{"IDX_SALES_TRANSREF", "TRANSREF"}}});

    t.push_back({"RENEWALS", S::FirstForm, "RENID", Key::Generator, {
        Col("RENID", Int).notNull(),
        Col("TRANSID", Int),
        Col("LOGID", Int),
        Col("FILMID", Int),
        Col("RENTED", Day),
        Col("OLDDUE", Stamp),
        Col("NEWDUE", Stamp),
        Col("COST", Dbl),
    }, {{"IDX_RENEWALS_TRANSID", "TRANSID"}}});

    // The dates here are plain days, while DUEDATE of FILMLOG is a timestamp, so comparing the two
    // has to allow for the time of day.
    t.push_back({"RESERVATIONS", S::FirstForm, "RESID", Key::Generator, {
        Col("RESID", Int).notNull(),
        Col("CUSTID", Int),
        Col("FILMID", Int),
        Col("RENTALDATE", Day),
        Col("TAGGED", Int),
        Col("DURATION", Int),
        Col("DUEDATE", Day),
    }, {{"IDX_RESERVATIONS_FILMID", "FILMID"}, {"IDX_RESERVATIONS_RENTALDATE", "RENTALDATE"}}});

    // Key::Declared means a primary key with neither generator nor trigger: the code that inserts
    // a row chooses SID itself, and a number already taken is refused.
    t.push_back({"SETUP", S::FirstForm, "SID", Key::Declared, {
        Col("SID", Small).mandatory(),
        Col("STR", varchar(100)),
        Col("INTT", Int),
    }, {}});

    {
        std::vector<Column> c;
        weekdays(c, "", kSundayFirst, [](const char *n) { return Col(n, Small); });
        for (Column x : {Col("START", varchar(10)), Col("ENDD", varchar(10)), Col("TAX1", varchar(10)),
                         Col("TAX2", varchar(10)), Col("ALWAYSDEFAULT", Small)})
            c.push_back(x);
        // Stores that had no return times get the latest one, 11 PM.
        weekdays(c, "RET", kMondayFirst, [](const char *n) {
            // The inner quotes make the value a TIME literal in SQL. The column itself stays
            // nullable; required applies to the data set's field only.
            return Col(n, TimeOfDay).at(S::ReturnTimes).required().fillExisting("'23:00:00'");
        });
        for (Column x : {Col("RENTPLAN1", numeric(15, 2)).at(S::RentalPlanCharges).byDefault("0").format("#,##0.00"),
                         Col("RENTPLAN2", numeric(15, 2)).at(S::RentalPlanCharges).byDefault("0")})
            c.push_back(x);
        // Without a key, createSql() adds no PRIMARY KEY and firstFormDdl() makes no generator, so
        // the database does not stop a second row.
        t.push_back({"CLOSDAYS", S::FirstForm, nullptr, Key::None, c, {}});
    }

    {
        // OFFER2AMOUNT shows how the flags add up: its definition reads "OFFER2AMOUNT" DOUBLE
        // PRECISION DEFAULT 0 NOT NULL, so an insert may leave it out, whereas OFFER1DAYS has no
        // default and must be given.
        std::vector<Column> c = {
            Col("OFFER1DAYS", Int).mandatory(),
            Col("OFFER1SAMECAT", Small),
            Col("OFFER2DAYS", Int).mandatory(),
            Col("OFFER2ITEMS", Int).mandatory(),
            Col("OFFER2AMOUNT", Dbl).byDefault("0").mandatory().money(),
        };
        weekdays(c, "OFFER2", kSundayFirst, [](const char *n) { return Col(n, Small); });
        weekdays(c, "OFFER3", kSundayFirst, [](const char *n) { return Col(n, Small); });
        for (Column x : {Col("OFFER3X", Int).mandatory(), Col("OFFER3Y", Int).mandatory(), Col("OFFER4ACTIVE", Small),
                         Col("OFFER5X", Int).mandatory()})
            c.push_back(x);
        // Unlike the day columns of OFFER2 and OFFER3, these refuse NULL and have no default, so
        // an insert has to set all seven.
        weekdays(c, "OFFER6", kSundayFirst, [](const char *n) { return Col(n, Small).mandatory(); });
        t.push_back({"OFFERS", S::FirstForm, nullptr, Key::None, c, {}});
    }

    // The mandatory columns have no defaults, so the first row has to be inserted with all of them
    // filled; a partial insert followed by an update does not work.
    t.push_back({"PDATA", S::FirstForm, nullptr, Key::None, {
        Col("POLPORTTYPE", Int),
        Col("POLPORTNUM", Int),
        Col("POLBAUD", Int),
        Col("POLDATA", Int).mandatory(),
        Col("POLSTOP", Int).mandatory(),
        Col("POLPARITY", varchar(10)).mandatory(),
        Col("POLCONNECTED", Small),
        Col("POLDISPTYPE", Int).mandatory(),
        Col("DRWPORTTYPE", Int).mandatory(),
        Col("DRWPORTNUM", Int).mandatory(),
        Col("DRWBAUD", Int).mandatory(),
        Col("DRWDATA", Int).mandatory(),
        Col("DRWSTOP", Int).mandatory(),
        Col("DRWCONNECTED", Small),
        Col("DRWPARITY", varchar(10)).mandatory(),
        Col("DRWCONTSTR", varchar(30)),
        Col("DRWCHECKS", Small),
        Col("DRWCCARD", Small),
        Col("POLTRANSSTART2", varchar(20)),
        Col("POLDEFAULT1", varchar(20)),
        Col("POLDEFAULT2", varchar(20)),
        Col("POLTRANSSTART1", varchar(20)),
        Col("SERVERNAME", varchar(100)),
        Col("USERNAME", varchar(50)),
        Col("EMAIL", varchar(100)),
        Col("TNAME", varchar(100)),
        Col("PORT", Int),
        Col("PASS", varchar(100)),
    }, {}});

    // Firebird limits a VARCHAR to 32765 bytes. 10000 characters fit at up to three bytes each
    // (30000), but not at the four that UTF8 reserves (40000), so the database's character set
    // matters for this table.
    t.push_back({"MAIL", S::FirstForm, "MID", Key::Declared, {
        Col("MID", Int).notNull(),
        Col("SUBJECT", varchar(255)),
        Col("INTRODUCTION", varchar(10000)),
        Col("SIGNOFF", varchar(10000)),
        Col("DTYPE", varchar(100)),
    }, {}});

    // LABELHEIGHT began as INTEGER and became DOUBLE PRECISION at LabelHeightFraction; a database
    // still before that step cannot keep the fraction of a height.
    t.push_back({"BARCODE", S::FirstForm, nullptr, Key::None, {
        Col("TYPE", varchar(20)),
        Col("ALIGNMENT", Int),
        Col("FONTSIZE", Int),
        Col("INFOSHOW", Int),
        Col("VISIBLE", Small).byDefault("1"),
        Col("BOLD", Small),
        Col("HEIGHT", Int),
        Col("LABELHEIGHT", Dbl).firstAs(Int).retypedAt(S::LabelHeightFraction),
        Col("YPOS", Dbl),
    }, {}});

    {
        std::vector<Column> c;
        // Forty text columns of the same width, their names held by keptName().
        numbered(c, "", 1, 40, [](const char *n) { return Col(n, varchar(255)); });
        t.push_back({"IMPTEMP", S::FirstForm, nullptr, Key::None, c, {}});
    }

    // A table made by a later step names that step twice: for itself and on each column. A column
    // without at() would not match the table's step, and createSql() would leave it out.
    t.push_back({"FAMILY", S::Family, "FAMID", Key::Trigger, {
        Col("FAMID", Int).at(S::Family).notNull(),
        Col("SUBSID", Int).at(S::Family),
        Col("DOB", Day).at(S::Family),
        Col("NAME", varchar(200)).at(S::Family),
    }, {}});

    // Held amounts keep every unit of the money they hold, so that a recalled
    // line comes back with the amounts it was held with; they kept two
    // places at first.
    const SqlType heldAmount = numeric(18, 4);
    {
        std::vector<Column> c = {
            Col("HDID", Int).at(S::HeldLines).mandatory(),
            Col("HID", Int).at(S::HeldLines).mandatory(),
            Col("ITEMID", Int).at(S::HeldLines),
            Col("ITYPE", Int).at(S::HeldLines),
        };
        // Two places lost part of an amount: 1.2345 came back as 1.23. NUMERIC(18,4) keeps all
        // four decimals and still has 14 digits before the point, one more than NUMERIC(15,2), so
        // the old values fit.
        for (const char *amount : {"PRICE", "SUBTOTAL", "TAX1", "TAX2"})
            c.push_back(Col(amount, heldAmount).at(S::HeldLines).firstAs(numeric(15, 2))
                            .retypedAt(S::HeldAmountsToTheUnit));
        for (const char *count : {"QTY", "DAYS", "ISPREPAID", "OF1", "OF2", "OF3", "OF4"})
            c.push_back(Col(count, Int).at(S::HeldLines));
        // OFFER4AMT stands before OFFER2AMT because its step came first; putting them in number
        // order would make the closing check throw.
        for (Column x : {
                 Col("OF3AMT", heldAmount).at(S::HeldLines).firstAs(numeric(15, 2))
                     .retypedAt(S::HeldAmountsToTheUnit),
                 Col("ISPREPBUYING", Int).at(S::HeldLines),
                 Col("OFFER4AMT", heldAmount).at(S::HeldOffer4Amount).byDefault("0").firstAs(decimal(15, 2))
                     .retypedAt(S::HeldAmountsToTheUnit),
                 Col("OFFER2AMT", heldAmount).at(S::HeldOffer2Amount).byDefault("0").firstAs(decimal(15, 2))
                     .retypedAt(S::HeldAmountsToTheUnit),
                 Col("RENTALSALE", Int).at(S::HeldRentalSale),
             })
            c.push_back(x);
        t.push_back({"HDETAIL", S::HeldLines, "HDID", Key::Trigger, c, {{"IDX_HDETAIL_HID", "HID"}}});
    }

    // Firebird reads an index in one direction only, so the descending index on HID serves a
    // search for the highest number, which the ascending index of a key cannot. DISCOUNTP declares
    // all its four digits behind the point, so it is meant for a fraction such as 0.1250, not for
    // 12.5.
    t.push_back({"HTABLE", S::HeldTransactions, "HID", Key::Trigger, {
        Col("HID", Int).at(S::HeldTransactions).mandatory(),
        Col("TDATE", Day).at(S::HeldTransactions),
        Col("TTIME", TimeOfDay).at(S::HeldTransactions),
        Col("SUBSID", Int).at(S::HeldTransactions),
        Col("SUBTOTAL", heldAmount).at(S::HeldTransactions).firstAs(numeric(15, 2))
            .retypedAt(S::HeldAmountsToTheUnit),
        Col("WID", Int).at(S::HeldTransactions),
        Col("DISCOUNTX", heldAmount).at(S::HeldDiscount).firstAs(numeric(15, 2)).retypedAt(S::HeldAmountsToTheUnit),
        Col("COMMENT", Memo).at(S::HeldComment),
        Col("DISCOUNTP", decimal(4, 4)).at(S::HeldComment).byDefault("0"),
        Col("FAMID", Int).at(S::HeldFamilyMember),
    }, {{"IDX_HTABLE_HID_DESC", "HID", false, true}}});

    {
        // The number columns with default -1 store that value when an insert leaves them out,
        // while TRANSID and the dates store NULL; a query for missing values has to treat the two
        // differently.
        std::vector<Column> c = {
            Col("DTID", Int).at(S::ArchiveTables).mandatory(),
            Col("DDATE", Day).at(S::ArchiveTables),
            Col("DWID", Int).at(S::ArchiveTables).byDefault("-1"),
            Col("TRANSID", Int).at(S::ArchiveTables),
            Col("WID", Int).at(S::ArchiveTables).byDefault("-1"),
            Col("TDATE", Day).at(S::ArchiveTables),
            Col("SUBSID", Int).at(S::ArchiveTables).byDefault("-1"),
        };
        for (const char *amount : {"SUBTOTAL", "TAX1", "TAX2", "TOTAL"})
            c.push_back(Col(amount, decimal(15, 2)).at(S::ArchiveTables).byDefault("0"));
        t.push_back({"DELTRANS", S::ArchiveTables, "DTID", Key::Trigger, c, {}});
    }

    {
        std::vector<Column> c = {
            Col("DDID", Int).at(S::ArchiveTables).notNull(),
            Col("TTYPE", Int).at(S::ArchiveTables).byDefault("0"),
        };
        for (const char *amount : {"SUBTOTAL", "TAX1", "TAX2", "TOTAL"})
            c.push_back(Col(amount, decimal(15, 2)).at(S::ArchiveTables).byDefault("0"));
        // RENTALSALE shows no default and no NOT NULL here, yet it has both: they come from the
        // domain D_BOOL, which also refuses values other than 0 and 1. An insert that leaves it
        // out stores 0.
        for (Column x : {
                 Col("DUEDATE", Day).at(S::ArchiveTables),
                 Col("ITEMID", Int).at(S::ArchiveTables).byDefault("-1"),
                 Col("QTY", Int).at(S::ArchiveTables).byDefault("0"),
                 Col("RENTALSALE", Bool).at(S::ArchiveTables),
                 Col("PTS", Int).at(S::ArchiveTables).byDefault("0"),
                 Col("DTID", Int).at(S::ArchiveTables),
             })
            c.push_back(x);
        t.push_back({"DELDETAIL", S::ArchiveTables, "DDID", Key::Trigger, c, {}});
    }

    // An insert that gives only TRANSID is enough: the amounts and PTS default to 0 and the
    // trigger supplies PREPID.
    t.push_back({"PREPAID", S::PrepaidPurchases, "PREPID", Key::Trigger, {
        Col("PREPID", Int).at(S::PrepaidPurchases).notNull(),
        Col("AMOUNT", numeric(15, 2)).at(S::PrepaidPurchases).byDefault("0"),
        Col("TAX1", numeric(15, 2)).at(S::PrepaidPurchases).byDefault("0"),
        Col("TAX2", numeric(15, 2)).at(S::PrepaidPurchases).byDefault("0"),
        Col("PTS", Int).at(S::PrepaidPurchases).byDefault("0"),
        Col("TRANSID", Int).at(S::PrepaidPurchases),
    }, {}});

    // The account items a payment settled (deleted from ACCOUNTS), kept as
    // they were under the payment's number (SETTLEDBY), so that a void of the
    // payment puts them back on the member's account.
    t.push_back({"SETTLED", S::VoidRecords, "SETID", Key::Trigger, {
        Col("SETID", Int).at(S::VoidRecords).notNull(),
        Col("SETTLEDBY", Int).at(S::VoidRecords),
        Col("ACCID", Int).at(S::VoidRecords),
        Col("SUBSID", Int).at(S::VoidRecords),
        Col("ITEM", varchar(200)).at(S::VoidRecords),
        Col("AMOUNT", Dbl).at(S::VoidRecords),
        Col("TAX1", Dbl).at(S::VoidRecords),
        Col("TAX2", Dbl).at(S::VoidRecords),
        Col("NOTES", varchar(200)).at(S::VoidRecords),
        Col("TDATE", Day).at(S::VoidRecords),
        Col("TYPE", Small).at(S::VoidRecords),
        Col("TRANSID", Int).at(S::VoidRecords),
    }, {{"IDX_SETTLED_SETTLEDBY", "SETTLEDBY"}, {"IDX_SETTLED_TRANSID", "TRANSID"}}});

    // One row: a known text enciphered with the store's pass phrase, so that
    // a database can tell which pass phrase its secrets were written under.
    t.push_back({"KEYCHECK", S::KeyCheck, nullptr, Key::None, {
        Col("CHECKTEXT", varchar(100)).at(S::KeyCheck).noField(),
    }, {}});

    // A table's columns stand in the order they were added, which is the
    // order of its rows' columns and of its data set's fields.
    for (const TableDef &table : t)
        for (size_t i = 1; i < table.columns.size(); ++i)
            if (table.columns[i].since < table.columns[i - 1].since || table.columns[i].since < table.since)
                throw std::logic_error(std::string("columns out of step order in ") + table.name);
    return t;
}

} // namespace

const std::vector<TableDef> &tables()
{
    // Initialised once even if several threads call at the same time. If describeStore() throws,
    // the variable stays unset and the next call builds the description again. Afterwards it does
    // not change, so pointers into it stay valid while the program runs.
    static const std::vector<TableDef> store = describeStore();
    return store;
}

// A plain search through the list, ignoring case; an unknown name gives null, which the caller has
// to check.
const TableDef *table(const QString &name)
{
    for (const TableDef &t : tables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Returns the statements in the order they have to run: domain, tables, generators, triggers.
// Indexes are not among them; they come from indexSql().
QStringList firstFormDdl()
{
    // No table of the first form uses the domain, but DELDETAIL, added at ArchiveTables, does and
    // relies on finding it.
    QStringList ddl = {QStringLiteral("CREATE DOMAIN D_BOOL AS SMALLINT DEFAULT 0 NOT NULL CHECK (VALUE IN (0,1))")};
    for (const TableDef &t : tables())
        if (t.since == Step::FirstForm)
            ddl << t.createSql();
    // Tables filled by a trigger need a generator as much as those whose numbers are drawn by the
    // program. A new generator stands at 0, so the first GEN_ID(..., 1) returns 1.
    for (const TableDef &t : tables())
        if (t.since == Step::FirstForm && (t.keyFrom == Key::Generator || t.keyFrom == Key::Trigger))
            ddl << QStringLiteral("CREATE GENERATOR %1").arg(t.generator());
    // Last, because a trigger names both its table and its generator. In the first form this
    // concerns FILMLOG and SALES.
    for (const TableDef &t : tables())
        if (t.since == Step::FirstForm && t.keyFrom == Key::Trigger)
            ddl << t.triggerSql();
    return ddl;
}

// Category 12 has the column A12 in POINTS. These columns are not part of the table's description,
// so neither column() nor addDeclaredFields() knows them.
QString pointsColumn(qint64 catId) { return QStringLiteral("A%1").arg(catId); }

} // namespace schema

// For a table that already knows its name; the name has to be one described above, or the call
// throws.
void addDeclaredFields(Table &table) { addDeclaredFields(table, table.TableName()); }

void addDeclaredFields(DataSet &set, const QString &table)
{
    // An unknown name is treated as a mistake in the program and throws, since going on would
    // leave the set without fields.
    const schema::TableDef *def = schema::table(table);
    if (!def)
        throw std::logic_error("no description of table " + table.toStdString());
    // Fields are added in the declared order of the columns, with dropped ones already left out;
    // columns marked noField are skipped as well.
    for (const schema::Column *c : def->currentColumns()) {
        if (!c->field)
            continue;
        Field *f = set.addField(QLatin1String(c->name), c->type.fieldType(), c->type.fieldSize());
        // Taken from required, not from notNull: LOGID of FILMLOG is NOT NULL in the database, but
        // its field must be allowed to stay empty for the trigger to fill it.
        f->setRequired(c->required);
        // Columns without a pattern keep the field's own way of showing values.
        if (c->format)
            f->setDisplayFormat(QLatin1String(c->format));
    }
}

} // namespace storedb
