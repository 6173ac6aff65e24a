// What the customer and catalogue screens share: the wiring of their main
// window commands, and their message boxes.
#pragma once

#include <QString>

#include "platform/dialogs.h"

class TMain;

namespace records {

// Wires the "&Customers" commands of the main window, the before-post of the
// shared Subscribers table, and creates the photo capture dialog. The entry
// point calls it once the main form exists.
void installCommands(TMain &main);

// A message box captioned "Tamrivest", its text passed through the
// translation hook; returns the modal result of the button pressed.
int message(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok);

// Shown wherever a chosen customer number names no customer.
QString noSuchCustomerText();

} // namespace records
