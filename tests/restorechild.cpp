// Helper of tst_restoreswap: restores a backup file into a data folder and,
// when asked, ends the process on the spot at one step of the swap, as a
// kill or a power cut would.
//   restorechild DATAFOLDER BACKUPFILE [STEP]
// Exit status: 0 restored, 1 not restored, 3 stopped at STEP.
#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>

#include "backup/backupservice.h"
#include "teststore.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    useTestPassPhrase();
    backup::BackupService service(args.at(1));
    const int stopAt = args.size() > 3 ? args.at(3).toInt() : 0;
    service.onSwapStep = [stopAt](int step) {
        if (step == stopAt)
            ::_exit(3);
    };
    service.message = [](const core::ShellMessage &m) { std::fprintf(stderr, "%s\n", qPrintable(m.text)); };
    return service.restoreData(args.at(2)) == backup::BackupService::RestoreOutcome::Restored ? 0 : 1;
}
