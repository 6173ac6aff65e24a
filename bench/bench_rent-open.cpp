// From a member's number to the rental screen shown: the member located, the
// member panel, the counts of rentals out and due, today's reservations and
// the family list, for a member with 200 past rentals; against the same
// SELECTs run as raw SQL through the client layer, side by side in one run,
// on the large store.
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchanswerer.h"
#include "benchutil.h"
#include "counter/rentform.h"
#include "counterbench.h"
#include "largestore.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

void fetchAll(storedb::Connection &conn, const QString &sql, const QVariantList &params)
{
    auto cur = conn.openCursor(sql, params);
    QVariantList row;
    while (cur->fetch(row)) {
    }
}

void rawOpening(storedb::Connection &conn, int subsid)
{
    fetchAll(conn, QStringLiteral("select * from subscribers where subsid = ?"), {subsid});
    fetchAll(conn, QStringLiteral("select count(*), coalesce(sum(iif(filmlog.duedate <= current_timestamp, 1, 0)), 0)"
                                  " from trans join filmlog on filmlog.transid = trans.transid"
                                  " where trans.subsid = ? and filmlog.returned = 0"),
             {subsid});
    fetchAll(conn, QStringLiteral("select * from accounts where subsid = ?"), {subsid});
    fetchAll(conn, QStringLiteral("select inventory.title from reservations left join inventory"
                                  " on inventory.filmid = reservations.filmid"
                                  " where reservations.custid = ? and reservations.rentaldate = ?"),
             {subsid, QDate::currentDate()});
    fetchAll(conn, QStringLiteral("select famid, name from family where subsid = ?"), {subsid});
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const LargeStoreSizes sizes = LargeStoreSizes::fromArguments(args);
    const int repeats = repeatsFromArguments(args, 15);
    QTextStream out(stdout);
    try {
        const QString folder = home.filePath(QStringLiteral("store"));
        QDir().mkpath(folder);
        copyLargeStore(sizes, folder);
        YesAnswerer answers;
        std::unique_ptr<TMain> main = openCounter(folder);
        storedb::Connection &conn = *main->DataConn;
        const int subsid = std::max(1, sizes.customers / 3);
        // The member's 200 past rentals, a few still out, and a family.
        {
            storedb::TransactionGuard guard(conn);
            const int first = conn.scalar(QStringLiteral("select max(transid) from trans")).toInt() + 1;
            for (int i = 0; i < 200; ++i) {
                conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, transtype, subtotal, total)"
                                            " values (?, ?, ?, 1, 3, 3)"),
                             {first + i, subsid, QDate::currentDate().addDays(i - 200)});
                conn.execute(QStringLiteral("insert into filmlog (transid, filmid, returned, subtotal, total, duedate)"
                                            " values (?, ?, ?, 3, 3, ?)"),
                             {first + i, 1 + i, i >= 197 ? 0 : 1, QDateTime::currentDateTime().addDays(i - 199)});
            }
            conn.execute(QStringLiteral("insert into family (subsid, name) values (?, 'Sam')"), {subsid});
            guard.commit();
        }
        auto openOnce = [&] {
            TFRent screen(*main, subsid, main.get());
            screen.show();
            QCoreApplication::processEvents();
            screen.close();
        };
        openOnce(); // the screen's code and layout loaded once
        QList<double> ours, raw;
        for (int r = 0; r < repeats; ++r) {
            raw << timeIt([&] { rawOpening(conn, subsid); });
            ours << timeIt(openOnce);
        }
        if (!answers.messages.contains(QStringLiteral("Current rentals: 3  Rentals Due: 3")))
            throw std::runtime_error(("unexpected opening: " + answers.messages.join(QStringLiteral(" / "))).toStdString());
        const double a = best(ours), b = best(raw);
        out << "rental screen opening (best of " << repeats << "): screen " << QString::number(a * 1000, 'f', 2)
            << " ms, raw SQL " << QString::number(b * 1000, 'f', 2) << " ms; goal under 100 ms"
            << (a < 0.100 ? "" : " (MISSED)") << Qt::endl;
        printResult(QStringLiteral("rent-open"), a / b, QStringLiteral("1.5"));
    } catch (const std::exception &e) {
        QTextStream(stderr) << "rent-open benchmark failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
