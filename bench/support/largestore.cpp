/*
 * Fills Firebird stores with rows whose values are computed from their row numbers, and keeps the
 * finished stores on disk for reuse. A request for a kept store generates it in a temporary folder
 * if it is missing, renames it into place, loads its pass phrase, moves the newest day's
 * transactions to today and, if asked, goes on to a recounted copy. The fill functions share rules
 * about keys, dates and rented items, so a change in one can break another or the expected counts.
 * The field cipher's pass phrase must be set before a store is created, and connections are closed
 * before a tool, a copy or a rename touches the file.
 */
#include "largestore.h"

#include <algorithm>
#include <stdexcept>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include "storedb/fbclient.h"
#include "core/fieldcipher.h"
#include "core/passphrase.h"
#include "storedb/schema.h"
#include "storedb/statistics.h"

#ifndef VANTOREL_BENCH_DATA
// The fallback is a relative path, so it depends on the directory the benchmark is started from;
// benchDataFolder() makes it absolute.
#define VANTOREL_BENCH_DATA "build/bench-data"
#endif

namespace bench {

namespace {

// Raised when the generator changes what it writes, so that stores kept from
// an earlier version are not reused.
constexpr int kGeneratorVersion = 3;

// Rows written by one EXECUTE BLOCK; each block commits on its own.
constexpr int kBatch = 50000;

void say(const QString &text)
{
    // Qt::endl flushes, so a progress line shows before the long step it announces.
    QTextStream(stderr) << text << Qt::endl;
}

// Runs a Firebird tool on the closed database file (embedded access opens it
// exclusively, so our connection must be closed).
void runTool(const QString &program, QStringList args)
{
    // The channels are merged so that readAll() below puts whatever the tool printed, on either
    // stream, into the exception's text.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw std::runtime_error(QStringLiteral("cannot start %1").arg(program).toStdString());
    // No time limit, since a tool's run time grows with the file. A crash and a non-zero exit code
    // are told apart from success only by the check that follows.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 %2 failed: %3")
                                     .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

// The switches come first and the database path last. No password is passed because embedded
// access does not check one.
void gfix(const QString &dbPath, const QStringList &what)
{
    runTool(QStringLiteral("gfix"), QStringList(what) << QStringLiteral("-user") << QStringLiteral("SYSDBA") << dbPath);
}

// Runs the block over keys lo..hi in batches; the block takes (LO, HI, extra...).
void fillInBatches(storedb::Connection &conn, const QString &what, int total, const QString &block,
                   const QVariantList &extra = {})
{
    // Both ends of a batch are inclusive. A total of 120000 gives 1..50000, 50001..100000 and
    // 100001..120000; a total of 0 runs no block at all.
    for (int lo = 1; lo <= total; lo += kBatch) {
        const int hi = std::min(total, lo + kBatch - 1);
        // Parameters are matched by position, so a block must declare LO and HI first and its
        // other parameters in the order of extra.
        QVariantList params{lo, hi};
        params += extra;
        conn.execute(block, params);
    }
    say(QStringLiteral("   %1: %2 rows").arg(what).arg(total));
}

void fillCategories(storedb::Connection &conn, const LargeStoreSizes &s)
{
    // Each category owns the POINTS column "A" + CATID (added before any
    // POINTS row exists, so the default costs nothing).
    for (int c = 1; c <= s.categories; ++c)
        conn.execute(QStringLiteral("ALTER TABLE POINTS ADD A%1 INTEGER DEFAULT 0").arg(c));
    // The CATID values are the numbers used in the column names above, which is what ties a
    // category to its POINTS column. The other values cycle with the key: category 5 gets price
    // 2.5 + 1 = 3.5, late fee 1 + 2 * 0.5 = 2 and duration 1 + 5 = 6.
    conn.execute(QStringLiteral(
                     "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN"
                     " WHILE (I <= N) DO BEGIN"
                     "  INSERT INTO MEDIACATEGORY (CATID, NAME, PRICE, LATEFEE, DURATION, DAY1, DAY2, DAY3, DAY4,"
                     "   DAY5, DAY6, DAY7, DEFAULTT, SCHEME, WEEKEND, OFFER1, OFFER3, OFFER5, OFFER1COUNT, DAY30)"
                     "  VALUES (:I, 'Category ' || :I, 2.5 + MOD(:I, 4), 1 + MOD(:I, 3) * 0.5, 1 + MOD(:I, 7),"
                     "   2.5 + MOD(:I, 4), 4, 5, 6, 7, 8, 9, 1 + MOD(:I, 7), 2, 3.5, MOD(:I, 2), 0, 0, 0, 1);"
                     "  I = I + 1;"
                     " END END"),
                 {s.categories});
    // The rows were inserted with explicit keys, so the generator is moved to the last one and the
    // next key drawn from it does not collide. The statement takes no parameters, hence the number
    // in the text; the other fill functions do the same.
    conn.execute(QStringLiteral("SET GENERATOR GEN_MEDIACATEGORY_ID TO %1").arg(s.categories));
}

void fillCustomers(storedb::Connection &conn, const LargeStoreSizes &s)
{
    // Expiry dates run from 200 days ago to 799 days ahead, so about a fifth of the members have
    // expired: customer 150 did so 50 days ago, customer 1200 expires on the day of generation.
    // The POINTS insert names only SUBSID and PTS, which leaves the columns added by
    // fillCategories at their default of 0.
    fillInBatches(conn, QStringLiteral("SUBSCRIBERS and POINTS"), s.customers, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?) AS DECLARE I INTEGER; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME, INITIAL, TEL, ADDRESS, NEXTOFKIN,"
        "   SERVICETYPE, \"EXPIRY DATE\", ACCBAL, EMAIL, COMMENT, DOB, JOINDATE, STATUS, PRERENTALS, RPLAN)"
        "  VALUES (:I, LPAD(CAST(:I AS VARCHAR(10)), 8, '0'), 'First' || MOD(:I, 997), 'Last' || MOD(:I * 7, 4999),"
        "   'A', '555-' || LPAD(CAST(MOD(:I, 10000) AS VARCHAR(5)), 4, '0'), :I || ' Main Street, Springfield',"
        "   'Kin ' || :I, 0, DATEADD(MOD(:I, 1000) - 200 DAY TO CURRENT_DATE), MOD(:I, 7) * 1.25,"
        "   'member' || :I || '@example.com', IIF(MOD(:I, 5) = 0, 'Prefers new releases', NULL),"
        "   DATEADD(-(7000 + MOD(:I, 15000)) DAY TO CURRENT_DATE), DATEADD(-MOD(:I, 3000) DAY TO CURRENT_DATE),"
        "   0, 0, MOD(:I, 2));"
        "  INSERT INTO POINTS (SUBSID, PTS) VALUES (:I, MOD(:I, 10));"
        "  I = I + 1;"
        " END END"));
    conn.execute(QStringLiteral("SET GENERATOR GEN_SUBSCRIBERS_ID TO %1").arg(s.customers));
}

// Items 10k+1 .. 10k+3 are one disc with three titles under one REF; items
// 10k+9 are out on rental ("Due: ..."); the rest are available. Titles repeat
// after three quarters of the items (several copies of one film); three
// titles in eight hold the letters "mat" somewhere, for the searches.
void fillItems(storedb::Connection &conn, const LargeStoreSizes &s)
{
    // M is the place within a group of ten and R the key that REF is made from. Item 13 has M = 2
    // and R = 11, so it shares R00000011 with items 11 and 12; item 19 has R = 19 and is out. D is
    // computed once so that DUE and AVAIL name the same day. With 200000 items NT is 150000, and
    // item 150001 gets the title of item 1 again. expectedFacts() counts by these same rules, so
    // change both together. NT and NC are kept at 1 or more because MOD by zero would fail.
    fillInBatches(conn, QStringLiteral("INVENTORY"), s.items, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?, NT INTEGER = ?, NC INTEGER = ?) AS"
        " DECLARE I INTEGER; DECLARE R INTEGER; DECLARE M INTEGER; DECLARE D DATE; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  M = MOD(I - 1, 10);"
        "  R = IIF(M < 3, I - M, I);"
        "  D = DATEADD(MOD(I, 5) + 1 DAY TO CURRENT_DATE);"
        "  INSERT INTO INVENTORY (FILMID, TITLE, CATID, GENRE, RATING, LASTRENTED, REF, DIRECTOR, RELYEAR,"
        "   COSTPRICE, PURCHASEDATE, STATUS, LOCATION, DUE, STATE, RENTPRICE, AVAIL, SELLPRICE, ACTORS, FORMAT,"
        "   \"GROUP\", LANGUAGE, RUNTIMES, STUDIO)"
        "  VALUES (:I, DECODE(MOD(MOD(:I - 1, :NT) + 1, 8), 0, 'Matinee ', 1, 'Dark Matter ', 2, 'Checkmate ',"
        "   3, 'Format ', 'Film title ') || (MOD(:I - 1, :NT) + 1), MOD(:I, :NC) + 1,"
        "   DECODE(MOD(:I, 6), 0, 'Action', 1, 'Comedy', 2, 'Drama', 3, 'Family', 4, 'Horror', 'Documentary'),"
        "   'PG-' || MOD(:I, 18), DATEADD(-MOD(:I, 400) DAY TO CURRENT_DATE),"
        "   'R' || LPAD(CAST(:R AS VARCHAR(10)), 8, '0'), 'Director ' || MOD(:I, 3000),"
        "   DATEADD(-MOD(:I, 15000) DAY TO DATE '2026-01-01'), 9.99 + MOD(:I, 20),"
        "   DATEADD(-MOD(:I, 2000) DAY TO CURRENT_DATE), 0, 'Shelf ' || MOD(:I, 120),"
        "   IIF(MOD(:I, 10) = 9, :D, NULL), 0, 2.99 + MOD(:I, 3),"
        "   IIF(MOD(:I, 10) = 9, 'Due: ' || :D || ' 20:00:00', 'Available'), 14.99,"
        "   'Actor ' || MOD(:I, 5000) || ', Actor ' || MOD(:I * 3, 5000), MOD(:I, 4), 'Group ' || MOD(:I, 9),"
        "   'English', '1' || LPAD(CAST(MOD(:I, 60) AS VARCHAR(2)), 2, '0') || ' min', 'Studio ' || MOD(:I, 40));"
        "  I = I + 1;"
        " END END"),
        {std::max(1, s.items * 3 / 4), std::max(1, s.categories)});
    conn.execute(QStringLiteral("SET GENERATOR GEN_INVENTORY_ID TO %1").arg(s.items));
}

