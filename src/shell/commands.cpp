#include "shell/commands.h"

#include "platform/dbcontrols.h"
#include "shell/storecontext.h"

namespace shell {

void runCommand(const Command &command, StoreContext &store, QWidget *parent)
{
    ui::guarded([&] {
        if (command.right && !store.Allowed(*command.right))
            return;
        command.run(store, parent);
    });
}

} // namespace shell
