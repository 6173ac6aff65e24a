/*
 * Measures what a statement costs in Firebird's own isql tool, as a reference for the program's
 * times. It writes two scripts that differ only in the measured statements, runs them in turn, and
 * divides the difference of their best times by the number of statements. Process start, attaching
 * and warm-up occur in both runs and so largely cancel out.
 */
#include "isqlreference.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

#include "benchutil.h"

namespace bench {

namespace {

QString writeScript(const QString &path, const QStringList &warmUp, const QStringList &statements)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
    f.write("set heading off;\n");
    for (const QString &s : warmUp)
        f.write(s.toUtf8() + '\n');
    for (const QString &s : statements)
        f.write(s.toUtf8() + '\n');
    // One statement in both scripts, so that both attach and query alike.
    f.write("select 1 from rdb$database;\n");
    // The file is closed as the function returns, so the script is fully written before isql reads
    // it.
    return path;
}

} // namespace

double isqlSecondsPerStatement(const QString &database, const QStringList &statements, const QString &workFolder,
                               int repeats, QString *lastOutput, const QStringList &warmUp)
{
    const QString full = writeScript(QDir(workFolder).filePath(QStringLiteral("reference.sql")), warmUp, statements);
    const QString empty = writeScript(QDir(workFolder).filePath(QStringLiteral("baseline.sql")), warmUp, {});
    auto args = [&database](const QString &script) {
        return QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                           QStringLiteral("-i"), script, database};
    };
    QList<double> withTimes, withoutTimes;
    QByteArray out;
    for (int r = 0; r < repeats; ++r) {
        withoutTimes << timeProcess(QStringLiteral("isql-fb"), args(empty));
        withTimes << timeProcess(QStringLiteral("isql-fb"), args(full), QString(), QString(), &out);
    }
    if (lastOutput)
        *lastOutput = QString::fromLocal8Bit(out);
    // Best times of 0.50 s and 0.10 s over 200 statements give 0.002 s each. Noise can make the
    // difference zero or negative, so the result is held at 1e-9 or more and can be divided by; an
    // empty list counts as one statement.
    return std::max(1e-9, (best(withTimes) - best(withoutTimes)) / std::max<qsizetype>(1, statements.size()));
}

} // namespace bench
