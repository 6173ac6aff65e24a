/*
 * Checks the small text, amount and date helpers, mostly from tables of input and expected result.
 * The separators ParseAmount goes by are settings shared by the whole program, so cleanup puts the
 * defaults back after each test and the order of the tests does not matter. Day counts are numbers
 * of days from 30 December 1899 with the time of day as the fraction.
 */
#include <QtTest>

#include "core/helpers.h"
#include "core/textformat.h"

class TstHelpers : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void pad_data();
    void pad();
    void zeroPad8_data();
    void zeroPad8();
    void parseAmount_data();
    void parseAmount();
    void parseAmountFails_data();
    void parseAmountFails();
    void parseAmountDecimalComma();
    void sqlDate_data();
    void sqlDate();
    void quoteSql_data();
    void quoteSql();
    void dayCountDates_data();
    void dayCountDates();
    void longTime();
};

// Qt Test calls this after each test function and after each row of a table, also when the test
// failed.
void TstHelpers::cleanup()
{
    // The function returns a reference, so this assignment overwrites the shared settings
    // themselves.
    formatSettings() = FormatSettings();
}

void TstHelpers::pad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("left");
    QTest::newRow("fill") << "ABC" << 5 << "ABC  " << "  ABC";
    // Both functions cut at the end: PadLeft keeps the first five characters as well, not the last
    // five.
    QTest::newRow("cut") << "ABCDEFG" << 5 << "ABCDE" << "ABCDE";
    QTest::newRow("exact") << "ABCDE" << 5 << "ABCDE" << "ABCDE";
    QTest::newRow("empty to 20") << "" << 20 << QString(20, ' ') << QString(20, ' ');
    QTest::newRow("width 0") << "ABC" << 0 << "" << "";
    // A negative width is treated as zero and gives an empty text.
    QTest::newRow("negative width") << "ABC" << -3 << "" << "";
    // The width counts characters, not bytes: four letters and two blanks, though the accented one
    // takes two bytes in UTF-8.
    QTest::newRow("8-bit text") << "Caf\u00e9" << 6 << "Caf\u00e9  " << "  Caf\u00e9";
}

void TstHelpers::pad()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, right);
    QFETCH(QString, left);
    QCOMPARE(PadRight(text, width), right);
    QCOMPARE(PadLeft(text, width), left);
}

void TstHelpers::zeroPad8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("padded");
    QTest::newRow("12") << "12" << "00000012";
    QTest::newRow("empty") << "" << "00000000";
    QTest::newRow("8 long") << "12345678" << "12345678";
    // Eight is the least width, not the greatest: a longer number stays whole, where PadLeft would
    // cut it.
    QTest::newRow("9 long") << "123456789" << "123456789";
}

void TstHelpers::zeroPad8()
{
    QFETCH(QString, text);
    QFETCH(QString, padded);
    QCOMPARE(ZeroPad8(text), padded);
}

// Characters that cannot belong to a plain number are dropped before the conversion, among them
// currency signs, blanks and thousand separators. Brackets go the same way, so "(5.00)" is 5 and
// not minus 5.
void TstHelpers::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("currency and thousands") << "$1,234.50" << 1234.5;
    QTest::newRow("blanks around") << "  -12.00  " << -12.0;
    QTest::newRow("currency after") << "12 USD" << 12.0;
    QTest::newRow("brackets") << "(5.00)" << 5.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("thousands dropped") << "1,000" << 1000.0;
    QTest::newRow("tab and newline") << "\t7.25\r\n" << 7.25;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("minus and point") << "-.75" << -0.75;
    // The letter is dropped and not read as an exponent, so the digits close up to 15.
    QTest::newRow("letters with e dropped") << "1e5" << 15.0;
    QTest::newRow("99 digits") << QString(99, '1') << QString(99, '1').toDouble();
}

void TstHelpers::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE allows doubles a tiny relative difference, so the last bits need not agree.
    QCOMPARE(ParseAmount(text), value);
}

