// One keystroke of a three-filter search dialog on the large store, until
// its grid shows the first page, against isql-fb running the same SELECT for
// its first 50 rows, side by side in one run.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QDialog;
class StoreContext;

namespace storedb {
class Connection;
}

namespace bench {

struct SearchBench {
    QString name;                           // the benchmark's name
    std::function<QDialog *(StoreContext &)> makeDialog; // the search dialog on the store, not shown yet
    QString typedBefore;                    // in Edit1 before the measured key
    char key;                               // the measured keystroke
    QString referenceSql;                   // the SELECT isql-fb runs (FIRST 50)
};

// Runs the window's event loop until the dialog's list has caught up with
// its search boxes (the look-up reads on a worker thread).
void waitForList(QDialog *dialog);

// The look-up of what the dialog's boxes hold as its worker runs it (the
// statement on the companion attachment and its first page read), best of
// the repeats, in seconds.
double lookupSeconds(QDialog *dialog, storedb::Connection &conn, int repeats);

// Runs the benchmark with the program's arguments; returns the exit code.
int runSearchBench(int argc, char **argv, const SearchBench &bench);

} // namespace bench
