// The worker who is logged in and the eleven rights the log-in read for
// them. Every guarded command asks here, never the widgets of another form.
#pragma once

#include <QString>

#include "core/rights.h"

class WorkerSession {
public:
    QString WorkerID = QStringLiteral("1");
    int WorkerWID = 1;
    QString WorkerName;
    bool RightReports = false;
    bool RightRent = false;
    bool RightItems = false;
    bool RightProducts = false;
    bool RightRentals = false;
    bool RightAccounts = false;
    bool RightProgOptions = false;
    bool RightModUsers = false;
    bool RightVoidTrans = false;
    bool RightMembers = false;
    bool RightXtended = false;

    bool HasRight(WorkerRight right) const;
    void SetRight(WorkerRight right, bool granted);
    // The WORKERS column that stores a right.
    static const char *RightColumn(WorkerRight right);
    static constexpr WorkerRight kAllRights[] = {
        WorkerRight::Reports,  WorkerRight::Rent,        WorkerRight::Items,    WorkerRight::Products,
        WorkerRight::Rentals,  WorkerRight::Accounts,    WorkerRight::ProgOptions, WorkerRight::ModUsers,
        WorkerRight::VoidTrans, WorkerRight::Members,    WorkerRight::Xtended};

private:
    bool &slot(WorkerRight right);
};
