/*
 * Measures how wide text boxes and date pickers must be for given texts, using the font and the
 * style that draw them. The frame option built here serves both directions: from a box to the room
 * for its text, and from a text to the width of its box. The fit functions only raise a minimum
 * width, so calling them repeatedly with several texts keeps the largest.
 */
#include "platform/widest.h"

#include <algorithm>

#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {

QStyleOptionFrame lineEditFrame(const QLineEdit *box)
{
    // QLineEdit's own initStyleOption is protected, so the frame fields are filled in here.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return option;
}

int textRoom(const QLineEdit *box)
{
    const QStyleOptionFrame option = lineEditFrame(box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // Contents 100 pixels wide with text margins of 3 on both sides leave 100 - 6 - 4 = 90.
    return contents.marginsRemoved(box->textMargins()).width() - 2 * 2;
}

int widthShowing(const QLineEdit *box, const QString &text)
{
    // As the box lays out its text: 2 pixels each side inside its margins.
    const QMargins margins = box->textMargins() + box->contentsMargins();
    // A text 80 pixels wide without margins asks for 80 + 4 + 1 = 85, to which the style then adds
    // its frame.
    const QSize content(box->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right(),
                        box->fontMetrics().height());
    const QStyleOptionFrame option = lineEditFrame(box);
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, box).width();
}

void fitWidest(QLineEdit *box, const QString &widest)
{
    box->setMinimumWidth(std::max(box->minimumWidth(), widthShowing(box, widest)));
}

int widestDateWidth(const QFontMetrics &fm, const std::function<QString(const QDate &)> &text)
{
    int widest = 0;
    // In a proportional font the longest string need not be the widest, so all 365 days are
    // measured.
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1))
        widest = std::max(widest, fm.horizontalAdvance(text(d)));
    return widest;
}

int widestDateEditWidth(const QDateEdit *picker)
{
    // The picker's own size hint holds its first and last dates; what it
    // adds to the wider of those texts (arrows, frame) it adds to ours.
    const QFontMetrics fm = picker->fontMetrics();
    const QString format = picker->displayFormat();
    const QString blank = QStringLiteral(" ");
    const int hinted = std::max(fm.horizontalAdvance(picker->locale().toString(picker->minimumDate(), format) + blank),
                                fm.horizontalAdvance(picker->locale().toString(picker->maximumDate(), format) + blank));
    const int widest =
        widestDateWidth(fm, [&](const QDate &d) { return picker->locale().toString(d, format) + blank; });
    // With a hint of 120, a hinted text of 70 and a widest of 85 the result is 135; a widest of 60
    // leaves it at 120.
    return picker->sizeHint().width() + std::max(0, widest - hinted);
}

void fitWidestDate(QDateEdit *picker)
{
    picker->setMinimumWidth(std::max(picker->minimumWidth(), widestDateEditWidth(picker)));
}

} // namespace ui
