// One member account row that a rental in progress will settle: the rental
// screen collects them, the account list leaves them out, and the payment
// writes them off.
#pragma once

#include "core/money.h"

struct accdat {
    Money amount;
    Money tax1;
    Money tax2;
    int accid = 0;
    int type = 0;
};