// The newest transactions (transPerDay of them) are dated today, the ones
// before yesterday, and so on back.
void fillTransactions(storedb::Connection &conn, const LargeStoreSizes &s)
{
    // The day comes from an integer division. With T = 300000 and PD = 300, transaction 299701
    // gives 299 / 300 = 0, which is today, and 299700 gives 300 / 300 = 1, which is yesterday.
    // bringTodayForward() and the due dates in fillFilmLog() rely on this formula. The largest
    // total is 11.96 * 1.05, about 12.56, so the 20 tendered covers it and CHANGE stays positive.
    fillInBatches(conn, QStringLiteral("TRANS"), s.trans, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?, T INTEGER = ?, PD INTEGER = ?, C INTEGER = ?) AS"
        " DECLARE I INTEGER; DECLARE AMT DOUBLE PRECISION; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  AMT = 2.99 * (1 + MOD(I, 4));"
        "  INSERT INTO TRANS (TRANSID, SUBSID, WID, TDATE, TRANSTYPE, SUBTOTAL, TAX1, TAX2, TOTAL, CASH, CHECKS,"
        "   OTHER, CREDIT, DEBIT, TENDERED, CCARD, CHANGE, SELLPRICE, POINTS, GIFT, DISCOUNT, DCARD, FAMID)"
        "  VALUES (:I, MOD(:I * 31, :C) + 1, 1, DATEADD(-((:T - :I) / :PD) DAY TO CURRENT_DATE), MOD(:I, 3),"
        "   :AMT, :AMT * 0.05, 0, :AMT * 1.05, :AMT * 1.05, 0, 0, 0, 0, 20, 0, 20 - :AMT * 1.05, 0, 0, 0, 0, 0, -1);"
        "  I = I + 1;"
        " END END"),
        {s.trans, std::max(1, s.transPerDay), std::max(1, s.customers)});
    conn.execute(QStringLiteral("SET GENERATOR GEN_TRANS_ID TO %1").arg(s.trans));
}

