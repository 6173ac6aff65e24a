// The running sums of a counter screen and what its total boxes show: the
// sub total, the transaction discount set by percent or by amount, the tax
// and the total after the discount.
#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include "core/money.h"

namespace counter {

// A line that would take a screen's total (sub total and taxes) beyond the
// most a payment may take, typedAmountLimit(): refused at the line, so that
// every total the screen shows can be paid.
class TotalTooLarge : public std::overflow_error {
public:
    TotalTooLarge();
};

// Sums of subtotal, tax1 and tax2 over the screen's rows.
struct RunningTotals {
    Money subtotal;
    Money tax1;
    Money tax2;

    // Throws MoneyOverflow, changing nothing, when a sum or the total of
    // the three would leave Money's range, and TotalTooLarge when the total
    // grows beyond the payment limit (a change that lowers it is taken).
    void add(Money sub, Money t1, Money t2);
};

// The figures of the total boxes for a discount percent p.
struct TotalsFigures {
    Money subtotal; // "Sub Total:"
    Money discount; // "Discount": sub total x (1 - f)
    Money tax;      // "Tax": (tax 1 + tax 2) x f
    Money total;    // "Total:": (tax 1 + tax 2 + sub total) x f
};

// f = (100 - p) x 0.01, held as a 32-bit floating value; each product with
// it turns the factor into money first and rounds the product.
float discountFactor(double percent);
TotalsFigures totalsFigures(const RunningTotals &totals, double percent);

// An amount as a box with two decimals shows it: to the cent, the last
// digit rounded half away from zero.
Money roundedToCents(Money amount);

// The text-to-number conversion of the discount boxes (blanks around the
// number allowed, the decimal separator of the format settings). Throws
// ConvertError for a text that is not a number.
double discountBoxNumber(const QString &text);
// The same text read straight into Money (moneyFromNumber): throws
// ConvertError for a text that is not a number, AmountTooLarge beyond the
// typed amounts' limit.
Money discountBoxMoney(const QString &text);

// Leaving the percent box: the text it keeps ("0" for a text that is not a
// number, which also gets the warning, and for a number outside 0 to 100).
struct PercentBoxCheck {
    QString text;
    bool invalid = false; // warn "Invalid discount entered"
};
PercentBoxCheck checkDiscountPercent(const QString &text);

// Leaving the amount box: the percent text to put in the percent box for the
// typed amount ("##0.##"), or nothing when the sub total is 0, the amount is
// not above 0 or it is more than the sub total. Throws ConvertError for a
// text that is not a number; the box's own grouped display ("1,250.00")
// reads as a number.
std::optional<QString> percentForDiscountAmount(const QString &amountText, Money subtotal);

} // namespace counter
