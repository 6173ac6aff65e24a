/*
 * Turns a stored hold back into pricing lines and the list texts that go with them. Both recalls
 * walk the held lines in order and read each item or product from the store again. Texts and terms
 * come from that fresh read, while amounts and quantities come from the hold. A pricing line and
 * its row are appended together, so row i describes line i of the returned pricing. A rental
 * recall ends at its first failing line and keeps what came before it, whereas a sale recall gives
 * up everything at the first failure.
 */
#include "counter/rentalrecall.h"

#include "core/amounttext.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "counter/countersql.h"
#include "counter/rentaldata.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// A null column counts as an amount of zero instead of going through the conversion.
Money moneyOf(const QVariant &v) { return v.isNull() ? Money() : storedb::moneyValue(v); }

// A weekend rental shows WKD whatever its day count. Otherwise 3 days read "3 Day(s)" when the
// language is "english" in any letter case, and "3 " with the translated word in other languages.
QString daysText(const transdat &line, const QString &language)
{
    if (line.weekend)
        return QStringLiteral("WKD");
    if (language.toLower() == QLatin1String("english"))
        return QString::number(line.days) + QStringLiteral(" Day(s)");
    return QString::number(line.days) + QLatin1Char(' ') + shell::tx(QStringLiteral("Days"));
}

// One held line onto `pricing`; false when it cannot come back.
bool recallLine(storedb::Connection &conn, RentalPricing &pricing, const transdat &held, qint32 subsid,
                const RecallSettings &settings, const QDate &today, QList<RecalledRow> &rows)
{
    const QString none = QStringLiteral("--");
    switch (held.itype) {
    case lkPrepaidPurchase: {
        transdat line;
        line.itype = lkPrepaidPurchase;
        // For a prepaid purchase this field carries the number of rentals bought, not the ID of an
        // item, so there is nothing to look up in the store.
        line.itemid = held.itemid;
        line.subtotal = held.subtotal;
        line.tax1 = held.tax1;
        line.tax2 = held.tax2;
        // The day of the recall, not the day the line was held.
        line.duedate = toDayCount(today);
        pricing.addLine(line);
        rows << RecalledRow{none, shell::tx(QStringLiteral("Prepaid rental")), none, none, QString()};
        return true;
    }
    case lkProduct: {
        auto cur = conn.openCursor(sql::RecallProduct, {held.itemid});
        QVariantList p;
        if (!cur->fetch(p))
            return false;
        transdat line;
        line.itype = lkProduct;
        line.itemid = held.itemid;
        line.qty = held.qty;
        line.subtotal = held.subtotal;
        line.tax1 = held.tax1;
        line.tax2 = held.tax2;
        // The terms are read by position, columns 2 to 5 in order, so a change to the query's
        // column list has to be matched here.
        const ItemTerms terms{moneyOf(p[2]), p[3].toDouble(), p[4].toInt() != 0, p[5].toInt() != 0};
        pricing.addLine(line, terms);
        // The list title ends in the quantity, such as "  X2" for two, while the pole name stays
        // without it.
        rows << RecalledRow{p[0].toString(), p[1].toString() + QStringLiteral("  X") + QString::number(held.qty),
                            QString(), QString(), p[1].toString()};
        return true;
    }
    case lkRentalItem:
        break;
    default:
        return true; // account entries: nothing comes back
    }

    auto cur = conn.openCursor(sql::RecallItem, {held.itemid});
    QVariantList i;
    if (!cur->fetch(i))
        return false;
    const QString ref = i[0].toString().trimmed();
    const QString title = i[1].toString();
    const QString avail = i[3].toString();
    // Only 0 (rented out) and 1 (for sale) go on. A scan may ask the clerk about another state,
    // but here there is nobody to ask and the line fails.
    const int state = i[4].toInt();
    // An item rented out or sold since the hold stops the recall.
    if ((avail != QLatin1String("Available") && avail != QLatin1String("For Sale")) || (state != 0 && state != 1))
        return false;
    const ItemTerms terms{moneyOf(i[5]), i[6].toDouble(), i[7].toInt() != 0, i[8].toInt() != 0};
    if (state == 1) {
        // Put up for sale since: sold at the held amount.
        transdat line;
        line.itype = lkRentalItem;
        line.rentalsale = true;
        line.itemid = held.itemid;
        line.name = title;
        line.ref = ref;
        line.qty = 1;
        line.subtotal = held.subtotal;
        line.tax1 = held.tax1;
        line.tax2 = held.tax2;
        pricing.addLine(line, terms);
        rows << RecalledRow{ref, title, QString(), QStringLiteral("**") + shell::tx(QStringLiteral("Sale")), title};
        return true;
    }
    const std::optional<CategoryPrices> category = readCategory(conn, i[2].toInt());
    if (!category)
        return false;
    // A held line that used a prepaid rental needs one now.
    if (held.isprepaid == 1 && pricing.prepaid().available() <= 0)
        return false;
    RentalLineInput input;
    input.filmid = held.itemid;
    input.ref = ref;
    input.category = *category;
    input.days = held.days;
    input.weekend = held.weekend;
    input.price = basePrice(*category, held.days, held.weekend, false);
    // The held period is counted again from today: a line held for 3 days gets a new 3-day period,
    // not what was left of the old one.
    input.duedate = dueDate(settings.calendar, today, held.days, held.weekend);
    input.terms = terms;
    input.usePrepaid = held.isprepaid == 1;
    // The free rental was part of the line when it was held, so it is marked accepted without
    // asking. The count behind it is read afresh, and the block is skipped if the offer no longer
    // runs for the category.
    if (held.of1 && pricing.offer1Runs(*category)) {
        input.offer1Count = readOffer1Count(conn, subsid, pricing.offer1Counter(category->catid));
        input.offer1Accepted = true;
    }
    // The held line goes in beside the fresh input, and the stored result is read back so that the
    // row shows the days and due date the pricing state really holds.
    const int index = pricing.recallRentalLine(input, held);
    const transdat &line = pricing.line(index);
    rows << RecalledRow{ref, title, daysText(line, settings.language), dateTimeText(line.duedate), title};
    return true;
}

} // namespace

