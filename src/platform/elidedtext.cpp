/*
 * Shortens label text that does not fit with an ellipsis, and offers the full text as a tool tip
 * where text is cut. ElidedLabel lays its text out in shownLines, which serves both painting and
 * isCut, so the tip agrees with what is drawn; rich text and pixmaps are left to QLabel. For text
 * boxes and item views, an application-wide event filter compares the width needed with the width
 * visible.
 */
#include "platform/elidedtext.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include "platform/widest.h"

namespace ui {

namespace {

const QChar kElisionMark(0x2026);

// The tip of a list or grid cell shown narrower than its text, or of a text
// box whose text runs past its room.
class CutTextTips : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        if (auto *box = qobject_cast<QLineEdit *>(widget))
            return boxTip(box, help);
        // An item view receives its tool tip events on the viewport, so the view is the watched
        // widget's parent.
        auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        return view && view->viewport() == widget && cellTip(view, help);
    }

private:
    static bool boxTip(QLineEdit *box, const QHelpEvent *help)
    {
        // A tip set on the box wins, and a box that masks its input, such as a password box, must
        // not have its text revealed.
        if (!box->toolTip().isEmpty() || box->echoMode() != QLineEdit::Normal
            || box->fontMetrics().horizontalAdvance(box->text()) <= textRoom(box))
            return false;
        QToolTip::showText(help->globalPos(), box->text(), box, box->rect());
        return true;
    }

    static bool cellTip(QAbstractItemView *view, const QHelpEvent *help)
    {
        const QModelIndex index = view->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;
        // The text with the margins a list leaves it each side, against what
        // shows of its cell within its column and the list's edges.
        const QString text = index.data(Qt::DisplayRole).toString();
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // Takes the larger of the item's size hint and the measured text. With a focus frame
        // margin of 2 the margins come to 6, so a text 95 pixels wide needs at least 101 and gets
        // a tip in a cell showing 100.
        const int needed =
            std::max(view->sizeHintForIndex(index).width(), QFontMetrics(view->font()).horizontalAdvance(text) + margins);
        // Clipping to the viewport makes a cell scrolled partly out of sight count as narrow.
        const QRect cell = view->visualRect(index) & view->viewport()->rect();
        if (text.isEmpty() || needed <= cell.width())
            return false;
        QToolTip::showText(help->globalPos(), text, view->viewport(), cell);
        return true;
    }
};

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {}

void ElidedLabel::setLines(int lines)
{
    // At least one line is needed, since shownLines elides on line m_lines - 1, counted from 0.
    m_lines = std::max(1, lines);
    updateGeometry();
    update();
}

// The width is only that of the ellipsis, so a layout may shrink the label far below its text. The
// height reserves all the lines, even for a short text: 3 lines of height 15 and spacing 17 need
// 15 + 2 * 17 = 49, plus margins.
QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int rim = 2 * margin();
    const QFontMetrics fm = fontMetrics();
    QSize hint(fm.horizontalAdvance(kElisionMark) + m.left() + m.right() + rim,
               fm.height() + (m_lines - 1) * fm.lineSpacing() + m.top() + m.bottom() + rim);
    if (!drawsPlainText())
        hint = hint.expandedTo(QLabel::minimumSizeHint());
    return hint;
}

// For plain text the preferred width ignores the text, so the label gets its width from
// minimumWidth or from the layout.
QSize ElidedLabel::sizeHint() const { return minimumSizeHint().expandedTo(QSize(minimumWidth(), 0)); }

bool ElidedLabel::drawsPlainText() const
{
    return pixmap().isNull() && textFormat() != Qt::RichText
        && !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QStringList ElidedLabel::shownLines(bool *cut) const
{
    const QFontMetrics fm = fontMetrics();
    const int width = std::max(0, textRect().width());
    QString text = this->text();
    text.remove(QLatin1Char('\r'));
    // QTextLayout breaks lines at this separator, not at a newline. The swap comes before the
    // layout so that line positions index the same string.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fits text into the line, so it must precede reading
        // textLength.
        line.setLineWidth(width);
        // With m_lines at 2, the first line is wrapped normally and the second takes all that
        // remains, elided to the width; with 1, the whole text lands here.
        if (shown.size() == m_lines - 1) {
            // The last line takes the rest of the text, its breaks as blanks.
            const QString rest = text.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString drawn = fm.elidedText(rest, Qt::ElideRight, width);
            more = drawn != rest;
            shown << drawn;
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    if (cut)
        *cut = more;
    return shown;
}

bool ElidedLabel::isCut() const
{
    bool cut = false;
    if (drawsPlainText())
        shownLines(&cut);
    return cut;
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isCut())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this, rect());
        else
            QToolTip::hideText();
        // Handled even when nothing is cut, so the event does not go on to a parent's tip.
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsPlainText()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own painting is bypassed for plain text, so the frame has to be drawn here.
    drawFrame(&painter);
    const QFontMetrics fm = fontMetrics();
    const QRect room = textRect();
    const QStringList shown = shownLines();
    const int height = fm.height() + int(shown.size() - 1) * fm.lineSpacing();
    // Swaps left and right in a right-to-left layout.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = room.top();
    if (align & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top = room.bottom() + 1 - height;
    // The vertical alignment is already worked into top, so each line is drawn from the top of its
    // own strip.
    const Qt::Alignment across = (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    for (const QString &line : shown) {
        style()->drawItemText(&painter, QRect(room.left(), top, room.width(), fm.height()), int(across), palette(),
                              isEnabled(), line, foregroundRole());
        top += fm.lineSpacing();
    }
}

// The application owns the filter. Each call adds another one, so a single call is enough.
void showCutTextsOnHover(QApplication *application) { application->installEventFilter(new CutTextTips(application)); }

} // namespace ui
