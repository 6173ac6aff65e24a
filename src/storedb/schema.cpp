#include "storedb/schema.h"

#include <QDir>
#include <QFileInfo>

#include "storedb/fbclient.h"
#include "storedb/upgrade.h"

namespace storedb {

namespace {

// The tables as the oldest supported release made them; the upgrade adds the
// later columns and tables. Amounts are DOUBLE PRECISION (FLOAT is only 32-bit).
const char *const kBaseDdl[] = {
    "CREATE DOMAIN D_BOOL AS SMALLINT DEFAULT 0 NOT NULL CHECK (VALUE IN (0,1))",

    "CREATE TABLE SUBSCRIBERS (SUBSID INTEGER NOT NULL PRIMARY KEY, ID VARCHAR(60) NOT NULL,"
    " FIRSTNAME VARCHAR(40), LASTNAME VARCHAR(40), INITIAL VARCHAR(1), PASSWORD VARCHAR(100),"
    " TEL VARCHAR(30), ADDRESS VARCHAR(250), NEXTOFKIN VARCHAR(40), SSN VARCHAR(40),"
    " SERVICETYPE SMALLINT, \"EXPIRY DATE\" DATE, ACCBAL DOUBLE PRECISION, EMAIL VARCHAR(50),"
    " COMMENT VARCHAR(250), \"CREDIT CARD\" VARCHAR(50), CCEXPIRY DATE, DOB DATE, JOINDATE DATE,"
    " STATUS SMALLINT, PRERENTALS SMALLINT, PICFILE VARCHAR(250), DAT1 VARCHAR(100),"
    " DAT2 VARCHAR(100), DAT3 VARCHAR(100), DAT4 VARCHAR(100))",

    "CREATE TABLE POINTS (SUBSID INTEGER, PTS INTEGER)",

    "CREATE TABLE ACCOUNTS (ACCID INTEGER NOT NULL PRIMARY KEY, SUBSID INTEGER, ITEM VARCHAR(200),"
    " AMOUNT DOUBLE PRECISION, TAX1 DOUBLE PRECISION, TAX2 DOUBLE PRECISION, NOTES VARCHAR(200),"
    " TDATE DATE, TYPE SMALLINT)",

    "CREATE TABLE INVENTORY (FILMID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(150), CATID INTEGER,"
    " GENRE VARCHAR(150), RATING VARCHAR(50), LASTRENTED DATE, REF VARCHAR(60) NOT NULL,"
    " DIRECTOR VARCHAR(100), RELYEAR DATE, COSTPRICE DOUBLE PRECISION, PURCHASEDATE DATE,"
    " DAT1 VARCHAR(150), DAT2 VARCHAR(150), DAT3 VARCHAR(150), COMMENT VARCHAR(240), STATUS INTEGER,"
    " LOCATION VARCHAR(100), DUE DATE, STATE INTEGER, RENTPRICE DOUBLE PRECISION, AVAIL VARCHAR(200),"
    " SELLPRICE DOUBLE PRECISION, ACTORS VARCHAR(200), FORMAT SMALLINT, \"GROUP\" VARCHAR(40))",

    "CREATE TABLE MEDIACATEGORY (CATID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50),"
    " PRICE DOUBLE PRECISION, LATEFEE DOUBLE PRECISION, DURATION SMALLINT, DAY1 DOUBLE PRECISION,"
    " DAY2 DOUBLE PRECISION, DAY3 DOUBLE PRECISION, DAY4 DOUBLE PRECISION, DAY5 DOUBLE PRECISION,"
    " DAY6 DOUBLE PRECISION, DAY7 DOUBLE PRECISION, DEFAULTT INTEGER, SCHEME INTEGER,"
    " WEEKEND DOUBLE PRECISION, OFFER1 SMALLINT, OFFER3 SMALLINT, OFFER5 SMALLINT, OFFER1COUNT INTEGER)",

    "CREATE TABLE PRODUCTS (PRODID INTEGER NOT NULL PRIMARY KEY, ID VARCHAR(40) NOT NULL,"
    " NAME VARCHAR(70) NOT NULL, PRICE DOUBLE PRECISION NOT NULL, CATEGORY VARCHAR(70), TAXED SMALLINT,"
    " INFO VARCHAR(200), STOCKLEVEL SMALLINT, REORDERLEVEL SMALLINT, ORDERLEVEL SMALLINT,"
    " SUPPLIER VARCHAR(100), SPHONE VARCHAR(70), UNITCOST DOUBLE PRECISION, OUNITCOST DOUBLE PRECISION,"
    " OUNITCOUNT INTEGER, SUPSTOCKNUMBER VARCHAR(100))",

    "CREATE TABLE WORKERS (WID INTEGER NOT NULL PRIMARY KEY, FIRSTNAME VARCHAR(40), LASTNAME VARCHAR(40),"
    " ID VARCHAR(60), REPORTS SMALLINT NOT NULL, RENT SMALLINT NOT NULL, ITEMS SMALLINT NOT NULL,"
    " PRODUCTS SMALLINT NOT NULL, RENTALS SMALLINT NOT NULL, ACCOUNTS SMALLINT NOT NULL,"
    " PROGOPTIONS SMALLINT NOT NULL, MODUSERS SMALLINT NOT NULL, VOIDTRANS SMALLINT NOT NULL,"
    " MEMBERS SMALLINT NOT NULL, \"PASSWORD\" VARCHAR(30))",

    "CREATE TABLE TRANS (TRANSID INTEGER NOT NULL PRIMARY KEY, SUBSID INTEGER, WID INTEGER, TDATE DATE,"
    " TRANSTYPE INTEGER, SUBTOTAL DOUBLE PRECISION, TAX1 DOUBLE PRECISION, TAX2 DOUBLE PRECISION,"
    " TOTAL DOUBLE PRECISION, CASH DOUBLE PRECISION, CHECKS DOUBLE PRECISION, OTHER DOUBLE PRECISION,"
    " CREDIT DOUBLE PRECISION, DEBIT DOUBLE PRECISION, TENDERED DOUBLE PRECISION, CCARD DOUBLE PRECISION,"
    " CHANGE DOUBLE PRECISION, SELLPRICE DOUBLE PRECISION, POINTS INTEGER)",

    "CREATE TABLE FILMLOG (LOGID INTEGER NOT NULL PRIMARY KEY, TRANSID INTEGER, FILMID INTEGER,"
    " RETURNED SMALLINT, SUBTOTAL DOUBLE PRECISION, TAX1 DOUBLE PRECISION, TAX2 DOUBLE PRECISION,"
    " TOTAL DOUBLE PRECISION, DUEDATE TIMESTAMP)",

    "CREATE TABLE SALES (SALESID INTEGER NOT NULL PRIMARY KEY, TRANSREF INTEGER, PRODID INTEGER,"
    " QTY INTEGER, SUBTOTAL DOUBLE PRECISION, TAX1 DOUBLE PRECISION, TAX2 DOUBLE PRECISION,"
    " TOTAL DOUBLE PRECISION, RENTALSALE SMALLINT, PRODUCT VARCHAR(100))",

    "CREATE TABLE RENEWALS (RENID INTEGER NOT NULL PRIMARY KEY, TRANSID INTEGER, LOGID INTEGER,"
    " FILMID INTEGER, RENTED DATE, OLDDUE TIMESTAMP, NEWDUE TIMESTAMP, COST DOUBLE PRECISION)",

    "CREATE TABLE RESERVATIONS (RESID INTEGER NOT NULL PRIMARY KEY, CUSTID INTEGER, FILMID INTEGER,"
    " RENTALDATE DATE, TAGGED INTEGER, DURATION INTEGER, DUEDATE DATE)",

    "CREATE TABLE SETUP (SID SMALLINT NOT NULL PRIMARY KEY, STR VARCHAR(100), INTT INTEGER)",

    "CREATE TABLE CLOSDAYS (SUN SMALLINT, MON SMALLINT, TUE SMALLINT, WED SMALLINT, THUR SMALLINT,"
    " FRI SMALLINT, SAT SMALLINT, \"START\" VARCHAR(10), ENDD VARCHAR(10), TAX1 VARCHAR(10),"
    " TAX2 VARCHAR(10), ALWAYSDEFAULT SMALLINT)",

    "CREATE TABLE OFFERS (OFFER1DAYS INTEGER NOT NULL, OFFER1SAMECAT SMALLINT, OFFER2DAYS INTEGER NOT NULL,"
    " OFFER2ITEMS INTEGER NOT NULL, OFFER2AMOUNT DOUBLE PRECISION DEFAULT 0 NOT NULL,"
    " OFFER2SUN SMALLINT, OFFER2MON SMALLINT, OFFER2TUE SMALLINT, OFFER2WED SMALLINT,"
    " OFFER2THUR SMALLINT, OFFER2FRI SMALLINT, OFFER2SAT SMALLINT,"
    " OFFER3SUN SMALLINT, OFFER3MON SMALLINT, OFFER3TUE SMALLINT, OFFER3WED SMALLINT,"
    " OFFER3THUR SMALLINT, OFFER3FRI SMALLINT, OFFER3SAT SMALLINT,"
    " OFFER3X INTEGER NOT NULL, OFFER3Y INTEGER NOT NULL, OFFER4ACTIVE SMALLINT, OFFER5X INTEGER NOT NULL,"
    " OFFER6SUN SMALLINT NOT NULL, OFFER6MON SMALLINT NOT NULL, OFFER6TUE SMALLINT NOT NULL,"
    " OFFER6WED SMALLINT NOT NULL, OFFER6THUR SMALLINT NOT NULL, OFFER6FRI SMALLINT NOT NULL,"
    " OFFER6SAT SMALLINT NOT NULL)",

    "CREATE TABLE PDATA (POLPORTTYPE INTEGER, POLPORTNUM INTEGER, POLBAUD INTEGER,"
    " POLDATA INTEGER NOT NULL, POLSTOP INTEGER NOT NULL, POLPARITY VARCHAR(10) NOT NULL,"
    " POLCONNECTED SMALLINT, POLDISPTYPE INTEGER NOT NULL, DRWPORTTYPE INTEGER NOT NULL,"
    " DRWPORTNUM INTEGER NOT NULL, DRWBAUD INTEGER NOT NULL, DRWDATA INTEGER NOT NULL,"
    " DRWSTOP INTEGER NOT NULL, DRWCONNECTED SMALLINT, DRWPARITY VARCHAR(10) NOT NULL,"
    " DRWCONTSTR VARCHAR(30), DRWCHECKS SMALLINT, DRWCCARD SMALLINT, POLTRANSSTART2 VARCHAR(20),"
    " POLDEFAULT1 VARCHAR(20), POLDEFAULT2 VARCHAR(20), POLTRANSSTART1 VARCHAR(20),"
    " SERVERNAME VARCHAR(100), USERNAME VARCHAR(50), EMAIL VARCHAR(100), TNAME VARCHAR(100),"
    " PORT INTEGER, PASS VARCHAR(100))",

    "CREATE TABLE MAIL (MID INTEGER NOT NULL PRIMARY KEY, SUBJECT VARCHAR(255), INTRODUCTION VARCHAR(10000),"
    " SIGNOFF VARCHAR(10000), DTYPE VARCHAR(100))",

    "CREATE TABLE BARCODE (TYPE VARCHAR(20), ALIGNMENT INTEGER, FONTSIZE INTEGER, INFOSHOW INTEGER,"
    " VISIBLE SMALLINT DEFAULT 1, BOLD SMALLINT, HEIGHT INTEGER, LABELHEIGHT INTEGER, YPOS DOUBLE PRECISION)",

    "CREATE GENERATOR GEN_ACCOUNTS_ID",
    "CREATE GENERATOR GEN_INVENTORY_ID",
    "CREATE GENERATOR GEN_MEDIACATEGORY_ID",
    "CREATE GENERATOR GEN_PRODUCTS_ID",
    "CREATE GENERATOR GEN_RENEWALS_ID",
    "CREATE GENERATOR GEN_RESERVATIONS_ID",
    "CREATE GENERATOR GEN_SUBSCRIBERS_ID",
    "CREATE GENERATOR GEN_TRANS_ID",
    "CREATE GENERATOR GEN_WORKERS_ID",
    "CREATE GENERATOR GEN_FILMLOG_ID",
    "CREATE GENERATOR GEN_SALES_ID",

    "CREATE TRIGGER FILMLOG_BI FOR FILMLOG ACTIVE BEFORE INSERT POSITION 0 AS BEGIN"
    " IF (NEW.LOGID IS NULL) THEN NEW.LOGID = GEN_ID(GEN_FILMLOG_ID, 1); END",
    "CREATE TRIGGER SALES_BI FOR SALES ACTIVE BEFORE INSERT POSITION 0 AS BEGIN"
    " IF (NEW.SALESID IS NULL) THEN NEW.SALESID = GEN_ID(GEN_SALES_ID, 1); END",
};

QString imptempDdl()
{
    QStringList cols;
    for (int i = 1; i <= 40; ++i)
        cols << QStringLiteral("\"%1\" VARCHAR(255)").arg(i);
    return QStringLiteral("CREATE TABLE IMPTEMP (%1)").arg(cols.join(QStringLiteral(", ")));
}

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
    for (int i = 0; i < 10; ++i)
        conn.execute(QStringLiteral("INSERT INTO SETUP (SID, STR, INTT) VALUES (?, ?, ?)"),
                     {i + 1, QString::fromLatin1(setup[i].str), setup[i].intt});

