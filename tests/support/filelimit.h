// A disk that fills up, for the tests of written files: the work runs in a
// child process whose files may grow to a few bytes only, so that every
// write past them fails with the system's reason ("File too large") as on
// a full disk, without touching the real disk or needing a small file
// system.
#pragma once

#include <functional>

#include <QString>

namespace filelimit {

// Runs the work in a child process of this one whose files cannot grow
// past `bytes`, and gives what the work returned (the message it was
// shown), or a text starting "child:" when the child did not end normally.
QString runWithFileLimit(qint64 bytes, const std::function<QString()> &work);

// The reason the system gives for a write past the limit.
QString tooLargeReason();

} // namespace filelimit
