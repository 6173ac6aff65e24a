// The reference side of the benchmarks that time one statement: isql-fb
// runs the statements of a script on the same file, and the time of one is
// what a script with them takes beyond the same script without them (the
// start, the attachment and the engine's loading are no part of it).
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// Seconds per statement of isql-fb running the statements (each ending in
// ";") on the database, best of the repeats. Embedded access opens the file
// for one process at a time: the caller's own connection must be closed.
// The warm-up statements run first in both scripts, so that the first
// reading of the tables' descriptions and pages is no part of the figure
// (as it is none of ours when the dialog was open before the keystroke).
double isqlSecondsPerStatement(const QString &database, const QStringList &statements, const QString &workFolder,
                               int repeats, QString *lastOutput = nullptr, const QStringList &warmUp = {});

} // namespace bench
