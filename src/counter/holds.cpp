/*
 * Parks a counter screen's lines as one header row plus one row per line, reads them back, and
 * removes them again. writeHold(), takeLines() and deleteHold() each open their own
 * TransactionGuard, and an exit before commit() leaves nothing changed. readHold() reserves
 * nothing, so the Hold it returns may be out of date by the time takeLines() gets it; the row
 * counts of the deletes, not the earlier read, decide whether the hold was still whole.
 */
#include "counter/holds.h"

#include "counter/countersql.h"
#include "storedb/fbclient.h"

namespace counter::holds {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }

// A NULL column counts as a zero amount and is never passed to moneyValue().
Money moneyOf(const QVariant &v) { return v.isNull() ? Money() : storedb::moneyValue(v); }

int flag(bool b) { return b ? 1 : 0; }

} // namespace

qint32 writeHold(storedb::Connection &conn, const HoldInput &input, const QDateTime &now)
{
    storedb::TransactionGuard guard(conn);
    const qint32 hid = sql::nextNumber(conn, sql::NextHoldNumber);
    conn.execute(sql::InsertHold,
                 {hid, now.date(), now.time(), input.subsid, input.wid, money(input.subtotal), input.famid,
                  input.comment, money(input.discountPercent)});
    // A weekend line is stored with 0 days whatever its `days` says, and readHold() turns 0 back
    // into weekend with 8 days; a line of 3 days is stored and read as 3. A line that is not a
    // weekend must therefore not carry 0 days, or it would come back as one.
    for (const transdat &l : input.lines) {
        const qint32 hdid = sql::nextNumber(conn, sql::NextHeldLineNumber);
        if (input.rentalColumns)
            conn.execute(sql::InsertHeldRentalLine,
                         {hdid, hid, l.itype, money(l.subtotal), money(l.tax1), money(l.tax2), l.itemid, l.qty,
                          flag(l.rentalsale), money(l.of3amt), money(l.offer4amt), money(l.offer2amt), flag(l.of1),
                          flag(l.of2), flag(l.of3), flag(l.of4), l.weekend ? 0 : l.days, l.isprepaid});
        else
            conn.execute(sql::InsertHeldLine,
                         {hdid, hid, l.itype, money(l.subtotal), money(l.tax1), money(l.tax2), l.itemid, l.qty,
                          flag(l.rentalsale)});
    }
    guard.commit();
    return hid;
}

std::optional<Hold> readHold(storedb::Connection &conn, qint32 hid)
{
    // The inner block lets the header's cursor go out of scope before the cursor over the lines is
    // opened.
    Hold h;
    {
        auto cur = conn.openCursor(sql::HoldHeader, {hid});
        QVariantList row;
        if (!cur->fetch(row))
            return std::nullopt;
        h.hid = hid;
        h.subsid = row.value(0).toInt();
        h.famid = row.value(1).toInt();
        h.comment = row.value(2).toString();
        h.discountPercent = row.value(3).isNull() ? 0 : row.value(3).toDouble();
        h.subtotal = moneyOf(row.value(4));
    }
    auto cur = conn.openCursor(sql::HeldLines, {hid});
    cur->setScaledAsMoney(true); // the amounts exactly as held
    QVariantList r;
    while (cur->fetch(r)) {
        HeldLine held;
        held.hdid = r.value(0).toInt();
        transdat &l = held.line;
        l.itype = r.value(1).toInt();
        l.subtotal = moneyOf(r.value(2));
        l.tax1 = moneyOf(r.value(3));
        l.tax2 = moneyOf(r.value(4));
        l.itemid = r.value(5).toInt();
        l.qty = r.value(6).toInt();
        l.rentalsale = r.value(7).toInt() != 0;
        l.of3amt = moneyOf(r.value(8));
        l.offer4amt = moneyOf(r.value(9));
        l.offer2amt = moneyOf(r.value(10));
        l.of1 = r.value(11).toInt() != 0;
        l.of2 = r.value(12).toInt() != 0;
        l.of3 = r.value(13).toInt() != 0;
        l.of4 = r.value(14).toInt() != 0;
        const int days = r.value(15).toInt();
        l.weekend = days == 0;
        l.days = days == 0 ? 8 : days;
        l.isprepaid = r.value(16).toInt();
        h.lines << held;
    }
    return h;
}

bool anyHold(storedb::Connection &conn, bool sales)
{
    // Only whether a row came back matters; its value is not looked at.
    return conn.scalar(sales ? sql::AnySaleHold : sql::AnyRentalHold).isValid();
}

// `count` must lie between 0 and the number of lines in `hold`, because the lines are taken by
// index from the front.
bool takeLines(storedb::Connection &conn, const Hold &hold, int count)
{
    storedb::TransactionGuard guard(conn);
    try {
        Money taken;
        for (int i = 0; i < count; ++i) {
            const HeldLine &l = hold.lines.at(i);
            if (conn.execute(sql::TakeHeldLine, {l.hdid, hold.hid})
                != 1)
                return false;
            taken += l.line.subtotal;
        }
        // With lines of 10.00, 5.00 and 2.50 and a count of 2, ReduceHold gets 15.00 and the
        // header stays for the third line; with a count of 3 the header is deleted.
        const int held = count == hold.lines.size()
            ? conn.execute(sql::DeleteHold, {hold.hid})
            : conn.execute(sql::ReduceHold, {money(taken), hold.hid});
        if (held != 1)
            return false;
        // Lines another counter added under the same HID would be lost.
        if (count == hold.lines.size()
            && conn.scalar(sql::AnyHeldLine, {hold.hid}).isValid())
            return false;
    } catch (const storedb::FbError &e) {
        // Another counter is taking the same hold right now.
        if (e.isConflict())
            return false;
        throw;
    }
    guard.commit();
    return true;
}

bool deleteHold(storedb::Connection &conn, qint32 hid)
{
    storedb::TransactionGuard guard(conn);
    // The header goes first because its row count tells whether the hold still existed.
    if (conn.execute(sql::DeleteHold, {hid}) == 0)
        return false; // the guard rolls back
    conn.execute(sql::DeleteHeldLines, {hid});
    guard.commit();
    return true;
}

} // namespace counter::holds
