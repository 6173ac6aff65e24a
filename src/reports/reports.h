// What the reports folder hands the program: the rows of its main window
// commands, and the hooks through which its dialogs open the records'
// dialogs without linking them.
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "shell/commands.h"

class QWidget;
class StoreContext;
class TDataMod;

namespace reports {

// The barcode label commands, printing through `mod`, and the e-mail
// commands.
shell::CommandList commands(TDataMod &mod);

// The reports of the main window's report tree, one node per report row,
// each run by the data module's runner over the range the tree hands it.
shell::ReportTree reportTree(TDataMod &mod);

struct LabelHooks {
    // The rental-item search: the chosen item's reference, or nothing.
    std::function<std::optional<QString>(StoreContext &, QWidget *)> searchRentalItem;
};
LabelHooks &labelHooks();

void BarcodeSetup1Click(StoreContext &store, QWidget *parent);
void PrintBarcodes2Click(TDataMod &mod, QWidget *parent);
void PrintBarcodes1Click(TDataMod &mod, StoreContext &store, QWidget *parent);

} // namespace reports