// Rental lines spread over the transactions in order; the newest fiftieth
// are not returned yet and name the items that are out.
void fillFilmLog(storedb::Connection &conn, const LargeStoreSizes &s)
{
    fillInBatches(conn, QStringLiteral("FILMLOG"), s.filmLog, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?, F INTEGER = ?, T INTEGER = ?, PD INTEGER = ?,"
        " N INTEGER = ?) AS"
        " DECLARE I INTEGER; DECLARE TR INTEGER; DECLARE OUT_ INTEGER; DECLARE FI INTEGER; DECLARE DD TIMESTAMP;"
        " BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  TR = ((I - 1) * CAST(T AS BIGINT)) / F + 1;"
        "  OUT_ = IIF(I > F - F / 50, 1, 0);"
        "  FI = IIF(OUT_ = 1 AND N >= 10, 10 * MOD(I * CAST(7919 AS BIGINT), N / 10) + 9,"
        "           MOD(I * CAST(7919 AS BIGINT), N) + 1);"
        "  DD = DATEADD(3 DAY TO CAST(DATEADD(-((T - TR) / PD) DAY TO CURRENT_DATE) AS TIMESTAMP));"
        "  DD = DATEADD(20 HOUR TO DD);"
        "  INSERT INTO FILMLOG (LOGID, TRANSID, FILMID, RETURNED, SUBTOTAL, TAX1, TAX2, TOTAL, DUEDATE, PREPAID,"
        "   RETDATE)"
        "  VALUES (:I, :TR, :FI, 1 - :OUT_, 2.99, 0.15, 0, 3.14, :DD, 0, IIF(:OUT_ = 1, NULL, :DD));"
        "  I = I + 1;"
        " END END"),
        {s.filmLog, std::max(1, s.trans), std::max(1, s.transPerDay), std::max(1, s.items)});
    conn.execute(QStringLiteral("SET GENERATOR GEN_FILMLOG_ID TO %1").arg(s.filmLog));
}

