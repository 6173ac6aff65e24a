// The main window's commands as rows: each names its menu item and tool
// button (by object name), the right it checks before it runs, and what it
// does, given the store and the window to parent its dialogs. Each folder
// above the shell hands the program its own list; a new screen is a row
// there, never a new member of the main window.
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "core/rights.h"
#include "shell/reportrange.h"

class QWidget;
class StoreContext;

namespace shell {

struct Command {
    QString menuItem;   // object name of the QAction; empty for none
    QString toolButton; // object name of the QToolButton; empty for none
    std::optional<GuardedAction> right; // checked (and its refusal shown) first
    std::function<void(StoreContext &store, QWidget *parent)> run;
};

using CommandList = QList<Command>;

// A report of the "Reports" tab's tree: the caption of its node and what a
// double-click on it runs, over the range of the two pickers' days.
struct ReportNode {
    QString caption;
    std::function<void(StoreContext &store, QWidget *parent, const ReportRange &range)> run;
};

struct ReportTree {
    QList<ReportNode> nodes;
};

// The tree as the tab shows it: nine headings, each with its reports, in order.
struct ReportHeading {
    const char *caption;
    QList<const char *> reports;
};
const QList<ReportHeading> &reportHeadings();

// Runs a command as the menu does: its right first, then the command, an
// error that leaves it shown through the dialog layer.
void runCommand(const Command &command, StoreContext &store, QWidget *parent);

} // namespace shell
