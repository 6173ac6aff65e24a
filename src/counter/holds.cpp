#include "counter/holds.h"

#include "storedb/fbclient.h"

namespace counter::holds {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }

qint32 nextValue(storedb::Connection &conn, const char *generator)
{
    return qint32(
        conn.scalar(QStringLiteral("SELECT Gen_ID(%1,1) as id FROM RDB$DATABASE").arg(QLatin1String(generator)))
            .toLongLong());
}

Money moneyOf(const QVariant &v) { return v.isNull() ? Money() : storedb::moneyValue(v); }

int flag(bool b) { return b ? 1 : 0; }

} // namespace

qint32 writeHold(storedb::Connection &conn, const HoldInput &input, const QDateTime &now)
{
    storedb::TransactionGuard guard(conn);
    const qint32 hid = nextValue(conn, "GEN_HTABLE_ID");
    conn.execute(QStringLiteral("INSERT INTO HTABLE (HID, TDATE, TTIME, SUBSID, WID, SUBTOTAL, FAMID, COMMENT,"
                                " DISCOUNTP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {hid, now.date(), now.time(), input.subsid, input.wid, money(input.subtotal), input.famid,
                  input.comment, money(input.discountPercent)});
    for (const transdat &l : input.lines) {
        const qint32 hdid = nextValue(conn, "GEN_Hdetail_ID");
        if (input.rentalColumns)
            conn.execute(QStringLiteral("INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY,"
                                        " RENTALSALE, OF3AMT, OFFER4AMT, OFFER2AMT, OF1, OF2, OF3, OF4, DAYS,"
                                        " ISPREPAID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {hdid, hid, l.itype, money(l.subtotal), money(l.tax1), money(l.tax2), l.itemid, l.qty,
                          flag(l.rentalsale), money(l.of3amt), money(l.offer4amt), money(l.offer2amt), flag(l.of1),
                          flag(l.of2), flag(l.of3), flag(l.of4), l.weekend ? 0 : l.days, l.isprepaid});
        else
            conn.execute(QStringLiteral("INSERT INTO HDETAIL (HDID, HID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY,"
                                        " RENTALSALE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {hdid, hid, l.itype, money(l.subtotal), money(l.tax1), money(l.tax2), l.itemid, l.qty,
                          flag(l.rentalsale)});
    }
    guard.commit();
    return hid;
}

std::optional<Hold> readHold(storedb::Connection &conn, qint32 hid)
{
    Hold h;
    {
        auto cur = conn.openCursor(QStringLiteral("SELECT SUBSID, FAMID, COMMENT, DISCOUNTP, SUBTOTAL FROM HTABLE"
                                                  " WHERE HID = ?"),
                                   {hid});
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
    auto cur = conn.openCursor(QStringLiteral("SELECT HDID, ITYPE, SUBTOTAL, TAX1, TAX2, ITEMID, QTY, RENTALSALE,"
                                              " OF3AMT, OFFER4AMT, OFFER2AMT, OF1, OF2, OF3, OF4, DAYS, ISPREPAID"
                                              " FROM HDETAIL WHERE HID = ? ORDER BY HDID"),
                               {hid});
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
    return conn
        .scalar(sales ? QStringLiteral("SELECT FIRST 1 HID FROM HTABLE WHERE SUBSID = 0")
                      : QStringLiteral("SELECT FIRST 1 HID FROM HTABLE WHERE SUBSID > 0"))
        .isValid();
}

bool takeLines(storedb::Connection &conn, const Hold &hold, int count)
{
    storedb::TransactionGuard guard(conn);
    try {
        Money taken;
        for (int i = 0; i < count; ++i) {
            const HeldLine &l = hold.lines.at(i);
            if (conn.execute(QStringLiteral("DELETE FROM HDETAIL WHERE HDID = ? AND HID = ?"), {l.hdid, hold.hid})
                != 1)
                return false;
            taken += l.line.subtotal;
        }
        const int held = count == hold.lines.size()
            ? conn.execute(QStringLiteral("DELETE FROM HTABLE WHERE HID = ?"), {hold.hid})
            : conn.execute(QStringLiteral("UPDATE HTABLE SET SUBTOTAL = SUBTOTAL - ? WHERE HID = ?"),
                           {money(taken), hold.hid});
        if (held != 1)
            return false;
        // Lines another counter added under the same HID would be lost.
        if (count == hold.lines.size()
            && conn.scalar(QStringLiteral("SELECT FIRST 1 HDID FROM HDETAIL WHERE HID = ?"), {hold.hid}).isValid())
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
    if (conn.execute(QStringLiteral("DELETE FROM HTABLE WHERE HID = ?"), {hid}) == 0)
        return false; // the guard rolls back
    conn.execute(QStringLiteral("DELETE FROM HDETAIL WHERE HID = ?"), {hid});
    guard.commit();
    return true;
}

} // namespace counter::holds