void fillAccounts(storedb::Connection &conn, const LargeStoreSizes &s)
{
    // Payments are the entries with MOD(I, 3) = 1 and carry a negative amount, while their tax
    // stays positive: entry 1 is a payment of -2.5 with a tax of 0.125. Customer and transaction
    // keys are brought into 1..C and 1..T.
    fillInBatches(conn, QStringLiteral("ACCOUNTS"), s.accounts, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?, C INTEGER = ?, T INTEGER = ?) AS"
        " DECLARE I INTEGER; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE, TRANSID)"
        "  VALUES (:I, MOD(:I * 17, :C) + 1, DECODE(MOD(:I, 3), 0, 'Late fee', 1, 'Payment', 'Credit'),"
        "   IIF(MOD(:I, 3) = 1, -1, 1) * (1.5 + MOD(:I, 5)), 0.05 * (1.5 + MOD(:I, 5)), 0,"
        "   'Entry ' || :I, DATEADD(-MOD(:I, 1000) DAY TO CURRENT_DATE), MOD(:I, 3), MOD(:I, :T) + 1);"
        "  I = I + 1;"
        " END END"),
        {std::max(1, s.customers), std::max(1, s.trans)});
    conn.execute(QStringLiteral("SET GENERATOR GEN_ACCOUNTS_ID TO %1").arg(s.accounts));
}

