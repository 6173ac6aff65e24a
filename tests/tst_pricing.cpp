// The rental screen's pricing without a window: periods, due dates and
// category prices, the special offers as lines are added and removed, and
// the total boxes with the transaction discount.
#include <QtTest>

#include "counter/pricing/calendar.h"
#include "counter/pricing/lineprice.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/pricing/totals.h"
#include "core/helpers.h"
#include "core/textformat.h"

using namespace counter;

namespace {

// Friday 7 June 2024, the day every case is taken on unless it says otherwise.
const QDate kFriday(2024, 6, 7);

Money M(double value)
{
    return Money::fromDouble(value);
}

// Each weekday returns at its own time, so a wrong due day shows in the time.
StoreCalendar calendar(const QString &closedDays, const QString &weekendEnd = QStringLiteral("Sun"))
{
    static const QStringList names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    StoreCalendar c;
    for (int i = 0; i < 7; ++i)
        c.closed[size_t(i)] = closedDays.split(QLatin1Char(',')).contains(names[i]);
    c.returnTime = {QTime(13, 0), QTime(10, 0), QTime(10, 15), QTime(10, 30),
                    QTime(10, 45), QTime(19, 0), QTime(18, 0)};
    c.weekendStart = QStringLiteral("Fri");
    c.weekendEnd = weekendEnd;
    return c;
}

// DAYn = 2.00 + 0.10 x n: DAY1 2.10, DAY3 2.30, DAY7 2.70, DAY30 5.00.
CategoryPrices category(bool offer1 = false, bool offer3 = false)
{
    CategoryPrices c;
    c.catid = 7;
    for (int n = 1; n <= 30; ++n)
        c.day[size_t(n - 1)] = Money::fromInt(2) + Money::fromUnits(1000) * qint64(n);
    c.weekend = M(3.99);
    c.defaultDays = 3;
    c.offer1 = offer1;
    c.offer3 = offer3;
    return c;
}

std::array<bool, 7> fridayOnly()
{
    std::array<bool, 7> days{};
    days[5] = true; // FRI
    return days;
}

RentalLineInput rental(qint32 filmid, double price, int days = 3)
{
    RentalLineInput in;
    in.filmid = filmid;
    in.ref = QStringLiteral("R%1").arg(filmid);
    in.category = category(false, true);
    in.price = M(price);
    in.days = days;
    in.duedate = dueDate(calendar(QString()), kFriday, days, false);
    return in;
}

// The line amounts, 4 places each, in row order.
QString amounts(const RentalPricing &p)
{
    QStringList out;
    for (int i = 0; i < p.lineCount(); ++i)
        out << p.line(i).subtotal.format(QStringLiteral("0.0000"));
    return out.join(QLatin1Char(' '));
}

// The running sums always equal the sums over the rows.
void verifyTotalsMatchRows(const RentalPricing &p)
{
    RunningTotals sum;
    for (int i = 0; i < p.lineCount(); ++i)
        sum.add(p.line(i).subtotal, p.line(i).tax1, p.line(i).tax2);
    QCOMPARE(p.totals().subtotal, sum.subtotal);
    QCOMPARE(p.totals().tax1, sum.tax1);
    QCOMPARE(p.totals().tax2, sum.tax2);
}

} // namespace

class TstPricing : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { formatSettings() = FormatSettings(); }
    void dueDateAndPrice_data();
    void dueDateAndPrice();
    void daysDialogPeriod_data();
    void daysDialogPeriod();
    void weekendChoice_data();
    void weekendChoice();
    void planRenewal_data();
    void planRenewal();
    void rateFactors_data();
    void rateFactors();
    void itemDiscountAndTaxes_data();
    void itemDiscountAndTaxes();
    void offer3_data();
    void offer3();
    void offer3RemovalReprices();
    void offer4();
    void offer4Blocked();
    void offer6WithDiscount();
    void offer1();
    void offer2WithRemoval();
    void prepaidLines();
    void productsAndHandPrice();
    void totalsFigures_data();
    void totalsFigures();
    void percentBox_data();
    void percentBox();
    void amountBox_data();
    void amountBox();
};

