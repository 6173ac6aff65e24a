// The widest values the program's boxes and grids hold. Every text shows
// whole at these: a box or column is sized from them, never from the value
// it happens to show when it opens.
#pragma once

#include <functional>

#include <QDate>
#include <QString>
#include <QStyleOptionFrame>

class QDateEdit;
class QFontMetrics;
class QLineEdit;

namespace ui {

// A member or item number of eight digits.
inline const QString kWidestNumber = QStringLiteral("00000000");
// An e-mail address of 40 characters.
inline const QString kWidestEmail = QStringLiteral("wilhelmina.montgomery-whitworth@mail.com");
// An amount of 14 characters.
inline const QString kWidestAmount = QStringLiteral("-00,000,000.00");

// The frame a text box draws, as its style lays it out.
QStyleOptionFrame lineEditFrame(const QLineEdit *box);

// The room a text box leaves its text, as it lays it out: its contents less
// its text margins and 2 pixels each side.
int textRoom(const QLineEdit *box);

// The width a text box needs to show the text whole (its frame, margins and
// the cursor included).
int widthShowing(const QLineEdit *box, const QString &text);
// Makes the box at least that wide.
void fitWidest(QLineEdit *box, const QString &widest);

// The width of the widest text `text` gives over every day of a year (the
// longest weekday and month names together, December among them).
int widestDateWidth(const QFontMetrics &fm, const std::function<QString(const QDate &)> &text);

// The width a date picker needs to show every date of a year whole in its
// format; fitWidestDate makes it at least that wide.
int widestDateEditWidth(const QDateEdit *picker);
void fitWidestDate(QDateEdit *picker);

} // namespace ui
