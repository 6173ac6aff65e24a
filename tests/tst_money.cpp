/*
 * Checks a fixed-point amount kept as a 64-bit count of 1/10000 units, from its creation out of
 * doubles and text, through arithmetic, to formatting. Most checks come in pairs: a _data slot
 * fills a table, and the slot of the same name runs once per row, fetching columns by name, so
 * names and types must agree in both. Expected results are mainly whole units, so an error in the
 * last place shows. Rounding depends on the operation: conversion, parsing and products go to the
 * nearest unit with ties to even, quotients are cut toward zero, and formatting takes half a cent
 * away from zero.
 */
#include <functional>
#include <limits>
#include <stdexcept>

#include <QtTest>

#include "core/amounttext.h"
#include "core/money.h"
#include "core/textformat.h"

Q_DECLARE_METATYPE(qint64)

class TstMoney : public QObject {
    Q_OBJECT
private slots:
    void fromDouble_data();
    void fromDouble();
    void everyNearTieFollowsItsBinaryValue();
    void fromDoubleRefuses_data();
    void fromDoubleRefuses();
    void sumsExact();
    void product_data();
    void product();
    void quotient_data();
    void quotient();
    void divisionByZero();
    void overflowRefused_data();
    void overflowRefused();
    void edgesStillExact();
    void parsedFromText_data();
    void parsedFromText();
    void parseRefused_data();
    void parseRefused();
    void format_data();
    void format();
    void formatFloat_data();
    void formatFloat();
};

void TstMoney::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    QTest::newRow("whole") << 12.0 << qint64(120000);
    QTest::newRow("cents") << 1234.56 << qint64(12345600);
    QTest::newRow("down") << 1.23454 << qint64(12345);
    QTest::newRow("up") << 1.23456 << qint64(12346);
    QTest::newRow("negative up") << -1.23456 << qint64(-12346);
    // A decimal tie is no tie in binary: the double nearest to it lies a
    // little above or below, and that exact value decides. Exact values:
    // 0.00005 -> 0.50000000000000002396 units, 0.00015 -> 1.49999999999999986859,
    // 0.00025 -> 2.50000000000000005204, 2.50005 -> 25000.4999999999988347,
    // 2.50015 -> 25001.5000000000009450, 0.00305 -> 30.5000000000000019360.
    QTest::newRow("near tie 0.00005 above") << 0.00005 << qint64(1);
    // The even rule would give 2 here, but the double lies below the tie and gives 1. The same
    // digits read as text in parsedFromText are a true tie and give 2.
    QTest::newRow("near tie 0.00015 below") << 0.00015 << qint64(1);
    QTest::newRow("near tie 0.00025 above") << 0.00025 << qint64(3);
    QTest::newRow("near tie 2.50005 below") << 2.50005 << qint64(25000);
    QTest::newRow("near tie 2.50015 above") << 2.50015 << qint64(25002);
    QTest::newRow("near tie 0.00305 above") << 0.00305 << qint64(31);
    // Rounding works on the magnitude: -25000.49999 units goes to -25000, the mirror of the
    // positive row.
    QTest::newRow("near tie negative -2.50005") << -2.50005 << qint64(-25000);
    QTest::newRow("near tie negative -0.00015") << -0.00015 << qint64(-1);
    // Rate factors (percent x 0.01 in floating point): 6.625 x 0.01 is
    // 0.066250000000000003 -> 0.0663; 8.875 x 0.01 is 0.088749999999999996
    // -> 0.0887; 7.5 x 0.01 is 0.074999999999999997 -> 0.0750.
    QTest::newRow("factor 6.625 %") << 6.625 * 0.01 << qint64(663);
    QTest::newRow("factor 8.875 %") << 8.875 * 0.01 << qint64(887);
    // Fractions over a power of two are held exactly, so these are real ties and go to the even
    // unit: 312.5 to 312, 937.5 to 938, and -1562.5 to -1562.
    QTest::newRow("exact binary tie 1/32") << 0.03125 << qint64(312);
    QTest::newRow("exact binary tie 3/32") << 0.09375 << qint64(938);
    QTest::newRow("exact binary tie -5/32") << -0.15625 << qint64(-1562);
    QTest::newRow("just above tie") << 0.000050001 << qint64(1);
    QTest::newRow("just below tie") << 0.000149999 << qint64(1);
    QTest::newRow("far below a unit") << 0.000001 << qint64(0);
    // The double sum is slightly above 0.3, but the excess is far less than half a unit and
    // vanishes in the conversion.
    QTest::newRow("sum of doubles") << 0.1 + 0.2 << qint64(3000);
    // Doubles of this size are 2^-16 apart, about 0.000015, which is still finer than one unit, so
    // the fourth decimal survives.
    QTest::newRow("large") << 123456789012.3456 << qint64(1234567890123456);
    // Neighbouring doubles are 2^-26 apart here; the nearest one holds a fraction of about
    // 0.00004999, just under half a unit, so the result is rounded down.
    QTest::newRow("large near tie below") << 100000000.00005 << qint64(1000000000000);
}

