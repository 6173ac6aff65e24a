/*
 * Turns a WorkerRight into the session's matching flag or into its column name. Reading and
 * writing a flag go through the same switch, so they cannot disagree on which flag a right means;
 * a new right needs a case in both switches.
 */
#include "core/session.h"

bool &WorkerSession::slot(WorkerRight right)
{
    switch (right) {
    case WorkerRight::Reports: return RightReports;
    case WorkerRight::Rent: return RightRent;
    case WorkerRight::Items: return RightItems;
    case WorkerRight::Products: return RightProducts;
    case WorkerRight::Rentals: return RightRentals;
    case WorkerRight::Accounts: return RightAccounts;
    case WorkerRight::ProgOptions: return RightProgOptions;
    case WorkerRight::ModUsers: return RightModUsers;
    case WorkerRight::VoidTrans: return RightVoidTrans;
    case WorkerRight::Members: return RightMembers;
    case WorkerRight::Xtended: return RightXtended;
    }
    // Reached only by a value outside the enum.
    return RightXtended;
}

// The cast lets this const reader share slot(); nothing is written through the reference.
bool WorkerSession::HasRight(WorkerRight right) const { return const_cast<WorkerSession *>(this)->slot(right); }

void WorkerSession::SetRight(WorkerRight right, bool granted) { slot(right) = granted; }

const char *WorkerSession::RightColumn(WorkerRight right)
{
    switch (right) {
    case WorkerRight::Reports: return "REPORTS";
    case WorkerRight::Rent: return "RENT";
    case WorkerRight::Items: return "ITEMS";
    case WorkerRight::Products: return "PRODUCTS";
    case WorkerRight::Rentals: return "RENTALS";
    case WorkerRight::Accounts: return "ACCOUNTS";
    case WorkerRight::ProgOptions: return "PROGOPTIONS";
    case WorkerRight::ModUsers: return "MODUSERS";
    case WorkerRight::VoidTrans: return "VOIDTRANS";
    case WorkerRight::Members: return "MEMBERS";
    case WorkerRight::Xtended: return "XTENDED";
    }
    // A value outside the enum gives an empty name, not a null pointer.
    return "";
}