    conn.execute(QStringLiteral(
        "INSERT INTO CLOSDAYS (SUN, MON, TUE, WED, THUR, FRI, SAT, \"START\", ENDD, TAX1, TAX2, ALWAYSDEFAULT)"
        " VALUES (0, 0, 0, 0, 0, 0, 0, 'Fri', 'Mon', 'Tax 1', 'Tax 2', 0)"));

    conn.execute(QStringLiteral(
        "INSERT INTO OFFERS (OFFER1DAYS, OFFER1SAMECAT, OFFER2DAYS, OFFER2ITEMS, OFFER2AMOUNT,"
        " OFFER2SUN, OFFER2MON, OFFER2TUE, OFFER2WED, OFFER2THUR, OFFER2FRI, OFFER2SAT,"
        " OFFER3SUN, OFFER3MON, OFFER3TUE, OFFER3WED, OFFER3THUR, OFFER3FRI, OFFER3SAT,"
        " OFFER3X, OFFER3Y, OFFER4ACTIVE, OFFER5X,"
        " OFFER6SUN, OFFER6MON, OFFER6TUE, OFFER6WED, OFFER6THUR, OFFER6FRI, OFFER6SAT)"
        " VALUES (10, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0)"));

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
    conn.execute(QStringLiteral("SET GENERATOR GEN_WORKERS_ID TO 1"));
}

} // namespace

