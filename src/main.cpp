// The counter program: the main window and, through it, everything else.
#include <QApplication>

#include "platform/dialogs.h"
#include "shell/MainForm.h"
#include "storedb/fieldcipher.h"
#include "storedb/passphrase.h"
#include "storedb/textformat.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantorel"));
    loadFormatSettingsFromLocale();
    try {
        QString error;
        const auto phrase = loadPassPhrase(defaultPassPhrasePath(), &error);
        if (!phrase) {
            ui::showError(QStringLiteral("The store's pass phrase file %1 cannot be read (%2).")
                              .arg(defaultPassPhrasePath(), error));
            return 0;
        }
        setCipherPassPhrase(*phrase);
        TMain mainForm;
        ui::setTranslator([&mainForm](const QString &t) { return mainForm.TranslateText(t); });
        mainForm.showMaximized();
        return app.exec();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return 0;
    }
}