void TstMoney::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    QCOMPARE(Money::fromDouble(value).units(), units);
}

void TstMoney::everyNearTieFollowsItsBinaryValue()
{
    // Every x.xxxx5 below 100 with up to four decimals before the five: the
    // double read from that text is rounded as its exact value, which the C
    // library prints in full (70 decimals hold every digit of these doubles);
    // the printed digits beyond the fourth decide, an exact tie goes to even.
    for (qint64 k = 0; k < 1000000; ++k) {
        // The last four digits of k become the decimals, padded with zeros so the five stays in
        // fifth place: k = 25000 gives 2.50005, and k = 1 gives 0.00015.
        const QString text = QString::number(k / 10000) + QLatin1Char('.')
                             + QString::number(k % 10000).rightJustified(4, QLatin1Char('0')) + QLatin1Char('5');
        const double value = text.toDouble();
        const QString exact = QString::asprintf("%.70f", value);
        const int dot = int(exact.indexOf(QLatin1Char('.')));
        // Joining the whole part to the first four decimals gives the units cut downward: 2.5000
        // becomes 25000.
        const qint64 down = (exact.left(dot) + exact.mid(dot + 1, 4)).toLongLong();
        const QString rest = exact.mid(dot + 5);
        // Padded to the same length as the remaining digits, so that comparing the two strings
        // character by character gives the same order as comparing the numbers.
        const QString half = QLatin1Char('5') + QString(rest.size() - 1, QLatin1Char('0'));
        const int cmp = rest.compare(half);
        // For 2.50005 the rest starts with 4999, below half, so 25000 stays. For 0.00025 it is a
        // little above half, so 2 becomes 3. For 0.03125 it is exactly half, and 312 is kept
        // because it is even.
        const qint64 expected = cmp > 0 || (cmp == 0 && down % 2 != 0) ? down + 1 : down;
        // The negated value must give the negated units, so one expected number serves both signs.
        // A failure reports the decimal text that caused it.
        if (Money::fromDouble(value).units() != expected || Money::fromDouble(-value).units() != -expected)
            QFAIL(qPrintable(text));
    }
}

void TstMoney::fromDoubleRefuses_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    // This would be 10^19 units, while 64 bits end near 9.22 x 10^18. The check has to come before
    // the cast, since converting an out-of-range double to an integer is undefined in C++.
    QTest::newRow("too large") << 1e15;
    QTest::newRow("too small") << -1e15;
}

void TstMoney::fromDoubleRefuses()
{
    QFETCH(double, value);
    // Any exception derived from std::exception satisfies this, so the exact type thrown for a bad
    // double is not pinned here.
    QVERIFY_THROWS_EXCEPTION(std::exception, Money::fromDouble(value));
}

