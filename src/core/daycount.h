// Dates as the store keeps them: a floating count of days since
// 30 December 1899, whose fraction is the time of day.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The date part of a date as "YYYY-MM-DD", for an SQL date literal.
QString SqlDate(double dateTime);
QString SqlDate(const QDate &date);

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
