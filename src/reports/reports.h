// What the reports side adds to the main window's menu, as command rows.
#pragma once

#include "shell/commands.h"

namespace reports {

shell::CommandList commands();

} // namespace reports
