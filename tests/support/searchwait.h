// Waits, with the window's event loop running as between real keystrokes,
// until a search dialog's list has caught up with what its boxes hold (the
// look-up reads on a worker thread).
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "records/threefiltersearch.h"

inline bool waitForSearch(QWidget *dialog)
{
    QCoreApplication::processEvents();
    auto *panel = dialog->findChild<records::FilterPanel *>();
    if (!panel)
        return true;
    const bool done = QTest::qWaitFor([&] { return !panel->busy(); }, 10000);
    QCoreApplication::processEvents();
    return done;
}
