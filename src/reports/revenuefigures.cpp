// The revenue summary's figures: every amount of the range added by the
// engine, exact to the 1/10000 as money would add it.
#include "reports/Repmodule.h"

#include <vector>

#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/storeschema.h"

namespace {

// The engine adds the amounts, exactly: each stored double is cast to four
// places and the scaled integers are summed. Its cast rounds the double
// times 10000 computed in floating point, half away from zero, where money
// rounds the double's exact value to the nearest unit, an exact tie to even;
// the two part only for an amount whose double lies within a few of its
// last bits of a half unit (2.50005, 0.00015, 1/32). The program writes no
// such amount (each it stores has four places), so the same statement also
// tells whether the range holds any amount that may lie far from its four
// places, or be too large for that to be told; only then are those rows
// read back and each one's cast put right by money's own rounding.
//
// The test is integer bit work, the cheapest the engine does per row. Each
// double amount x becomes k = cast(x * 20000 + 2^48 as bigint): twice its
// units, rounded, lifted by 2^48. When k is even and 0 <= k < 2^49, x times
// 10000 lies within about 0.3 of a whole unit and |x| is below 2^47 / 10000
// (about 1.4e10); there the rounding errors of the engine's products, sum
// and casts stay below a few hundredths of a unit, so its cast and money
// both give that unit. A row's k's joined by bin_or and masked with the
// lowest bit and every bit from 2^49 up (the sign's among them) thus give
// zero when all its amounts are near; any other row may hold a far one and
// is read back (an amount about a quarter unit away may go either way, and
// comes out the same). A NULL amount adds nothing and counts as near. From
// about 4.6e14 on, k overflows the engine's integers (as the cast itself
// does from 9.2e14) and the engine reports it.
QString liftedHalfUnits(const QString &amount)
{
    return QStringLiteral("cast(%1 * 20000 + 281474976710656 as bigint)").arg(amount);
}
// The lowest bit and every bit from 2^49 up.
const char kNotNearBits[] = "-562949953421311";

QString castToMoney(const QString &amount) { return QStringLiteral("cast(%1 as numeric(18, 4))").arg(amount); }

// A figure: an amount column, summed only over the rows whose `onlyWhen`
// condition holds when it has one. An amount kept in a column of four
// places or fewer is summed as it is.
struct Figure {
    QString amount;
    QString onlyWhen;
};

const storedb::schema::Column *columnOf(const QString &amount)
{
    // "table.column", or a column of the one table summed.
    const qsizetype dot = amount.indexOf(QLatin1Char('.'));
    const storedb::schema::TableDef *table =
        storedb::schema::table(dot < 0 ? QStringLiteral("TRANS") : amount.left(dot).toUpper());
    return table ? table->column(amount.mid(dot + 1).toUpper()) : nullptr;
}

bool storedAsDouble(const QString &amount)
{
    const storedb::schema::Column *column = columnOf(amount);
    return !column || column->type.kind == storedb::schema::Sql::Double;
}

// The amount as the engine sums it exactly.
QString exactAmount(const QString &amount)
{
    using storedb::schema::Sql;
    const storedb::schema::Column *column = columnOf(amount);
    const bool fewPlaces = column && (column->type.kind == Sql::Numeric || column->type.kind == Sql::Decimal)
        && column->type.scale <= 4;
    return fewPlaces ? amount : castToMoney(amount);
}

std::vector<Money> exactSums(storedb::Connection &conn, const std::vector<Figure> &figures, const QString &from,
                             const QString &where, const QVariantList &params)
{
    QStringList sums, doubles, raw;
    for (const Figure &f : figures) {
        const QString exact = exactAmount(f.amount);
        sums << QStringLiteral("sum(%1)").arg(f.onlyWhen.isEmpty()
                                                  ? exact
                                                  : QStringLiteral("case when %1 then %2 end").arg(f.onlyWhen, exact));
        if (storedAsDouble(f.amount) && !doubles.contains(f.amount))
            doubles << f.amount;
        raw << f.amount << exact
            << (f.onlyWhen.isEmpty() ? QStringLiteral("1") : QStringLiteral("case when %1 then 1 else 0 end").arg(f.onlyWhen));
    }
    // Not zero for a row that may hold a far amount; a single amount's NULL
    // leaves it NULL, which no test takes.
    QString farBits;
    if (doubles.size() == 1) {
        farBits = QStringLiteral("bin_and(%1, %2)").arg(liftedHalfUnits(doubles.front()), QLatin1String(kNotNearBits));
    } else if (!doubles.isEmpty()) {
        QStringList lifted;
        for (const QString &amount : doubles)
            lifted << QStringLiteral("coalesce(%1, 0)").arg(liftedHalfUnits(amount));
        farBits = QStringLiteral("bin_and(bin_or(%1), %2)")
                      .arg(lifted.join(QStringLiteral(", ")), QLatin1String(kNotNearBits));
    }
    std::vector<Money> totals;
    bool far = false;
    {
        auto cursor = conn.openCursor(QStringLiteral("select %1%2 from %3 where %4")
                                          .arg(sums.join(QStringLiteral(", ")),
                                               farBits.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(", count(nullif(%1, 0))").arg(farBits),
                                               from, where),
                                      params);
        cursor->setScaledAsMoney(true);
        QVariantList row;
        if (!cursor->fetch(row))
            throw std::runtime_error("a sum gave no row");
        for (size_t i = 0; i < figures.size(); ++i)
            totals.push_back(storedb::moneyValue(row.value(int(i))));
        far = !farBits.isEmpty() && row.value(int(figures.size())).toLongLong() > 0;
    }
    if (!far)
        return totals;
    // Each far amount rounded as money, in place of the engine's cast.
    auto cursor = conn.openCursor(
        QStringLiteral("select %1 from %2 where %3 and %4 <> 0").arg(raw.join(QStringLiteral(", ")), from, where, farBits),
        params);
    cursor->setScaledAsMoney(true);
    QVariantList row;
    while (cursor->fetch(row))
        for (size_t i = 0; i < figures.size(); ++i)
            if (row.value(int(3 * i + 2)).toInt() == 1)
                totals[i] += storedb::moneyValue(row.value(int(3 * i))) - storedb::moneyValue(row.value(int(3 * i + 1)));
    return totals;
}

// The amount column of the lines joined to the range's transactions.
Money joinedSum(storedb::Connection &conn, const char *amount, const char *tables, const QVariantList &range)
{
    return exactSums(conn, {{QString::fromLatin1(amount), {}}}, QString::fromLatin1(tables),
                     QStringLiteral("trans.tdate >= ? and trans.tdate <= ?"), range)
        .front();
}

} // namespace