void TstMoney::sumsExact()
{
    Money sum;
    const Money cent = Money::fromDouble(0.01);
    // 100,000 times 100 units is 10,000,000 units, exactly 1000.00. Adding 0.01 as a double would
    // gather a small error at each step. The start relies on a default Money being zero.
    for (int i = 0; i < 100000; ++i)
        sum += cent;
    QCOMPARE(sum, Money::fromInt(1000));
    // This equality fails for plain doubles; it holds here because each side is 3000 units.
    QCOMPARE(Money::fromDouble(0.1) + Money::fromDouble(0.2), Money::fromDouble(0.3));
    QCOMPARE((Money::fromDouble(10.05) - Money::fromDouble(0.06)).units(), qint64(99900));
    QCOMPARE((Money::fromDouble(1.5) - Money::fromDouble(2.25)).units(), qint64(-7500));
    QCOMPARE((-Money::fromDouble(3.5)).units(), qint64(-35000));
    QCOMPARE((Money::fromDouble(2.5) * 3).units(), qint64(75000));
}

// Both factors become units first, so their raw product counts 1/100000000 and must be divided by
// 10000 with rounding to even.
void TstMoney::product_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<qint64>("units");
    QTest::newRow("exact") << 2.5 << 4.0 << qint64(100000);
    // 199900 x 750 = 149,925,000, which is 14992.5 units after scaling; the even neighbour is
    // 14992.
    QTest::newRow("tax 7.5%, a tie") << 19.99 << 0.075 << qint64(14992); // 1.49925
    QTest::newRow("tax 8.25%") << 19.99 << 0.0825 << qint64(16492); // 1.6491750
    QTest::newRow("tie to even down") << 0.0001 << 0.5 << qint64(0);
    QTest::newRow("tie to even up") << 0.0003 << 0.5 << qint64(2);
    // 15000 x 10001 gives 15001.5 units, which goes up to the even 15002, whereas the next row's
    // 15000.5 goes down to 15000.
    QTest::newRow("tie 1.50015") << 1.5 << 1.0001 << qint64(15002);
    QTest::newRow("tie 1.50005") << 0.5 << 3.0001 << qint64(15000);
    // 3 x 5001 = 15003 gives 1.5003 units, past the tie, so it goes up without the even rule.
    QTest::newRow("above tie") << 0.0003 << 0.5001 << qint64(2);
    QTest::newRow("negative tie") << -0.0003 << 0.5 << qint64(-2);
    QTest::newRow("negative tie down") << -0.0001 << 0.5 << qint64(0);
    QTest::newRow("both negative") << -1.25 << -1.25 << qint64(15625);
    QTest::newRow("large") << 1000000.0 << 1000.0 << qint64(10000000000000);
}

void TstMoney::product()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(qint64, units);
    QCOMPARE((Money::fromDouble(a) * Money::fromDouble(b)).units(), units);
    // Swapping the factors must not change the rounded result.
    QCOMPARE((Money::fromDouble(b) * Money::fromDouble(a)).units(), units);
}

void TstMoney::quotient_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<qint64>("units");
    QTest::newRow("thirds") << 10.0 << 3.0 << qint64(33333);
    // 20000 x 10000 / 30000 is 6666.67 units. Rounding to nearest would give 6667; division cuts
    // the fraction off instead.
    QTest::newRow("two thirds truncated") << 2.0 << 3.0 << qint64(6666);
    QTest::newRow("negative truncated toward zero") << -2.0 << 3.0 << qint64(-6666);
    QTest::newRow("negative divisor") << 2.0 << -3.0 << qint64(-6666);
    QTest::newRow("both negative") << -2.0 << -3.0 << qint64(6666);
    QTest::newRow("exact") << 7.5 << 2.5 << qint64(30000);
    QTest::newRow("small") << 0.0001 << 3.0 << qint64(0);
}

void TstMoney::quotient()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(qint64, units);
    QCOMPARE((Money::fromDouble(a) / Money::fromDouble(b)).units(), units);
    // A whole divisor is also tried through the integer overload, which must agree with dividing
    // by a Money. The guard keeps out 2.5, which the cast would turn into 2.
    if (b == std::trunc(b))
        QCOMPARE((Money::fromDouble(a) / qint64(b)).units(), units);
}

void TstMoney::divisionByZero()
{
    // Both forms of division must refuse zero themselves, because integer division by zero is
    // undefined in C++ and raises no exception of its own.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, Money::fromInt(1) / Money());
    QVERIFY_THROWS_EXCEPTION(std::domain_error, Money::fromInt(1) / qint64(0));
}

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max(); // 922,337,203,685,477.5807
constexpr qint64 kMin = std::numeric_limits<qint64>::min(); // -922,337,203,685,477.5808