// The message quotes what is left after dropping characters, not the text as typed: "abc" is
// reported as an empty text and "$." as a lone point.
void TstHelpers::parseAmountFails_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("minus alone") << "-" << "'-' is not a valid floating point value";
    QTest::newRow("empty") << "" << "'' is not a valid floating point value";
    QTest::newRow("letters") << "abc" << "'' is not a valid floating point value";
    QTest::newRow("two separators") << "1.2.3" << "'1.2.3' is not a valid floating point value";
    QTest::newRow("minus inside") << "1-2" << "'1-2' is not a valid floating point value";
    QTest::newRow("two minus") << "--5" << "'--5' is not a valid floating point value";
    QTest::newRow("point alone") << "$." << "'.' is not a valid floating point value";
    // One digit more than the longest text accepted in parseAmount_data; together the two rows fix
    // the limit at 99 digits.
    QTest::newRow("100 digits") << QString(100, '1')
                                << QStringLiteral("'%1' is not a valid floating point value").arg(QString(100, '1'));
}

void TstHelpers::parseAmountFails()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        ParseAmount(text);
        QFAIL("no conversion error");
    } catch (const ConvertError &e) {
        QCOMPARE(e.message(), message);
        // The text has to come through the standard what() too, for handlers that know just the
        // standard exception.
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

void TstHelpers::parseAmountDecimalComma()
{
    formatSettings().decimalSeparator = QLatin1Char(',');
    formatSettings().thousandSeparator = QLatin1Char('.');
    // The same text gives 1000 under the default settings. Here the comma is the decimal separator
    // and the zeros are decimals.
    QCOMPARE(ParseAmount(QStringLiteral("1,000")), 1.0);
    QCOMPARE(ParseAmount(QStringLiteral("1.234,50 \u20ac")), 1234.5);
    QVERIFY_THROWS_EXCEPTION(ConvertError, ParseAmount(QStringLiteral("1,2,3")));
}

void TstHelpers::sqlDate_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    // A minute before midnight is nearly a whole day in the day count, so rounding instead of
    // cutting would give the next year.
    QTest::newRow("time ignored") << QDateTime(QDate(1999, 12, 31), QTime(23, 59)) << "1999-12-31";
    QTest::newRow("padded") << QDateTime(QDate(2009, 3, 7), QTime(0, 0)) << "2009-03-07";
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0)) << "2024-02-29";
    QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << "1899-12-30";
}

void TstHelpers::sqlDate()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QCOMPARE(SqlDate(toDayCount(when)), text);
    // The overload taking a date must agree with the one taking a day count.
    QCOMPARE(SqlDate(when.date()), text);
}

// Apostrophes inside the text are doubled, but none are put around it: the caller supplies the
// enclosing pair.
void TstHelpers::quoteSql_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("none") << "Smith" << "Smith";
    QTest::newRow("one") << "O'Brien" << "O''Brien";
    QTest::newRow("two together") << "''" << "''''";
    QTest::newRow("ends") << "'x'" << "''x''";
    QTest::newRow("empty") << "" << "";
}

void TstHelpers::quoteSql()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteSql(text), quoted);
}

void TstHelpers::dayCountDates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("when");
    QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("day one noon") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
    // Before day zero the whole part counts back and the fraction still counts forward: minus 1 is
    // 29 December and .25 is six in the morning. Plain subtraction would give 18:00 on the 28th.
    QTest::newRow("before day zero") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("2000-01-01") << 36526.0 << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QTest::newRow("evening") << 39879.75 << QDateTime(QDate(2009, 3, 7), QTime(18, 0));
}

void TstHelpers::dayCountDates()
{
    QFETCH(double, days);
    QFETCH(QDateTime, when);
    QCOMPARE(fromDayCount(days), when);
    QCOMPARE(toDayCount(when), days);
    // The date comes from the whole part cut towards zero: -1.25 gives the 29th, where rounding
    // down to -2 would give the 28th.
    QCOMPARE(dateOfDayCount(days), when.date());
}

void TstHelpers::longTime()
{
    QCOMPARE(formatLongTime(QTime(21, 5)), QString("9:05 PM"));
    // The first half hour of the day is written with 12, not 0, and the hour has no leading zero
    // in the line above.
    QCOMPARE(formatLongTime(QTime(0, 30)), QString("12:30 AM"));
}

QTEST_GUILESS_MAIN(TstHelpers)
#include "tst_helpers.moc"
