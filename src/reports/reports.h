// What the reports folder hands the program: the rows of its main window
// commands and its report tree. (Its dialogs open the records' dialogs
// through the store context's hooks, shell/recordsdialogs.h.)
#pragma once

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

void BarcodeSetup1Click(StoreContext &store, QWidget *parent);
void PrintBarcodes2Click(TDataMod &mod, QWidget *parent);
void PrintBarcodes1Click(TDataMod &mod, StoreContext &store, QWidget *parent);

} // namespace reports
