// Small text, amount and SQL routines that many screens share. Texts are
// the program's 8-bit code page texts held in QString, one character each.
#pragma once

#include <stdexcept>

#include <QString>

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

// The text with every apostrophe doubled, for the inside of an SQL literal.
QString QuoteSql(const QString &text);
