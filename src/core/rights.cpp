/*
 * Maps a guarded action to the worker right it needs and the refusal to show, by a linear search
 * of one constant table. The lookup only states the rule: comparing the right with those of the
 * logged-in worker is left to the caller.
 */
#include "core/rights.h"

#include <stdexcept>

namespace {

// An action needs a row here, since the lookup throws for one without. A right may repeat, as Rent
// does for renting, returning, renewing and selling.
const GuardedActionInfo kActions[] = {
    {GuardedAction::ViewReports, WorkerRight::Reports, "You do not have rights to view reports!"},
    {GuardedAction::Rent, WorkerRight::Rent, "You do not have rights to rental screen!"},
    {GuardedAction::ReturnItem, WorkerRight::Rent, "You do not have rights to rental screen!"},
    {GuardedAction::BulkReturn, WorkerRight::Rent, "You do not have rights to rental screen!"},
    {GuardedAction::Renew, WorkerRight::Rent, "You do not have rights to rental screen!"},
    {GuardedAction::Sell, WorkerRight::Rent, "You do not have rights to rental screen and sales!"},
    {GuardedAction::EditProducts, WorkerRight::Products, "You do not have rights to edit products!"},
    {GuardedAction::EditRentalItems, WorkerRight::Rentals, "You do not have rights to edit rental items!"},
    {GuardedAction::Accounts, WorkerRight::Accounts, "You do not have rights to access accounts!"},
    {GuardedAction::Options, WorkerRight::ProgOptions, "You do not have rights to access options!"},
    {GuardedAction::Workers, WorkerRight::ModUsers, "You do not have rights to access workers!"},
    {GuardedAction::RentalCategories, WorkerRight::ModUsers, "You do not have rights to access rental categories!"},
    {GuardedAction::VoidTransactions, WorkerRight::VoidTrans, "You do not have rights to void transactions!"},
    {GuardedAction::EditCustomers, WorkerRight::Members, "You do not have rights to edit customers!"},
    {GuardedAction::Restore, WorkerRight::ModUsers, "You do not have rights to restore data!"},
    // An import can bring balances and prices with it.
    {GuardedAction::Import, WorkerRight::ModUsers, "You do not have rights to import data!"},
};

} // namespace

// The reference points into the static table, so it stays valid for the whole run.
const GuardedActionInfo &guardedActionInfo(GuardedAction action)
{
    for (const GuardedActionInfo &info : kActions)
        if (info.action == action)
            return info;
    // An action without a row is a programming error, so it throws instead of passing for a
    // refusal.
    throw std::logic_error("unknown guarded action");
}
