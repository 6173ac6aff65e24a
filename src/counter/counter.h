// What the counter adds to the main window, on its menus and, where a row
// names one, its tool buttons: Rent (F7), Return Item (F8), Bulk Return
// (F10) and Renew (F11) on Rental Items; Sell (F9) on Products; New
// Reservation (F6) and Reservation List (Ctrl+F2) on Reservations; the
// offers Get 1 free After x rentals and Half price days on File > Special
// Offers; View Transaction, Reprint Receipt and Void Transaction on Tools.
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