void createBaseStore(Connection &conn, const BaseStoreOptions &options)
{
    for (const char *ddl : kBaseDdl)
        conn.execute(QString::fromLatin1(ddl));
    conn.execute(imptempDdl());
    conn.startTransaction();
    try {
        seedRows(conn, options);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}

void createStore(const QString &databasePath, const QString &user, const QString &password)
{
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
    conn.close();
}

QStringList storeTables()
{
    return {QStringLiteral("ACCOUNTS"),  QStringLiteral("BARCODE"),       QStringLiteral("CLOSDAYS"),
            QStringLiteral("DELDETAIL"), QStringLiteral("DELTRANS"),      QStringLiteral("FAMILY"),
            QStringLiteral("FILMLOG"),   QStringLiteral("HDETAIL"),       QStringLiteral("HTABLE"),
            QStringLiteral("IMPTEMP"),   QStringLiteral("INVENTORY"),     QStringLiteral("MAIL"),
            QStringLiteral("MEDIACATEGORY"), QStringLiteral("OFFERS"),    QStringLiteral("PDATA"),
            QStringLiteral("POINTS"),    QStringLiteral("PREPAID"),       QStringLiteral("PRODUCTS"),
            QStringLiteral("RENEWALS"),  QStringLiteral("RESERVATIONS"),  QStringLiteral("SALES"),
            QStringLiteral("SETUP"),     QStringLiteral("SUBSCRIBERS"),   QStringLiteral("TRANS"),
            QStringLiteral("WORKERS")};
}

} // namespace storedb
