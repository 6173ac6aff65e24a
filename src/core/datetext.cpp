/*
 * Builds display text by decoding a day count once, then joining its locale short date to
 * formatLongTime's text.
 */
#include "core/datetext.h"

#include <QDateTime>
#include <QLocale>

#include "core/daycount.h"
#include "core/textformat.h"

QString shortDateText(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString dateTimeText(double dayCount)
{
    const QDateTime dt = fromDayCount(dayCount);
    return shortDateText(dt.date()) + QLatin1Char(' ') + formatLongTime(dt.time());
}
