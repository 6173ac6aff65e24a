// The windows a report run shows besides its output: the late rentals'
// days, "Report Status" while the pages are made, and the browser for the
// box-office page. The runner (TDataMod::Run) opens none of them itself:
// whoever makes the data module hands them in, the program the real
// windows (reportWindows), a test its stand-ins. A hook left empty is a
// window that does not show: the late rentals list every late rental, the
// run tells nobody of its pages, the page is not opened.
#pragma once

#include <functional>
#include <memory>

class QUrl;
class QWidget;
class ReportProgress;

namespace reports {

struct ReportWindows {
    // The late rentals' threshold in days, asked before the run; 0 (also
    // when cancelled) lists every late rental.
    std::function<int()> lateDays;
    // The progress of one run, made as the run starts and gone when it ends.
    std::function<std::unique_ptr<ReportProgress>()> status;
    // Hands a web page to the browser; false when it could not.
    std::function<bool(const QUrl &url)> openUrl;
};

// The program's windows, over the owner window: "Late Rentals Report"
// (made the first time and kept, so its last choice stays selected),
// "Report Status" and the system's browser.
ReportWindows reportWindows(QWidget *owner);

} // namespace reports