void TstPricing::dueDateAndPrice_data()
{
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("weekendEnd");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("entered");
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<double>("price");

    const QDate fri = kFriday;
    // Return times: Sun 13:00, Mon 10:00, Tue 10:15, Wed 10:30, Thu 10:45,
    // Fri 19:00, Sat 18:00. Prices: DAYn = 2.00 + 0.10 n, DAY30 5.00,
    // WEEKEND 3.99.
    // Fri +1 = Sat 8 (open) at 18:00; DAY1 2.10.
    QTest::newRow("Sun closed, 1 day") << "Sun" << "Sun" << fri << 1 << false
                                       << QDateTime(QDate(2024, 6, 8), QTime(18, 0)) << 2.10;
    // Sat 8, then Sun 9 closed so Mon 10 at 10:00; DAY2 2.20.
    QTest::newRow("Sun closed, 2 days") << "Sun" << "Sun" << fri << 2 << false
                                        << QDateTime(QDate(2024, 6, 10), QTime(10, 0)) << 2.20;
    // Sat 8, Mon 10, Tue 11 at 10:15; DAY3 2.30.
    QTest::newRow("Sun closed, 3 days") << "Sun" << "Sun" << fri << 3 << false
                                        << QDateTime(QDate(2024, 6, 11), QTime(10, 15)) << 2.30;
    // Taken Saturday 8: Sun 9 closed, so Mon 10 at 10:00.
    QTest::newRow("Sun closed, 1 day from Saturday") << "Sun" << "Sun" << QDate(2024, 6, 8) << 1 << false
                                                     << QDateTime(QDate(2024, 6, 10), QTime(10, 0)) << 2.10;
    // Sat 8 closed, one more day to Sun 9, which is not tested: Sun 13:00.
    QTest::newRow("Sat+Sun closed, 1 day") << "Sat,Sun" << "Sun" << fri << 1 << false
                                           << QDateTime(QDate(2024, 6, 9), QTime(13, 0)) << 2.10;
    // Step 1 ends on Sun 9 as above; step 2 reaches Mon 10 (open) at 10:00.
    QTest::newRow("Sat+Sun closed, 2 days") << "Sat,Sun" << "Sun" << fri << 2 << false
                                            << QDateTime(QDate(2024, 6, 10), QTime(10, 0)) << 2.20;
    // Sun 9, Mon 10, Tue 11 at 10:15.
    QTest::newRow("Sat+Sun closed, 3 days") << "Sat,Sun" << "Sun" << fri << 3 << false
                                            << QDateTime(QDate(2024, 6, 11), QTime(10, 15)) << 2.30;
    // Weekend: first day from Friday on that is a Sunday: Sun 9 at 13:00;
    // the WEEKEND price 3.99.
    QTest::newRow("weekend, ENDD Sun") << "Sun" << "Sun" << fri << 8 << true
                                       << QDateTime(QDate(2024, 6, 9), QTime(13, 0)) << 3.99;
    // ENDD "Mon": Mon 10 at 10:00, whatever is closed.
    QTest::newRow("weekend, ENDD Mon") << "Sun" << "Mon" << fri << 8 << true
                                       << QDateTime(QDate(2024, 6, 10), QTime(10, 0)) << 3.99;
    // Sunday closed: each week of six steps runs Sat, Mon, Tue, Wed, Thu, Fri.
    // Steps 1-6 end Fri 14, 7-12 Fri 21, 13-18 Fri 28, 19-24 Fri 5 July,
    // 25-30 Fri 12 July at 19:00. Price DAY30 x 30 = 5.00 x 30 = 150.00.
    QTest::newRow("Sun closed, 30 days") << "Sun" << "Sun" << fri << 30 << false
                                         << QDateTime(QDate(2024, 7, 12), QTime(19, 0)) << 150.00;
    // Steps 31-36 end Fri 19 July, 37-42 Fri 26 July, 43 Sat 27, 44 Mon 29,
    // 45 Tue 30 July at 10:15. Price 5.00 x 45 = 225.00.
    QTest::newRow("Sun closed, 45 days") << "Sun" << "Sun" << fri << 45 << false
                                         << QDateTime(QDate(2024, 7, 30), QTime(10, 15)) << 225.00;
    // 500 is capped at 365; nothing closed: 7 June 2024 + 365 days (no
    // 29 February in between) = Sat 7 June 2025 at 18:00. Price 5.00 x 365
    // = 1825.00.
    QTest::newRow("500 days, capped") << "" << "Sun" << fri << 500 << false
                                      << QDateTime(QDate(2025, 6, 7), QTime(18, 0)) << 1825.00;
}

void TstPricing::dueDateAndPrice()
{
    QFETCH(QString, closed);
    QFETCH(QString, weekendEnd);
    QFETCH(QDate, today);
    QFETCH(int, entered);
    QFETCH(bool, weekend);
    QFETCH(QDateTime, due);
    QFETCH(double, price);

    const std::optional<int> days = checkedRentalPeriod(entered);
    QVERIFY(days);
    const double got = dueDate(calendar(closed, weekendEnd), today, *days, weekend);
    QCOMPARE(fromDayCount(got), due);
    QCOMPARE(basePrice(category(), *days, weekend, false), M(price));
    // A paid-up unlimited plan rents at 0 whatever the period.
    QCOMPARE(basePrice(category(), *days, weekend, true), Money());
}

