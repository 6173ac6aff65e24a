// The reservation list with 100,000 reservations in the store: opened on
// today, then widened to a month; against the raw range SELECT run for the
// same two ranges through the client layer, side by side in one run, on
// the large store, at statistics 0 and after the program's own recount
// (the ratio is the worse of the two). The database applies the range.
#include <algorithm>
#include <stdexcept>

#include <QDateEdit>
#include <QAbstractItemModel>
#include <QTableView>

#include "benchrun.h"
#include "benchutil.h"
#include "counter/RListForm.h"
#include "counter/countersql.h"
#include "counter/reservations.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/statistics.h"

using namespace bench;

namespace {

constexpr int kReservations = 100000;
// Spread over two years each side of today: about 68 a day, 2,100 a month.
constexpr int kDaysSpread = 1461;

void addReservations(storedb::Connection &conn, const LargeStoreSizes &sizes)
{
    conn.execute(QStringLiteral("execute block (n integer = ?, spread integer = ?, members integer = ?,"
                                " items integer = ?) as declare i integer = 0; declare d date;"
                                " begin while (i < n) do begin"
                                " d = dateadd(mod(i * 7919, spread) - spread / 2 day to current_date);"
                                " insert into reservations (resid, custid, filmid, rentaldate, duedate)"
                                " values (gen_id(gen_reservations_id, 1), 1 + mod(:i, :members), 1 + mod(:i, :items), :d,"
                                " dateadd(2 day to :d)); i = i + 1; end end"),
                 {kReservations, kDaysSpread, std::max(1, sizes.customers), std::max(1, sizes.items)});
}

int rawRange(storedb::Connection &conn, const QDate &from, const QDate &to)
{
    auto cur = conn.openCursor(counter::sql::ReservationsInRange, {from, to});
    QVariantList r;
    int n = 0;
    while (cur->fetch(r))
        ++n;
    return n;
}

OursAndRaw measure(Run &run, Statistics statistics)
{
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    run.copyStore(folder, statistics);
    std::unique_ptr<StoreContext> store = run.openCounter(folder);
    storedb::Connection &conn = *store->DataConn;
    addReservations(conn, run.sizes);
    if (statistics == Statistics::Recounted)
        storedb::recountIndexStatistics(conn);
    const QDate today = QDate::currentDate();
    const QDate monthEnd = today.addMonths(1);
    int shown = 0;
    auto ours = [&] {
        TRListForm list(*store);
        list.show();
        list.Date2()->setDate(monthEnd);
        shown = list.DBGrid1()->model()->rowCount();
    };
    int fetched = 0;
    auto raw = [&] { fetched = rawRange(conn, today, today) + rawRange(conn, today, monthEnd); };
    ours();
    raw();
    QList<double> o, r;
    for (int i = 0; i < run.repeats; ++i) {
        r << timeIt(raw);
        o << timeIt(ours);
    }
    const int month = rawRange(conn, today, monthEnd);
    if (shown != month || month < 1000)
        throw std::runtime_error("the list does not show the month's reservations");
    run.out << "reservations required in the month: " << month << Qt::endl;
    return {best(o), best(r)};
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("reservation-list"), 10, Clerk::Accepts);
    return run.exec([&] {
        run.compareAtBothStatistics(
            QStringLiteral("reservation list of %1 reservations, today then a month").arg(kReservations),
            QStringLiteral("list"), 0.100, QStringLiteral("2.0"),
            [&](Statistics statistics) { return measure(run, statistics); });
    });
}
