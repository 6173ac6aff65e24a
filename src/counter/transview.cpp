/*
 * Rebuilds a stored transaction from its rows for display and for the receipt. The header, the
 * lines and the tenders are each read by transaction number and do not depend on one another,
 * except that the line reader needs the type found in the header. The receipt joins header and
 * lines: it reads the header first, stops when there is none, and then formats every figure as
 * text. The readers rely on column positions, so a change to the column order of a query must be
 * made here as well.
 */
#include "counter/transview.h"

#include <functional>

#include "core/datetext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/rentaldata.h"
#include "counter/countersql.h"
#include "platform/dialogs.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

QString listAmount(const QVariant &v) { return storedb::moneyValue(v).format(QStringLiteral("###,##0.00")); }

// `each` runs while the cursor is still open, and the same row list is filled again by the next
// fetch, so a callback must copy what it keeps.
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
        sql::TransHeader,
        {transid});
    QVariantList r;
    if (!cur->fetch(r))
        return h;
    cur->close();
    h.found = true;
    h.type = int(r.value(0).toLongLong());
    h.subsid = qint32(r.value(1).toLongLong());
    // Column 2 is null when the member's row is gone; `subsid` is taken from column 1 whether or
    // not the member was found.
    h.memberFound = !r.value(2).isNull();
    h.memberId = r.value(3).toString();
    h.memberName = r.value(4).toString();
    h.workerName = r.value(5).toString();
    h.familyName = r.value(6).toString();
    h.famid = qint32(r.value(7).toLongLong());
    h.date = r.value(8).toDate();
    h.comment = r.value(9).toString();
    // The order must match columns 10 to 24 of the query: `subtotal` is column 10, `total` column
    // 14 and `accbal` column 24. A new amount also moves the columns read after the loop, and the
    // loop's bound of 15 must grow with the list.
    Money *amounts[] = {&h.subtotal, &h.discount, &h.tax1, &h.tax2, &h.total, &h.cash, &h.checks, &h.ccard,
                        &h.dcard, &h.gift, &h.debit, &h.credit, &h.tendered, &h.change, &h.accbal};
    for (int i = 0; i < 15; ++i)
        *amounts[i] = storedb::moneyValue(r.value(10 + i));
    h.prerentals = qint32(r.value(25).toLongLong());
    h.memberFullName = r.value(26).toString() + QLatin1Char(' ') + r.value(27).toString() + QLatin1Char(' ')
        + r.value(28).toString();
    return h;
}

std::vector<TransLine> readTransLines(storedb::Connection &conn, int transid, int transtype)
{
    std::vector<TransLine> lines;
    // Keeps each amount twice: as text for the details list and as Money, which the receipt
    // formats in its own way.
    auto add = [&lines](const QString &ref, const QString &item, const QVariant &amount, const QString &due = {}) {
        lines.push_back({ref, item, listAmount(amount), storedb::moneyValue(amount), due});
    };
    // Only type 10 is asked for late fees. The queries below run for every type and add nothing
    // when they find no rows; their order is the order of the lines.
    if (transtype == 10)
        readRows(conn, sql::TransLateFees, transid,
                 [&](const QVariantList &r) { add(QStringLiteral("Late Fee"), r.value(0).toString(), r.value(1)); });
    readRows(conn,
             sql::TransRentals,
             transid, [&](const QVariantList &r) {
                 add(r.value(2).toString(), r.value(0).toString(), r.value(1),
                     r.value(3).isNull() ? QString() : dateTimeText(toDayCount(r.value(3).toDateTime())));
             });
    readRows(conn, sql::TransPrepaid,
             transid, [&](const QVariantList &r) {
                 add(QString(), QStringLiteral("PURCHASED PREPAID RENTALS ") + r.value(0).toString(), r.value(1));
             });
    readRows(conn,
             sql::TransItemSales,
             transid, [&](const QVariantList &r) {
                 // A null or zero quantity counts as one: null prints "X1", 3 prints "X3".
                 add(r.value(2).toString(), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(3).toLongLong())));
             });
    readRows(conn,
             sql::TransRenewals,
             transid, [&](const QVariantList &r) {
                 // A null in column 3 marks a renewal whose item can no longer be named. The line
                 // stays, with "<--->" for its title, because its cost is still part of the
                 // transaction.
                 const bool gone = r.value(3).isNull();
                 const Money cost = storedb::moneyValue(r.value(2));
                 lines.push_back({gone ? QString() : r.value(0).toString(),
                                  gone ? QStringLiteral("<--->") : r.value(1).toString() + QStringLiteral(" - renewed"),
                                  formatCurrency(cost), cost,
                                  r.value(4).isNull() ? QString()
                                                      : dateTimeText(toDayCount(r.value(4).toDateTime()))});
             });
    readRows(conn,
             sql::TransGoneItemSales,
             transid, [&](const QVariantList &r) {
                 add(QStringLiteral("-"), r.value(0).toString() + QStringLiteral("  **Sold"), r.value(1),
                     QStringLiteral("X") + QString::number(qMax<qint64>(1, r.value(2).toLongLong())));
             });
    readRows(conn,
             sql::TransProductSales,
             transid, [&](const QVariantList &r) {
                 // The columns come in another order here, with the amount first, the title second
                 // and the reference third.
                 add(r.value(2).toString(), r.value(1).toString(), r.value(0),
                     QStringLiteral("X") + QString::number(r.value(3).toLongLong()));
             });
    return lines;
}

