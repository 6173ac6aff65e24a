#include "counter/counter.h"

#include <QAction>
#include <QToolButton>

#include "counter/FDays.h"
#include "shell/MainForm.h"

namespace counter {

namespace {

// Enables a menu item or tool button of the main window and ties it to its
// command.
template <typename Control, typename Signal>
void wire(TMain &main, const char *name, Signal signal, void (TMain::*command)())
{
    if (Control *control = main.findChild<Control *>(QString::fromLatin1(name))) {
        control->setEnabled(true);
        QObject::connect(control, signal, &main, [&main, command] { (main.*command)(); });
    }
}

} // namespace

void installCommands(TMain &main)
{
    wire<QAction>(main, "Rent1", &QAction::triggered, &TMain::SpeedButton5Click);
    wire<QToolButton>(main, "SpeedButton5", &QToolButton::clicked, &TMain::SpeedButton5Click);
    wire<QAction>(main, "ReturnItem1", &QAction::triggered, &TMain::SpeedButton6Click);
    wire<QToolButton>(main, "SpeedButton6", &QToolButton::clicked, &TMain::SpeedButton6Click);
    wire<QAction>(main, "BulkReturn1", &QAction::triggered, &TMain::BulkReturn1Click);
    wire<QToolButton>(main, "BulkReturnButton", &QToolButton::clicked, &TMain::BulkReturn1Click);
    wire<QAction>(main, "ViewTransaction1", &QAction::triggered, &TMain::ViewTransaction1Click);
    wire<QAction>(main, "ReprintReceipt1", &QAction::triggered, &TMain::ViewTransaction1Click);
    if (!FDays)
        FDays = new TFDays(&main);
}

} // namespace counter