// Builds amounts from raw units, since a double carries only 53 bits and can't express values one
// unit apart near the 64-bit ends.
Money U(qint64 units) { return Money::fromUnits(units); }

} // namespace

using MoneyStep = std::function<Money()>;
// Lets a table column hold a callable. The row stores the calculation unevaluated, so it throws
// inside the test that expects it and not while the table is being built.
Q_DECLARE_METATYPE(MoneyStep)

void TstMoney::overflowRefused_data()
{
    // Each of these would wrap around to the other end of 64-bit units.
    QTest::addColumn<MoneyStep>("step");
    QTest::newRow("sum past the top") << MoneyStep([] { return U(kMax) + U(1); });
    QTest::newRow("sum past the bottom") << MoneyStep([] { return U(kMin) + U(-1); });
    // Compound operators are tried from a few units inside the range: kMax - 5 + 6 is one past the
    // top.
    QTest::newRow("+= past the top") << MoneyStep([] { Money m = U(kMax - 5); m += U(6); return m; });
    QTest::newRow("difference past the bottom") << MoneyStep([] { return U(kMin) - U(1); });
    QTest::newRow("difference past the top") << MoneyStep([] { return U(kMax) - U(-1); });
    QTest::newRow("-= past the bottom") << MoneyStep([] { Money m = U(kMin + 2); m -= U(3); return m; });
    // The negative side reaches one unit further than the positive side, so the minimum has no
    // positive counterpart.
    QTest::newRow("negation of the minimum") << MoneyStep([] { return -U(kMin); });
    // The rental screen's two lines of 900,000,000,000,000.00: their sum is
    // 1,800,000,000,000,000.00, beyond 922,337,203,685,477.58.
    QTest::newRow("two lines of 900,000,000,000,000") << MoneyStep([] {
        // Each line is 9 x 10^18 units and still fits, so the refusal comes from the addition and
        // not from fromInt.
        return Money::fromInt(900000000000000) + Money::fromInt(900000000000000);
    });
    // 100,000,000,000.00 x 10,000.00 = 10^15, beyond the top after rounding.
    QTest::newRow("product of amounts") << MoneyStep([] { return Money::fromInt(100000000000) * Money::fromInt(10000); });
    QTest::newRow("negative product") << MoneyStep([] { return Money::fromInt(-100000000000) * Money::fromInt(10000); });
    // 461,168,601,842,738.7904 x 2 = 922,337,203,685,477.5808: one unit
    // above the top.
    QTest::newRow("times a count, one unit over") << MoneyStep([] { return U(kMax / 2 + 1) * 2; });
    // The minimum over -1 unit is its negation.
    QTest::newRow("quotient of the minimum by -1") << MoneyStep([] { return U(kMin) / qint64(-1); });
    // 500,000,000,000,000.00 / 0.5000 = 1,000,000,000,000,000.00.
    QTest::newRow("quotient by a fraction") << MoneyStep([] { return Money::fromInt(500000000000000) / U(5000); });
    QTest::newRow("whole amount too large") << MoneyStep([] { return Money::fromInt(1000000000000000); });
}

void TstMoney::overflowRefused()
{
    QFETCH(MoneyStep, step);
    // The stored step runs only here, under the check for this particular exception type.
    QVERIFY_THROWS_EXCEPTION(MoneyOverflow, step());
}

void TstMoney::edgesStillExact()
{
    // Up to the edge the arithmetic stays exact: nothing refuses a result
    // that fits.
    QCOMPARE((U(kMax - 1) + U(1)).units(), kMax);
    QCOMPARE((U(kMin + 1) - U(1)).units(), kMin);
    QCOMPARE((-U(kMax)).units(), kMin + 1);
    // kMax is odd, so halving drops one unit and doubling returns kMax - 1.
    QCOMPARE((U(kMax / 2) * 2).units(), kMax - 1);
    QCOMPARE((U(kMin) / qint64(1)).units(), kMin);
    // 92,233,720,368.5477 x 10,000.0000 = 922,337,203,685,477.0000.
    QCOMPARE((U(kMax / 10000) * Money::fromInt(10000)).units(), qint64(9223372036854770000));
}

