/*
 * Opens a store folder without windows, supplies the agreeing answerer, and writes rentals for the
 * benchmarks to work on. openCounter builds on openStore, and putRentalsOut needs the open
 * connection that either gives. Its transaction numbers can start from unusedTransid.
 */
#include "counterbench.h"

#include <stdexcept>

#include <QDir>

#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/upgrade.h"

namespace bench {

int YesAnswerer::answerMessage(const ui::MessageRecord &message)
{
    messages << message.text;
    switch (message.buttons) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
        return ui::mrYes;
    default:
        return ui::mrOk;
    }
}

int YesAnswerer::answerDialog(QDialog *) { return ui::mrOk; }

std::unique_ptr<StoreContext> openStore(const QString &folder)
{
    auto store = std::make_unique<StoreContext>();
    store->DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    store->DatabaseFile = QStringLiteral("DATA.FDB");
    // The folder and file name are set before the connection parameters are asked for, and the
    // schema is upgraded before the shared tables open on it.
    store->DataConn->open(store->DatabaseParams());
    storedb::SchemaUpgrade(*store->DataConn, store->DataFolder).run();
    store->OpenSharedTableSet();
    return store;
}

std::unique_ptr<StoreContext> openCounter(const QString &folder)
{
    auto store = openStore(folder);
    store->ReadStoreRows();
    // Assigned after the store rows are read, so these values stand whatever that reading set.
    store->RightRent = store->RightXtended = true;
    store->TaxRate1 = 7.5;
    return store;
}

void putRentalsOut(storedb::Connection &conn, int subsid, int transid, const QDate &date,
                   const QList<QDateTime> &dues)
{
    storedb::TransactionGuard guard(conn);
    conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, transtype, subtotal, total, wid)"
                                " values (?, ?, ?, 1, 30, 30, 1)"),
                 {transid, subsid, date});
    // Three due times rent items 1, 2 and 3. The TRANS totals stay at 30 however many lines
    // follow.
    for (qsizetype i = 0; i < dues.size(); ++i) {
        conn.execute(QStringLiteral("insert into filmlog (transid, filmid, returned, subtotal, total, duedate)"
                                    " values (?, ?, 0, 1.5, 1.5, ?)"),
                     {transid, int(1 + i), dues[i]});
        conn.execute(QStringLiteral("update inventory set avail = 'Due: ' where filmid = ?"), {int(1 + i)});
    }
    guard.commit();
}

int unusedTransid(storedb::Connection &conn)
{
    // A highest number of 5230 gives 6230. Nothing is reserved: a second call before any row is
    // written gives the same number.
    return conn.scalar(QStringLiteral("select max(transid) from trans")).toInt() + 1000;
}

} // namespace bench