std::optional<StoredTenders> readStoredTenders(storedb::Connection &conn, int transid)
{
    auto cur = conn.openCursor(
        sql::TransTenders,
        {transid});
    QVariantList r;
    if (!cur->fetch(r))
        return std::nullopt;
    cur->close();
    StoredTenders t;
    // Not the order of the header's list: `change` comes second and `total` last, as columns 0 to
    // 9 of this query, so the two lists cannot be swapped.
    Money *amounts[] = {&t.cash, &t.change, &t.checks, &t.ccard, &t.dcard, &t.debit, &t.credit, &t.gift, &t.tendered,
                        &t.total};
    for (int i = 0; i < 10; ++i)
        *amounts[i] = storedb::moneyValue(r.value(i));
    t.giftCode = r.value(10).toString();
    // The stored numbers are kept enciphered; only their last four
    // characters ever leave here.
    t.checkNo = lastFourOnly(DecryptText(r.value(11).toString()));
    t.creditNo = lastFourOnly(DecryptText(r.value(12).toString()));
    t.debitNo = lastFourOnly(DecryptText(r.value(13).toString()));
    return t;
}

QString lastFourOnly(const QString &number)
{
    // Trimming comes first, so a number of blanks gives an empty text and not bare stars.
    // "12345678" becomes "****5678"; the four stars are fixed and do not show how long the number
    // was.
    const QString plain = number.trimmed();
    if (plain.isEmpty())
        return QString();
    return QStringLiteral("****") + plain.right(4);
}

StoredReceipt readReceipt(storedb::Connection &conn, int transid, const QString &worker)
{
    StoredReceipt out;
    const TransHeader h = readTransHeader(conn, transid);
    if (!h.found)
        return out;
    // Each line adds exactly three texts, since the rows are one flat list that is read in threes;
    // an empty due text must be added too, or the later columns would shift.
    for (const TransLine &l : readTransLines(conn, transid, h.type))
        out.rows << l.due << l.item << formatCurrency(l.amount);
    ReceiptHeader &r = out.header;
    // A deleted member leaves the number and name blank; the rest of the receipt still prints.
    r.id = h.memberFound ? h.memberId : QString();
    r.name = h.memberFound ? h.memberFullName : QString();
    r.receiptnum = QString::number(transid);
    // SUBTOTAL is stored after the transaction's discount: the receipt
    // prints the sum before it, so that sub total - discount + tax = total.
    r.subtotal = formatCurrency(h.subtotal + h.discount);
    // With 9.00 stored as SUBTOTAL, a discount of 1.00 and 0.90 of tax, the receipt shows 10.00 -
    // 1.00 + 0.90 = 9.90.
    r.Discount = h.discount.format(QStringLiteral("0.00"));
    r.tax1val = formatCurrency(h.tax1);
    r.tax2val = formatCurrency(h.tax2);
    r.total = formatCurrency(h.total);
    auto taxes = conn.openCursor(sql::StoreTaxNames);
    QVariantList row;
    if (taxes->fetch(row)) {
        r.tax1 = row.at(0).toString();
        r.tax2 = row.at(1).toString();
    }
    taxes.reset();
    r.tendered = formatCurrency(h.tendered);
    r.change = formatCurrency(h.change);
    // The amount paid is the total, not what was handed over: 20.00 given for 9.90 prints 20.00
    // tendered, 10.10 change and 9.90 paid.
    r.paid = formatCurrency(h.total);
    r.accbal = h.accbal.format(QStringLiteral("0.00"));
    // The first tender used, in the payment dialog's order, names how it
    // was paid.
    const std::pair<Money, const char *> tenders[] = {{h.cash, "Cash"},      {h.checks, "Check"},
                                                      {h.ccard, "Credit Card"}, {h.dcard, "Debit Card"},
                                                      {h.debit, "Account"},  {h.gift, "Gift Certificate"}};
    // Stands when no tender is above zero, as for a transaction that cost nothing.
    r.paidby = ui::translate(QStringLiteral("Cash")) + QLatin1Char(':');
    // The search stops at the first hit, so 5.00 in cash and 10.00 by credit card print as "Cash:"
    // alone.
    for (const auto &t : tenders)
        if (t.first > Money()) {
            r.paidby = ui::translate(QString::fromLatin1(t.second)) + QLatin1Char(':');
            break;
        }
    r.prepaid = QString::number(h.prerentals);
    r.salesid = worker;
    return out;
}

} // namespace counter
