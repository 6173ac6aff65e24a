/*
 * Turns database rows into the plain structs that the rental screen and the pricing work on.
 * Lookups of an item, category, member or product go through one small row reader that copies what
 * it needs and closes its cursor, and they give nothing when no row matches. The two settings
 * readers neither open nor move the data set they are given, so the caller has it standing on the
 * right row. Only the plan renewal writes to the database, inside one transaction; the quantity
 * change reads the product afresh but alters just the pricing lines in memory.
 */
#include "counter/rentaldata.h"

#include "core/datetext.h"
#include "counter/countersql.h"
#include "counter/ledger.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// The first row of a statement, read by column name.
class FirstRow {
public:
    // Fetches at most `wanted` rows and keeps them, though the readers below only look at the
    // first; a second one serves merely to show that there is more than one match. Check found()
    // before reading a value, as value() takes the front row without testing that it exists.
    FirstRow(storedb::Connection &conn, const QString &sql, const QVariantList &params, int wanted = 1)
        : m_cursor(conn.openCursor(sql, params))
    {
        QVariantList row;
        while (int(m_rows.size()) < wanted && m_cursor->fetch(row))
            m_rows.push_back(row);
        // The rows are copied by now, so the cursor need not stay open. The object itself is kept
        // because value() still asks it for column positions.
        m_cursor->close();
    }
    bool found() const { return !m_rows.empty(); }
    int count() const { return int(m_rows.size()); }
    QVariant value(const char *column) const
    {
        // A column the statement does not select gives an invalid QVariant, which integer() turns
        // into 0 and text() into an empty string. A column name here therefore has to match the
        // SQL, as no error reports a mismatch.
        const int i = m_cursor->columnIndex(QString::fromLatin1(column));
        return i < 0 ? QVariant() : m_rows.front().value(i);
    }
    Money money(const char *column) const { return storedb::moneyValue(value(column)); }
    qint32 integer(const char *column) const { return qint32(value(column).toLongLong()); }
    QString text(const char *column) const { return value(column).toString(); }

private:
    std::unique_ptr<storedb::Cursor> m_cursor;
    std::vector<QVariantList> m_rows;
};

// Shared by rental items and products, so both statements have to select these four columns under
// the same names.
ItemTerms termsOf(const FirstRow &row)
{
    ItemTerms t;
    t.discountA = row.money("DISCOUNTA");
    t.discountP = row.value("DISCOUNTP").toDouble();
    t.tax1 = row.integer("TAX1") != 0;
    t.tax2 = row.integer("TAX2") != 0;
    return t;
}

// Builds each column name from the prefix and a day, so "OFFER2" at index 4 reads OFFER2THUR.
// Index 0 is Sunday.
std::array<bool, 7> dayFlags(storedb::DataSet &set, const char *prefix)
{
    static const char *const kDays[7] = {"SUN", "MON", "TUE", "WED", "THUR", "FRI", "SAT"};
    std::array<bool, 7> flags{};
    for (size_t i = 0; i < 7; ++i)
        flags[i] = set.FieldByName(QString::fromLatin1(prefix) + QString::fromLatin1(kDays[i]))->asInteger() != 0;
    return flags;
}

} // namespace

StoreCalendar readCalendar(storedb::DataSet &closDays)
{
    static const char *const kReturn[7] = {"RETSUN", "RETMON", "RETTUE", "RETWED", "RETTHUR", "RETFRI", "RETSAT"};
    StoreCalendar c;
    const auto &fields = closDays.Fields();
    // Closed days are read by position, so the column order of the row matters here. Only the
    // value 1 counts as closed, unlike the offer flags, where anything but 0 is on.
    for (size_t i = 0; i < 7 && i < fields.size(); ++i)
        c.closed[i] = fields[i]->asInteger() == 1;
    for (size_t i = 0; i < 7; ++i)
        c.returnTime[i] = closDays.FieldByName(QString::fromLatin1(kReturn[i]))->asTime();
    c.weekendStart = closDays.FieldByName(QStringLiteral("START"))->asString();
    c.weekendEnd = closDays.FieldByName(QStringLiteral("ENDD"))->asString();
    return c;
}