void TstPricing::daysDialogPeriod_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("picked");
    QTest::addColumn<int>("days"); // 0: refused
    QTest::addColumn<bool>("weekend");

    const QDateTime today(kFriday, QTime(9, 0));
    QTest::newRow("list, 3 days") << 2 << false << false << "1" << today << 3 << false;
    QTest::newRow("list, Weekend") << 7 << false << false << "1" << today << 8 << true;
    // Extended, nothing touched: the picker on today gives 0 + 1 = 1.
    QTest::newRow("extended untouched") << 7 << true << false << "1" << today << 1 << false;
    // Picker on Sunday 9 at 15:30: whole days from Friday 2 (2.65 cut), + 1.
    QTest::newRow("picker two days ahead") << 2 << true << false << "1"
                                           << QDateTime(QDate(2024, 6, 9), QTime(15, 30)) << 3 << false;
    QTest::newRow("typed 45") << 2 << true << true << "45" << today << 45 << false;
    QTest::newRow("typed 500 capped") << 2 << true << true << "500" << today << 365 << false;
    QTest::newRow("typed past any integer") << 2 << true << true << "99999999999999999999" << today << 365
                                            << false;
    QTest::newRow("typed 0 refused") << 2 << true << true << "0" << today << 0 << false;
    // The picker on Wednesday 5 at 09:00: -1.625 cut to -1, + 1 = 0 days.
    // (Yesterday at 09:00 is -0.625, cut to 0: 1 day.)
    QTest::newRow("picked in the past refused") << 2 << true << false << "1"
                                                << QDateTime(QDate(2024, 6, 5), QTime(9, 0)) << 0 << false;
    // Typed then emptied: the picker counts.
    QTest::newRow("typed box blank") << 2 << true << true << "  " << today << 1 << false;
}

void TstPricing::daysDialogPeriod()
{
    QFETCH(int, index);
    QFETCH(bool, extended);
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(QDateTime, picked);
    QFETCH(int, days);
    QFETCH(bool, weekend);

    DaysDialogChoice choice{index, extended, typed, text, toDayCount(picked)};
    const std::optional<RentalPeriod> period = periodFromDaysDialog(choice, kFriday);
    if (days == 0) {
        QVERIFY(!period);
        return;
    }
    QVERIFY(period);
    QCOMPARE(period->days, days);
    QCOMPARE(period->weekend, weekend);
}

void TstPricing::weekendChoice_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("applies");
    QTest::newRow("Fri start on Friday") << "Fri" << "Mon" << kFriday << true;
    QTest::newRow("Fri start on Thursday") << "Fri" << "Mon" << QDate(2024, 6, 6) << false;
    QTest::newRow("Sat start on Friday") << "Sat" << "Mon" << kFriday << false;
    QTest::newRow("Sat start on Saturday") << "Sat" << "Mon" << QDate(2024, 6, 8) << true;
    QTest::newRow("Sunday, ends Mon") << "Fri" << "Mon" << QDate(2024, 6, 9) << true;
    QTest::newRow("Sunday, ends Sun") << "Fri" << "Sun" << QDate(2024, 6, 9) << false;
}

void TstPricing::weekendChoice()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDate, day);
    QFETCH(bool, applies);
    StoreCalendar c = calendar(QString(), end);
    c.weekendStart = start;
    QCOMPARE(weekendChoiceApplies(c, day), applies);
}

void TstPricing::planRenewal_data()
{
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QDate>("renewed");
    const QDate none;
    QTest::newRow("15 December") << QDate(2024, 12, 15) << QDate(2025, 1, 15);
    QTest::newRow("31 January, leap year") << QDate(2024, 1, 31) << QDate(2024, 2, 29);
    QTest::newRow("31 January") << QDate(2025, 1, 31) << QDate(2025, 2, 28);
    QTest::newRow("29 January") << QDate(2025, 1, 29) << QDate(2025, 2, 28);
    QTest::newRow("31 March") << QDate(2025, 3, 31) << QDate(2025, 4, 30);
    QTest::newRow("no fee date: from today") << none << QDate(2024, 7, 7);
}

void TstPricing::planRenewal()
{
    QFETCH(QDate, expiry);
    QFETCH(QDate, renewed);
    QCOMPARE(planRenewalDate(expiry, kFriday), renewed);
}

void TstPricing::itemDiscountAndTaxes_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discountA");
    QTest::addColumn<double>("discountP");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("tax");
    QTest::newRow("amount off") << 4.00 << 0.50 << 10.0 << 0.0 << 3.50 << 0.0;
    // 2.00 < 2.50: the percent applies: 2.00 x 90 / 100 = 1.80.
    QTest::newRow("amount above price falls back to percent") << 2.00 << 2.50 << 10.0 << 0.0 << 1.80 << 0.0;
    QTest::newRow("amount above price, no percent") << 2.00 << 2.50 << 0.0 << 0.0 << 2.00 << 0.0;
    // 3.3333 x 87.5 = 291.66375 -> product 291.6638 (4 places), / 100
    // truncated = 2.9166; tax 2.9166 x 0.13 = 0.379158 -> 0.3792.
    QTest::newRow("percent: product rounded, quotient cut") << 3.3333 << 0.0 << 12.5 << 13.0 << 2.9166 << 0.3792;
    // Rate 12.34567 % acts as 0.1235: 10.00 x 0.1235 = 1.235.
    QTest::newRow("rate turned into money first") << 10.00 << 0.0 << 0.0 << 12.34567 << 10.00 << 1.235;
    // 6.625 x 0.01 is 0.066250000000000003 as a double -> 0.0663;
    // 100.00 x 0.0663 = 6.63.
    QTest::newRow("rate just above a tie") << 100.00 << 0.0 << 0.0 << 6.625 << 100.00 << 6.63;
}

