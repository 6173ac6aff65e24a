// A store context on a fresh store of its own, without the main window: the
// temporary home folder holds the store and the machine settings, the
// connection and the shared data sets are open, the store rows are read and
// the worker "Admin" is logged in with every right. Screens under test take
// it as the program hands them the main window's.
#pragma once

#include <QTemporaryDir>

#include "answerer.h"
#include "shell/storecontext.h"

namespace testcontext_detail {
// Made before the context, so that its folders lie in the temporary home.
struct TemporaryHome {
    TemporaryHome();
    QTemporaryDir dir;
};
} // namespace testcontext_detail

class TestContext : private testcontext_detail::TemporaryHome, public StoreContext {
public:
    TestContext();
    ~TestContext() override;

    QString home() const { return dir.path(); }
    QString databasePath() const { return DataFolder + DatabaseFile; }

    // Takes every right away (or gives them back) from the logged-in worker.
    void setAllRights(bool granted);
};

// A store context with a scripted answerer for its dialogs: what a screen
// test needs to drive one screen without the main window.
struct AnsweredContext {
    ScriptedAnswerer answers;
    TestContext store;
};
