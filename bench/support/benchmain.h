// The main form on a kept large store, as the benchmarks that time a screen
// of the program start it.
#pragma once

#include <memory>

#include <QString>

#include "largestore.h"

class TMain;

namespace bench {

class BenchAnswerer;

// Links the kept store of that size into the folder as DATA.FDB (only for
// runs that read) and returns the link's path.
QString linkLargeStore(const LargeStoreSizes &sizes, const QString &folder);

// A main form whose data folder is the folder, connected to its DATA.FDB,
// with its shared tables open (the schema upgrade's opening).
std::unique_ptr<TMain> openMainForm(const QString &folder, BenchAnswerer &answers);

} // namespace bench