void TstPricing::rateFactors_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("units");
    // The factor is the double rate x 0.01 to the nearest 1/10000 of its
    // exact value: 6.625 x 0.01 = 0.066250000000000003 -> 0.0663;
    // 8.875 x 0.01 = 0.088749999999999996 -> 0.0887; 10 x 0.01 =
    // 0.10000000000000001 -> 0.1000; 7.5 x 0.01 = 0.074999999999999997
    // -> 0.0750; 12.34567 x 0.01 = 0.1234567 -> 0.1235.
    QTest::newRow("6.625 %") << 6.625 << qint64(663);
    QTest::newRow("8.875 %") << 8.875 << qint64(887);
    QTest::newRow("10 %") << 10.0 << qint64(1000);
    QTest::newRow("7.5 %") << 7.5 << qint64(750);
    QTest::newRow("12.34567 %") << 12.34567 << qint64(1235);
}

void TstPricing::rateFactors()
{
    QFETCH(double, rate);
    QFETCH(qint64, units);
    QCOMPARE(rateFactor(rate).units(), units);
}

void TstPricing::itemDiscountAndTaxes()
{
    QFETCH(double, price);
    QFETCH(double, discountA);
    QFETCH(double, discountP);
    QFETCH(double, rate);
    QFETCH(double, subtotal);
    QFETCH(double, tax);
    transdat line;
    line.subtotal = M(price);
    applyDiscountAndTaxes(line, ItemTerms{M(discountA), discountP, true, false}, TaxRates{rate, 0});
    QCOMPARE(line.subtotal, M(subtotal));
    QCOMPARE(line.tax1, M(tax));
    QCOMPARE(line.tax2, Money());
}

void TstPricing::offer3_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("expected");
    // x = 2, y = 1: counts 1 2 3(free, back to 0) 1 2 3(free) ...: lines 3, 6
    // and 9 free.
    QTest::newRow("x2 y1") << 2 << 1 << 9
                           << "3.0000 3.0000 0.0000 3.0000 3.0000 0.0000 3.0000 3.0000 0.0000";
    // x = 2, y = 2: counts 1 2 3(free) 4(free, back to 0) 1 2 3 4.
    QTest::newRow("x2 y2") << 2 << 2 << 8
                           << "3.0000 3.0000 0.0000 0.0000 3.0000 3.0000 0.0000 0.0000";
}

void TstPricing::offer3()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, lines);
    QFETCH(QString, expected);
    OfferSettings o;
    o.offer3X = x;
    o.offer3Y = y;
    o.offer3On = fridayOnly();
    o.offer4Active = 1; // offer 3 rules it out on its days
    RentalPricing p(o, TaxRates(), kFriday);
    for (int i = 1; i <= lines; ++i)
        p.addRentalLine(rental(i, 3.00));
    QCOMPARE(amounts(p), expected);
    for (int i = 0; i < lines; ++i)
        QVERIFY(p.line(i).of3 && !p.line(i).of4 && p.line(i).of3amt == M(3.00));
    verifyTotalsMatchRows(p);
}

void TstPricing::offer3RemovalReprices()
{
    // x = 2, y = 1, 3.00 a line, tax 1 at 10 % on every item (0.30 on a paid
    // line, 0 on a free one).
    OfferSettings o;
    o.offer3X = 2;
    o.offer3Y = 1;
    o.offer3On = fridayOnly();
    RentalPricing p(o, TaxRates{10, 0}, kFriday);
    for (int i = 1; i <= 9; ++i) {
        RentalLineInput in = rental(i, 3.00);
        in.terms.tax1 = true;
        p.addRentalLine(in);
    }
    // Nine lines, 3, 6 and 9 free: 6 x 3.00 = 18.00, tax 6 x 0.30 = 1.80.
    QCOMPARE(p.totals().subtotal, M(18.00));
    QCOMPARE(p.totals().tax1, M(1.80));

    // Removing the first: the eight left count 1 2 3 1 2 3 1 2, so lines 2
    // and 3 pay, 4 is free, and so on: 3 3 0 3 3 0 3 3 = 18.00, tax 1.80.
    // Old line 3 goes from free to 3.00 with tax 0.30.
    QList<int> repriced;
    QCOMPARE(p.removeLine(0, &repriced), RentalPricing::RemoveResult::Removed);
    QCOMPARE(amounts(p), QStringLiteral("3.0000 3.0000 0.0000 3.0000 3.0000 0.0000 3.0000 3.0000"));
    QCOMPARE(p.line(1).tax1, M(0.30));
    QCOMPARE(p.line(2).tax1, Money());
    QCOMPARE(repriced.size(), 8);
    QCOMPARE(p.totals().subtotal, M(18.00));
    QCOMPARE(p.totals().tax1, M(1.80));
    verifyTotalsMatchRows(p);
    // The count stands at 2 after the replay: the next line is the free one.
    QCOMPARE(p.offerState().offer3Count, 2);
    p.addRentalLine(rental(10, 3.00));
    QCOMPARE(p.line(8).subtotal, Money());

    // A line that did not count for offer 3 still restarts the cycle: with
    // two offer-3 lines on a fresh screen, removing a product leaves the
    // count at 0 and the next offer-3 line pays.
    RentalPricing q(o, TaxRates(), kFriday);
    q.addRentalLine(rental(1, 3.00));
    q.addRentalLine(rental(2, 3.00));
    const int product = q.addLine(productLine(5, 1, M(1.00), ItemTerms(), TaxRates()));
    QCOMPARE(q.removeLine(product), RentalPricing::RemoveResult::Removed);
    QCOMPARE(q.offerState().offer3Count, 0);
    q.addRentalLine(rental(3, 3.00));
    QCOMPARE(amounts(q), QStringLiteral("3.0000 3.0000 3.0000"));

    // x = 2, y = 1 with A, B, C (C free): removing C leaves A and B as they
    // were; x = 1, y = 1: full, free, full, free less the first gives full,
    // free, full.
    RentalPricing r(o, TaxRates(), kFriday);
    for (int i = 1; i <= 3; ++i)
        r.addRentalLine(rental(i, 3.00));
    r.removeLine(2);
    QCOMPARE(amounts(r), QStringLiteral("3.0000 3.0000"));
    o.offer3X = 1;
    RentalPricing s(o, TaxRates(), kFriday);
    for (int i = 1; i <= 4; ++i)
        s.addRentalLine(rental(i, 3.00));
    QCOMPARE(amounts(s), QStringLiteral("3.0000 0.0000 3.0000 0.0000"));
    s.removeLine(0);
    QCOMPARE(amounts(s), QStringLiteral("3.0000 0.0000 3.0000"));
    verifyTotalsMatchRows(s);
}

