/*
 * Keeps the discount, tax and total boxes of a counter screen in step with its lines, sends
 * figures to the pole display and writes the screen's lines as a hold. Focus and Enter events from
 * the boxes arrive through an event filter; a typed percent or discount amount is checked, kept as
 * the accepted percent, and the totals are then recomputed from that. Storing has to go through
 * the same check first, because a box that still has the focus may hold a figure not yet taken.
 */
#include "counter/countertotals.h"

#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include "core/amounttext.h"
#include "core/texts.h"
#include "counter/holds.h"
#include "counter/nomember.h"
#include "counter/pricing/rentalpricing.h"
#include "counter/pricing/totals.h"
#include "counter/rentaldata.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/codepagecheck.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"

namespace counter {

namespace {

// This is real text in the box: it is cleared when the box gets the focus and put back when the
// box is left blank, and comment() returns it like typed text.
const QString kCommentPlaceholder = QStringLiteral("Comment");

int say(const QString &text, ui::Icon icon)
{
    return ui::messageBox(shell::tx(text), kMessageCaption, icon, ui::Buttons::Ok);
}

QString amount(Money m) { return m.format(); }

} // namespace

// The lines are fetched through a function at each use, so the figures follow whatever the screen
// holds at that moment. The percent box's text at construction counts as accepted without a check.
CounterTotals::CounterTotals(StoreContext &store, const Boxes &boxes, std::function<const RentalPricing &()> lines,
                             QObject *parent)
    : QObject(parent), m_store(store), m_boxes(boxes), m_lines(std::move(lines)), m_percent(boxes.percent->text())
{
    for (QObject *o : {static_cast<QObject *>(m_boxes.percent), static_cast<QObject *>(m_boxes.discount),
                       static_cast<QObject *>(m_boxes.comment)})
        o->installEventFilter(this);
}

int CounterTotals::poleType() const
{
    return int(m_store.PData->FieldByName(QStringLiteral("POLDISPTYPE"))->asInteger());
}

// Only prepares the text; refresh() sends it. Without a detail, name and amount share the first
// line, 10 characters each, and PoleLine2 stays as it was. With a detail of width 12, the amount
// gets the remaining 8 of the second line.
void CounterTotals::setLinePole(const QString &name, Money lineAmount, const std::optional<PoleDetail> &detail)
{
    // The width of a pole line.
    constexpr int kPoleWidth = 20;
    const QString shown = amount(lineAmount);
    if (!detail || poleType() == 1) {
        PoleLine1 = PadRight(name, kPoleWidth / 2) + PadLeft(shown, kPoleWidth / 2);
        return;
    }
    PoleLine1 = PadRight(name, kPoleWidth);
    PoleLine2 = PadRight(detail->text, detail->width) + PadLeft(shown, kPoleWidth - detail->width);
}

double CounterTotals::acceptedPercent() const
{
    try {
        return discountBoxNumber(m_percent);
    } catch (const ConvertError &) {
        return 0; // never accepted: the box turns such a text into 0
    }
}

void CounterTotals::refresh(bool showLastChange)
{
    // Uses the accepted percent rather than the box, so a half-typed figure does not reach the
    // totals.
    const TotalsFigures f = totalsFigures(m_lines().totals(), acceptedPercent());
    m_boxes.subtotal->setText(amount(f.subtotal));
    m_boxes.discount->setText(amount(f.discount));
    m_boxes.tax->setText(amount(f.tax));
    m_boxes.total->setText(amount(f.total));
    if (m_store.PData->FieldByName(QStringLiteral("POLCONNECTED"))->asInteger() != 1)
        return;
    // On type 2 the subtotal goes out at every refresh, with PoleLine1 beneath it; the other types
    // are written to only when the caller asks for the last change.
    if (poleType() == 2)
        m_store.ShowOnPole(PadRight(shell::tx(QStringLiteral("SubTotal")) + QLatin1Char(':'), 10)
                               + PadLeft(amount(f.subtotal), 10),
                           PoleLine1);
    else if (showLastChange)
        m_store.ShowOnPole(PoleLine1, PoleLine2);
}

bool CounterTotals::takePercent()
{
    const PercentBoxCheck check = checkDiscountPercent(m_boxes.percent->text());
    // The box and the totals follow first, so that nothing the message's
    // own focus change does can read the refused text again.
    if (check.text != m_boxes.percent->text())
        m_boxes.percent->setText(check.text);
    // Must be set before refresh(), which computes from it.
    m_percent = check.text;
    refresh();
    if (check.invalid)
        say(QStringLiteral("Invalid discount entered"), ui::Icon::Warning);
    return !check.invalid;
}

bool CounterTotals::percentLeft()
{
    // The message box moves the focus, which can bring a FocusOut back here while the first check
    // is still running; the nested call then reports success and does nothing.
    if (m_checking)
        return true;
    const QScopedValueRollback<bool> checking(m_checking, true);
    return takePercent();
}

// An amount is never kept as such: it is turned into a percent of the current subtotal, and that
// percent goes through the usual check. On a refused amount, refresh() restores the figure before
// the message appears.
bool CounterTotals::amountLeft()
{
    if (m_checking)
        return true;
    const QScopedValueRollback<bool> checking(m_checking, true);
    try {
        const std::optional<QString> percent =
            percentForDiscountAmount(m_boxes.discount->text(), m_lines().totals().subtotal);
        if (!percent) {
            refresh(); // the box shows the amount of the accepted percent again
            return true;
        }
        m_boxes.percent->setText(*percent);
        // Called directly, since percentLeft() would find m_checking set and return true without
        // checking anything.
        return takePercent();
    } catch (const AmountTooLarge &) {
        refresh();
        say(amountTooLargeText(ui::boxCaption(m_boxes.discount)), ui::Icon::Warning);
    } catch (const ConvertError &e) {
        refresh();
        ui::showError(e.message());
    }
    return false;
}

// An action started by a shortcut can leave the focus in a box, so no FocusOut has taken its
// figure yet. False means the figure was refused and the user has been told.
bool CounterTotals::finishEditing()
{
    const QWidget *focused = m_boxes.percent->window()->focusWidget();
    if (focused == m_boxes.discount)
        return amountLeft();
    if (focused == m_boxes.percent)
        return percentLeft();
    return true;
}

bool CounterTotals::readyToStore()
{
    if (!finishEditing())
        return false;
    // A letter the store's code page lacks would fail the write.
    return checkStoreCodePage({m_boxes.comment}, codePageRefusal(kCommentPlaceholder));
}

// The amount is rounded to cents and comes from the same accepted percent as the totals on screen.
CounterTotals::Discount CounterTotals::discount() const
{
    Discount d;
    d.percent = acceptedPercent();
    d.amount = roundedToCents(totalsFigures(m_lines().totals(), d.percent).discount);
    return d;
}

QString CounterTotals::comment() const { return m_boxes.comment->toPlainText(); }

// Box and accepted percent get the same text, so leaving the box later reads the same figure
// again. The totals are not recomputed here; they follow at the next refresh().
void CounterTotals::showRecalled(const QString &comment, double percentShown)
{
    m_boxes.comment->setPlainText(comment);
    m_percent = QString::number(percentShown);
    m_boxes.percent->setText(m_percent);
}

bool CounterTotals::hold(qint32 subsid, qint32 famid, bool rentalColumns)
{
    const RentalPricing &lines = m_lines();
    if (lines.lineCount() == 0) {
        say(QStringLiteral("No transaction available"), ui::Icon::Warning);
        return false;
    }
    // Has to come before m_percent is read below, because finishing an edit may change it.
    if (!readyToStore())
        return false;
    holds::HoldInput in;
    try {
        in.discountPercent = discountBoxMoney(m_percent);
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return false;
    }
    // Without a member, both ids get the same marker and the famid passed in is ignored.
    in.subsid = subsid == kNoMember ? kHeldWithoutMember : subsid;
    in.famid = subsid == kNoMember ? kHeldWithoutMember : famid;
    in.wid = m_store.WorkerWID;
    in.subtotal = lines.totals().subtotal;
    in.comment = comment();
    in.rentalColumns = rentalColumns;
    for (int i = 0; i < lines.lineCount(); ++i)
        in.lines << lines.line(i);
    bool held = false;
    ui::runOrShowError([&] {
        holds::writeHold(*m_store.DataConn, in, QDateTime::currentDateTime());
        // Reached only once writeHold has returned, so a write that throws leaves the result
        // false.
        held = true;
    });
    return held;
}

// Rows of the list must stand in the same order as the pricing lines, since the row number picks
// the line. With no current item, or a child item, the row is -1 and nothing happens.
void CounterTotals::changeQty(RentalPricing &lines, QTreeWidget *list, int idColumn, int delta,
                              const std::function<void(int row, const Product &product)> &shown)
{
    ui::runOrShowError([&] {
        QTreeWidgetItem *item = list->currentItem();
        const int row = item ? list->indexOfTopLevelItem(item) : -1;
        if (row < 0)
            return;
        const QtyChange change = changeProductLineQty(*m_store.DataConn, lines, row, item->text(idColumn), delta);
        if (!change.warning.isEmpty())
            say(change.warning, ui::Icon::Warning);
        if (!change.product)
            return;
        // Runs before refresh(), so a pole text the callback sets with setLinePole() is in place
        // when the totals are shown.
        shown(row, *change.product);
        refresh();
    });
}

bool CounterTotals::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in a discount box takes its figure; it is not the screen's
        // default button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && (watched == m_boxes.percent || watched == m_boxes.discount)) {
            if (watched == m_boxes.discount)
                amountLeft();
            else
                percentLeft();
            // Swallows the key so that it goes no further; other events, focus changes included,
            // still pass to the base class.
            return true;
        }
    } else if (type == QEvent::FocusOut) {
        if (watched == m_boxes.percent)
            percentLeft();
        else if (watched == m_boxes.discount)
            amountLeft();
        else if (watched == m_boxes.comment && m_boxes.comment->toPlainText().trimmed().isEmpty())
            m_boxes.comment->setPlainText(kCommentPlaceholder);
    } else if (type == QEvent::FocusIn) {
        if (watched == m_boxes.comment && m_boxes.comment->toPlainText().trimmed() == kCommentPlaceholder)
            m_boxes.comment->clear();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace counter