OfferSettings readOffers(storedb::DataSet &offers)
{
    auto i = [&offers](const char *column) {
        return qint32(offers.FieldByName(QString::fromLatin1(column))->asInteger());
    };
    OfferSettings o;
    o.offer1Days = i("OFFER1DAYS");
    o.offer1SameCat = i("OFFER1SAMECAT") != 0;
    o.offer2Days = i("OFFER2DAYS");
    o.offer2Items = i("OFFER2ITEMS");
    o.offer2Amount = offers.FieldByName(QStringLiteral("OFFER2AMOUNT"))->asMoney();
    o.offer2On = dayFlags(offers, "OFFER2");
    o.offer3On = dayFlags(offers, "OFFER3");
    o.offer3X = i("OFFER3X");
    o.offer3Y = i("OFFER3Y");
    // Kept as a number, not reduced to a yes or no like OFFER1SAMECAT.
    o.offer4Active = i("OFFER4ACTIVE");
    o.offer6On = dayFlags(offers, "OFFER6");
    return o;
}

std::optional<RentalItem> findRentalItem(storedb::Connection &conn, const QString &ref)
{
    // Two rows are asked for: the first fills the item, the second only sets moreTitles. The
    // reference is lower-cased but not trimmed here.
    const FirstRow row(conn, sql::ItemByRef, {ref.toLower()}, 2);
    if (!row.found())
        return std::nullopt;
    RentalItem item;
    item.filmid = row.integer("FILMID");
    item.title = row.text("TITLE");
    item.catid = row.integer("CATID");
    item.avail = row.text("AVAIL");
    item.state = row.integer("STATE");
    item.sellPrice = row.money("SELLPRICE");
    item.terms = termsOf(row);
    item.moreTitles = row.count() > 1;
    return item;
}

std::optional<CategoryPrices> readCategory(storedb::Connection &conn, qint32 catid)
{
    const FirstRow row(conn, sql::CategoryById, {catid});
    if (!row.found())
        return std::nullopt;
    CategoryPrices c;
    c.catid = row.integer("CATID");
    // DAY1 to DAY30 land in day[0] to day[29], so the price for 3 days is day[2].
    for (int d = 1; d <= 30; ++d)
        c.day[size_t(d - 1)] = row.money(QStringLiteral("DAY%1").arg(d).toLatin1().constData());
    c.weekend = row.money("WEEKEND");
    c.defaultDays = row.integer("DEFAULTT");
    c.offer1 = row.integer("OFFER1") != 0;
    c.offer3 = row.integer("OFFER3") != 0;
    return c;
}

EarlierRental findEarlierRental(storedb::Connection &conn, qint32 subsid, const QString &title, const QString &ref)
{
    // The title is tested first, so a member who had this very disc under the same title gets
    // SameTitle. The two statements take their parameters in opposite order.
    if (!conn.scalar(sql::EarlierTitle, {subsid, title.toLower()}).isNull())
        return EarlierRental::SameTitle;
    if (!conn.scalar(sql::EarlierDisc, {ref.toLower(), subsid}).isNull())
        return EarlierRental::SameDisc;
    return EarlierRental::None;
}

qint32 readOffer1Count(storedb::Connection &conn, qint32 subsid, const Offer1Counter &counter)
{
    // A column name cannot be a bound parameter, so it is put into the SQL text from
    // pointsColumn(); the member's number is still bound.
    const QVariant v = conn.scalar(sql::Offer1Count.arg(ledger::pointsColumn(counter)), {subsid});
    return v.isNull() ? 0 : qint32(v.toLongLong());
}

std::optional<MemberDates> readMemberDates(storedb::Connection &conn, qint32 subsid)
{
    const FirstRow row(conn, sql::MemberDates,
                       {subsid});
    if (!row.found())
        return std::nullopt;
    MemberDates d;
    d.cardExpiry = row.value("CCEXPIRY").toDate();
    d.feeDate = row.value("EXPIRY DATE").toDate();
    d.plan = row.integer("RPLAN");
    return d;
}

std::optional<Product> findProduct(storedb::Connection &conn, const QString &id)
{
    const FirstRow row(conn, sql::ProductById, {id.trimmed().toLower()});
    if (!row.found())
        return std::nullopt;
    Product p;
    p.prodid = row.integer("PRODID");
    p.name = row.text("NAME");
    p.price = row.money("PRICE");
    p.stockLevel = row.integer("STOCKLEVEL");
    p.terms = termsOf(row);
    return p;
}

