#include "reports/reportwindows.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "platform/dialogs.h"
#include "reports/FormLateRange.h"
#include "reports/reportstatus.h"

namespace reports {

ReportWindows reportWindows(QWidget *owner)
{
    // The late rentals' dialog lives as long as the hooks do (or, a child
    // of the owner window, no longer than it).
    struct KeptDialog {
        QPointer<TFormLateRange> dialog;
        ~KeptDialog() { delete dialog.data(); }
    };
    auto kept = std::make_shared<KeptDialog>();
    ReportWindows windows;
    windows.lateDays = [owner, kept] {
        if (!kept->dialog)
            kept->dialog = new TFormLateRange(owner);
        return ui::showModal(kept->dialog) == ui::mrOk ? kept->dialog->Days() : 0;
    };
    windows.status = [owner]() -> std::unique_ptr<ReportProgress> { return std::make_unique<TReportStatus>(owner); };
    windows.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return windows;
}

} // namespace reports
