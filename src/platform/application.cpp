#include "platform/application.h"

#include <exception>

#include "platform/dialogs.h"
#include "platform/elidedtext.h"

namespace ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // The name is the title of the simple message dialog. No display name is
    // set: the desktop would add it to every window's title.
    setApplicationName(QStringLiteral("Vantorel"));
    showCutTextsOnHover(this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace ui
