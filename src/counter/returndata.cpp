/*
 * Reads what a member still has out and stores its return, either for several rentals at once or
 * for one scanned item. Both returns follow the same path inside one transaction: the log row is
 * marked first, then the disc is freed, fees are booked and the offer count is raised, with the
 * commit last. The readers run outside that transaction, so what they found may be out of date by
 * then; marking the log row is the check that catches it. An account row, the TRANS row and the
 * balance change of one return must agree in their amounts.
 */
#include "counter/returndata.h"

#include <QDateTime>

#include "core/daycount.h"
#include "counter/countersql.h"
#include "counter/ledger.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// The rental marked returned, first of all: one returned meanwhile at
// another counter (its disc perhaps out again on another rental) stops the
// return whole, so that no fee is charged and no disc freed twice.
void markStillOut(storedb::Connection &conn, qint32 logid, const QString &ref)
{
    // A count of 0 means that no log row was changed. The throw leaves the caller before its
    // commit, which also undoes the rows already handled in a bulk return.
    if (ledger::markReturned(conn, logid) == 0)
        throw ReturnRefused(QStringLiteral("The rental item %1 has been returned at another counter since this"
                                           " screen loaded it. Nothing has been stored.")
                                .arg(ref.trimmed()));
}

// A null date becomes day count 0, so callers cannot tell a missing due date from 30 December
// 1899.
double dayCountOf(const QVariant &v)
{
    return v.isNull() ? 0.0 : toDayCount(v.toDateTime());
}

// The tax flags of the first INVENTORY row of a reference.
ItemTerms taxFlagsOf(storedb::Connection &conn, const QString &ref)
{
    // A reference without a row keeps the flags ItemTerms starts with.
    ItemTerms t;
    auto cur = conn.openCursor(sql::TaxFlagsOfRef, {ref.toLower(), ref});
    QVariantList row;
    if (cur->fetch(row)) {
        t.tax1 = row.value(0).toLongLong() != 0;
        t.tax2 = row.value(1).toLongLong() != 0;
    }
    cur->close();
    return t;
}

// `amount` holds the fee before taxes, with each tax in its own field. `transid` ties the row to
// its late-fee transaction, so the number must be drawn before this is called.
void insertLateFeeAccount(storedb::Connection &conn, qint32 subsid, const QDate &today, const QString &title,
                          const LateFee &fee, qint32 transid)
{
    ledger::AccountRow row;
    row.tdate = today;
    row.subsid = subsid;
    row.item = QStringLiteral("LATE FEE");
    row.type = ledger::atLateFee;
    row.notes = title;
    row.transid = transid;
    row.amount = fee.fee;
    row.tax1 = fee.tax1;
    row.tax2 = fee.tax2;
    ledger::writeAccount(conn, row);
}

// The late-fee transaction: the fees on the member's account (DEBIT), no
// tender.
void insertLateFeeTrans(storedb::Connection &conn, qint32 transid, qint32 subsid, const QDate &today, int wid,
                        const LateFee &sum)
{
    ledger::writeTrans(conn, ledger::accountCharge({transid, subsid, today, wid, ledger::ttLateFee, QString()}, sum.fee,
                                                   sum.tax1, sum.tax2));
}

// One returned item counts towards offer 1 when the offer runs and its
// category takes part: in the category's own POINTS count, or in the shared
// one.
void countOffer1(storedb::Connection &conn, qint32 subsid, qint32 catid, const ReturnSettings &settings)
{
    // With no offer days the category is not even looked up.
    if (settings.offer1Days <= 0)
        return;
    const QVariant offer1 = conn.scalar(sql::CategoryOffer1, {catid});
    if (offer1.isNull() || offer1.toLongLong() == 0)
        return;
    ledger::countOffer1(conn, subsid, settings.offer1SameCat ? Offer1Counter{true, catid} : Offer1Counter{});
}

} // namespace

std::vector<OpenRental> readOpenRentals(storedb::Connection &conn, qint32 subsid)
{
    std::vector<OpenRental> out;
    auto cur = conn.openCursor(sql::OpenRentals, {subsid});
    QVariantList row;
    while (cur->fetch(row)) {
        OpenRental r;
        r.logid = qint32(row.value(0).toLongLong());
        r.terms.tax1 = row.value(1).toLongLong() != 0;
        r.terms.tax2 = row.value(2).toLongLong() != 0;
        r.ref = row.value(3).toString();
        r.catid = qint32(row.value(4).toLongLong());
        r.title = row.value(5).toString();
        r.due = dayCountOf(row.value(6));
        r.rented = row.value(7).toDate();
        r.custId = row.value(8).toString();
        // Column 9 only tells whether the category exists; the fee is in column 10. This keeps a
        // category that charges 0 apart from a missing one, which leaves the fee unset.
        if (!row.value(9).isNull())
            r.feePerDay = storedb::moneyValue(row.value(10));
        out.push_back(r);
    }
    return out;
}

