// The bulk return of a member with 20 open rentals, 10 of them late: the
// list loaded with its fees, every row ticked and returned in one
// transaction; against the same statements run as raw SQL through the
// client layer, side by side in one run, on the large store, at statistics
// 0 and after the program's own recount (the ratio is the worse of the two).
#include <algorithm>
#include <stdexcept>

#include <QTreeWidget>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/RetForm.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

constexpr int kRentals = 20;

// The member's rentals put out again (not timed): 20 open log rows of one
// rental, the even ones due two days ago.
void rentOut(storedb::Connection &conn, int subsid, int transid)
{
    QList<QDateTime> dues;
    for (int i = 0; i < kRentals; ++i)
        dues << QDateTime::currentDateTime().addDays(i % 2 == 0 ? -2 : 2);
    putRentalsOut(conn, subsid, transid, QDate::currentDate().addDays(-3), dues);
}

// The same work as plain statements: the list, the fee of each late row,
// and the return with its charges in one transaction.
void rawReturn(storedb::Connection &conn, int subsid)
{
    struct Row {
        QVariant logid, ref, catid, title, due;
    };
    std::vector<Row> rows;
    {
        auto cur = conn.openCursor(
            QStringLiteral("select filmlog.logid, inventory.tax1, inventory.tax2, inventory.ref, inventory.catid,"
                           " inventory.title, filmlog.duedate, trans.tdate, subscribers.id"
                           " from filmlog join trans on filmlog.transid = trans.transid"
                           " join inventory on inventory.filmid = filmlog.filmid"
                           " join subscribers on subscribers.subsid = trans.subsid"
                           " where filmlog.returned = 0 and trans.subsid = ?"),
            {subsid});
        QVariantList r;
        while (cur->fetch(r))
            rows.push_back({r[0], r[3], r[4], r[5], r[6]});
    }
    std::vector<double> fees;
    for (const Row &r : rows) {
        double fee = 0;
        if (r.due.toDateTime() < QDateTime::currentDateTime())
            fee = conn.scalar(QStringLiteral("select latefee from mediacategory where catid = ?"), {r.catid})
                      .toDouble() * 2;
        fees.push_back(fee);
    }
    storedb::TransactionGuard guard(conn);
    QVariant transid;
    double sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        conn.execute(QStringLiteral("update inventory set avail = 'Available' where lower(ref) = ? and ref = ?"),
                     {r.ref.toString().toLower(), r.ref});
        conn.execute(QStringLiteral("update filmlog set returned = 1, retdate = CURRENT_TIMESTAMP where logid = ?"),
                     {r.logid});
        conn.scalar(QStringLiteral("select first 1 tax1, tax2 from inventory where lower(ref) = ? and ref = ?"),
                    {r.ref.toString().toLower(), r.ref});
        if (fees[i] != 0) {
            if (transid.isNull())
                transid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE"));
            const QVariant accid = conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_ACCOUNTS_ID,1) as id FROM RDB$DATABASE"));
            conn.execute(QStringLiteral("insert into accounts (ACCID, TDATE, SUBSID, ITEM, TYPE, NOTES, TRANSID, AMOUNT,"
                                        " TAX1, TAX2) values (?, ?, ?, 'LATE FEE', 1, ?, ?, ?, 0, 0)"),
                         {accid, QDate::currentDate(), subsid, r.title, transid, fees[i]});
            sum += fees[i];
        }
        conn.scalar(QStringLiteral("select offer1 from mediacategory where catid = ?"), {r.catid});
        conn.execute(QStringLiteral("update points set pts = pts + 1 where subsid = ?"), {subsid});
    }
    conn.execute(QStringLiteral("insert into trans (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                " TRANSTYPE, FAMID, DEBIT) values (?, ?, ?, 1, ?, 0, 0, ?, 10, -1, ?)"),
                 {transid, subsid, QDate::currentDate(), sum, sum, sum});
    conn.execute(QStringLiteral("update subscribers set accbal = accbal - ? where subsid = ?"), {sum, subsid});
    guard.commit();
}

OursAndRaw measure(Run &run, Statistics statistics)
{
    const Run::Counter fixture = run.counterOnCopy(statistics);
    storedb::Connection &conn = fixture.conn;
    const int subsid = fixture.subsid;
    conn.execute(QStringLiteral("update mediacategory set latefee = 1.5"));
    int transid = unusedTransid(conn);
    auto ourReturn = [&] {
        TRetForm form(*fixture.store);
        form.LoadRentals(QString::number(subsid));
        QTreeWidget *list = form.ChoiceView();
        if (list->topLevelItemCount() != kRentals)
            throw std::runtime_error("unexpected list");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        form.OkClick();
    };
    // Each run returns a rental of its own, put out beforehand.
    const OursAndRaw times = bestOfPairs(run.repeats, ourReturn, [&] { rawReturn(conn, subsid); },
                                         [&] { rentOut(conn, subsid, ++transid); });
    // Every rental of every run went back.
    if (conn.scalar(QStringLiteral("select count(*) from filmlog join trans on trans.transid = filmlog.transid"
                                   " where trans.subsid = ? and filmlog.returned = 0 and trans.transid > ?"),
                    {subsid, transid - 2 * run.repeats - 2})
            .toInt()
        != 0)
        throw std::runtime_error("a rental was left out");
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("bulk-return"), 10, Clerk::Accepts);
    return run.exec([&] {
        run.compareAtBothStatistics(QStringLiteral("bulk return of %1 rentals, 10 late").arg(kRentals), QStringLiteral("form"),
                                    0.100, QStringLiteral("2.0"),
                                    [&](Statistics statistics) { return measure(run, statistics); });
    });
}
