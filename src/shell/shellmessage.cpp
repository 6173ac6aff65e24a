/*
 * Shows a shell message as a modal box: a plain one through the simple message call, any other
 * with its caption, icon and an OK button.
 */
#include "shell/shellmessage.h"

#include "platform/dialogs.h"

namespace shell {

void showShellMessage(const ShellMessage &message)
{
    // Caption and icon are ignored for a plain message.
    if (message.plain) {
        ui::showMessage(message.text);
        return;
    }
    const ui::Icon icon = message.icon == ShellMessage::Icon::Warning ? ui::Icon::Warning
        : message.icon == ShellMessage::Icon::Information            ? ui::Icon::Information
                                                                      : ui::Icon::None;
    ui::messageBox(message.text, message.caption, icon, ui::Buttons::Ok);
}

} // namespace shell
