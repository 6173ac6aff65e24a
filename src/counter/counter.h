// What the counter adds to the main window: Rent (F7), Return Item (F8),
// Bulk Return (F10), View Transaction and Reprint Receipt on the menu and
// the tool bar.
#pragma once

#include "shell/commands.h"

class QWidget;
class StoreContext;

namespace counter {

// The counter's command rows, each with the right it checks.
shell::CommandList commands();

// Fills the store context's hooks that the counter serves (the stock
// changes of Adjust Stock, through the ledger).
void install(StoreContext &store);

// Rent (F7): the member chosen, checked, and served on the rental screen.
void SpeedButton5Click(StoreContext &store, QWidget *parent);
// Sell (F9): the sale screen.
void SpeedButton7Click(StoreContext &store, QWidget *parent);

} // namespace counter