// Three product names in eight hold the letters "mat", for the search.
void fillProductsAndSales(storedb::Connection &conn, const LargeStoreSizes &s)
{
    fillInBatches(conn, QStringLiteral("PRODUCTS"), s.products, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?) AS DECLARE I INTEGER; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  INSERT INTO PRODUCTS (PRODID, ID, NAME, PRICE, CATEGORY, TAXED, INFO, STOCKLEVEL, REORDERLEVEL,"
        "   ORDERLEVEL, SUPPLIER, SPHONE, UNITCOST, OUNITCOST, OUNITCOUNT, SUPSTOCKNUMBER, DISCOUNTA, DISCOUNTP,"
        "   TAX1, TAX2, DISCOUNTX)"
        "  VALUES (:I, 'P' || LPAD(CAST(:I AS VARCHAR(10)), 8, '0'),"
        "   DECODE(MOD(:I, 8), 0, 'Doormat ', 1, 'Matches ', 2, 'Tomato crisps ', 'Product ') || :I, 0.99 + MOD(:I, 10),"
        "   DECODE(MOD(:I, 3), 0, 'Snacks', 1, 'Drinks', 'Blank media'), 1, NULL, 50 + MOD(:I, 50), 10, 40,"
        "   'Supplier ' || MOD(:I, 12), '555-0100', 0.5, 0.5, 24, 'S' || :I, 0, 0, 1, 1, 0);"
        "  I = I + 1;"
        " END END"));
    conn.execute(QStringLiteral("SET GENERATOR GEN_PRODUCTS_ID TO %1").arg(s.products));
    // Each sale picks its product with MOD(I * 13, P), which has no result for P = 0. Without
    // products no sales are made and the SALES generator is left as it was.
    if (s.products < 1)
        return;
    // The amounts repeat the price rule of PRODUCTS, so the two blocks must change together. Sale
    // 4 takes product 4 * 13 + 1 = 53, whose price is 0.99 + 3 = 3.99; with the tax of 0.05 the
    // total is 4.04.
    fillInBatches(conn, QStringLiteral("SALES"), s.sales, QStringLiteral(
        "EXECUTE BLOCK (LO INTEGER = ?, HI INTEGER = ?, P INTEGER = ?, T INTEGER = ?) AS"
        " DECLARE I INTEGER; DECLARE PR INTEGER; BEGIN"
        " I = LO;"
        " WHILE (I <= HI) DO BEGIN"
        "  PR = MOD(I * 13, P) + 1;"
        "  INSERT INTO SALES (SALESID, TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL, RENTALSALE, PRODUCT)"
        "  VALUES (:I, MOD(:I * 7, :T) + 1, :PR, 1 + MOD(:I, 3), 0.99 + MOD(:PR, 10), 0.05, 0,"
        "   1.04 + MOD(:PR, 10), 0, 'Product ' || :PR);"
        "  I = I + 1;"
        " END END"),
        {s.products, std::max(1, s.trans)});
    conn.execute(QStringLiteral("SET GENERATOR GEN_SALES_ID TO %1").arg(s.sales));
}

storedb::Connection::Params paramsFor(const QString &path)
{
    storedb::Connection::Params p;
    p.database = path;
    return p;
}

// Dates the newest day's transactions today when the kept store was made on
// an earlier day, so today's counts stay what a busy day gives.
void bringTodayForward(const QString &dbPath, const LargeStoreSizes &s)
{
    // Without transactions there is no newest row to read a date from.
    if (s.trans < 1)
        return;
    storedb::Connection conn;
    conn.open(paramsFor(dbPath));
    // The row with the highest key was dated on the day of generation, or of the last move, so its
    // date alone tells whether the store has aged.
    const QDate newest = conn.scalar(QStringLiteral("SELECT TDATE FROM TRANS WHERE TRANSID = ?"), {s.trans}).toDate();
    // Asked of the database, because that is the same CURRENT_DATE the update below writes.
    const QDate today = conn.scalar(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")).toDate();
    if (newest.isValid() && newest < today) {
        say(QStringLiteral("== dating the newest transactions today"));
        // First key of the newest day, by the division in fillTransactions(): 300000 - 300 + 1 =
        // 299701. It stops at 1 when there are fewer transactions than a day holds.
        const int first = std::max(1, s.trans - std::max(1, s.transPerDay) + 1);
        // Only the newest day moves. In a store generated on Monday and used on Thursday these
        // rows become Thursday's, the rows before them stay on Sunday, and the days between hold
        // none.
        conn.execute(QStringLiteral("UPDATE TRANS SET TDATE = CURRENT_DATE WHERE TRANSID >= ?"), {first});
        // Reading the rows again clears their old versions now rather than
        // during a measured run.
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM TRANS WHERE TRANSID >= ?"), {first});
    }
    conn.close();
}

} // namespace

LargeStoreSizes LargeStoreSizes::small()
{
    // categories is left at its full value, so the POINTS table has the same columns in both
    // sizes.
    LargeStoreSizes s;
    s.customers /= 100;
    s.items /= 100;
    s.filmLog /= 100;
    s.trans /= 100;
    s.accounts /= 100;
    s.products /= 100;
    s.sales /= 100;
    // Dividing this by 100 as well would leave 3 transactions a day. With 30, the 3000
    // transactions cover 100 days.
    s.transPerDay = 30;
    return s;
}

LargeStoreSizes LargeStoreSizes::fromArguments(const QStringList &args)
{
    // The argument must match exactly and may stand anywhere in the list.
    return args.contains(QStringLiteral("--small")) ? small() : full();
}

