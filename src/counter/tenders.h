// The tenders of one payment as the payment dialog hands them to the screen
// that stores them: the amounts, the tendered total and the change, and the
// cheque, card and gift-certificate numbers as typed (the writer enciphers
// the three numbers).
#pragma once

#include <QString>

#include "core/money.h"

namespace counter {

struct PaymentAnswers {
    Money cash;     // TRANS CASH
    Money checks;   // CHECKS
    Money ccard;    // CCARD
    Money dcard;    // DCARD
    Money gift;     // GIFT
    Money credit;   // CREDIT: paid onto the member's account
    Money debit;    // DEBIT: charged to the member's account
    Money tendered; // TENDERED
    Money change;   // CHANGE
    QString giftCode;
    QString checkNo;
    QString creditNo;
    QString debitNo;
};

// An amount box read as the payment dialog reads it: the number at the start
// of the text (blanks before it skipped, "." the decimal point, reading
// stops at the first character that cannot continue the number); a text
// without a number reads as 0. "12abc" is 12, "1,200" is 1.
double leadingAmount(const QString &text);
// The same number read straight into Money (moneyFromNumber); throws
// AmountTooLarge beyond the typed amounts' limit.
Money leadingMoney(const QString &text);

} // namespace counter
