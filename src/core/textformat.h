// Number formatting conventions and the one conversion between the program's
// texts and the store's 8-bit Windows code page (WIN1252).
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QTime>

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    // The long time format of the whole program: 9:05 PM.
    QString longTimeFormat = QStringLiteral("h:mm AP");
    // The currency string of currency texts and whether it follows the
    // amount ("1.50 €") rather than leading it ("$1.50").
    QString currencyString = QStringLiteral("$");
    bool currencyAfter = false;
};

class Money;
// An amount as currency text with two decimals and the currency string:
// "$1,234.50", "-$0.85".
QString formatCurrency(const Money &amount);

// A time in the long time format.
QString formatLongTime(const QTime &time);

// The separators in force; taken from the user's locale at start-up.
FormatSettings &formatSettings();
void loadFormatSettingsFromLocale();

// Bytes of a text in the Windows code page; characters it lacks become '?'.
QByteArray toWin1252(const QString &text);
QString fromWin1252(const QByteArray &bytes);
// True when every character of the text exists in the code page.
bool fitsWin1252(const QString &text);
// True when a stored text of at most `width` characters (0: no limit) could
// equal the text: every character exists in the code page and, blanks at the
// end aside (the store compares texts as if padded with blanks), it is no
// longer than the width. A look-up of a text that fails this matches nothing.
bool storeCanHold(const QString &text, int width);
