// The rental screen: one member's rentals, sales of rental items, products
// and prepaid purchases put together line by line, with the member panel,
// the running totals, the transaction discount and the pole display. Every
// price, due date, offer and total comes from the pricing core; the screen
// reads the store, asks the clerk and shows the result.
#pragma once

#include <memory>

#include <QDialog>

#include "core/money.h"
#include "shell/accountitem.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/rentalpricing.h"

namespace Ui {
class TFRent;
}
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class StoreContext;
class TFDays;
namespace counter {
class CounterTotals;
struct FamilyMember;
struct RentalCounts;
struct RentalItem;
struct RentalRecall;
}
namespace storedb {
class DataSource;
class Field;
class Query;
} // namespace storedb

class TFRent : public QDialog {
    Q_OBJECT
public:
    // The screen of member `subsid`, whose row it reads itself.
    TFRent(StoreContext &store, qint32 subsid, QWidget *parent = nullptr);
    ~TFRent() override;

    // The screen's lines, running sums, offer counters and prepaid counts.
    const counter::RentalPricing &Pricing() const { return *m_pricing; }

    Money AccountLinesTotal;
    bool RentalSold = false;
    bool UnlimitedPlan = false;
    bool FirstRental = true;
    // The member served; a recall hands the screen to the held member.
    qint32 SubsID;
    // Account rows of the member that this rental settles; the payment
    // writes them off.
    QList<accdat> PendingAccountItems;

    // Item entry.
    void AddRentalItem(const QString &ref);
    void AddProduct(const QString &id, int qty);
    // Shows the running sums, the discount, tax and total after the discount,
    // and the last change on the pole display. The sums themselves are kept
    // by the pricing core with each change of a line.
    void RefreshTotals();
    void ShowMember();
    void UpdatePrepaid(int n);

    QTreeWidget *ListView1() const;
    QLineEdit *Edit6() const;
    QLineEdit *Edit2() const;
    QLineEdit *Edit3() const;

public slots:
    void Button2Click();          // Remove
    void Button3Click();          // Qty +
    void Button8xClick();         // Qty -
    void ListView1DblClick();     // price entry for the clicked row
    void SearchandAddRentalItem1Click();
    void SearchandaddProduct1Click();
    void BitBtn4Click();          // I Want To
    void Button3xClick();         // Edit Customer Record
    void Button8Click();          // EXIT
    void BitBtn1Click();          // TAKE PAYMENT
    void Edit2Exit();
    void Edit3Exit();
    void Button12Click();         // HOLD
    void Button13Click();         // RECALL
    void Button4Click();          // current rentals
    void Button5Click();          // the member's account
    void Button6Click();          // prepaid rentals bought
    void Button9Click();          // HISTORY
    void Button10Click();         // RETURN

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The steps of the constructor: the member's row opened, the list's
    // columns sized, the "I Want To" menu, and the buttons' keys, states and
    // handlers.
    void OpenMember();
    void SetUpList();
    void SetUpMenu();
    void SetUpButtons();
    void FormShow();
    // The screen handed to the member of a recalled hold, with its lines.
    void ShowRecalled(qint32 subsid, bool unlimitedPlan, counter::RentalRecall &recall, qint32 famid,
                      const QString &comment, double discountPercent);
    void ShowPhoto();
    void FillFamily();
    void ShowCounts();
    void ShowCounts(const counter::RentalCounts &counts);
    // Reads the member's row afresh (opening it the first time).
    void ReadMember();
    void CheckUnlimitedPlan();
    void ShowPrepaid();
    void ChangeQty(int delta);
    bool AskPeriod(const counter::CategoryPrices &category, counter::RentalPeriod &period);
    // A rental item line of this item (by FILMID or reference) is on the
    // screen already.
    bool ItemOnScreen(const QString &ref, qint32 filmid) const;
    void AddSaleLine(const QString &ref, const counter::RentalItem &item);
    void AddRentalLine(const QString &ref, const counter::RentalItem &item);
    // Appends the list row of the pricing core's line `index`.
    QTreeWidgetItem *AppendRow(int index, const QString &caption, const QString &title, const QString &days,
                               const QString &due);
    void ShowAmounts(int index);
    void ProductPoleLines(const QString &name, const counter::transdat &line);
    int RowOf(QTreeWidgetItem *item) const;
    int SelectedRow() const;
    // A column of the member's SUBSCRIBERS row.
    storedb::Field *member(const char *column) const;

    std::unique_ptr<Ui::TFRent> ui;
    StoreContext &m_store;
    storedb::Query *m_member = nullptr;
    storedb::DataSource *m_memberSource = nullptr;
    std::unique_ptr<counter::RentalPricing> m_pricing;
    counter::CounterTotals *m_totals = nullptr; // the totals, discount and comment boxes
    QMenu *PopupMenu1 = nullptr;
    QTreeWidgetItem *ClickedItem = nullptr;
    TFDays *m_days = nullptr;
    bool m_shown = false;
};
