#include "counter/counter.h"

#include <QAction>
#include <QToolButton>

#include "counter/FDays.h"
#include "shell/MainForm.h"

namespace counter {

void installCommands(TMain &main)
{
    if (QAction *rent = main.findChild<QAction *>(QStringLiteral("Rent1"))) {
        rent->setEnabled(true);
        QObject::connect(rent, &QAction::triggered, &main, [&main] { main.SpeedButton5Click(); });
    }
    if (QToolButton *button = main.findChild<QToolButton *>(QStringLiteral("SpeedButton5"))) {
        button->setEnabled(true);
        QObject::connect(button, &QToolButton::clicked, &main, [&main] { main.SpeedButton5Click(); });
    }
    if (!FDays)
        FDays = new TFDays(&main);
}

} // namespace counter