void TstMoney::parsedFromText_data()
{
    // Typed amounts read straight into money: the decimal value of the text
    // to the nearest 1/10000, an exact decimal tie to even (no binary
    // double between, so 0.00005 is a true tie and goes to 0).
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keptRule"); // ParseMoney, else moneyFromNumber
    QTest::addColumn<qint64>("units");
    QTest::newRow("currency and grouping dropped") << "$1,234.50" << true << qint64(12345000);
    QTest::newRow("blanks and minus") << " -12.00 " << true << qint64(-120000);
    // Brackets are not read as an accounting minus: the result stays positive.
    QTest::newRow("brackets dropped") << "(5.00)" << true << qint64(50000);
    QTest::newRow("tie 0.00005 to even: 0") << "0.00005" << true << qint64(0);
    QTest::newRow("tie 0.00015 to even: 2") << "0.00015" << true << qint64(2);
    QTest::newRow("tie 2.50005 to even: 25000") << "2.50005" << true << qint64(25000);
    QTest::newRow("negative tie -0.00015: -2") << "-0.00015" << true << qint64(-2);
    QTest::newRow("above a tie") << "0.000050001" << true << qint64(1);
    QTest::newRow("below a tie") << "0.000149999" << true << qint64(1);
    // The long run of nines rounds up and carries through every place to 20.0000.
    QTest::newRow("many decimals") << "19.99999999999999999999" << true << qint64(200000);
    QTest::newRow("leading zeros") << "000000000000000000000012.5" << true << qint64(125000);
    // 100,000,000.00 is the limit itself and is taken.
    QTest::newRow("the limit") << "100000000" << true << qint64(1000000000000);
    QTest::newRow("minus the limit") << "-100000000.00" << true << qint64(-1000000000000);
    // Less than half a unit above it rounds down to it; an exact tie goes
    // to the even unit, the limit.
    QTest::newRow("just inside, by rounding") << "100000000.00004" << true << qint64(1000000000000);
    QTest::newRow("a tie at the limit") << "100000000.00005" << true << qint64(1000000000000);
    QTest::newRow("exponent") << "1.5e3" << false << qint64(15000000);
    QTest::newRow("negative exponent") << "125E-2" << false << qint64(12500);
    QTest::newRow("signed plus") << "+7.25" << false << qint64(72500);
    QTest::newRow("point first") << ".5" << false << qint64(5000);
    QTest::newRow("point last") << "5." << false << qint64(50000);
    QTest::newRow("tiny exponent") << "1e-9" << false << qint64(0);
    // Zero stays zero under any power of ten, so the size of the exponent alone must not lead to a
    // refusal.
    QTest::newRow("zero with a huge exponent") << "0e999999999" << false << qint64(0);
}

void TstMoney::parsedFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, keptRule);
    QFETCH(qint64, units);
    // Chooses the parser for the row: the rows with currency signs, grouping or brackets go to
    // ParseMoney, those with exponents to moneyFromNumber.
    const Money m = keptRule ? ParseMoney(text) : moneyFromNumber(text.toLatin1(), text);
    QCOMPARE(m.units(), units);
}

