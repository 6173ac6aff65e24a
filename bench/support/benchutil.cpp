/*
 * Gives the benchmarks their measurements and their printed figures. Memory figures are read from
 * Linux's /proc, times come from a monotonic clock around a call or a child process, and the file
 * helpers add up sizes or read files ahead of a comparison. Failures are handled differently: a
 * memory reading falls back to 0 and an unreadable file is skipped, but a child process that fails
 * throws.
 */
#include "benchutil.h"

#include <algorithm>
#include <stdexcept>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace bench {

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 peakResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double timeIt(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

double timeProcess(const QString &program, const QStringList &args, const QString &inputFile,
                   const QString &outputFile, QByteArray *output)
{
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw std::runtime_error(QStringLiteral("cannot start %1").arg(program).toStdString());
    // Waits without a limit, because a benchmarked program may run for long; only the start is
    // limited, to 30 seconds.
    p.waitForFinished(-1);
    // The clock is read before the output is collected, so that copying is not counted.
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // Filled before the exit check, so the caller has the output even when the next step throws.
    // It stays empty when the output went to a file.
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed (%2): %3")
                                     .arg(program)
                                     .arg(p.exitCode())
                                     .arg(QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return seconds;
}

double best(const QList<double> &values)
{
    // An empty list gives 0, since min_element would return an end that must not be dereferenced.
    return values.isEmpty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

qint64 totalSize(const QStringList &files)
{
    qint64 sum = 0;
    for (const QString &f : files)
        sum += QFileInfo(f).size();
    return sum;
}

void warmFiles(const QStringList &files)
{
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (const QString &name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The data is thrown away; reading it through to the end is what brings it into the
        // system's file cache.
        while (f.read(buf.data(), buf.size()) > 0) {
        }
    }
}

void printResult(const QString &name, double ratio, const QString &goal)
{
    QTextStream(stdout) << name << ": ratio=" << QString::number(ratio, 'f', 2) << " goal=" << goal << Qt::endl;
}

QString megabytes(qint64 bytes)
{
    // Counts in millions of bytes, not in 1024 steps: 12345678 gives "12.3 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

int repeatsFromArguments(const QStringList &args, int fallback)
{
    for (const QString &a : args) {
        if (a.startsWith(QStringLiteral("--repeat="))) {
            bool ok = false;
            const int n = a.mid(9).toInt(&ok);
            // A value that is not a number, or is 0 or less, is passed over and the search goes
            // on, so the first usable "--repeat=" wins.
            if (ok && n > 0)
                return n;
        }
    }
    return fallback;
}

} // namespace bench