qint32 returnRentals(storedb::Connection &conn, qint32 subsid, const std::vector<ReturnRow> &rows,
                     const ReturnSettings &settings, const QDate &today)
{
    storedb::TransactionGuard guard(conn);
    LateFee sum;
    qint32 transid = 0;
    for (const ReturnRow &r : rows) {
        markStillOut(conn, r.logid, r.ref);
        ledger::freeDisc(conn, r.ref, true);
        const ItemTerms flags = taxFlagsOf(conn, r.ref);
        if (!r.fee.isZero()) {
            // The number is drawn at the first fee and shared by the later ones. A return without
            // fees draws none, and `transid` stays 0 as the result.
            if (transid == 0)
                transid = ledger::nextTransId(conn);
            // Taxes are worked out per item and then added up, not taken from the summed fee, so
            // rounding cannot part the TRANS row from its account rows. Fees of 2.00 and 3.00 with
            // 0.20 and 0.30 of tax 1 give a sum of 5.00 and 0.50, and the balance changes by
            // -5.50.
            const LateFee fee = lateFeeWithTaxes(r.fee, flags, settings.rates, settings.taxLateFees);
            insertLateFeeAccount(conn, subsid, today, r.title, fee, transid);
            sum.fee += fee.fee;
            sum.tax1 += fee.tax1;
            sum.tax2 += fee.tax2;
        }
        countOffer1(conn, subsid, r.catid, settings);
    }
    if (!sum.fee.isZero())
        insertLateFeeTrans(conn, transid, subsid, today, settings.wid, sum);
    if (!sum.total().isZero())
        ledger::changeBalance(conn, subsid, -sum.total());
    guard.commit();
    return transid;
}

std::optional<ScannedItem> findScannedItem(storedb::Connection &conn, const QString &ref, ScanRefusal &refusal)
{
    // Both the inventory and the open-rental query take this one key, so they must compare against
    // a lower-cased reference.
    const QString key = ref.trimmed().toLower();
    ScannedItem item;
    QString avail;
    {
        auto cur = conn.openCursor(sql::ScannedItem, {key});
        QVariantList row;
        if (!cur->fetch(row)) {
            refusal = ScanRefusal::NotInInventory;
            return std::nullopt;
        }
        cur->close();
        item.filmid = qint32(row.value(0).toLongLong());
        item.catid = qint32(row.value(1).toLongLong());
        item.title = row.value(2).toString();
        avail = row.value(3).toString();
        item.terms.tax1 = row.value(4).toLongLong() != 0;
        item.terms.tax2 = row.value(5).toLongLong() != 0;
    }
    {
        auto cur = conn.openCursor(sql::ScannedCategory, {item.catid});
        QVariantList row;
        // The category is checked before the availability, so an item on the shelf whose category
        // is missing is refused as InvalidCategory, not as NotOnRentalList.
        if (!cur->fetch(row)) {
            refusal = ScanRefusal::InvalidCategory;
            return std::nullopt;
        }
        cur->close();
        item.feePerDay = storedb::moneyValue(row.value(0));
        item.offer1 = row.value(1).toLongLong() != 0;
    }
    // An item that is not out (on the shelf, sold, or without an open log
    // row) has nothing to return.
    if (avail == QLatin1String("Available")) {
        refusal = ScanRefusal::NotOnRentalList;
        return std::nullopt;
    }
    auto cur = conn.openCursor(sql::OpenRentalOfRef, {key});
    QVariantList row;
    if (!cur->fetch(row)) {
        refusal = ScanRefusal::NotOnRentalList;
        return std::nullopt;
    }
    cur->close();
    item.rented = row.value(0).toDate();
    item.due = dayCountOf(row.value(1));
    item.logid = qint32(row.value(2).toLongLong());
    item.subsid = qint32(row.value(3).toLongLong());
    item.custId = row.value(4).toString();
    // Set on success too, so that a refusal left in the caller's variable by an earlier scan does
    // not linger.
    refusal = ScanRefusal::None;
    return item;
}

qint32 returnScannedItem(storedb::Connection &conn, const QString &ref, const ScannedItem &item,
                         const std::optional<LateFee> &charge, const ReturnSettings &settings, const QDate &today)
{
    storedb::TransactionGuard guard(conn);
    markStillOut(conn, item.logid, ref);
    ledger::freeDisc(conn, ref.trimmed());
    qint32 transid = 0;
    // Whether a charge was passed decides here, not its amount: a charge of 0 still draws a number
    // and writes its rows, while the bulk return skips zero fees.
    if (charge) {
        transid = ledger::nextTransId(conn);
        insertLateFeeAccount(conn, item.subsid, today, item.title, *charge, transid);
        ledger::changeBalance(conn, item.subsid, -charge->total());
        insertLateFeeTrans(conn, transid, item.subsid, today, settings.wid, *charge);
    }
    // `offer1` was read at the scan; countOffer1 reads the category's flag again, so an item
    // counts only when both say yes.
    if (item.offer1)
        countOffer1(conn, item.subsid, item.catid, settings);
    guard.commit();
    return transid;
}

} // namespace counter
