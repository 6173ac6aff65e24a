/*
 * Damages a database the way a killed writer does, by running isql-fb on it twice. The first run
 * fills and commits a table; the second updates every row with a preloaded library that ends the
 * process at a chosen write. A validation then confirms that the leftovers are there, and each
 * failure on the way comes back as text.
 */
#include "killedwriter.h"

#include <QProcess>
#include <QStandardPaths>

#include "storedb/storecheck.h"

namespace {

// Runs isql-fb on the database with the statements on its input; the
// environment adds `extra`. Returns what it printed.
QString runIsql(const QString &database, const QByteArray &sql, const QProcessEnvironment &extra,
                QProcess::ExitStatus &status)
{
    // The status is set only when isql-fb ends by itself; after a failed start or a timeout it
    // keeps the caller's earlier value.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    if (!isql.waitForStarted())
        return QStringLiteral("isql-fb did not start");
    isql.write(sql);
    // The end of its input is what makes isql-fb finish; with the channel open it would wait for
    // more statements until the timeout.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000)) {
        isql.kill();
        isql.waitForFinished();
        return QStringLiteral("isql-fb did not end");
    }
    status = isql.exitStatus();
    return QString::fromLocal8Bit(isql.readAll());
}

} // namespace

QString leaveKilledWriterLeftovers(const QString &database)
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        return QStringLiteral("isql-fb, of firebird3.0-utils, is not installed");
    const QByteArray table(kKilledWriterTable);
    QProcess::ExitStatus status = QProcess::NormalExit;
    // The terminator is switched to ^ because the block has semicolons inside. Row 42 gets 500
    // times x and then 42, which makes 502 characters.
    const QString filled = runIsql(
        database,
        "CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(2000));\n"
        "CREATE INDEX " + table + "_V ON " + table + " (V);\nCOMMIT;\nSET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + QByteArray::number(kKilledWriterRows) + ") DO "
        "BEGIN INSERT INTO " + table + " VALUES (:I, LPAD('', 500, 'x') || :I); I = I + 1; END END^\n"
        "SET TERM ;^\nCOMMIT;\n",
        QProcessEnvironment(), status);
    // With -q a successful run prints nothing, so any output counts as a failure.
    if (status != QProcess::NormalExit || !filled.trimmed().isEmpty())
        return QStringLiteral("isql-fb could not fill the table: ") + filled;
    // The update's first pages reach the file well before its hundredth
    // write: the kill leaves them taken and unlinked.
    QProcessEnvironment kill;
    kill.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(WRITE_KILL_LIBRARY));
    kill.insert(QStringLiteral("VANTOREL_KILL_AT_WRITE"), QStringLiteral("100"));
    // The values grow from about 500 to about 1500 characters, so the rows need new pages. The
    // longest, 1504, still fits the column.
    const QString updated =
        runIsql(database, "UPDATE " + table + " SET V = LPAD('', 1500, 'y') || ID;\nCOMMIT;\n", kill, status);
    // QProcess reports death by a signal as CrashExit; a normal end means the update finished or
    // failed before the kill.
    if (status != QProcess::CrashExit)
        return QStringLiteral("isql-fb was not killed during the update: ") + updated;
    try {
        storedb::Connection::Params params;
        params.database = database;
        const storedb::ValidationCounts found = storedb::validateDatabase(params);
        // An empty text is a failure too: without a warning, the kill left nothing behind.
        if (found.hasErrors() || found.text().isEmpty())
            return QStringLiteral("the validation found not warnings alone: ") + found.text();
    } catch (const storedb::FbError &e) {
        return e.message();
    }
    return QString();
}