void TstPricing::offer4()
{
    OfferSettings o;
    o.offer4Active = 1;
    RentalPricing p(o, TaxRates(), kFriday);
    // A 4.00 full, B 3.00 half = 1.50, C 5.00 full: 10.50.
    p.addRentalLine(rental(1, 4.00));
    p.addRentalLine(rental(2, 3.00));
    p.addRentalLine(rental(3, 5.00));
    QCOMPARE(amounts(p), QStringLiteral("4.0000 1.5000 5.0000"));
    QCOMPARE(p.line(1).offer4amt, M(3.00));
    QCOMPARE(p.totals().subtotal, M(10.50));
    // Removing A: B full 3.00, C half 2.50 = 5.50; the alternation ends on
    // "full next", so D 2.00 is full.
    QList<int> repriced;
    p.removeLine(0, &repriced);
    QCOMPARE(amounts(p), QStringLiteral("3.0000 2.5000"));
    QCOMPARE(repriced, QList<int>({0, 1}));
    QCOMPARE(p.totals().subtotal, M(5.50));
    p.addRentalLine(rental(4, 2.00));
    QCOMPARE(p.line(2).subtotal, M(2.00));
    verifyTotalsMatchRows(p);
}

void TstPricing::offer4Blocked()
{
    // On a half-price day offer 4 does not start.
    OfferSettings o;
    o.offer4Active = 1;
    o.offer6On = fridayOnly();
    RentalPricing half(o, TaxRates(), kFriday);
    half.addRentalLine(rental(1, 4.00));
    half.addRentalLine(rental(2, 4.00));
    QCOMPARE(amounts(half), QStringLiteral("2.0000 2.0000"));
    QVERIFY(!half.line(1).of4);

    // Offer 4 prices a line before offer 2 looks at it: on an offer-2 day
    // two 3-day lines are full and half, and neither counts for offer 2.
    OfferSettings o2;
    o2.offer4Active = 1;
    o2.offer2Days = 3;
    o2.offer2Items = 2;
    o2.offer2Amount = M(5.00);
    o2.offer2On = fridayOnly();
    RentalPricing p(o2, TaxRates(), kFriday);
    p.addRentalLine(rental(1, 4.00, 3));
    p.addRentalLine(rental(2, 4.00, 3));
    QVERIFY(p.line(0).of4 && !p.line(0).of2);
    QVERIFY(p.line(1).of4 && !p.line(1).of2);
    QCOMPARE(amounts(p), QStringLiteral("4.0000 2.0000"));
    QVERIFY(!p.offerState().offer2Active);
}

void TstPricing::offer6WithDiscount()
{
    OfferSettings o;
    o.offer6On = fridayOnly();
    RentalPricing p(o, TaxRates(), kFriday);
    // 4.00 halved (money quotient) = 2.00.
    p.addRentalLine(rental(1, 4.00));
    // 4.00 halved = 2.00, then DISCOUNTA 0.50 = 1.50.
    RentalLineInput discounted = rental(2, 4.00);
    discounted.terms.discountA = M(0.50);
    p.addRentalLine(discounted);
    // 3.3333 halved is cut to 1.6666 (the quotient is truncated).
    p.addRentalLine(rental(3, 3.3333));
    QCOMPARE(amounts(p), QStringLiteral("2.0000 1.5000 1.6666"));
    // Not on Saturday.
    RentalPricing sat(o, TaxRates(), QDate(2024, 6, 8));
    sat.addRentalLine(rental(1, 4.00));
    QCOMPARE(sat.line(0).subtotal, M(4.00));
}

