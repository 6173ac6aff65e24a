#include "counter/countertotals.h"

#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
#include "shell/storecontext.h"
#include "storedb/dataset.h"

namespace counter {

namespace {

const QString kCommentPlaceholder = QStringLiteral("Comment");

int say(const QString &text, ui::Icon icon)
{
    return ui::messageBox(shell::tx(text), kMessageCaption, icon, ui::Buttons::Ok);
}

QString amount(Money m) { return m.format(); }

} // namespace

CounterTotals::CounterTotals(StoreContext &store, const Boxes &boxes, std::function<const RentalPricing &()> lines,
                             QObject *parent)
    : QObject(parent), m_store(store), m_boxes(boxes), m_lines(std::move(lines))
{
    for (QObject *o : {static_cast<QObject *>(m_boxes.percent), static_cast<QObject *>(m_boxes.discount),
                       static_cast<QObject *>(m_boxes.comment)})
        o->installEventFilter(this);
}

int CounterTotals::poleType() const
{
    return int(m_store.PData->FieldByName(QStringLiteral("POLDISPTYPE"))->asInteger());
}

void CounterTotals::refresh(bool showLastChange)
{
    double percent = 0;
    try {
        percent = discountBoxNumber(m_boxes.percent->text());
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return;
    }
    const TotalsFigures f = totalsFigures(m_lines().totals(), percent);
    m_boxes.subtotal->setText(amount(f.subtotal));
    m_boxes.discount->setText(amount(f.discount));
    m_boxes.tax->setText(amount(f.tax));
    m_boxes.total->setText(amount(f.total));
    if (m_store.PData->FieldByName(QStringLiteral("POLCONNECTED"))->asInteger() != 1)
        return;
    if (poleType() == 2)
        m_store.ShowOnPole(PadRight(shell::tx(QStringLiteral("SubTotal")) + QLatin1Char(':'), 10)
                               + PadLeft(amount(f.subtotal), 10),
                           PoleLine1);
    else if (showLastChange)
        m_store.ShowOnPole(PoleLine1, PoleLine2);
}

void CounterTotals::percentLeft()
{
    const PercentBoxCheck check = checkDiscountPercent(m_boxes.percent->text());
    if (check.invalid)
        say(QStringLiteral("Invalid discount entered"), ui::Icon::Warning);
    if (check.text != m_boxes.percent->text())
        m_boxes.percent->setText(check.text);
    refresh();
}

void CounterTotals::amountLeft()
{
    try {
        const std::optional<QString> percent =
            percentForDiscountAmount(m_boxes.discount->text(), m_lines().totals().subtotal);
        if (!percent)
            return;
        m_boxes.percent->setText(*percent);
        percentLeft();
    } catch (const AmountTooLarge &) {
        say(amountTooLargeText(ui::boxCaption(m_boxes.discount)), ui::Icon::Warning);
    } catch (const ConvertError &e) {
        ui::showError(e.message());
    }
}

void CounterTotals::finishEditing()
{
    const QWidget *focused = m_boxes.percent->window()->focusWidget();
    if (focused == m_boxes.discount)
        amountLeft();
    else if (focused == m_boxes.percent)
        percentLeft();
}

std::optional<CounterTotals::Discount> CounterTotals::discount() const
{
    Discount d;
    try {
        d.percent = discountBoxNumber(m_boxes.percent->text());
        d.amount = ParseMoney(m_boxes.discount->text());
    } catch (const AmountTooLarge &) {
        say(amountTooLargeText(ui::boxCaption(m_boxes.discount)), ui::Icon::Warning);
        return std::nullopt;
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return std::nullopt;
    }
    return d;
}

QString CounterTotals::comment() const { return m_boxes.comment->toPlainText(); }

void CounterTotals::showRecalled(const QString &comment, double percentShown)
{
    m_boxes.comment->setPlainText(comment);
    m_boxes.percent->setText(QString::number(percentShown));
}

bool CounterTotals::hold(qint32 subsid, qint32 famid, bool rentalColumns)
{
    const RentalPricing &lines = m_lines();
    if (lines.lineCount() == 0) {
        say(QStringLiteral("No transaction available"), ui::Icon::Warning);
        return false;
    }
    holds::HoldInput in;
    try {
        in.discountPercent = discountBoxMoney(m_boxes.percent->text());
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return false;
    }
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
        held = true;
    });
    return held;
}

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
