// What the rental and the sale screen share below their lines: the totals
// boxes with the transaction discount set by percent or by amount, the
// comment box with its placeholder, the pole display of the last change,
// and what HOLD, TAKE PAYMENT and "Qty +"/"Qty -" read from them. Each
// screen keeps its own lines and list columns and hands them in; the boxes
// are the screen's own, from its layout.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "core/money.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;
class StoreContext;

namespace counter {

class RentalPricing;
struct Product;

class CounterTotals : public QObject {
    Q_OBJECT
public:
    struct Boxes {
        QLineEdit *percent = nullptr;       // "Discount (%)"
        QLineEdit *discount = nullptr;      // "Discount": the amount off
        QLineEdit *subtotal = nullptr;      // "Sub Total:"
        QLineEdit *tax = nullptr;           // "Tax"
        QLabel *total = nullptr;            // "Total:"
        QPlainTextEdit *comment = nullptr;  // the comment, "Comment" while empty
    };
    // `lines` gives the screen's lines as they are now (a recall replaces
    // them). The boxes' focus and Enter handling is taken over here.
    CounterTotals(StoreContext &store, const Boxes &boxes, std::function<const RentalPricing &()> lines,
                  QObject *parent);

    // The pole display's two lines for the screen's last change.
    QString PoleLine1;
    QString PoleLine2;
    // POLDISPTYPE: 1 shows name and amount on one line, 2 the sub total.
    int poleType() const;

    // What a "2 X 20 chars" pole shows under a line's name: `text` (a
    // quantity, "Sale", the days) in a column `width` characters wide, the
    // line's amount in the rest of the 20.
    struct PoleDetail {
        QString text;
        int width = 10;
    };
    // The pole lines of a line just put on the screen or changed, which the
    // next refresh() shows: on a "Default" pole `name` in 10 characters and
    // the amount in the 10 after it on line 1, line 2 left as it was; on a
    // 2 x 20 pole `name` in 20 on line 1 and the detail and the amount on
    // line 2. A line without a detail (a rental) takes the one-line form
    // whatever the pole.
    void setLinePole(const QString &name, Money amount, const std::optional<PoleDetail> &detail);

    // Shows the sums of the lines with the discount percent last accepted,
    // the tax and the total after it, and the last change on the pole
    // display; with `showLastChange` false a one-line pole shows nothing
    // new (the screen's opening, whose start text stands there).
    void refresh(bool showLastChange = true);
    // Leaving the percent box: a text that is no percent from 0 to 100
    // becomes 0 (with a warning when it is no number), then the totals.
    // False when the text was refused with a message.
    bool percentLeft();
    // Leaving the amount box: the percent of the sub total it makes, then
    // as percentLeft(). An amount that makes no such percent goes back to
    // the amount of the accepted percent, said when it is no amount or too
    // large (false then).
    bool amountLeft();
    // The discount box holding the focus is left first, so that a payment
    // or a hold takes the discount the screen then shows; false when its
    // text was refused with a message.
    bool finishEditing();

    // The discount the totals were computed with: the accepted percent and
    // the amount off as the "Discount" box shows it.
    struct Discount {
        double percent = 0;
        Money amount;
    };
    Discount discount() const;
    QString comment() const;
    // A recalled hold's comment and discount percent.
    void showRecalled(const QString &comment, double percentShown);

    // TAKE PAYMENT's discount and comment: the box being edited finished,
    // the comment checked against the store's code page (said, naming the
    // box). False when the payment has to stop; `in` (a payment input with
    // comment, discountPercent and discountAmount) is then left alone.
    template <typename PaymentInput>
    bool intoPayment(PaymentInput &in)
    {
        if (!readyToStore())
            return false;
        const Discount d = discount();
        in.comment = comment();
        in.discountPercent = d.percent;
        in.discountAmount = d.amount;
        return true;
    }

    // HOLD: parks the lines with the discount percent and the comment for
    // member `subsid` and family member `famid`, or kNoMember; refuses an
    // empty screen, and checks the discount and the comment as a payment
    // does. True when held.
    bool hold(qint32 subsid, qint32 famid, bool rentalColumns);

    // "Qty +" (delta 1) and "Qty -" (-1) on the selected row of `list`,
    // whose product ID stands in column `idColumn`: the store's stock and
    // price read now, any limit said; `shown` then shows the changed row
    // before the totals follow.
    void changeQty(RentalPricing &lines, QTreeWidget *list, int idColumn, int delta,
                   const std::function<void(int row, const Product &product)> &shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // finishEditing() and the comment's code page check.
    bool readyToStore();
    bool takePercent();
    double acceptedPercent() const;

    StoreContext &m_store;
    Boxes m_boxes;
    std::function<const RentalPricing &()> m_lines;
    // The percent text the totals follow: the last one the percent box
    // accepted (or a recall set).
    QString m_percent;
    // A check under way: the focus leaving a box for its own message
    // starts no second check.
    bool m_checking = false;
};

} // namespace counter
