// Flushing what was written to disk: a file's bytes, and the entries of a
// folder (the renames and new names made in it), so that they survive a
// power cut.
#pragma once

#include <QString>

#include "core/workingfile.h"

namespace backup {

// The folder's path in forward slashes, ending in "/".
QString folderWithSlash(const QString &folder);
// Flushes a file to disk; false when it cannot be opened or flushed.
bool syncFile(const QString &path);
// Flushes a folder's entries (the renames made in it) to disk; false when
// it cannot be opened or flushed.
using core::syncFolder;

} // namespace backup
