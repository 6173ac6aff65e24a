// Scanning one reference onto a rental screen that already holds 20 lines:
// the item's look-up, the earlier-rental and reservation checks, the
// category, the period preset in the days dialog, the price, the offers'
// replay and the totals; against the same look-ups run as raw SQL through
// the client layer, side by side in one run, on the large store.
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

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

// The statements one scan runs, as plain SQL through the client layer.
void rawLookups(storedb::Connection &conn, int subsid, const QString &ref)
{
    QVariantList row;
    QVariant filmid, title, catid;
    {
        auto cur = conn.openCursor(QStringLiteral("select FILMID, TITLE, CATID, AVAIL, STATE, SELLPRICE, DISCOUNTA,"
                                                  " DISCOUNTP, TAX1, TAX2 from inventory where lower(ref) = ?"),
                                   {ref.toLower()});
        if (!cur->fetch(row))
            throw std::runtime_error("item not found");
        filmid = row[0];
        title = row[1];
        catid = row[2];
        cur->fetch(row);
    }
    const QString join = QStringLiteral(
        "select first 1 trans.subsid from trans join filmlog on filmlog.transid = trans.transid"
        " join inventory on inventory.filmid = filmlog.filmid where trans.subsid = ? and ");
    conn.scalar(join + QStringLiteral("lower(inventory.title) = ?"), {subsid, title.toString().toLower()});
    conn.scalar(join + QStringLiteral("lower(inventory.ref) = ?"), {subsid, ref.toLower()});
    {
        auto cur = conn.openCursor(QStringLiteral("select * from mediacategory where catid = ?"), {catid});
        cur->fetch(row);
    }
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 2; ++i) {
        conn.scalar(QStringLiteral("select ref from inventory where filmid = ?"), {filmid});
        auto cur = conn.openCursor(QStringLiteral(
                                       "select reservations.resid, reservations.rentaldate, inventory.ref from reservations"
                                       " join inventory on inventory.filmid = reservations.filmid"
                                       " where reservations.rentaldate >= ? and reservations.rentaldate <= ?"
                                       " and lower(inventory.ref) = ?"),
                                   {today, today.addDays(3), ref.toLower()});
        cur->fetch(row);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const LargeStoreSizes sizes = LargeStoreSizes::fromArguments(args);
    const int repeats = repeatsFromArguments(args, 30);
    QTextStream out(stdout);
    try {
        const QString folder = home.filePath(QStringLiteral("store"));
        QDir().mkpath(folder);
        copyLargeStore(sizes, folder);
        YesAnswerer answers;
        std::unique_ptr<TMain> main = openCounter(folder);
        storedb::Connection &conn = *main->DataConn;
        const int subsid = std::max(1, sizes.customers / 2);
        QStringList refs;
        {
            auto cur = conn.openCursor(QStringLiteral("select first 200 ref from inventory where avail = 'Available'"
                                                      " and state = 0 order by filmid desc"));
            QVariantList row;
            while (cur->fetch(row))
                if (!refs.contains(row[0].toString()))
                    refs << row[0].toString();
        }
        if (refs.size() < 20 + repeats)
            throw std::runtime_error("not enough available items in the store");
        TFRent screen(*main, subsid, main.get());
        screen.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i)
            screen.AddRentalItem(refs[i]);
        if (screen.ListView1()->topLevelItemCount() != 20)
            throw std::runtime_error(("the screen did not take 20 lines: " + answers.messages.join(QStringLiteral(" / ")))
                                         .toStdString());
        QList<double> ours, raw;
        for (int r = 0; r < repeats; ++r) {
            const QString ref = refs[20 + r];
            raw << timeIt([&] { rawLookups(conn, subsid, ref); });
            ours << timeIt([&] { screen.AddRentalItem(ref); });
            if (screen.ListView1()->topLevelItemCount() != 21)
                throw std::runtime_error("the scanned item did not become a line");
            screen.ListView1()->setCurrentItem(screen.ListView1()->topLevelItem(20));
            screen.Button2Click();
        }
        const double a = best(ours), b = best(raw);
        out << "one scan onto 20 lines (best of " << repeats << "): screen " << QString::number(a * 1000, 'f', 2)
            << " ms, raw SQL " << QString::number(b * 1000, 'f', 2) << " ms; goal under 20 ms"
            << (a < 0.020 ? "" : " (MISSED)") << Qt::endl;
        printResult(QStringLiteral("add-item"), a / b, QStringLiteral("2.0"));
    } catch (const std::exception &e) {
        QTextStream(stderr) << "add-item benchmark failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
