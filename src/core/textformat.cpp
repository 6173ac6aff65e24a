/*
 * Formats money and times under one shared set of conventions and converts texts to and from
 * WIN1252. The settings start with fixed defaults, so the locale has to be loaded before the first
 * text that should follow it. One table for the bytes 0x80 to 0x9F serves both directions and the
 * checks on what fits.
 */
#include "core/textformat.h"

#include <QLocale>

#include "core/money.h"

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

void loadFormatSettingsFromLocale()
{
    const QLocale loc = QLocale::system();
    FormatSettings &fs = formatSettings();
    // An empty separator leaves the setting as it was; of a longer one only the first character is
    // kept.
    if (!loc.decimalPoint().isEmpty())
        fs.decimalSeparator = loc.decimalPoint().at(0);
    if (!loc.groupSeparator().isEmpty())
        fs.thousandSeparator = loc.groupSeparator().at(0);
    // The locale's currency string; a locale without one (C, POSIX) keeps
    // the dollar sign.
    const QString symbol = loc.currencySymbol(QLocale::CurrencySymbol);
    if (!symbol.isEmpty()) {
        fs.currencyString = symbol;
        const QString sample = loc.toCurrencyString(1.0);
        fs.currencyAfter = sample.indexOf(symbol) > sample.indexOf(QLatin1Char('1'));
    }
}

QString formatCurrency(const Money &amount)
{
    const FormatSettings &fs = formatSettings();
    // Formatted without its sign, so that the minus can go before the currency string.
    const QString digits = (amount < Money() ? -amount : amount).format(QStringLiteral("#,##0.00"));
    const QString text = fs.currencyAfter ? digits + QLatin1Char(' ') + fs.currencyString : fs.currencyString + digits;
    // An amount that rounds to nothing carries no minus sign.
    const bool negative = amount < Money() && digits != Money().format(QStringLiteral("#,##0.00"));
    return negative ? QLatin1Char('-') + text : text;
}

QString formatLongTime(const QTime &time)
{
    // The English locale keeps AM and PM the same whatever the system's language.
    return QLocale(QLocale::English).toString(time, formatSettings().longTimeFormat);
}

namespace {

// Code points of bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // U+20AC stands at index 0 and gives 0x80; a 0 entry marks an undefined byte and is never
    // matched.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QByteArray toWin1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = byteFor(ch.unicode());
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

QString fromWin1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        // An undefined byte such as 0x81 keeps its value as the code point, so no byte is dropped.
        if (b >= 0x80 && b < 0xA0)
            out.append(QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b)));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

bool fitsWin1252(const QString &text)
{
    for (QChar ch : text)
        if (byteFor(ch.unicode()) < 0)
            return false;
    return true;
}

bool storeCanHold(const QString &text, int width)
{
    if (width > 0) {
        qsizetype used = text.size();
        // Only blanks past the width are dropped: with width 3, "abc" plus two blanks fits, but
        // "ab  c" stays at 5 and fails.
        while (used > width && text.at(used - 1) == QLatin1Char(' '))
            --used;
        if (used > width)
            return false;
    }
    return fitsWin1252(text);
}