QString LargeStoreSizes::key() const
{
    // The key is part of the folder name of a kept store. A new size that changes the rows has to
    // be added here, or stores of different contents would be taken for one another.
    return QStringLiteral("c%1-i%2-k%3-f%4-t%5-a%6-p%7-s%8-d%9")
        .arg(customers)
        .arg(items)
        .arg(categories)
        .arg(filmLog)
        .arg(trans)
        .arg(accounts)
        .arg(products)
        .arg(sales)
        .arg(transPerDay);
}

LargeStoreFacts expectedFacts(const LargeStoreSizes &s)
{
    // Repeats the rules of fillItems() without a database. For 200000 items it gives 160000 discs,
    // 150000 titles and 140000 available discs; for the small size's 2000 items, 1600, 1500 and
    // 1400.
    LargeStoreFacts f;
    const int n = s.items;
    int sharedLater = 0; // the second and third titles of a disc
    int out = 0;
    for (int i = 1; i <= n; ++i) {
        const int m = (i - 1) % 10;
        if (m == 1 || m == 2)
            ++sharedLater;
        if (i % 10 == 9)
            ++out;
    }
    f.discs = n - sharedLater;
    // The lower bound of 1 matches the NT passed in fillItems(); the outer minimum brings the
    // count back to 0 when there are no items.
    f.titles = std::min(n, std::max(1, n * 3 / 4));
    // An item that is out has m = 8, so it is never one of the three titles of a shared disc, and
    // each one takes exactly one disc away.
    f.availableDiscs = f.discs - out;
    return f;
}

void createLargeStore(const QString &databasePath, const LargeStoreSizes &sizes)
{
    // Checked before anything is written, so an existing database is neither overwritten nor
    // filled a second time.
    if (QFileInfo::exists(databasePath))
        throw std::runtime_error(QStringLiteral("%1 exists already").arg(databasePath).toStdString());
    say(QStringLiteral("== generating a store (%1) at %2").arg(sizes.key(), databasePath));
    storedb::createStore(databasePath);
    // Writes are made durable once at the end rather than page by page.
    gfix(databasePath, {QStringLiteral("-write"), QStringLiteral("async")});
    {
        storedb::Connection conn;
        conn.open(paramsFor(databasePath));
        // Has to run before fillCustomers(), which writes the POINTS rows the new columns must
        // precede.
        fillCategories(conn, sizes);
        fillCustomers(conn, sizes);
        fillItems(conn, sizes);
        fillTransactions(conn, sizes);
        fillFilmLog(conn, sizes);
        fillAccounts(conn, sizes);
        fillProductsAndSales(conn, sizes);
        // Closed here because the gfix call that follows opens the file from another process.
        conn.close();
    }
    // The write mode is stored in the database file itself, so later openings and copies of the
    // file inherit it. If a fill throws, this line is not reached and the file stays in async
    // mode; cachedLargeStore() does not move such a file into place.
    gfix(databasePath, {QStringLiteral("-write"), QStringLiteral("sync")});
}

QString benchDataFolder()
{
    // Read at run time, so it overrides the path compiled in. An empty variable counts as unset.
    const QByteArray env = qgetenv("VANTOREL_BENCH_DATA");
    return QDir(env.isEmpty() ? QString::fromUtf8(VANTOREL_BENCH_DATA) : QString::fromLocal8Bit(env)).absolutePath();
}

QString statisticsName(Statistics s)
{
    return s == Statistics::AtZero ? QStringLiteral("statistics 0") : QStringLiteral("after the recount");
}

IndexStatistics indexStatistics(storedb::Connection &conn)
{
    IndexStatistics s;
    // coalesce turns a missing statistic into 0, nullif turns 0 into null, and count skips nulls.
    // Three indexes with statistics 0, null and 0.01 therefore give 3 indexes and 1 counted.
    auto cur = conn.openCursor(QStringLiteral(
        "select count(*), count(nullif(coalesce(rdb$statistics, 0), 0)) from rdb$indices"
        " where coalesce(rdb$system_flag, 0) = 0"));
    QVariantList row;
    if (cur->fetch(row)) {
        s.indexes = row[0].toInt();
        s.counted = row[1].toInt();
    }
    return s;
}

