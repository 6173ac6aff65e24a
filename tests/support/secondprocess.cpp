/*
 * Drives isql-fb through its standard input and output as a second user of a database file. The
 * constructor starts it, run() feeds statements and waits for a marker, and finish() lets it quit
 * in order. Check started() before the other calls, since the constructor returns silently when
 * something is missing.
 */
#include "secondprocess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The installed engine's root folder: where its messages and plugins are.
QString installedRoot()
{
    for (const QString &root : {QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
                                QStringLiteral("/usr/lib/firebird/3.0"), QStringLiteral("/opt/firebird")})
        if (QFile::exists(root + QStringLiteral("/firebird.msg")))
            return root;
    return QString();
}

} // namespace

QProcessEnvironment SecondProcess::classicEnvironment()
{
    static QTemporaryDir dir;
    // Runs once per test program; later calls reuse the outcome, a failure included. The static
    // folder keeps the copy until the program ends.
    static const bool made = [] {
        // A copy of the installed root: the engine finds its character sets
        // beside its own files, not beside links to them.
        const QString root = installedRoot();
        if (root.isEmpty() || !dir.isValid())
            return false;
        const QString copy = dir.filePath(QStringLiteral("firebird"));
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root, copy}) != 0)
            return false;
        QFile installed(root + QStringLiteral("/firebird.conf"));
        if (!installed.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = installed.readAll() + "\nServerMode = Classic\n";
        // cp -a keeps a symbolic link as a link, and writing through it would reach the installed
        // file, so the copied entry is removed first.
        QFile::remove(copy + QStringLiteral("/firebird.conf"));
        QFile conf(copy + QStringLiteral("/firebird.conf"));
        return conf.open(QIODevice::WriteOnly) && conf.write(text) == text.size();
    }();
    if (!made)
        return QProcessEnvironment();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), dir.filePath(QStringLiteral("firebird")));
    return env;
}

SecondProcess::SecondProcess(const QString &database, bool classic)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return;
    QProcessEnvironment env = classic ? classicEnvironment() : QProcessEnvironment::systemEnvironment();
    // Empty means that classic mode could not be set up; isql-fb is then not started at all.
    if (env.isEmpty())
        return;
    m_isql.setProcessEnvironment(env);
    // Error messages join the normal output, so run() returns them too.
    m_isql.setProcessChannelMode(QProcess::MergedChannels);
    m_isql.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    m_started = m_isql.waitForStarted();
}

SecondProcess::~SecondProcess()
{
    if (m_isql.state() != QProcess::NotRunning) {
        m_isql.kill();
        m_isql.waitForFinished();
    }
}

QString SecondProcess::run(const QString &sql)
{
    // Statements are answered in order, so once the mark appears those before it are done. The
    // number grows with each call (MARK1, MARK2), so a late earlier mark is not taken for this
    // one.
    const QByteArray mark = "MARK" + QByteArray::number(++m_marks);
    m_isql.write(sql.toUtf8() + "\nselect '" + mark + "' from rdb$database;\n");
    QByteArray out;
    // Gives up after 30 seconds without new output and returns what has come.
    while (!out.contains(mark) && m_isql.waitForReadyRead(30000))
        out += m_isql.readAll();
    return QString::fromLocal8Bit(out);
}

QString SecondProcess::finish()
{
    m_isql.write("quit;\n");
    m_isql.closeWriteChannel();
    m_isql.waitForFinished(30000);
    return QString::fromLocal8Bit(m_isql.readAll());
}
