/*
 * Opens the linked large store for a report benchmark and runs report routines on it, turning a
 * shown message or an absent PDF into an exception.
 */
#include "reportbench.h"

#include <stdexcept>

#include <QFile>

#include "benchrun.h"
#include "reports/reportwindows.h"
#include "shell/storecontext.h"

namespace bench {

namespace {

std::unique_ptr<StoreContext> openOnLinkedStore(Run &run)
{
    const QString folder = QStringLiteral("store");
    run.linkStore(folder);
    return run.openCounter(folder);
}

} // namespace

// The class declares store first because conn and mod are built from it.
ReportBench::ReportBench(Run &run) : store(openOnLinkedStore(run)), conn(*store->DataConn), mod(*store)
{
    clerk.path = run.path(QStringLiteral("ours.pdf"));
    // The runs show "Report Status" as the program's do.
    mod.Windows = reports::reportWindows(nullptr);
}

ReportBench::~ReportBench() = default;

void ReportBench::toPdf(const std::function<void()> &routine)
{
    // Otherwise a PDF from the previous routine would satisfy the check at the end.
    QFile::remove(clerk.path);
    routine();
    if (!clerk.messages.isEmpty())
        throw std::runtime_error(clerk.messages.join(QLatin1Char('\n')).toStdString());
    if (!QFile::exists(clerk.path))
        throw std::runtime_error("the report wrote no PDF");
}

} // namespace bench