RentalCounts readRentalCounts(storedb::Connection &conn, qint32 subsid)
{
    // Read without a found() check, so the statement has to return a row even for a member with no
    // rentals.
    const FirstRow row(conn, sql::RentalCounts, {subsid});
    return {row.value("OUTCOUNT").toLongLong(), row.value("DUECOUNT").toLongLong()};
}

QStringList reservedTodayTitles(storedb::Connection &conn, qint32 subsid)
{
    QStringList titles;
    auto cur = conn.openCursor(sql::ReservedToday, {subsid, QDate::currentDate()});
    QVariantList row;
    while (cur->fetch(row))
        titles << row.value(0).toString();
    return titles;
}

QString reservedTodayText(const QStringList &titles)
{
    QString list;
    for (int i = 0; i < titles.size(); ++i) {
        // Each separator closes one title's quote and opens the next; the outer pair comes from
        // the return line. With three titles, i = 1 adds the comma and i = 2 the "and"; a single
        // title gets neither. An empty list would still yield a sentence, with empty quotes.
        if (i > 0)
            list += i == titles.size() - 1 ? QStringLiteral("' and '") : QStringLiteral("', '");
        list += titles[i];
    }
    return QStringLiteral("The customer has '") + list + QStringLiteral("' reserved for today!");
}

PlanCharge planCharge(Money fee, const TaxRates &rates)
{
    PlanCharge c;
    c.fee = fee;
    // Both taxes are taken from the bare fee, not one on top of the other. A rate of 0 or less
    // leaves its tax at zero.
    if (rates.rate1 > 0)
        c.tax1 = fee * rateFactor(rates.rate1);
    if (rates.rate2 > 0)
        c.tax2 = fee * rateFactor(rates.rate2);
    return c;
}

QDate renewUnlimitedPlan(storedb::Connection &conn, qint32 subsid, const QDate &expiry, const QDate &today,
                         int wid, const PlanCharge &charge)
{
    const QDate next = planRenewalDate(expiry, today);
    const QString date = shortDateText(next);
    storedb::TransactionGuard guard(conn);
    ledger::setPlanFeeDate(conn, subsid, next);
    // The number drawn here is also put on the debit row below, which ties the account entry to
    // its transaction.
    const ledger::TransRow trans =
        ledger::accountCharge({ledger::nextTransId(conn), subsid, today, wid, ledger::ttPlanPayment,
                               QStringLiteral("Unlimited rental plan payment for ") + date},
                              charge.fee, charge.tax1, charge.tax2);
    ledger::writeTrans(conn, trans);
    ledger::AccountRow debit;
    debit.tdate = today;
    debit.subsid = subsid;
    debit.item = QStringLiteral("DEBIT");
    debit.type = ledger::atDebit;
    debit.notes = QStringLiteral("Unlimited plan payment for ") + date;
    debit.transid = trans.transid;
    debit.amount = charge.fee;
    debit.tax1 = charge.tax1;
    debit.tax2 = charge.tax2;
    ledger::writeAccount(conn, debit);
    // The debit row holds fee and taxes in separate columns, while the balance moves by their sum:
    // a fee of 20.00 with taxes of 2.00 and 1.00 lowers it by 23.00.
    ledger::changeBalance(conn, subsid, -charge.total());
    guard.commit();
    return next;
}

QtyChange changeProductLineQty(storedb::Connection &conn, RentalPricing &lines, int row, const QString &productId,
                               int delta)
{
    QtyChange out;
    // The negative test comes first so that line() is not called when no row is selected. There is
    // no upper check, so `row` must be below the line count.
    if (row < 0 || lines.line(row).itype != lkProduct)
        return out;
    const std::optional<Product> product = findProduct(conn, productId);
    if (!product) {
        out.warning = QStringLiteral("Error");
        return out;
    }
    using Result = RentalPricing::QtyResult;
    // Only the line on the screen changes here. The stored stock level moves when the payment is
    // written.
    switch (lines.changeProductQty(row, delta, product->price, product->terms, product->stockLevel)) {
    case Result::StockReached:
        out.warning = QStringLiteral("Stock level reached!");
        break;
    case Result::MinimumReached:
        out.warning = QStringLiteral("Minimum Stock level reached!");
        break;
    case Result::NotProduct:
        break;
    case Result::Changed:
        // Set in this case alone, so a caller can take a filled `product` as the sign that the
        // line changed.
        out.product = product;
        break;
    }
    return out;
}

} // namespace counter
