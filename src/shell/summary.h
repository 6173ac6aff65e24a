// The figures of the main window's summary panel, read from the store
// without any window, so that they can be counted away from the window's
// thread on a connection of their own.
#pragma once

#include "core/money.h"

namespace storedb {
class Connection;
}

namespace shell {

struct SummaryFigures {
    qint64 items = 0;          // distinct references
    qint64 titles = 0;         // distinct titles, a missing title counting once
    qint64 available = 0;      // distinct references of available items
    qint64 customers = 0;
    qint64 rentedToday = 0;    // rental lines of today's transactions
    Money revenueToday;        // sum of today's transaction totals
};

SummaryFigures readSummary(storedb::Connection &conn);

} // namespace shell
