// The monthly renewal of a member's unlimited plan, as the rental screen
// and the renew screen run it when they open: a plan whose fee date is
// still ahead covers the rentals; a due one is renewed for one month from
// the member's balance when it holds the fee and its taxes, else the clerk
// is told. One routine for both screens, with its messages.
#pragma once

#include <QDate>
#include <QtGlobal>

#include "core/money.h"

class StoreContext;
namespace counter {
struct TaxRates;
}

namespace counter {

struct PlanState {
    bool covered = false; // the plan pays for rentals while the screen is open
    bool renewed = false; // a month was booked just now
};

// The plan columns of a member's row.
struct MemberPlan {
    qint64 plan = 0; // RPLAN; 1 is the unlimited plan
    QDate feeDate;   // "EXPIRY DATE", null when none
    Money balance;   // ACCBAL
};

// Tests and renews the plan of member `subsid` on `store`'s connection.
// Any failure of the renewal is "Error renewing plan!" with nothing stored.
PlanState checkUnlimitedPlan(StoreContext &store, qint32 subsid, const TaxRates &rates);
// The same from the member's row the screen has just read.
PlanState checkUnlimitedPlan(StoreContext &store, qint32 subsid, const TaxRates &rates, const MemberPlan &member);

} // namespace counter
