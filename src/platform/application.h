// The program's application object. Besides naming the program, it is the
// one place where an error that leaves an event handler or a command is
// caught: it is shown in the default error display and the program goes on.
#pragma once

#include <QApplication>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
