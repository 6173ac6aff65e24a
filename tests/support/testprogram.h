// The whole program on a store of its own: a temporary home folder holding
// a fresh store and the machine settings, a scripted answerer for every
// dialog, and the main window started as the entry point starts it.
#pragma once

#include <QTemporaryDir>

#include "answerer.h"

class StoreContext;
class TDataMod;
class TMain;

class TestProgram {
public:
    TestProgram();
    ~TestProgram();

    QString home() const { return m_home.path(); }
    QString databasePath() const;

    // Shows the main window and waits for its start-up to finish.
    TMain *start();
    TMain *main() const { return m_main; }
    // The store the started window works on and hands to its screens.
    StoreContext &store() const;
    // The reports data module the started program prints through.
    TDataMod &dataModule() const { return *m_dataMod; }

    // Dialog steps for the log-in dialog.
    static ScriptedAnswerer::DialogStep logIn(const QString &id, const QString &password);
    static ScriptedAnswerer::DialogStep cancelLogIn();

    ScriptedAnswerer answers;

private:
    QTemporaryDir m_home;
    TMain *m_main = nullptr;
    TDataMod *m_dataMod = nullptr;
};
