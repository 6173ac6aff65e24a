// What a picture of a form must hold, checked on the widgets themselves:
// every visible control lies wholly inside its parent, and no two visible
// controls that share a parent cover each other.
#pragma once

#include <QStringList>

class QWidget;

// One line per problem found under the widget ("Edit3 runs out of Page2",
// "Label1 covers Edit1"); empty when the form is laid out cleanly.
QStringList layoutProblems(const QWidget *top);
