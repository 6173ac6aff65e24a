// Small helpers the benchmarks share: clocks, resident memory, child
// processes timed from start to exit, and the closing result line.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace bench {

// Resident memory of this process in KiB (VmRSS of /proc/self/status).
qint64 residentKiB();

// The peak resident memory of this process in KiB (VmHWM), and its reset to
// the memory resident now (false where the system cannot reset it).
qint64 peakResidentKiB();
bool resetPeakResident();

// Seconds the call takes.
double timeIt(const std::function<void()> &work);

// Runs the program with the arguments (no shell), its standard input read
// from inputFile and its standard output written to outputFile when given;
// returns the seconds from start to exit. Throws when it cannot start or
// exits with an error.
double timeProcess(const QString &program, const QStringList &args, const QString &inputFile = QString(),
                   const QString &outputFile = QString(), QByteArray *output = nullptr);

// The smallest of the values (the run least disturbed by the rest of the
// machine).
double best(const QList<double> &values);

// Total size of the files.
qint64 totalSize(const QStringList &files);

// Reads each file once so that neither side of a comparison pays for the
// first read from disk.
void warmFiles(const QStringList &files);

// Prints "name: ratio=R goal=G" with R to two decimals.
void printResult(const QString &name, double ratio, const QString &goal);

// "12.3 MB"
QString megabytes(qint64 bytes);

// Number of repetitions from "--repeat=N" among the arguments, else the default.
int repeatsFromArguments(const QStringList &args, int fallback);

} // namespace bench
