/*
 * Starts the real main window on a fresh store in a temporary home. The constructor sets the
 * environment and makes the store, so both are ready before start() creates the window; store()
 * and dataModule() may be used only after start().
 */
#include "testprogram.h"

#include <QDialog>
#include <QLineEdit>
#include <QtTest>

#include "program/program.h"
#include "reports/Repmodule.h"
#include "shell/MainForm.h"
#include "teststore.h"

TestProgram::TestProgram()
{
    useTestPassPhrase();
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toLocal8Bit());
    makeFreshStore(databasePath());
}

TestProgram::~TestProgram()
{
    // The data module was made from the main window, so it goes first.
    delete m_dataMod;
    delete m_main;
}

QString TestProgram::databasePath() const { return m_home.path() + "/Documents/Tamrivest/Vantorel/DATA.FDB"; }

StoreContext &TestProgram::store() const { return m_main->Store(); }

TMain *TestProgram::start()
{
    m_main = new TMain;
    // release() passes ownership to this object, whose destructor deletes it.
    m_dataMod = program::installCommands(*m_main).release();
    m_main->resize(1280, 800);
    m_main->show();
    // A start-up longer than 20 seconds only warns, and the waiting below goes on.
    if (!QTest::qWaitFor([this] { return m_main->StartupDone(); }, 20000))
        qWarning("the start-up did not finish");
    m_main->WaitForSummary();
    m_main->WaitForStatistics();
    QCoreApplication::processEvents();
    return m_main;
}

ScriptedAnswerer::DialogStep TestProgram::logIn(const QString &id, const QString &password)
{
    // Captured by value, because the step runs after logIn has returned.
    return [id, password](QDialog *d) {
        d->findChild<QLineEdit *>("Firstname")->setText(id);
        d->findChild<QLineEdit *>("Pass1")->setText(password);
        pressButton(d, "Button1");
        return ui::mrCancel;
    };
}

ScriptedAnswerer::DialogStep TestProgram::cancelLogIn()
{
    return [](QDialog *d) {
        pressButton(d, "Button2");
        return ui::mrCancel;
    };
}
