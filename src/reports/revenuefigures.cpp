// The revenue summary's figures: every amount of the range added by the
// engine, exact to the 1/10000 as money would add it.
#include "reports/Repmodule.h"

#include <vector>

#include "core/daycount.h"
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
// tells whether the range holds any amount a quarter unit or more away from
// its four places, or too large for that to be told (from 10^10 on); only
// then are those rows read back and each one's cast put right by money's own
// rounding.

// How far the double lies from its four places, grown by its size so that
// from 10^10 on every amount counts as far.
QString offFourPlaces(const QString &amount)
{
    return QStringLiteral("coalesce(abs(%1 - cast(%1 as numeric(18, 4))) + abs(%1) * 2.5e-15, 0)").arg(amount);
}
const char kQuarterUnit[] = "2.5e-5";

QString castToMoney(const QString &amount) { return QStringLiteral("cast(%1 as numeric(18, 4))").arg(amount); }

// A figure: an amount column, summed only over the rows whose `onlyWhen`
// condition holds when it has one. An amount kept in a column of four
// places or fewer is summed as it is.
struct Figure {
    QString amount;
    QString onlyWhen;
};

bool storedAsDouble(const QString &amount)
{
    // "table.column", or a column of the one table summed.
    const qsizetype dot = amount.indexOf(QLatin1Char('.'));
    const storedb::schema::TableDef *table =
        storedb::schema::table(dot < 0 ? QStringLiteral("TRANS") : amount.left(dot).toUpper());
    const storedb::schema::Column *column = table ? table->column(amount.mid(dot + 1).toUpper()) : nullptr;
    return !column || column->type.kind == storedb::schema::Sql::Double;
}

std::vector<Money> exactSums(storedb::Connection &conn, const std::vector<Figure> &figures, const QString &from,
                             const QString &where, const QVariantList &params)
{
    QStringList sums, doubles, raw;
    for (const Figure &f : figures) {
        const QString cast = castToMoney(f.amount);
        sums << QStringLiteral("sum(%1)").arg(f.onlyWhen.isEmpty()
                                                  ? cast
                                                  : QStringLiteral("case when %1 then %2 end").arg(f.onlyWhen, cast));
        if (storedAsDouble(f.amount) && !doubles.contains(offFourPlaces(f.amount)))
            doubles << offFourPlaces(f.amount);
        raw << f.amount << cast
            << (f.onlyWhen.isEmpty() ? QStringLiteral("1") : QStringLiteral("case when %1 then 1 else 0 end").arg(f.onlyWhen));
    }
    const QString farthest = doubles.size() == 1
        ? doubles.front()
        : QStringLiteral("maxvalue(%1)").arg(doubles.join(QStringLiteral(", ")));
    std::vector<Money> totals;
    bool far = false;
    {
        auto cursor = conn.openCursor(QStringLiteral("select %1%2 from %3 where %4")
                                          .arg(sums.join(QStringLiteral(", ")),
                                               doubles.isEmpty() ? QString()
                                                                 : QStringLiteral(", max(%1)").arg(farthest),
                                               from, where),
                                      params);
        cursor->setScaledAsMoney(true);
        QVariantList row;
        if (!cursor->fetch(row))
            throw std::runtime_error("a sum gave no row");
        for (size_t i = 0; i < figures.size(); ++i)
            totals.push_back(storedb::moneyValue(row.value(int(i))));
        far = !doubles.isEmpty() && row.value(int(figures.size())).toDouble() >= QByteArray(kQuarterUnit).toDouble();
    }
    if (!far)
        return totals;
    // Each far amount rounded as money, in place of the engine's cast.
    auto cursor = conn.openCursor(QStringLiteral("select %1 from %2 where %3 and %4 >= %5")
                                      .arg(raw.join(QStringLiteral(", ")), from, where, farthest,
                                           QLatin1String(kQuarterUnit)),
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

RevenueFigures TDataMod::ComputeRevenue(double from, double to) const
{
    storedb::Connection &conn = *m_store.DataConn;
    const QVariantList range{dateOfDayCount(from), dateOfDayCount(to)};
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

