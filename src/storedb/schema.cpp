/*
 * Builds a new store database in stages: the first-form tables, their settings rows, the schema
 * upgrade, and then the values that only the upgraded tables can hold. createStore drives the
 * whole sequence on one connection, and createBaseStore does the first two stages alone for a
 * caller that wants the older form. The schema definitions supply the table statements, the later
 * defaults and the list of table names. The order is fixed, since each stage works on what the one
 * before it left.
 */
#include "storedb/schema.h"

#include <QDir>
#include <QFileInfo>

#include "storedb/fbclient.h"
#include "storedb/statistics.h"
#include "storedb/storeschema.h"
#include "storedb/upgrade.h"

namespace storedb {

namespace {

void seedRows(Connection &conn, const BaseStoreOptions &options)
{
    // Store information and receipt rows, addressed by position (SID order).
    const struct {
        const char *str;
        int intt;
    } setup[10] = {
        {"My Video Store", 0}, // name; tax rate 1 whole part
        {"", 0},               // address 1; tax rate 2 whole part
        {"", 1},               // address 2; receipt paper: till paper
        {"", 5},               // city/state; blank lines after a receipt
        {"", 0},               // zip; tax rate 1 fraction
        {"", 0},               // telephone; tax rate 2 fraction
        {"", 0},               // codes before a receipt
        {"", 0},               // codes after a receipt
        {"", 0},               // receipt printer
        {"Thank you for your business!", 0},
    };
    // The place in the array decides the key: entry 0 becomes SID 1 and the closing thanks, entry
    // 9, becomes SID 10. An entry put in the middle would shift the meaning of all that follow.
    for (int i = 0; i < 10; ++i)
        conn.execute(QStringLiteral("INSERT INTO SETUP (SID, STR, INTT) VALUES (?, ?, ?)"),
                     {i + 1, QString::fromLatin1(setup[i].str), setup[i].intt});

    conn.execute(QStringLiteral(
        "INSERT INTO CLOSDAYS (SUN, MON, TUE, WED, THUR, FRI, SAT, \"START\", ENDD, TAX1, TAX2, ALWAYSDEFAULT)"
        " VALUES (0, 0, 0, 0, 0, 0, 0, 'Fri', 'Mon', 'Tax 1', 'Tax 2', 0)"));

    // Values match columns by position. The weekday columns all start at 0, while the quantities
    // get starting figures, such as 10 for OFFER1DAYS, 2 for OFFER3X and 1 for OFFER3Y.
    conn.execute(QStringLiteral(
        "INSERT INTO OFFERS (OFFER1DAYS, OFFER1SAMECAT, OFFER2DAYS, OFFER2ITEMS, OFFER2AMOUNT,"
        " OFFER2SUN, OFFER2MON, OFFER2TUE, OFFER2WED, OFFER2THUR, OFFER2FRI, OFFER2SAT,"
        " OFFER3SUN, OFFER3MON, OFFER3TUE, OFFER3WED, OFFER3THUR, OFFER3FRI, OFFER3SAT,"
        " OFFER3X, OFFER3Y, OFFER4ACTIVE, OFFER5X,"
        " OFFER6SUN, OFFER6MON, OFFER6TUE, OFFER6WED, OFFER6THUR, OFFER6FRI, OFFER6SAT)"
        " VALUES (10, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0)"));

    // The columns are not in the order of their names: 'Thank you' goes to POLTRANSSTART2, and
    // 'Welcome!', three values later, to POLTRANSSTART1. Moving a value without its column would
    // swap the texts.
    conn.execute(QStringLiteral(
        "INSERT INTO PDATA (POLPORTTYPE, POLPORTNUM, POLBAUD, POLDATA, POLSTOP, POLPARITY, POLCONNECTED,"
        " POLDISPTYPE, DRWPORTTYPE, DRWPORTNUM, DRWBAUD, DRWDATA, DRWSTOP, DRWCONNECTED, DRWPARITY,"
        " DRWCONTSTR, DRWCHECKS, DRWCCARD, POLTRANSSTART2, POLDEFAULT1, POLDEFAULT2, POLTRANSSTART1,"
        " SERVERNAME, USERNAME, EMAIL, TNAME, PORT, PASS)"
        " VALUES (2, 1, 9600, 8, 1, 'N', 0, 2, 1, 2, 9600, 8, 1, 0, 'N', '27+112+0+25+250', 0, 0,"
        " 'Thank you', 'Welcome to', 'our video store', 'Welcome!', '', '', '', '', 25, '')"));

    const struct {
        int mid;
        const char *subject;
        const char *intro;
        const char *signoff;
    } mails[4] = {
        {1, "Overdue rental items",
         "Our records show that the following rental items are overdue. Please return them at your earliest "
         "convenience.",
         "Thank you."},
        {2, "Happy Birthday!", "Everyone at the store wishes you a happy birthday!", "Best wishes."},
        {3, "News from your video store", "", "Thank you."},
        {4, "Your account status", "This is the current status of your account with us.", "Thank you."},
    };
    for (const auto &m : mails)
        conn.execute(QStringLiteral("INSERT INTO MAIL (MID, SUBJECT, INTRODUCTION, SIGNOFF, DTYPE) VALUES (?, ?, ?, ?, '')"),
                     {m.mid, QString::fromLatin1(m.subject), QString::fromLatin1(m.intro),
                      QString::fromLatin1(m.signoff)});

    // The bar, then information lines 1 to 4: store name, title, location, ID.
    const struct {
        // The insert below passes no row number, so the order of this array is all that tells the
        // bar from the four lines here. The last line is the only one that starts with visible at
        // 0.
        const char *type;
        int alignment, fontSize, infoShow, visible, bold, height, labelHeight;
        double ypos;
    } barcode[5] = {
        {"Code39", 1, 8, 2, 1, 0, 40, 100, 0.35},
        {"", 1, 8, 0, 1, 1, 0, 100, 0.05},
        {"", 1, 8, 3, 1, 0, 0, 100, 0.20},
        {"", 1, 7, 1, 1, 0, 0, 100, 0.80},
        {"", 1, 7, 2, 0, 0, 0, 100, 0.90},
    };
    for (const auto &b : barcode)
        conn.execute(QStringLiteral("INSERT INTO BARCODE (TYPE, ALIGNMENT, FONTSIZE, INFOSHOW, VISIBLE, BOLD, HEIGHT,"
                                    " LABELHEIGHT, YPOS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(b.type), b.alignment, b.fontSize, b.infoShow, b.visible, b.bold, b.height,
                      b.labelHeight, b.ypos});

    conn.execute(QStringLiteral(
                     "INSERT INTO WORKERS (WID, FIRSTNAME, LASTNAME, ID, REPORTS, RENT, ITEMS, PRODUCTS, RENTALS,"
                     " ACCOUNTS, PROGOPTIONS, MODUSERS, VOIDTRANS, MEMBERS, \"PASSWORD\")"
                     " VALUES (1, 'Store', 'Administrator', 'Admin', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, ?)"),
                 {options.adminPassword});
    // Worker 1 was inserted with a fixed WID, which does not move the generator. Set to 1, it
    // yields 2 at its next step of one, where a generator still at 0 would yield 1 again and clash
    // with the administrator.
    conn.execute(QStringLiteral("SET GENERATOR GEN_WORKERS_ID TO 1"));
}

// The settings rows and the administrator are written in schema version 1, so
// the columns added since hold NULL in them; a new store's rows get the
// defaults an insert into today's tables would have given them.
void giveNewRowsLaterDefaults(Connection &conn)
{
    // Tables added by a later step are passed over, since the first-form rows cannot be in them.
    // For the others, one UPDATE without a condition covers every row, and COALESCE replaces only
    // NULL: a column that already holds 20 keeps its 20. A table with no later defaults gets no
    // statement, as an empty SET list would not be valid SQL.
    for (const schema::TableDef &t : schema::tables()) {
        if (t.since != schema::Step::FirstForm)
            continue;
        QStringList sets;
        for (const schema::Column *c : t.currentColumns())
            if (c->since != schema::Step::FirstForm && c->defaultValue)
                sets << QStringLiteral("%1 = COALESCE(%1, %2)").arg(c->quotedName(), QLatin1String(c->defaultValue));
        if (!sets.isEmpty())
            conn.execute(QStringLiteral("UPDATE %1 SET %2").arg(QLatin1String(t.name), sets.join(QStringLiteral(", "))));
    }
}

} // namespace

void createBaseStore(Connection &conn, const BaseStoreOptions &options)
{
    // The table statements run before the guard is opened, because Firebird accepts rows in a new
    // table only after the transaction that created it has committed. The rows then share one
    // transaction, committed after the last insert.
    for (const QString &ddl : schema::firstFormDdl())
        conn.execute(ddl);
    TransactionGuard rows(conn);
    seedRows(conn, options);
    rows.commit();
}

void createStore(const QString &databasePath, const QString &user, const QString &password)
{
    // The folder has to exist first, since creating a database file does not create the
    // directories above it.
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    Connection::Params params;
    params.database = databasePath;
    params.user = user;
    params.password = password;
    Connection::createDatabase(params);
    Connection conn;
    conn.open(params);
    createBaseStore(conn);
    SchemaUpgrade upgrade(conn);
    upgrade.run();
    ensurePrepaidTable(conn);
    // The monthly plan price a new store starts with (the same value the
    // start-up gives a store that has none).
    conn.execute(QStringLiteral("UPDATE CLOSDAYS SET RENTPLAN1 = 20 WHERE RENTPLAN1 IS NULL"));
    // This has to follow the upgrade, which adds the columns, and also the plan price above: a
    // default filled in earlier would leave its IS NULL test nothing to match.
    giveNewRowsLaterDefaults(conn);
    // Comes after the last change to the rows, so that the selectivities count the rows of the
    // finished store.
    recountIndexStatistics(conn);
    conn.close();
}

QStringList storeTables()
{
    QStringList names;
    for (const schema::TableDef &t : schema::tables())
        names << QLatin1String(t.name);
    // Sorted by name, so the result does not show the order in which the tables are defined.
    names.sort();
    return names;
}

} // namespace storedb