void TstPricing::offer1()
{
    OfferSettings o;
    o.offer1Days = 10;
    RentalPricing p(o, TaxRates{10, 0}, kFriday);
    const CategoryPrices cat = category(true, false);
    const CategoryPrices plain = category(false, false);
    QVERIFY(!p.offer1Runs(plain));
    QVERIFY(p.offer1Runs(cat));
    QCOMPARE(p.offer1Counter(cat.catid), Offer1Counter{}); // the shared count
    // A count of 9 is below 10: no question.
    QVERIFY(!p.offer1Qualifies(cat, 9));
    // A count of 12 reaches 10.
    QVERIFY(p.offer1Qualifies(cat, 12));

    // Cancel: the price stays 3.00 (tax 0.30) and the question comes again.
    RentalLineInput in = rental(1, 3.00);
    in.category = cat;
    in.terms.tax1 = true;
    in.offer1Count = 12;
    in.offer1Accepted = false;
    p.addRentalLine(in);
    QCOMPARE(p.line(0).subtotal, M(3.00));
    QVERIFY(!p.line(0).of1);
    QVERIFY(!p.offerState().offer1Applied);
    QVERIFY(p.offer1Qualifies(cat, 12));

    // OK: the line is free, with no tax; the count 12 is kept for the
    // payment; no further line of the screen gets the offer.
    in.filmid = 2;
    in.offer1Accepted = true;
    p.addRentalLine(in);
    QCOMPARE(p.line(1).subtotal, Money());
    QCOMPARE(p.line(1).tax1, Money());
    QVERIFY(p.line(1).of1);
    QCOMPARE(p.offerState().offer1Points, 12);
    QCOMPARE(p.offerState().offer1Counter, Offer1Counter{});
    QVERIFY(!p.offer1Qualifies(cat, 12));
    in.filmid = 3;
    p.addRentalLine(in);
    QCOMPARE(p.line(2).subtotal, M(3.00));

    // Removing the free line gives the offer back for a later line.
    p.removeLine(1);
    QVERIFY(!p.offerState().offer1Applied);
    QCOMPARE(p.offerState().offer1Points, 0);
    QCOMPARE(p.offerState().offer1Counter, Offer1Counter{});
    QVERIFY(p.offer1Qualifies(cat, 12));
    verifyTotalsMatchRows(p);

    // Counted per category: the category's own count.
    o.offer1SameCat = true;
    RentalPricing q(o, TaxRates(), kFriday);
    QCOMPARE(q.offer1Counter(7), (Offer1Counter{true, 7}));
}

void TstPricing::offer2WithRemoval()
{
    // 3 items of 3 days for 10.00: the share is 10.00 / 3 = 3.3333 (cut).
    // Tax 1 at 10 % on every item: 3.3333 x 0.10 = 0.33333 -> 0.3333.
    OfferSettings o;
    o.offer2Days = 3;
    o.offer2Items = 3;
    o.offer2Amount = M(10.00);
    o.offer2On = fridayOnly();
    RentalPricing p(o, TaxRates{10, 0}, kFriday);
    const auto add = [&p](qint32 id, double price, int days) {
        RentalLineInput in = rental(id, price, days);
        in.terms.tax1 = true;
        QList<int> repriced;
        p.addRentalLine(in, &repriced);
        return repriced;
    };
    QVERIFY(add(1, 4.00, 3).isEmpty());
    QVERIFY(add(2, 5.00, 3).isEmpty());
    // A 2-day line is no part of the offer.
    QVERIFY(add(3, 2.00, 2).isEmpty());
    QCOMPARE(amounts(p), QStringLiteral("4.0000 5.0000 2.0000"));
    // The third qualifying line sets all three to 3.3333: 9.9999 + 2.00.
    QCOMPARE(add(4, 6.00, 3), QList<int>({0, 1}));
    QCOMPARE(amounts(p), QStringLiteral("3.3333 3.3333 2.0000 3.3333"));
    QCOMPARE(p.line(0).tax1, M(0.3333));
    QCOMPARE(p.line(0).offer2amt, M(4.00));
    // A fourth keeps its own 7.00 (tax 0.70) until the sixth.
    QVERIFY(add(5, 7.00, 3).isEmpty());
    QCOMPARE(p.totals().subtotal, M(18.9999)); // 3 x 3.3333 + 2.00 + 7.00
    QCOMPARE(p.totals().tax1, M(1.8999));      // 3 x 0.3333 + 0.20 + 0.70
    verifyTotalsMatchRows(p);

    // Removing the first offer-2 line: 3 lines still count, one whole group,
    // so 5.00, 6.00 and 7.00 all become the share 3.3333.
    p.removeLine(0);
    QCOMPARE(amounts(p), QStringLiteral("3.3333 2.0000 3.3333 3.3333"));
    QCOMPARE(p.line(3).tax1, M(0.3333));
    QCOMPARE(p.offerState().offer2Count, 3);
    QCOMPARE(p.totals().subtotal, M(11.9999)); // 3 x 3.3333 + 2.00
    // Removing another: 2 count, no whole group: their own prices come back.
    p.removeLine(0);
    QCOMPARE(amounts(p), QStringLiteral("2.0000 6.0000 7.0000"));
    QCOMPARE(p.line(2).tax1, M(0.70));
    verifyTotalsMatchRows(p);
}

