// The worker's rights and every action they guard, with the refusal each
// action shows; every guarded command checks through this one table.
#pragma once

#include <QString>

enum class WorkerRight {
    Reports, Rent, Items, Products, Rentals, Accounts, ProgOptions, ModUsers, VoidTrans, Members, Xtended
};

enum class GuardedAction {
    ViewReports,
    Rent,
    ReturnItem,
    BulkReturn,
    Renew,
    Sell,
    EditProducts,
    EditRentalItems,
    Accounts,
    Options,
    Workers,
    RentalCategories,
    VoidTransactions,
    EditCustomers,
    Restore,
    Import,
};

struct GuardedActionInfo {
    GuardedAction action;
    WorkerRight right;
    const char *refusal;
};

const GuardedActionInfo &guardedActionInfo(GuardedAction action);