void TstMoney::parseRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keptRule");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("one unit above the limit") << "100000000.0001" << true << true;
    // This is slightly more than half a unit above the limit and rounds up past it, while the
    // exact tie in parsedFromText rounds down and is accepted. The limit therefore applies to the
    // rounded amount.
    QTest::newRow("above the limit by rounding") << "100000000.00005000001" << true << true;
    // At 9 x 10^18 units this would still fit 64 bits; it is the limit of 100,000,000 that refuses
    // it.
    QTest::newRow("the wrapping line price") << "900000000000000" << true << true;
    QTest::newRow("below minus the limit") << "-100000000.01" << true << true;
    QTest::newRow("more digits than 64 bits hold") << "123456789012345678901234567890" << true << true;
    QTest::newRow("exponent past the limit") << "1e9" << false << true;
    QTest::newRow("huge exponent") << "1e999999999" << false << true;
    // Empty text is an error and is not taken as zero.
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("minus alone") << "-" << true << false;
    QTest::newRow("minus inside") << "1-2" << true << false;
    QTest::newRow("two points") << "1.2.3" << true << false;
    QTest::newRow("letters only") << "abc" << true << false;
    QTest::newRow("exponent without digits") << "1e" << false << false;
    QTest::newRow("trailing letters") << "12x" << false << false;
    // A point may come first or last, as in .5 and 5., but at least one digit is needed.
    QTest::newRow("point alone") << "." << false << false;
}

void TstMoney::parseRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, keptRule);
    QFETCH(bool, tooLarge);
    const auto parse = [&] { return keptRule ? ParseMoney(text) : moneyFromNumber(text.toLatin1(), text); };
    if (tooLarge)
        QVERIFY_THROWS_EXCEPTION(AmountTooLarge, parse());
    else
        QVERIFY_THROWS_EXCEPTION(ConvertError, parse());
    // The throw check also accepts classes derived from ConvertError, so it can't by itself rule
    // out AmountTooLarge. The second run catches the narrower type first to tell the two apart.
    if (!tooLarge) {
        try {
            parse();
        } catch (const AmountTooLarge &) {
            QFAIL("not a number, yet refused as too large");
        } catch (const ConvertError &) {
        }
    }
}

void TstMoney::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QString lists = QStringLiteral("###,##0.00");
    QTest::newRow("thousands") << 1234.5 << lists << "1,234.50";
    // The whole part is zero and carries no sign, so the minus has to be taken from the amount
    // itself.
    QTest::newRow("negative below one") << -0.5 << lists << "-0.50";
    QTest::newRow("zero") << 0.0 << lists << "0.00";
    QTest::newRow("millions") << 1234567.891 << lists << "1,234,567.89";
    QTest::newRow("negative thousands") << -1234567.0 << lists << "-1,234,567.00";
    // 0.005 is 50 units, exactly half a cent, and goes up to 0.01; ties to even would give 0.00.
    QTest::newRow("half away from zero") << 0.005 << lists << "0.01";
    QTest::newRow("negative half away") << -0.005 << lists << "-0.01";
    // Rounding must come before grouping, because the carry adds a digit and with it a comma.
    QTest::newRow("carry into thousands") << 999.995 << lists << "1,000.00";
    QTest::newRow("below half a cent") << 0.0049 << lists << "0.00";
    // An amount that rounds to zero loses its minus sign.
    QTest::newRow("negative to zero") << -0.004 << lists << "0.00";
    // Without a 0 before the point in the pattern, a zero whole part is left out; other whole
    // parts print as usual.
    QTest::newRow("no leading zero") << 0.5 << "###,##.00" << ".50";
    QTest::newRow("no leading zero, zero") << 0.0 << "###,##.00" << ".00";
    QTest::newRow("no leading zero, thousands") << 1234.5 << "###,##.00" << "1,234.50";
    QTest::newRow("short pattern") << 1234.5 << "#,##0.00" << "1,234.50";
    QTest::newRow("short pattern, small") << 12.0 << "#,##0.00" << "12.00";
    QTest::newRow("short pattern, negative") << -7.25 << "#,##0.00" << "-7.25";
}

void TstMoney::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(Money::fromDouble(value).format(pattern), text);
}

void TstMoney::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << 1234.5 << "1,234.50";
    // The double nearest 2.675 lies just below it, so rounding its exact value would give 2.67.
    // The expected 2.68 follows the decimal reading.
    QTest::newRow("binary below half") << 2.675 << "2.68";
    QTest::newRow("negative") << -0.5 << "-0.50";
    QTest::newRow("zero") << 0.0 << "0.00";
}

void TstMoney::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The leading :: is needed because the test slot of the same name hides the global function
    // inside this class.
    QCOMPARE(::formatFloat(value, QStringLiteral("###,##0.00")), text);
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