void TstPricing::prepaidLines()
{
    RentalPricing p(OfferSettings(), TaxRates{10, 0}, kFriday);
    p.prepaid().initial = 0;
    transdat purchase;
    purchase.itype = lkPrepaidPurchase;
    purchase.itemid = 5;
    purchase.subtotal = M(20.00);
    const int row = p.addLine(purchase);
    QCOMPARE(p.prepaid().available(), 5);

    // A rental paid by a prepaid rental costs 0 and uses one.
    RentalLineInput in = rental(1, 3.00);
    in.terms.tax1 = true;
    in.usePrepaid = true;
    p.addRentalLine(in);
    QCOMPARE(p.line(1).subtotal, Money());
    QCOMPARE(p.line(1).isprepaid, 1);
    QCOMPARE(p.prepaid().used, 1);

    // Removing the purchase would leave 0 + 5 - 1 - 5 < 0: refused.
    QCOMPARE(p.removeLine(row), RentalPricing::RemoveResult::PrepaidInUse);
    QCOMPARE(p.lineCount(), 2);
    QCOMPARE(p.totals().subtotal, M(20.00));
    // Removing the prepaid rental gives the rental back, then the purchase
    // can go, and the totals end at 0.
    p.removeLine(1);
    QCOMPARE(p.prepaid().available(), 5);
    QCOMPARE(p.removeLine(row), RentalPricing::RemoveResult::Removed);
    QCOMPARE(p.prepaid().added, 0);
    QCOMPARE(p.totals().subtotal, Money());
    QCOMPARE(p.totals().tax1, Money());
}

void TstPricing::productsAndHandPrice()
{
    const TaxRates rates{10, 0};
    RentalPricing p(OfferSettings(), rates, kFriday);
    // PRICE 2.50, DISCOUNTA 1.00, quantity 3: 7.50 - 1.00 once = 6.50.
    const ItemTerms amountOff{M(1.00), 0, false, false};
    const int row = p.addLine(productLine(11, 3, M(2.50), amountOff, rates), amountOff);
    QCOMPARE(p.line(row).subtotal, M(6.50));
    // 5.00 with DISCOUNTP 10 x 2 = 10.00 x 90 / 100 = 9.00; tax 0.90.
    const ItemTerms percentOff{Money(), 10, true, false};
    QCOMPARE(productLine(12, 2, M(5.00), percentOff, rates).subtotal, M(9.00));
    QCOMPARE(productLine(12, 2, M(5.00), percentOff, rates).tax1, M(0.90));

    // Qty + with stock 4: 4 x 2.50 - 1.00 = 9.00; again at 4 is refused.
    QCOMPARE(p.changeProductQty(row, 1, M(2.50), amountOff, 4), RentalPricing::QtyResult::Changed);
    QCOMPARE(p.line(row).subtotal, M(9.00));
    QCOMPARE(p.changeProductQty(row, 1, M(2.50), amountOff, 4), RentalPricing::QtyResult::StockReached);
    // The stock fell below the line's 4 meanwhile: refused as well.
    QCOMPARE(p.changeProductQty(row, 1, M(2.50), amountOff, 3), RentalPricing::QtyResult::StockReached);
    // Qty - down to 1 (2.50 - 1.00 = 1.50), then refused.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p.changeProductQty(row, -1, M(2.50), amountOff, 4), RentalPricing::QtyResult::Changed);
    QCOMPARE(p.line(row).subtotal, M(1.50));
    QCOMPARE(p.changeProductQty(row, -1, M(2.50), amountOff, 4), RentalPricing::QtyResult::MinimumReached);

    // A rental row priced 3.00 by hand at 2.00, TAX1 at 10 %: tax 0.20 and
    // the sub total 1.00 lower; no offer or discount applies.
    RentalLineInput in = rental(1, 3.00);
    in.terms = ItemTerms{M(0.50), 0, true, false};
    const int rentalRow = p.addRentalLine(in);
    QCOMPARE(p.line(rentalRow).subtotal, M(2.50)); // 3.00 - DISCOUNTA 0.50
    QCOMPARE(p.changeProductQty(rentalRow, 1, M(1), ItemTerms(), 9), RentalPricing::QtyResult::NotProduct);
    const Money before = p.totals().subtotal;
    p.setLinePrice(rentalRow, M(2.00));
    QCOMPARE(p.line(rentalRow).subtotal, M(2.00));
    QCOMPARE(p.line(rentalRow).tax1, M(0.20));
    QCOMPARE(p.totals().subtotal, before - M(0.50));
    verifyTotalsMatchRows(p);

    // A sold rental item: SELLPRICE less its discount, with taxes; counted.
    const transdat sold = saleLine(9, "AB12", "Title", M(12.00), ItemTerms{Money(), 25, true, false}, rates);
    QCOMPARE(sold.subtotal, M(9.00));
    QCOMPARE(sold.tax1, M(0.90));
    p.addLine(sold);
    QCOMPARE(p.rentalSaleCount(), 1);
}

