// What the customer and catalogue screens share: the wiring of their main
// window commands, and their message boxes.
#pragma once

#include <functional>

#include <QString>

#include "platform/dialogs.h"

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;
class TMain;

namespace records {

// Wires the "&Customers" commands of the main window, the before-post of the
// shared Subscribers table, and creates the photo capture dialog. The entry
// point calls it once the main form exists.
void installCommands(TMain &main);

// A message box captioned "Tamrivest", its text passed through the
// translation hook; returns the modal result of the button pressed.
int message(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok);

// Makes the dialog a fixed one of that size with only the close box.
void fixDialog(QDialog *dialog, int width, int height);

// Runs the action when F2 is pressed in the widget; the widget itself
// ignores the key.
void onF2(QWidget *widget, std::function<void()> action);

// Enables the main window's menu item of that name and runs the command
// when it is chosen; nothing when the window has no such item.
void wireCommand(TMain &main, const char *action, void (TMain::*command)());

// The shape the number dialogs share (customer number, item number): a fixed
// size, the entry box with the focus and the search on F2, and Ok, Search and
// Cancel buttons.
void setUpNumberDialog(QDialog *dialog, int width, int height, QLineEdit *entry, QPushButton *ok,
                       QPushButton *search, QPushButton *cancel, std::function<void()> lookUp,
                       std::function<void()> find);

// Shown wherever a chosen customer number names no customer.
QString noSuchCustomerText();

} // namespace records
