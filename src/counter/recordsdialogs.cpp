/*
 * Hands out one shared RecordsDialogs object, built at the first call.
 */
#include "counter/recordsdialogs.h"

namespace counter {

RecordsDialogs &recordsDialogs()
{
    static RecordsDialogs dialogs;
    return dialogs;
}

} // namespace counter
