// The late-fee rule: overdue days over the store's closed weekdays, and the
// fee with its taxes.
#include <QtTest>

#include "counter/pricing/latefee.h"
#include "core/daycount.h"

using namespace counter;

namespace {

ClosedWeekdays closedOn(const QString &days)
{
    static const QStringList names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    ClosedWeekdays c{};
    for (int i = 0; i < 7; ++i)
        c[size_t(i)] = days == QLatin1String("all") || days.split(QLatin1Char(',')).contains(names[i]);
    return c;
}

Money M(double value)
{
    return Money::fromDouble(value);
}

} // namespace

class TstLateFee : public QObject {
    Q_OBJECT
private slots:
    void overdue_data();
    void overdue();
    void fee_data();
    void fee();
};

void TstLateFee::overdue_data()
{
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<QDateTime>("returned");
    QTest::addColumn<int>("days"); // 0 or less: no fee

    // 1 March 2024 is a Friday.
    // 3 days 14 hours late -> 4; c = 1, q = 0, r = 4: Tue 5, Mon 4, Sun 3
    // (closed, -1), Sat 2 -> 3.
    QTest::newRow("Sun closed, Fri 20:00 to Tue 10:00")
        << "Sun" << QDateTime(QDate(2024, 3, 1), QTime(20, 0)) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << 3;
    // 9 days 18 hours -> 10; c = 2, q = 1, r = 3: 10 - 2 = 8; Mon 11, Sun 10
    // (-1), Sat 9 (-1) -> 6.
    QTest::newRow("Sat+Sun closed, Fri 18:00 to Mon 11 12:00")
        << "Sat,Sun" << QDateTime(QDate(2024, 3, 1), QTime(18, 0)) << QDateTime(QDate(2024, 3, 11), QTime(12, 0))
        << 6;
    // 9 days 22 hours -> 10; 10 - 2 = 8; Wed 13, Tue 12, Mon 11 all open -> 8.
    QTest::newRow("ten days, closed days only in the full week")
        << "Sat,Sun" << QDateTime(QDate(2024, 3, 3), QTime(14, 0)) << QDateTime(QDate(2024, 3, 13), QTime(12, 0))
        << 8;
    // Exactly 21 days: q = 3, r = 0: 21 - 3 x 1 = 18.
    QTest::newRow("three full weeks, Sun closed")
        << "Sun" << QDateTime(QDate(2024, 4, 1), QTime(10, 0)) << QDateTime(QDate(2024, 4, 22), QTime(10, 0)) << 18;
    // Due 18:00 today, now 10:00: -0.33 rounds up to 0.
    QTest::newRow("due later today")
        << "Sun" << QDateTime(QDate(2024, 3, 5), QTime(18, 0)) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << 0;
    QTest::newRow("due exactly now")
        << "Sun" << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << 0;
    // Due Thu 7 22:00, now Tue 5 10:00: -2.5 rounds up to -2; q = 0, r = -2:
    // no day is checked, -2 stays.
    QTest::newRow("due in two and a half days")
        << "Sun" << QDateTime(QDate(2024, 3, 7), QTime(22, 0)) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << -2;
    // 10 days, c = 7: 10 - 7 = 3, then Mon 11, Sun 10, Sat 9 all closed -> 0.
    QTest::newRow("every weekday closed")
        << "all" << QDateTime(QDate(2024, 3, 1), QTime(18, 0)) << QDateTime(QDate(2024, 3, 11), QTime(12, 0)) << 0;
    // 11 hours late -> 1; r = 1: today Tue 5 is open -> 1.
    QTest::newRow("yesterday 23:00 to today 10:00")
        << "Sun" << QDateTime(QDate(2024, 3, 4), QTime(23, 0)) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << 1;
    // The same on Sunday 3, which is closed: 1 - 1 = 0.
    QTest::newRow("yesterday 23:00 to today 10:00, today closed")
        << "Sun" << QDateTime(QDate(2024, 3, 2), QTime(23, 0)) << QDateTime(QDate(2024, 3, 3), QTime(10, 0)) << 0;
}

void TstLateFee::overdue()
{
    QFETCH(QString, closed);
    QFETCH(QDateTime, due);
    QFETCH(QDateTime, returned);
    QFETCH(int, days);
    QCOMPARE(overdueDays(toDayCount(due), toDayCount(returned), closedOn(closed)), days);
}

void TstLateFee::fee_data()
{
    QTest::addColumn<double>("perDay");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("taxLateFees");
    QTest::addColumn<bool>("itemTax1");
    QTest::addColumn<double>("rate1");
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("tax1");
    QTest::addColumn<double>("total");
    // 2.00 x 3 = 6.00; 6.00 x 0.05 = 0.30; shown 6.30.
    QTest::newRow("taxable at 5 %") << 2.00 << 3 << true << true << 5.0 << 6.00 << 0.30 << 6.30;
    QTest::newRow("item without the tax") << 2.00 << 3 << true << false << 5.0 << 6.00 << 0.0 << 6.00;
    QTest::newRow("late fees not taxed") << 2.00 << 3 << false << true << 5.0 << 6.00 << 0.0 << 6.00;
    QTest::newRow("rate 0") << 2.00 << 3 << true << true << 0.0 << 6.00 << 0.0 << 6.00;
    // 12.34567 % acts as 0.1235: 1.25 x 8 = 10.00; 10.00 x 0.1235 = 1.235.
    QTest::newRow("rate turned into money") << 1.25 << 8 << true << true << 12.34567 << 10.00 << 1.235 << 11.235;
    QTest::newRow("not late") << 2.00 << -2 << true << true << 5.0 << 0.0 << 0.0 << 0.0;
}

void TstLateFee::fee()
{
    QFETCH(double, perDay);
    QFETCH(int, days);
    QFETCH(bool, taxLateFees);
    QFETCH(bool, itemTax1);
    QFETCH(double, rate1);
    QFETCH(double, fee);
    QFETCH(double, tax1);
    QFETCH(double, total);
    ItemTerms item;
    item.tax1 = itemTax1;
    item.tax2 = true; // rate 2 is 0: never a second tax
    const LateFee f = lateFeeWithTaxes(lateFeeAmount(M(perDay), days), item, TaxRates{rate1, 0}, taxLateFees);
    QCOMPARE(f.fee, M(fee));
    QCOMPARE(f.tax1, M(tax1));
    QCOMPARE(f.tax2, Money());
    QCOMPARE(f.total(), M(total));
}

QTEST_GUILESS_MAIN(TstLateFee)
#include "tst_latefee.moc"
