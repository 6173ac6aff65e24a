// Small text, amount and SQL routines that many screens share. Texts are
// the program's 8-bit code page texts held in QString, one character each.
#pragma once

#include <stdexcept>

#include <QString>

#include "core/money.h"

// The standard conversion error: "'<text>' is not a valid floating point value".
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text cut to width characters or filled with blanks to exactly width:
// PadRight keeps it left-aligned, PadLeft right-aligned. A width of 0 or less
// gives the empty text.
QString PadRight(const QString &text, int width);
QString PadLeft(const QString &text, int width);

// "0" put in front of the text until it is 8 characters long; longer texts
// come back unchanged.
QString ZeroPad8(const QString &text);

// The text without the blanks and control characters (every character up to
// the blank) at both ends, as typed numbers and references are compared.
QString TrimText(const QString &text);

// The digits, the decimal separator (formatSettings()) and the minus signs of
// a typed money text, read as a number: "$1,234.50" gives 1234.5. Throws
// ConvertError when what is kept is not a number ("", "-", "1-2", "1.2.3") or
// longer than 99 characters.
double ParseAmount(const QString &text);

// The most that an amount typed at the counter or in the editors may hold,
// either way: 100,000,000.00. No price, payment or fee of a video store
// comes near it, and it stays so far inside Money's range that the sums of
// a screen's lines and their taxes cannot reach the edge.
Money typedAmountLimit();

// A typed amount beyond typedAmountLimit(): message() quotes the text;
// amountTooLargeText() says it of a named box.
class AmountTooLarge : public ConvertError {
public:
    explicit AmountTooLarge(const QString &text);
};

// The refusal of an amount too large in the box captioned `box`.
QString amountTooLargeText(const QString &box);
// The refusal of an amount below nothing in the box captioned `box`.
QString negativeAmountText(const QString &box);

// A number written as an optional sign, digits with at most one "." among
// them, and an optional exponent ("e" or "E", a sign, digits), read straight
// into Money: its exact decimal value to the nearest 1/10000, an exact tie
// to even. Throws ConvertError (quoting `shown`) when `number` is not such a
// number, AmountTooLarge when it is beyond typedAmountLimit().
Money moneyFromNumber(const QByteArray &number, const QString &shown);

// The text of an amount box of the records' editors (a price, a cost, a
// discount): blanks around it, the decimal separator in force, read as
// moneyFromNumber reads it; so "2e1" is 20, "0.00001" is 0 and "-0" is 0.
// Throws as moneyFromNumber does.
Money typedAmount(const QString &text);

// A typed money text read by ParseAmount's rule (the digits, the decimal
// separator and the minus signs it keeps) straight into Money; throws as
// moneyFromNumber does.
Money ParseMoney(const QString &text);

// The text with every apostrophe doubled, for the inside of an SQL literal.
QString QuoteSql(const QString &text);
