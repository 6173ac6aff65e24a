// The program's help page, opened by the Help menu's Contents command (F1).
#pragma once

#include <QString>

// The help page's full name: the program's own folder plus "vt.html".
// An empty programFolder means the folder of the running executable.
QString helpFilePath(const QString &programFolder = QString());

// Opens the help page at its contents in the system's browser. When the page
// is not there, or no program opens it, says so in a message naming the
// page. Returns whether the page was handed to the browser.
bool openHelpContents(const QString &programFolder = QString());
