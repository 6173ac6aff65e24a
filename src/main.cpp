// The counter program: the main window and, through it, everything else.
#include "platform/application.h"
#include "platform/dialogs.h"
#include "program/program.h"
#include "reports/Repmodule.h"
#include "shell/MainForm.h"
#include "shell/splash.h"
#include "core/fieldcipher.h"
#include "core/passphrase.h"
#include "core/textformat.h"

// Sets up in a fixed order: the application before any window, and the pass phrase before the main
// form, which is not built when the phrase cannot be read.
int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    auto *splash = new TSplash;
    splash->showAndHold(2000);
    loadFormatSettingsFromLocale();
    // Every error that ends the program ends it with a non-zero status.
    try {
        QString error;
        const auto phrase = loadPassPhrase(defaultPassPhrasePath(), &error);
        if (!phrase) {
            delete splash;
            ui::showError(program::passPhraseUnreadableText(error));
            return 1;
        }
        setCipherPassPhrase(*phrase);
        TMain mainForm;
        // Declared after mainForm and so destroyed before it; the variable keeps the module alive
        // while the event loop runs.
        const std::unique_ptr<TDataMod> dataMod = program::installCommands(mainForm);
        splash->close();
        delete splash;
        // Makes the delete in the handler below do nothing if a later step throws.
        splash = nullptr;
        ui::setTranslator([&mainForm](const QString &t) { return mainForm.TranslateText(t); });
        mainForm.showMaximized();
        const int status = app.exec();
        // The event loop's own status wins; with 0 there, the form's status is returned.
        return status != 0 ? status : mainForm.ExitStatus();
    } catch (const std::exception &e) {
        delete splash;
        ui::showError(QString::fromUtf8(e.what()));
        return 1;
    }
}