RevenueFigures TDataMod::ComputeRevenue(const ReportRange &days) const
{
    storedb::Connection &conn = *m_store.DataConn;
    const QVariantList range{days.from, days.to};
    // The transactions of the range, every amount summed as money.
    const std::vector<Figure> transSums = {
        {QStringLiteral("subtotal"), {}}, {QStringLiteral("tax1"), {}},  {QStringLiteral("tax2"), {}},
        {QStringLiteral("discount"), {}}, {QStringLiteral("total"), {}}, {QStringLiteral("change"), {}},
        {QStringLiteral("cash"), {}},     {QStringLiteral("checks"), {}}, {QStringLiteral("ccard"), {}},
        {QStringLiteral("dcard"), {}},    {QStringLiteral("gift"), {}},  {QStringLiteral("credit"), {}},
        {QStringLiteral("debit"), {}},    {QStringLiteral("subtotal"), QStringLiteral("transtype = 10")},
        {QStringLiteral("subtotal"), QStringLiteral("transtype = 20")},
    };
    const std::vector<Money> t =
        exactSums(conn, transSums, QStringLiteral("trans"), QStringLiteral("tdate >= ? and tdate <= ?"), range);
    RevenueFigures f;
    f.totalrevenue = t[0];
    f.tax1val = t[1];
    f.tax2val = t[2];
    f.discount = t[3];
    f.rstotal = t[4];
    f.cash = t[6] - t[5];
    f.checks = t[7];
    f.creditcards = t[8];
    f.debitcards = t[9];
    f.gift = t[10];
    f.caccounts = t[11];
    f.raccounts = t[12];
    f.latefees = t[13];
    const Money planPayments = t[14];
    f.totalpayments = f.cash + f.checks + f.creditcards + f.debitcards + f.gift;
    f.psumtotal = f.totalpayments - f.caccounts + f.raccounts;
    // The sale and rental lines are found from the range's transactions
    // (by their date, then each one's lines by its index): the outer join
    // keeps the engine from reading every line of the store in natural
    // order when the index statistics are stale. A transaction without
    // lines gives one empty amount, which adds nothing.
    f.totalsales = joinedSum(conn, "sales.subtotal", "trans left join sales on trans.transid = sales.transref", range);
    f.rentalrevenue =
        joinedSum(conn, "filmlog.subtotal", "trans left join filmlog on trans.transid = filmlog.transid", range)
        + planPayments + joinedSum(conn, "renewals.cost", "trans join renewals on trans.transid = renewals.transid", range);
    f.prepaidrentals = joinedSum(conn, "prepaid.amount", "trans join prepaid on trans.transid = prepaid.transid", range);
    return f;
}

