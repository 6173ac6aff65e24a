// The kept large store linked into a benchmark's folder.
#pragma once

#include <QString>

#include "largestore.h"

namespace bench {

// Links the kept store of that size into the folder as DATA.FDB (only for
// runs that read) and returns the link's path.
QString linkLargeStore(const LargeStoreSizes &sizes, const QString &folder);

} // namespace bench
