/*
 * Decides whether a member's plan covers rentals and books another month when one is due. The
 * shorter overload reads the member's row and passes it to the longer one, which tests the plan,
 * the fee date and the balance in that order before it books. Both flags start false, so an early
 * return means not covered unless the fee date is still ahead.
 */
#include "counter/planrenewal.h"

#include <QDate>
#include <QVariantList>

#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/rentaldata.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"

namespace counter {

namespace {

void say(const QString &text)
{
    ui::messageBox(shell::tx(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

} // namespace

PlanState checkUnlimitedPlan(StoreContext &store, qint32 subsid, const TaxRates &rates)
{
    QVariantList row;
    {
        auto cur = store.DataConn->openCursor(sql::MemberPlan, {subsid});
        if (!cur->fetch(row))
            return PlanState();
    }
    MemberPlan member;
    member.plan = row.value(0).toLongLong();
    member.feeDate = row.value(1).isNull() ? QDate() : row.value(1).toDate();
    member.balance = storedb::moneyValue(row.value(2));
    return checkUnlimitedPlan(store, subsid, rates, member);
}

PlanState checkUnlimitedPlan(StoreContext &store, qint32 subsid, const TaxRates &rates, const MemberPlan &member)
{
    PlanState state;
    if (member.plan != 1)
        return state;
    const QDate today = QDate::currentDate();
    const QDate expiry = member.feeDate;
    // A fee date equal to today is already due, and so is a missing one.
    if (expiry.isValid() && expiry > today) {
        state.covered = true;
        return state;
    }
    const PlanCharge charge =
        planCharge(store.ClosDays->FieldByName(QStringLiteral("RENTPLAN1"))->asMoney(), rates);
    // A balance exactly equal to the fee with its taxes is enough.
    if (member.balance < charge.total()) {
        say(QStringLiteral("You do not have enough credit to renew your monthly unlimited plan"));
        return state;
    }
    try {
        // A throw here skips the flags below, so the screen goes on charging for rentals.
        renewUnlimitedPlan(*store.DataConn, subsid, expiry, today, store.WorkerWID, charge);
    } catch (const std::exception &) {
        say(QStringLiteral("Error renewing plan!"));
        return state;
    }
    // The plan counts only once the renewal is in the store.
    state.covered = state.renewed = true;
    say(QStringLiteral("Unlimited plan renewed!"));
    return state;
}

} // namespace counter
