#include "counter/transview.h"

#include <functional>

#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "counter/rentaldata.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

QString listAmount(const QVariant &v) { return storedb::moneyValue(v).format(QStringLiteral("###,##0.00")); }

void readRows(storedb::Connection &conn, const QString &sql, int transid,
              const std::function<void(const QVariantList &)> &each)
{
    auto cur = conn.openCursor(sql, {transid});
    QVariantList row;
    while (cur->fetch(row))
        each(row);
}

} // namespace

TransHeader readTransHeader(storedb::Connection &conn, int transid)
{
    TransHeader h;
    auto cur = conn.openCursor(
        QStringLiteral("select trans.transtype, trans.subsid, subscribers.subsid, subscribers.id,"
                       " subscribers.firstname || ' ' || subscribers.lastname,"
                       " workers.firstname || ' ' || workers.lastname, family.name, trans.famid, trans.tdate,"
                       " trans.comment, trans.subtotal, trans.discount, trans.tax1, trans.tax2, trans.total,"
                       " trans.cash, trans.checks, trans.ccard, trans.dcard, trans.gift, trans.debit, trans.credit,"
                       " trans.tendered, trans.\"CHANGE\", subscribers.accbal, subscribers.prerentals"
                       " from trans left join subscribers on subscribers.subsid = trans.subsid"
                       " left join workers on workers.wid = trans.wid"
                       " left join family on family.famid = trans.famid where trans.transid = ?"),
        {transid});
    QVariantList r;
    if (!cur->fetch(r))
        return h;
    cur->close();
    h.found = true;
    h.type = int(r.value(0).toLongLong());
    h.subsid = qint32(r.value(1).toLongLong());
    h.memberFound = !r.value(2).isNull();
    h.memberId = r.value(3).toString();
    h.memberName = r.value(4).toString();
    h.workerName = r.value(5).toString();
    h.familyName = r.value(6).toString();
    h.famid = qint32(r.value(7).toLongLong());
    h.date = r.value(8).toDate();
    h.comment = r.value(9).toString();
    Money *amounts[] = {&h.subtotal, &h.discount, &h.tax1, &h.tax2, &h.total, &h.cash, &h.checks, &h.ccard,
                        &h.dcard, &h.gift, &h.debit, &h.credit, &h.tendered, &h.change, &h.accbal};
    for (int i = 0; i < 15; ++i)
        *amounts[i] = storedb::moneyValue(r.value(10 + i));
    h.prerentals = qint32(r.value(25).toLongLong());
    return h;
}

std::vector<TransLine> readTransLines(storedb::Connection &conn, int transid, int transtype)
{
    std::vector<TransLine> lines;
    auto add = [&lines](const QString &ref, const QString &item, const QVariant &amount, const QString &due = {}) {
        lines.push_back({ref, item, listAmount(amount), storedb::moneyValue(amount), due});
    };
    if (transtype == 10)
        readRows(conn, QStringLiteral("select notes, amount from accounts where transid = ? order by accid"), transid,
                 [&](const QVariantList &r) { add(QStringLiteral("Late Fee"), r.value(0).toString(), r.value(1)); });
    readRows(conn,
             QStringLiteral("select inventory.title, filmlog.subtotal, inventory.ref, filmlog.duedate from filmlog"
                            " join inventory on filmlog.filmid = inventory.filmid where filmlog.transid = ?"
                            " order by filmlog.logid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(0).toString(), r.value(1),
                     r.value(3).isNull() ? QString() : counter::dateTimeText(toDayCount(r.value(3).toDateTime())));
             });
    readRows(conn, QStringLiteral("select pts, amount from prepaid where prepaid.transid = ? order by prepid"),
             transid, [&](const QVariantList &r) {
                 add(QString(), QStringLiteral("PURCHASED PREPAID RENTALS ") + r.value(0).toString(), r.value(1));
             });
    readRows(conn,
             QStringLiteral("select inventory.title, sales.subtotal, inventory.ref, sales.qty from sales"
                            " join inventory on sales.prodid = inventory.filmid"
                            " where sales.rentalsale = 1 and sales.transref = ? order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(3).toLongLong())));
             });
    readRows(conn,
             QStringLiteral("select inventory.ref, inventory.title, renewals.cost, inventory.filmid, renewals.newdue"
                            " from renewals left join inventory on inventory.filmid = renewals.filmid"
                            " where renewals.transid = ? order by renewals.renid"),
             transid, [&](const QVariantList &r) {
                 const bool gone = r.value(3).isNull();
                 const Money cost = storedb::moneyValue(r.value(2));
                 lines.push_back({gone ? QString() : r.value(0).toString(),
                                  gone ? QStringLiteral("<--->") : r.value(1).toString() + QStringLiteral(" - renewed"),
                                  formatCurrency(cost), cost,
                                  r.value(4).isNull() ? QString()
                                                      : counter::dateTimeText(toDayCount(r.value(4).toDateTime()))});
             });
    readRows(conn,
             QStringLiteral("select sales.product, sales.subtotal, sales.qty from sales where sales.rentalsale = 1"
                            " and sales.prodid not in (select filmid from inventory) and sales.transref = ?"
                            " order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(QStringLiteral("-"), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(2).toLongLong())));
             });
    readRows(conn,
             QStringLiteral("select sales.subtotal, products.name, products.id, sales.qty from sales"
                            " join products on sales.prodid = products.prodid"
                            " where sales.rentalsale = 0 and sales.transref = ? order by sales.salesid"),
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(1).toString(), r.value(0),
                     QStringLiteral("X") + QString::number(r.value(3).toLongLong()));
             });
    return lines;
}

std::optional<StoredTenders> readStoredTenders(storedb::Connection &conn, int transid)
{
    auto cur = conn.openCursor(
        QStringLiteral("select cash, \"CHANGE\", checks, ccard, dcard, debit, credit, gift, tendered, total, giftcode,"
                       " checkno, creditno, debitno from trans where transid = ?"),
        {transid});
    QVariantList r;
    if (!cur->fetch(r))
        return std::nullopt;
    cur->close();
    StoredTenders t;
    Money *amounts[] = {&t.cash, &t.change, &t.checks, &t.ccard, &t.dcard, &t.debit, &t.credit, &t.gift, &t.tendered,
                        &t.total};
    for (int i = 0; i < 10; ++i)
        *amounts[i] = storedb::moneyValue(r.value(i));
    t.giftCode = r.value(10).toString();
    // The stored numbers are kept enciphered; the view shows them plain.
    t.checkNo = DecryptText(r.value(11).toString());
    t.creditNo = DecryptText(r.value(12).toString());
    t.debitNo = DecryptText(r.value(13).toString());
    return t;
}

} // namespace counter
