// What the counter adds to the main window: Rent (F7), Return Item (F8),
// Bulk Return (F10), View Transaction and Reprint Receipt on the menu and
// the tool bar, and the long-lived days dialog.
#pragma once

class TMain;

namespace counter {

// Wires the counter's commands of the main window and creates its
// long-lived dialogs. The entry point calls it once the main form exists.
void installCommands(TMain &main);

} // namespace counter
