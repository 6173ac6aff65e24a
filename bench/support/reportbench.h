// The opening every report benchmark shares: the large store linked into
// the home and opened as the counter works on it (without any window), the
// clerk who answers "Output Options" with a PDF file, and the reports module
// on that store.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "reportpdf.h"
#include "reports/Repmodule.h"

class StoreContext;

namespace storedb {
class Connection;
}

namespace bench {

class Run;

class ReportBench {
public:
    explicit ReportBench(Run &run);
    ~ReportBench();
    ReportBench(const ReportBench &) = delete;
    ReportBench &operator=(const ReportBench &) = delete;

    std::unique_ptr<StoreContext> store;
    storedb::Connection &conn;
    PdfClerk clerk; // writes to ours.pdf in the home
    TDataMod mod;

    // Runs a report routine as the clerk runs it, to the PDF file; throws
    // when it showed a message or wrote no file.
    void toPdf(const std::function<void()> &routine);
};

} // namespace bench
