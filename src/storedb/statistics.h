// The optimizer's picture of the store. Firebird computes an index's
// selectivity only when the index is made or when asked, so a store that
// started empty and grew keeps telling the optimizer it is empty; the
// program asks again where a store changes in bulk or ages.
#pragma once

namespace storedb {

class Connection;

// Recomputes the statistics of every index of the store's own tables (not
// the engine's); returns how many were recounted. Each index is one short
// statement of its own, so nothing is held for long.
int recountIndexStatistics(Connection &conn);

} // namespace storedb
