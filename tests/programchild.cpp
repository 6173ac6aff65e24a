// Helper of tst_upgrade: the program's own start on the store of the home
// folder it is given (HOME, XDG_CONFIG_HOME), as main() runs it: the main
// window and its commands, shown, so that its start-up takes the store's
// lock, finishes or undoes a swap cut short, connects, brings the store up
// to date and asks for the log-in. Every message box is printed ("MESSAGE
// text") and answered with OK; the first dialog is printed ("DIALOG title")
// and cancelled, which ends the program. Run under the write-counting
// library it prints, at its end, how many file writes the process has made
// ("END n").
//
// Exit status: 0 once the start-up has run, 2 when it did not end in time.
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <dlfcn.h>

#include "answerer.h"
#include "backup/restoreswap.h"
#include "program/program.h"
#include "reports/Repmodule.h"
#include "shell/MainForm.h"
#include "teststore.h"

namespace {

long fileWrites()
{
    static const auto count = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "vantorel_file_writes"));
    return count ? count() : 0;
}

class PrintingAnswerer : public ScriptedAnswerer {
public:
    int answerMessage(const ui::MessageRecord &message) override
    {
        std::printf("MESSAGE %s\n", qPrintable(QString(message.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        return ScriptedAnswerer::answerMessage(message);
    }
    int answerDialog(QDialog *dialog) override
    {
        std::printf("DIALOG %s\n", qPrintable(dialog->windowTitle()));
        std::fflush(stdout);
        return ScriptedAnswerer::answerDialog(dialog);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    useTestPassPhrase();
    PrintingAnswerer answers;
    int status = 0;
    {
        TMain mainForm;
        const std::unique_ptr<TDataMod> dataMod = program::installCommands(mainForm);
        mainForm.show();
        QElapsedTimer timer;
        timer.start();
        while (!mainForm.StartupDone() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!mainForm.StartupDone())
            status = 2;
        mainForm.WaitForStatistics();
    }
    backup::RestoreSwap::waitForRemovals();
    std::printf("END %ld\n", fileWrites());
    return status;
}
