/*
 * Runs one command row under the shell's error display and supplies the fixed headings of the
 * report tree. Neither function keeps state about the commands it serves.
 */
#include "shell/commands.h"

#include "platform/dialogs.h"
#include "shell/storecontext.h"

namespace shell {

void runCommand(const Command &command, StoreContext &store, QWidget *parent)
{
    // The check of the right lies inside the guarded call too, so an error raised there is shown
    // like one from the command.
    ui::runOrShowError([&] {
        // A command without a right runs unchecked.
        if (command.right && !store.Allowed(*command.right))
            return;
        command.run(store, parent);
    });
}

const QList<ReportHeading> &reportHeadings()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ReportHeading> headings = {
        {"Revenue Reports", {"Revenue Summary", "Sale Revenue", "Prepaid Rental Sales", "Revenue Over Time"}},
        {"Rental Item Performance", {"Top 20 Rental Items", "Rental Item Performance Over Time", "Rentals Over Time"}},
        {"Rentals Report",
         {"Rentals Over Period", "Current Rentals", "Items not Rented", "Late Rentals", "Rentals Due Today",
          "Today's Rentals", "Rental Renewal Report", "Items Returned over period"}},
        {"Customer Accounts", {"Customer's with Credit on Account", "Customer's in Debt"}},
        {"Reservations", {"Today's Reservations"}},
        {"Customers", {"List of Customers"}},
        {"Rental Items", {"List of Rental items"}},
        {"Products/Sundries", {"List of Products"}},
        {"Other", {"America's most rented movies", "Voided Transactions"}},
    };
    return headings;
}

} // namespace shell
