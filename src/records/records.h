// What the customer and catalogue screens share: the rows of their main
// window commands, the data-set hooks they install, the selections the
// counter uses, and their message boxes.
#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "platform/dialogs.h"
#include "shell/accountitem.h"
#include "shell/commands.h"

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;
class StoreContext;
namespace storedb {
class DataSet;
}

namespace records {

// The rows of the "&Customers" and catalogue commands and of "&Import...".
shell::CommandList commands();

// The data-set hooks of the shared tables the records own: the trimming of
// every posted customer row, the defaults of a new category, item or
// product, and the default rental price of each item row. The entry point
// calls it once the store is open (the main window is the owner of anything
// long-lived; it may be null).
void install(StoreContext &store, QWidget *mainWindow);

// ---------------------------------------------------------------- selections

// The member number dialog: the member's SUBSID, or -1 when cancelled.
int SelectMember(StoreContext &store, QWidget *parent);
// The item number dialog over rental items (for sale only, when asked): the
// FILMID, or -1 when cancelled.
int SelectRentalItem(StoreContext &store, QWidget *parent, bool forSale);
// The item number dialog over products: the PRODID, or -1 when cancelled.
int SelectProduct(StoreContext &store, QWidget *parent);

// ---------------------------------------------------------------- customers

// "&New Customer...", "&Edit Customer..." and "&Delete..." of "&Customers";
// their row checks the worker's right first.
void Newcustomer1Click(StoreContext &store, QWidget *parent);
void EditCustomer1Click(StoreContext &store, QWidget *parent);
void Delete1Click(StoreContext &store, QWidget *parent);
// The before-post of Subscribers: the customer number trimmed.
void SubscribersBeforePost(storedb::DataSet &dataSet);

// The customer editor of the rental counter on the member with that SUBSID
// (moved to in Subscribers, put into edit; the card box left empty; on OK
// the plan written back and the row posted, the stored card untouched;
// otherwise the edit cancelled). pending: the account items a
// rental in progress will settle, left out of the account status. False
// when the member could not be found.
bool editMember(StoreContext &store, QWidget *parent, int subsid, const QList<accdat> &pending = {});
// The comment of the member with that SUBSID, read-only.
void showMemberComment(StoreContext &store, QWidget *parent, int subsid);

// The main window's "&Import..." command: the wizard, modally; after an
// import the shared tables of customers, items and products are read again.
void runImport(StoreContext &store, QWidget *parent);

// ---------------------------------------------------------------- shared pieces

// A message box captioned "Tamrivest", its text passed through the
// translation hook; returns the modal result of the button pressed.
int message(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok);

// Makes the dialog a fixed one of that size with only the close box.
void fixDialog(QDialog *dialog, int width, int height);

// Runs the action when F2 is pressed in the widget; the widget itself
// ignores the key.
void onF2(QWidget *widget, std::function<void()> action);

// The shape the number dialogs share (customer number, item number): a fixed
// size, the entry box with the focus and the search on F2, and Ok, Search and
// Cancel buttons.
void setUpNumberDialog(QDialog *dialog, int width, int height, QLineEdit *entry, QPushButton *ok,
                       QPushButton *search, QPushButton *cancel, std::function<void()> lookUp,
                       std::function<void()> find);

// Shown wherever a chosen customer number names no customer.
QString noSuchCustomerText();

// Before an editor stores anything: every data box's text is written into
// its field and fits the store's code page. At the first that does not, one
// refusal (naming the box by its label) and the box gets the focus; false
// then.
bool checkEditorBoxes(QWidget *editor);
// Tab and Shift+Tab move out of every memo box of the editor.
void tabOutOfMemos(QWidget *editor);

} // namespace records
