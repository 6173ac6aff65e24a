/*
 * Connects the counter to the main window in two ways: a table of command rows, each tying a menu
 * entry to its handler, and a hook through which the store context changes stock by way of the
 * ledger.
 */
#include "counter/counter.h"

#include "counter/NResForm.h"
#include "counter/RListForm.h"
#include "counter/RenForm.h"
#include "counter/RetForm.h"
#include "counter/ReturnForm.h"
#include "counter/TransForm.h"
#include "counter/ledger.h"
#include "counter/offers.h"
#include "counter/void.h"
#include "shell/storecontext.h"

namespace counter {

void install(StoreContext &store)
{
    // The connection is looked up at each call, not when the hook is installed. The caller gets
    // only true or false: an empty result from the ledger becomes false.
    store.ChangeStock = [&store](qint32 prodid, qint32 change) {
        return ledger::changeStock(*store.DataConn, prodid, change).has_value();
    };
}

shell::CommandList commands()
{
    // An empty second name means the command has no tool button, and nullopt means it names no
    // right to check. Viewing and reprinting share one handler, because the reprint button sits in
    // the details window.
    return {
        {QStringLiteral("Rent1"), QStringLiteral("SpeedButton5"), GuardedAction::Rent, &SpeedButton5Click},
        {QStringLiteral("Sell1"), QStringLiteral("SpeedButton7"), GuardedAction::Sell, &SpeedButton7Click},
        {QStringLiteral("ReturnItem1"), QStringLiteral("SpeedButton6"), GuardedAction::ReturnItem, &SpeedButton6Click},
        {QStringLiteral("BulkReturn1"), QStringLiteral("BulkReturnButton"), GuardedAction::BulkReturn,
         &BulkReturn1Click},
        {QStringLiteral("ViewTransaction1"), QString(), std::nullopt, &ViewTransaction1Click},
        {QStringLiteral("ReprintReceipt1"), QString(), std::nullopt, &ViewTransaction1Click},
        {QStringLiteral("Renew1"), QStringLiteral("RenewButton"), GuardedAction::Renew, &Renew1Click},
        {QStringLiteral("NewReservation1"), QString(), std::nullopt, &SpeedButton4Click},
        {QStringLiteral("ReservationList1"), QStringLiteral("SpeedButton1"), std::nullopt, &SpeedButton1Click},
        {QStringLiteral("Get1freeAfterxrentals1"), QString(), std::nullopt, &Get1freeAfterxrentals1Click},
        {QStringLiteral("Halfpricedays1"), QString(), std::nullopt, &Halfpricedays1Click},
        {QStringLiteral("VoidTransaction1"), QString(), GuardedAction::VoidTransactions, &VoidTransaction1Click},
    };
}

} // namespace counter
