/*
 * Keeps one process-wide sink and calls it directly within postShellMessage(); installing another
 * replaces the one before.
 */
#include "core/shellmessage.h"

namespace core {

namespace {
MessageSink &installedSink()
{
    static MessageSink sink;
    return sink;
}
} // namespace

void setDefaultMessageSink(MessageSink sink) { installedSink() = std::move(sink); }

void postShellMessage(const ShellMessage &message)
{
    if (installedSink())
        installedSink()(message);
}

} // namespace core
