// The sale screen "Sell items": products and rental items for sale sold to
// a buyer who is no member, with a discount on the whole sale, the totals,
// the pole display, the payment, and hold and recall. The lines and their
// sums live in the pricing core; the screen reads the store, asks the clerk
// and shows the result.
#pragma once

#include <memory>

#include <QDialog>

#include "core/money.h"
#include "counter/pricing/rentalpricing.h"

namespace Ui {
class TSaleForm;
}
class QLineEdit;
class QMenu;
class QTreeWidget;
class StoreContext;
namespace counter {
class CounterTotals;
struct RecalledRow;
} // namespace counter

class TSaleForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaleForm(StoreContext &store, QWidget *parent = nullptr);
    ~TSaleForm() override;

    const counter::RentalPricing &Lines() const { return *m_lines; }
    Money Subtotal() const { return m_lines->totals().subtotal; }
    Money Tax1Total() const { return m_lines->totals().tax1; }
    Money Tax2Total() const { return m_lines->totals().tax2; }
    int RentalSaleCount() const { return m_lines->rentalSaleCount(); }

    void AddProduct(const QString &id, int qty);
    void AddRentalItem(const QString &ref);
    void RefreshTotals();

    QTreeWidget *ListView1() const;
    QLineEdit *Edit2() const;
    QLineEdit *Edit3() const;

public slots:
    void Button1Click();  // Sell Items...
    void Button3Click();  // Sell Rental Item...
    void Button2Click();  // Remove
    void Button3xClick(); // Qty +
    void Button1xClick(); // Qty -
    void Edit2Exit();
    void Edit3Exit();
    void BitBtn4Click();  // I Want To
    void BitBtn1Click();  // TAKE PAYMENT
    void Button11Click(); // HOLD
    void Button5Click();  // RECALL
    void BitBtn2Click();  // EXIT

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ChangeQty(int delta);
    void ShowAmounts(int index);
    void AppendRow(int index, const QString &caption, const QString &name);
    void LinePoleTexts(const QString &name, const counter::transdat &line);
    int SelectedRow() const;
    // The lines of the screen replaced by these (a recall).
    void ReplaceLines(std::unique_ptr<counter::RentalPricing> lines, const QList<counter::RecalledRow> &rows);
    std::unique_ptr<counter::RentalPricing> NewLines() const;

    std::unique_ptr<Ui::TSaleForm> ui;
    StoreContext &m_store;
    std::unique_ptr<counter::RentalPricing> m_lines;
    counter::CounterTotals *m_totals = nullptr; // the totals, discount and comment boxes
    QMenu *PopupMenu1 = nullptr;
    bool m_shown = false;
};
