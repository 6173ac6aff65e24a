// Dates as the screens, receipts and stored due texts show them: the short
// date of the machine's locale, and the short date with the long time.
#pragma once

#include <QDate>
#include <QString>

QString shortDateText(const QDate &date);
// A stored day count (its fraction the time of day) as date and time.
QString dateTimeText(double dayCount);