IndexStatistics indexStatistics(const QString &databasePath)
{
    storedb::Connection conn;
    conn.open(paramsFor(databasePath));
    const IndexStatistics s = indexStatistics(conn);
    // Closed before returning, so the file is free for whichever process opens it next.
    conn.close();
    return s;
}

namespace {

// The kept store copied and recounted by the program's own recount, made
// aside and renamed into place like the store itself.
QString recountedLargeStore(const LargeStoreSizes &sizes, const QString &plainDb)
{
    const QString base = benchDataFolder();
    const QString name = QStringLiteral("store-v%1-%2-recounted").arg(kGeneratorVersion).arg(sizes.key());
    const QString folder = base + QLatin1Char('/') + name;
    const QString db = folder + QStringLiteral("/DATA.FDB");
    const QString keyFile = folder + QStringLiteral("/vantorel.key");
    // The copy keeps the key file of the plain store, since its encrypted fields were written
    // under that phrase. The phrase cachedLargeStore() has already set therefore fits both stores.
    const QString plainKey = QFileInfo(plainDb).absolutePath() + QStringLiteral("/vantorel.key");
    if (!QFileInfo::exists(db) || !QFileInfo::exists(keyFile)) {
        const QString work = base + QStringLiteral("/tmp-%1-%2").arg(name).arg(QCoreApplication::applicationPid());
        QDir(work).removeRecursively();
        if (!QDir().mkpath(work) || !QFile::copy(plainDb, work + QStringLiteral("/DATA.FDB"))
            || !QFile::copy(plainKey, work + QStringLiteral("/vantorel.key")))
            throw std::runtime_error(QStringLiteral("cannot copy the kept store into %1").arg(work).toStdString());
        // QFile::copy carries the source's permissions over, and the recount has to write to the
        // copy.
        QFile(work + QStringLiteral("/DATA.FDB")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        say(QStringLiteral("== recounting the index statistics of a copy at %1").arg(work));
        {
            storedb::Connection conn;
            conn.open(paramsFor(work + QStringLiteral("/DATA.FDB")));
            storedb::recountIndexStatistics(conn);
            // The connection must be gone before the folder is renamed under the database file.
            conn.close();
        }
        // Looked at again because another run may have finished the same copy during the recount.
        if (QFileInfo::exists(db) && QFileInfo::exists(keyFile)) {
            QDir(work).removeRecursively();
        } else {
            QDir(folder).removeRecursively();
            if (!QDir().rename(work, folder))
                throw std::runtime_error(QStringLiteral("cannot move %1 to %2").arg(work, folder).toStdString());
        }
    }
    // The recounted copy ages on its own: moving the dates in the plain store does not touch a
    // copy made on an earlier day.
    bringTodayForward(db, sizes);
    return db;
}

} // namespace

QString cachedLargeStore(const LargeStoreSizes &sizes, Statistics statistics)
{
    const QString base = benchDataFolder();
    const QString name = QStringLiteral("store-v%1-%2").arg(kGeneratorVersion).arg(sizes.key());
    const QString folder = base + QLatin1Char('/') + name;
    const QString db = folder + QStringLiteral("/DATA.FDB");
    const QString keyFile = folder + QStringLiteral("/vantorel.key");
    // The database is of no use without its key file, so a folder lacking either one is generated
    // anew.
    if (!QFileInfo::exists(db) || !QFileInfo::exists(keyFile)) {
        // Made aside and renamed into place, so a stopped run leaves no
        // half-filled store to be reused.
        const QString work = base + QStringLiteral("/tmp-%1-%2").arg(name).arg(QCoreApplication::applicationPid());
        // The process number keeps runs going on at the same time apart; what is removed here can
        // only be left from an earlier process with the same number.
        QDir(work).removeRecursively();
        if (!QDir().mkpath(work))
            throw std::runtime_error(QStringLiteral("cannot make %1").arg(work).toStdString());
        const QByteArray phrase = generatePassPhrase();
        QString error;
        // The phrase is saved before the store is made, so a store that reaches its final place
        // has its key file beside it.
        if (!savePassPhrase(work + QStringLiteral("/vantorel.key"), phrase, &error))
            throw std::runtime_error(error.toStdString());
        // createLargeStore() needs the phrase set, and it must be the one just saved or later runs
        // could not read the encrypted fields.
        setCipherPassPhrase(phrase);
        createLargeStore(work + QStringLiteral("/DATA.FDB"), sizes);
        // A store left half-made by an older run is replaced; one that
        // another run finished meanwhile is kept and ours dropped.
        if (QFileInfo::exists(db) && QFileInfo::exists(keyFile)) {
            QDir(work).removeRecursively();
        } else {
            // Renaming does not replace a folder that has files in it, so the incomplete one has
            // to go first.
            QDir(folder).removeRecursively();
            if (!QDir().rename(work, folder))
                throw std::runtime_error(QStringLiteral("cannot move %1 to %2").arg(work, folder).toStdString());
        }
    }
    QString error;
    // Read back from the file even after generating, because the store in place may be the one
    // another run made, with a different phrase.
    const std::optional<QByteArray> phrase = loadPassPhrase(keyFile, &error);
    if (!phrase)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(keyFile, error).toStdString());
    setCipherPassPhrase(*phrase);
    // Done before the recounted store is asked for, so a copy made now starts with today's dates.
    bringTodayForward(db, sizes);
    return statistics == Statistics::AtZero ? db : recountedLargeStore(sizes, db);
}

