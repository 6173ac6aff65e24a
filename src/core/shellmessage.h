// A message the shell's non-window logic wants shown. The main form connects
// the sink to the dialog layer; tests record what arrives.
#pragma once

#include <functional>

#include <QString>

namespace core {

struct ShellMessage {
    enum class Icon { None, Information, Warning };
    QString text;
    // Caption of the message box; an empty caption with Icon::None and
    // plain set is the simple message dialog, captioned with the
    // application's title.
    QString caption;
    Icon icon = Icon::None;
    bool plain = false;
};

using MessageSink = std::function<void(const ShellMessage &)>;

// The sink every piece of non-window logic starts with: it hands the message
// to whatever sink the program installed (the dialog layer does so when it is
// linked in), and drops it when there is none.
void postShellMessage(const ShellMessage &message);
void setDefaultMessageSink(MessageSink sink);


} // namespace core
