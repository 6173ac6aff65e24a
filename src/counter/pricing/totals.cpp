/*
 * Keeps a screen's three running sums within the payment limit, works out the total boxes from
 * them and a discount percent, and reads what is typed in the discount boxes. Amount text first
 * loses its grouping, then gets "." as its point, and only then becomes a double or Money. A
 * discount typed as an amount is turned into percent text, the form in which totalsFigures takes a
 * discount.
 */
#include "counter/pricing/totals.h"

#include <cmath>

#include <QRegularExpression>

#include "core/amounttext.h"
#include "core/textformat.h"

namespace counter {

namespace {

Money times(Money amount, double factor)
{
    return amount * Money::fromDouble(factor);
}

// The number of a box as plain text with "." as its point, blanks around
// it dropped; only the separator in force is a decimal point.
QString plainNumber(const QString &text)
{
    const QChar sep = formatSettings().decimalSeparator;
    QString plain = text.trimmed();
    if (sep != QLatin1Char('.')) {
        // The empty result makes readNumber throw: where the comma is the decimal separator, "1.5"
        // is refused and not guessed at.
        if (plain.contains(QLatin1Char('.')))
            return QString();
        plain.replace(sep, QLatin1Char('.'));
    }
    return plain;
}

double readNumber(const QString &text)
{
    const QString plain = plainNumber(text);
    bool ok = false;
    const double value = plain.isEmpty() ? 0.0 : plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// "1,250.00" as the amount box itself shows it: thousands grouped by the
// separator in force, and nothing else.
QString withoutGrouping(const QString &text)
{
    const FormatSettings &fs = formatSettings();
    const QString t = text.trimmed();
    // At least one full group of three is required: "1.250,00" becomes "1250,00" where those
    // separators are in force, while "1,25" with a grouping comma comes back unchanged and is not
    // read as 125. The separators are escaped because "." would match any character.
    const QString pattern = QStringLiteral("^-?\\d{1,3}(%1\\d{3})+(%2\\d*)?$")
                                .arg(QRegularExpression::escape(QString(fs.thousandSeparator)),
                                     QRegularExpression::escape(QString(fs.decimalSeparator)));
    if (!QRegularExpression(pattern).match(t).hasMatch())
        return text;
    QString out = t;
    out.remove(fs.thousandSeparator);
    return out;
}

} // namespace

TotalTooLarge::TotalTooLarge()
    : std::overflow_error(QStringLiteral("The line is refused: the total of the transaction cannot go above %1.")
                              .arg(typedAmountLimit().format())
                              .toStdString())
{
}

void RunningTotals::add(Money sub, Money t1, Money t2)
{
    // The new sums stay in locals until both the arithmetic and the limit check have passed.
    const Money s = subtotal + sub, a = tax1 + t1, b = tax2 + t2;
    const auto size = [](Money m) { return m < Money() ? -m : m; };
    const Money after = size(s + a + b);
    if (after > typedAmountLimit() && after > size(subtotal + tax1 + tax2))
        throw TotalTooLarge();
    subtotal = s;
    tax1 = a;
    tax2 = b;
}

Money roundedToCents(Money amount)
{
    const qint64 cent = Money::Scale / 100;
    const qint64 u = amount.units();
    // Integer division cuts toward zero, so half a cent is added away from zero first. With 100
    // units to the cent, 12350 gives 12400 and -12350 gives -12400.
    return Money::fromUnits((u >= 0 ? u + cent / 2 : u - cent / 2) / cent * cent);
}

float discountFactor(double percent)
{
    return float((100.0 - percent) * 0.01);
}

TotalsFigures totalsFigures(const RunningTotals &totals, double percent)
{
    const double f = double(discountFactor(percent));
    const Money taxes = totals.tax1 + totals.tax2;
    TotalsFigures out;
    out.subtotal = totals.subtotal;
    out.discount = times(totals.subtotal, 1.0 - f);
    out.tax = times(taxes, f);
    // Taken from the undiscounted sums, not from the rounded boxes, so the last digit may differ
    // from their sum. At 10 percent, 20.00 with 2.00 tax shows discount 2.00, tax 1.80 and total
    // 19.80.
    out.total = times(taxes + totals.subtotal, f);
    return out;
}

double discountBoxNumber(const QString &text)
{
    // The boxes show amounts of a thousand or more with their grouping, so a
    // value left as shown has to read back.
    return readNumber(withoutGrouping(text));
}

Money discountBoxMoney(const QString &text)
{
    return moneyFromNumber(plainNumber(withoutGrouping(text)).toLatin1(), text);
}

PercentBoxCheck checkDiscountPercent(const QString &text)
{
    double p = 0;
    try {
        p = readNumber(text);
    } catch (const ConvertError &) {
        return {QStringLiteral("0"), true};
    }
    // A "nan" would pass both comparisons, but readNumber has already refused it.
    if (p < 0 || p > 100)
        return {QStringLiteral("0"), false};
    return {text, false};
}

std::optional<QString> percentForDiscountAmount(const QString &amountText, Money subtotal)
{
    // Avoids the division by zero below, and comes before the text is read, so a bad text does not
    // throw here.
    if (subtotal.isZero())
        return std::nullopt;
    (void)discountBoxMoney(amountText); // an amount beyond the typed limit is refused
    const double amount = readNumber(withoutGrouping(amountText));
    if (!(amount > 0))
        return std::nullopt;
    // 5.00 of 40.00 gives "12.5". 10.00 of 30.00 gives "33.33", so the discount worked out from
    // the text can differ slightly from the typed amount.
    const float percent = float(amount / subtotal.toDouble() * 100.0);
    if (percent > 100.0f)
        return std::nullopt;
    return formatFloat(double(percent), QStringLiteral("##0.##"));
}

} // namespace counter