// An empty hold is complete too, since 0 equals 0.
bool RentalRecall::complete() const { return recalled == heldCount; }

RentalRecall recallRental(storedb::Connection &conn, const holds::Hold &hold, const RecallSettings &settings,
                          qint32 prerentals, const QDate &today)
{
    RentalRecall out;
    out.pricing = std::make_unique<RentalPricing>(settings.offers, settings.rates, today);
    // Set before the loop, because recallLine checks the available prepaid count for held lines
    // that used one.
    out.pricing->prepaid().initial = prerentals;
    out.heldCount = int(hold.lines.size());
    for (const holds::HeldLine &held : hold.lines) {
        // With five held lines of which the third fails, recalled ends at 2 and the last three are
        // not even tried. The caller passes this count on when it takes lines out of the hold, so
        // it has to run from the first line without gaps.
        if (!recallLine(conn, *out.pricing, held.line, hold.subsid, settings, today, out.rows))
            break;
        ++out.recalled;
    }
    return out;
}

SaleRecall recallSale(storedb::Connection &conn, const holds::Hold &hold, const TaxRates &rates,
                      const QDate &today)
{
    // No offer touches a sale.
    auto lines = std::make_unique<RentalPricing>(OfferSettings(), rates, today);
    QList<RecalledRow> rows;
    for (const holds::HeldLine &held : hold.lines) {
        transdat line;
        line.itemid = held.line.itemid;
        line.subtotal = held.line.subtotal;
        line.tax1 = held.line.tax1;
        line.tax2 = held.line.tax2;
        QVariantList row;
        // The held sale mark decides which table to ask: a sold rental item is read as an item,
        // anything else as a product.
        if (held.line.rentalsale) {
            auto cur = conn.openCursor(sql::RecallSoldItem, {line.itemid});
            // The default result carries no lines and complete = false, so the lines already
            // rebuilt are dropped with the local pricing state.
            if (!cur->fetch(row))
                return SaleRecall();
            line.itype = lkRentalItem;
            line.rentalsale = true;
            line.ref = row.value(0).toString().trimmed();
            line.name = row.value(1).toString();
            line.qty = 1;
            rows << RecalledRow{line.ref, line.name, QString(), QString(), line.name};
        } else {
            auto cur = conn.openCursor(sql::RecallSaleProduct, {line.itemid});
            if (!cur->fetch(row))
                return SaleRecall();
            line.itype = lkProduct;
            line.qty = held.line.qty;
            rows << RecalledRow{row.value(0).toString(), row.value(1).toString(), QString(), QString(),
                                row.value(1).toString()};
        }
        lines->addLine(line);
    }
    return SaleRecall{std::move(lines), rows, true};
}

std::optional<RecalledMember> readRecalledMember(storedb::Connection &conn, qint32 subsid, const QDate &today)
{
    auto cur = conn.openCursor(sql::RecallMember, {subsid});
    QVariantList r;
    if (!cur->fetch(r))
        return std::nullopt;
    RecalledMember m;
    m.prerentals = r[0].toInt();
    // The plan's date must lie after today: one that ends today no longer covers, nor does a
    // missing date or a plan value other than 1.
    m.unlimitedPlan = r[1].toInt() == 1 && !r[2].isNull() && r[2].toDate() > today;
    return m;
}

} // namespace counter
