// What a picture of a form must hold, checked on the widgets themselves:
// every visible control lies wholly inside its parent, and no two visible
// controls that share a parent cover each other.
#pragma once

#include <QStringList>

class QWidget;

// One line per problem found under the widget ("Edit3 runs out of Page2",
// "Label1 covers Edit1"); empty when the form is laid out cleanly.
QStringList layoutProblems(const QWidget *top);

// Every box under the widget that the clerk types into (a line or memo box,
// a combo box that takes typed text) whose messages could name it only by
// its object name: no label is its buddy or stands beside it, and it has no
// accessible name. Hidden and read-only boxes are left out.
QStringList unnamedBoxes(const QWidget *top);
