/*
 * Inspects a live widget tree in two independent ways and returns its findings as text. The layout
 * check goes down level by level, comparing siblings with their parent and with each other; the
 * caption check looks at all descendants in one flat pass.
 */
#include "layoutcheck.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include "platform/dialogs.h"

namespace {

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Controls whose children are drawn by Qt itself (scroll bars, viewports,
// the pages of a tab widget) are checked as one piece.
bool checksChildren(const QWidget *w)
{
    return !qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QTabWidget *>(w);
}

// Visibility here depends on the parents too, so the form must be shown first; on a hidden one
// nothing is checked and the list stays empty.
void check(const QWidget *parent, QStringList &problems)
{
    QList<const QWidget *> shown;
    for (const QObject *o : parent->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        shown << w;
        // Both rectangles are in the parent's coordinates: in a parent 200 wide, a child at 150
        // with width 60 ends at 210 and is reported.
        if (!parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1 runs out of %2").arg(nameOf(w), nameOf(parent));
    }
    // Starting j after i reports each pair once. Controls that merely touch pass: one at 0 with
    // width 50 ends at pixel 49, its neighbour starts at 50.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                problems << QStringLiteral("%1 covers %2").arg(nameOf(shown[i]), nameOf(shown[j]));
    for (const QWidget *w : shown) {
        if (checksChildren(w))
            check(w, problems);
        // Only the page in front is checked, so a caller has to switch tabs to cover the others.
        if (const auto *tabs = qobject_cast<const QTabWidget *>(w); tabs && tabs->currentWidget())
            check(tabs->currentWidget(), problems);
    }
}

} // namespace

QStringList layoutProblems(const QWidget *top)
{
    QStringList problems;
    check(top, problems);
    return problems;
}

QStringList unnamedBoxes(const QWidget *top)
{
    QStringList unnamed;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        bool typed = false;
        if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            // A combo box's or spin box's own line is the combo's or spin's.
            typed = !edit->isReadOnly() && !qobject_cast<QComboBox *>(w->parentWidget())
                && !qobject_cast<QAbstractSpinBox *>(w->parentWidget());
        else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w))
            typed = !memo->isReadOnly();
        else if (const auto *combo = qobject_cast<const QComboBox *>(w))
            typed = combo->isEditable();
        // isHidden() looks at the box's own state, so boxes on a tab page behind the current one
        // are still checked. A caption equal to the object name means that nothing better was
        // found.
        if (typed && !w->isHidden() && ui::boxCaption(w) == w->objectName())
            unnamed << w->objectName();
    }
    return unnamed;
}
