// A store database as a writer killed mid-way leaves it (a power cut, a
// crash, a kill at the counter): isql-fb fills a table of its own with
// rows, then is killed just before one of the file writes of an update of
// every row. The pages it had taken and not yet linked stay in the file for
// good, and the engine's full validation warns of them; it finds no error,
// and every committed row is there.
#pragma once

#include <QString>

// The table the killed writer filled, and how many rows it committed.
constexpr const char *kKilledWriterTable = "KILLED_WRITER";
constexpr int kKilledWriterRows = 10000;

// Leaves the leftovers in the database at the path, which no one may have
// open. Returns an empty text when they are there (the validation warns and
// finds no error); else what happened instead.
QString leaveKilledWriterLeftovers(const QString &database);