void TstPricing::totalsFigures_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    // Sub total 10.00, tax 1 1.30, tax 2 0.
    // 0 %: f = 1: discount 0.00, tax 1.30, total 11.30.
    QTest::newRow("0 %") << 0.0 << 0.0 << 1.30 << 11.30;
    // 10 %: f = 0.9 (single 0.8999999762 -> 0.9000): 10.00 x 0.1 = 1.00,
    // 1.30 x 0.9 = 1.17, 11.30 x 0.9 = 10.17.
    QTest::newRow("10 %") << 10.0 << 1.00 << 1.17 << 10.17;
    // 25 %: 2.50, 1.30 x 0.75 = 0.975, 11.30 x 0.75 = 8.475 (shown 8.48).
    QTest::newRow("25 %") << 25.0 << 2.50 << 0.975 << 8.475;
    // 33.33 %: f = single 0.6667000055 -> 0.6667, 1 - f = 0.3332999945 ->
    // 0.3333: 10.00 x 0.3333 = 3.333; 1.30 x 0.6667 = 0.86671 -> 0.8667;
    // 11.30 x 0.6667 = 7.53371 -> 7.5337.
    QTest::newRow("33.33 %") << 33.33 << 3.333 << 0.8667 << 7.5337;
    // 100 %: nothing to pay, the discount is the sub total.
    QTest::newRow("100 %") << 100.0 << 10.00 << 0.0 << 0.0;
}

void TstPricing::totalsFigures()
{
    QFETCH(double, percent);
    QFETCH(double, discount);
    QFETCH(double, tax);
    QFETCH(double, total);
    RunningTotals t;
    t.add(M(10.00), M(1.30), Money());
    const TotalsFigures f = counter::totalsFigures(t, percent);
    QCOMPARE(f.subtotal, M(10.00));
    QCOMPARE(f.discount, M(discount));
    QCOMPARE(f.tax, M(tax));
    QCOMPARE(f.total, M(total));
}

void TstPricing::percentBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("warned");
    QTest::newRow("10") << "10" << "10" << false;
    QTest::newRow("12.5") << "12.5" << "12.5" << false;
    QTest::newRow("100") << "100" << "100" << false;
    QTest::newRow("150 shows 0") << "150" << "0" << false;
    QTest::newRow("below 0 shows 0") << "-5" << "0" << false;
    QTest::newRow("not a number") << "ten" << "0" << true;
    QTest::newRow("empty") << "" << "0" << true;
}

void TstPricing::percentBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, warned);
    const PercentBoxCheck check = checkDiscountPercent(typed);
    QCOMPARE(check.text, kept);
    QCOMPARE(check.invalid, warned);
}

void TstPricing::amountBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<QString>("percent"); // "-": nothing happens; "!": conversion error
    // 2.50 / 10.00 x 100 = 25.
    QTest::newRow("2.50 of 10.00") << "2.50" << 10.00 << "25";
    // 1.00 / 3.00 x 100 = 33.333332 (single) -> "33.33".
    QTest::newRow("1.00 of 3.00") << "1.00" << 3.00 << "33.33";
    QTest::newRow("all of it") << "10" << 10.00 << "100";
    QTest::newRow("more than the sub total") << "12.00" << 10.00 << "-";
    QTest::newRow("zero") << "0" << 10.00 << "-";
    QTest::newRow("negative") << "-1" << 10.00 << "-";
    QTest::newRow("no sub total") << "2.50" << 0.0 << "-";
    // The box's own display of 1,250.00 on 5,000.00 reads as 25 %.
    QTest::newRow("grouped as shown") << "1,250.00" << 5000.00 << "25";
    QTest::newRow("not a number") << "2,5x" << 10.00 << "!";
    QTest::newRow("not a grouping") << "1,2" << 10.00 << "!";
}

void TstPricing::amountBox()
{
    QFETCH(QString, typed);
    QFETCH(double, subtotal);
    QFETCH(QString, percent);
    if (percent == QLatin1String("!")) {
        QVERIFY_THROWS_EXCEPTION(ConvertError, percentForDiscountAmount(typed, M(subtotal)));
        return;
    }
    const std::optional<QString> got = percentForDiscountAmount(typed, M(subtotal));
    if (percent == QLatin1String("-")) {
        QVERIFY(!got);
        return;
    }
    QVERIFY(got);
    QCOMPARE(*got, percent);
    QCOMPARE(checkDiscountPercent(*got).text, percent);
}

QTEST_GUILESS_MAIN(TstPricing)
#include "tst_pricing.moc"
