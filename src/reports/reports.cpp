#include "reports/reports.h"

#include "reports/mailcommands.h"

namespace reports {

shell::CommandList commands()
{
    shell::CommandList rows;
    rows += mailCommands();
    return rows;
}

} // namespace reports
