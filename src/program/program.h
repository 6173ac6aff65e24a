// The whole program put together: the one place that sees the records, the
// counter and the reports folders at once, so it wires their commands into
// the main window and hands the counter the records' dialogs.
#pragma once

#include <memory>

#include <QString>

class TDataMod;
class TMain;

namespace program {

// Wires every command of the main window, fills the store context's hooks
// with the customer and catalogue dialogs and the counter's void, and
// creates the reports data module (with the report windows), which
// the caller keeps as long as the main window. Called once the main form
// exists.
std::unique_ptr<TDataMod> installCommands(TMain &main);

// What start-up says when the store's pass phrase file cannot be read
// (`error`: the reason): the file and the reason, then how to go on. On an
// account that has no store yet that is how a store is made; beside a
// store, where its pass phrase file comes from.
QString passPhraseUnreadableText(const QString &error);

} // namespace program