QString copyLargeStore(const LargeStoreSizes &sizes, const QString &folder, Statistics statistics)
{
    // This also sets the pass phrase the copy needs. The key file itself is not copied into the
    // folder.
    const QString source = cachedLargeStore(sizes, statistics);
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(QStringLiteral("DATA.FDB"));
    // QFile::copy refuses to overwrite. If the old file cannot be removed, the copy fails and the
    // exception below reports it.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw std::runtime_error(QStringLiteral("cannot copy %1 to %2").arg(source, target).toStdString());
    // The copy is meant to be written to, whatever permissions the kept store has.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

void createEmptyStore(const QString &databasePath)
{
    // Replaces the phrase set for a large store, and the new one is not saved to a file. Call
    // cachedLargeStore() or copyLargeStore() again before going back to a large store.
    setCipherPassPhrase(generatePassPhrase());
    storedb::createStore(databasePath);
}

qint64 addPictures(const QString &dataFolder, int count)
{
    const QDir data(dataFolder);
    const QString folders[2] = {data.filePath(QStringLiteral("storemempics")),
                                data.filePath(QStringLiteral("storerentpics"))};
    for (const QString &f : folders)
        QDir().mkpath(f);
    // The fixed seed makes each call draw the same pictures.
    QRandomGenerator rng(20261216);
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // A photograph-like picture: smooth shading with some grain, so the
        // encoders give sizes like real pictures'.
        QImage img(160, 120, QImage::Format_RGB32);
        const int hue = int(rng.bounded(360));
        for (int y = 0; y < img.height(); ++y) {
            // Format_RGB32 holds each pixel as one 32-bit QRgb, which is what allows the cast.
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int grain = int(rng.bounded(24));
                // Saturation runs from 90 to 209 across the picture and brightness from 80 to 218
                // down it, both within the 255 that fromHsv accepts.
                const QColor c = QColor::fromHsv(hue, 90 + (x * 120) / img.width(), 80 + (y * 140) / img.height());
                // One grain value is added to all three channels, so it changes the brightness far
                // more than the colour.
                line[x] = qRgb(std::min(255, c.red() + grain), std::min(255, c.green() + grain),
                               std::min(255, c.blue() + grain));
            }
        }
        // Even numbers are members and odd ones items, and every second item is a PNG. The first
        // four files are cust00000001.jpg, item00000001.png, cust00000002.jpg and
        // item00000002.jpg; an odd count gives the members one more.
        const bool member = i % 2 == 0;
        const bool png = !member && i % 4 == 1;
        const QString name = member ? QStringLiteral("cust%1.jpg").arg(i / 2 + 1, 8, 10, QLatin1Char('0'))
                                    : QStringLiteral("item%1.%2").arg(i / 2 + 1, 8, 10, QLatin1Char('0'))
                                          .arg(png ? QStringLiteral("png") : QStringLiteral("jpg"));
        const QString path = QDir(folders[member ? 0 : 1]).filePath(name);
        // -1 leaves PNG at its default setting. A folder that could not be made above shows up
        // here as a failed save.
        if (!img.save(path, png ? "PNG" : "JPEG", png ? -1 : 85))
            throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
        total += QFileInfo(path).size();
    }
    return total;
}

} // namespace bench
