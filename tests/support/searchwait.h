// Waits, with the window's event loop running as between real keystrokes,
// until a search dialog's list has caught up with what its boxes hold (the
// look-up reads on a worker thread).
#pragma once

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QStringList>
#include <QTableView>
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

// The texts of one column of a dialog's grid (DBGrid1), top to bottom, every
// row fetched.
inline QStringList gridColumn(QWidget *dialog, int c)
{
    auto *grid = dialog->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    if (!grid)
        qFatal("no DBGrid1");
    QAbstractItemModel *m = grid->model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}
