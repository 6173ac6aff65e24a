// A second process sharing a store's database file, as a database tool or a
// second counter sharing the file would: isql-fb attached to the file, fed
// statements one at a time, its engine in the default mode or in the mode
// where several processes share one file (the engine's classic mode).
#pragma once

#include <QProcess>
#include <QString>

class SecondProcess {
public:
    SecondProcess(const QString &database, bool classic);
    ~SecondProcess();

    // False when isql-fb or the classic mode's configuration is missing.
    bool started() const { return m_started; }
    // Runs the statements and waits until isql-fb has answered them; gives
    // what it printed ("Statement failed" when one was refused).
    QString run(const QString &sql);
    // Ends isql-fb (detaching it) and gives what it printed last.
    QString finish();
    qint64 processId() const { return m_isql.processId(); }

    // The environment that runs a process's engine in classic mode: a copy
    // of the installed Firebird root folder whose configuration names that
    // mode. Empty when it cannot be made.
    static QProcessEnvironment classicEnvironment();

private:
    QProcess m_isql;
    bool m_started = false;
    int m_marks = 0;
};
