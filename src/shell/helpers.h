// Small text, money, date and SQL routines that many screens share. Texts are
// the program's 8-bit code page texts held in QString, one character each.
#pragma once

#include <stdexcept>

#include <QDate>
#include <QDateTime>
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

// The date part of a date as "YYYY-MM-DD", for an SQL date literal.
QString SqlDate(double dateTime);
QString SqlDate(const QDate &date);

// The text with every apostrophe doubled, for the inside of an SQL literal.
QString QuoteSql(const QString &text);

// Dates as the stored floating count of days since 30 December 1899, whose
// fraction is the time of day. Before that day the whole part counts back
// and the fraction still counts forward from midnight (-1.25 is
// 29 December 1899 06:00).
double toDayCount(const QDate &date);
double toDayCount(const QDateTime &dateTime);
QDateTime fromDayCount(double dateTime);
QDate dateOfDayCount(double dateTime);
// Today at midnight and the present moment, as day counts.
double todayDayCount();
double nowDayCount();
