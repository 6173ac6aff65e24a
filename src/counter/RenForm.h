// The renew screen: one member's rentals out, extended row by row over the
// store's calendar and category prices, with the running totals, the
// family member, a comment and the payment that stores the extensions. The
// member's unlimited plan is tested (and renewed when due) as the screen
// opens; under a paid-up plan extensions cost nothing.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "core/money.h"
#include "counter/renewaldata.h"

namespace Ui {
class TRenForm;
}
class QTreeWidget;
class StoreContext;
namespace storedb {
class DataSource;
class Field;
class Query;
} // namespace storedb

class TRenForm : public QDialog {
    Q_OBJECT
public:
    TRenForm(StoreContext &store, qint32 subsid, QWidget *parent = nullptr);
    ~TRenForm() override;

    Money Subtotal;
    Money Tax1Total;
    Money Tax2Total;
    Money Total;
    bool HasRenewals = false;
    bool UnlimitedPlan = false;
    const qint32 SubsID;

    const std::vector<counter::rendat> &Rows() const { return m_rows; }
    QTreeWidget *ListView1() const;
    // What the payment stores.
    counter::RenewalPaymentInput PaymentInput() const;

    void LoadRentedItems();
    void UpdateTotals();
    // Extends the selected rows by `days`; the days dialog has been answered.
    void ExtendSelected(int days);

public slots:
    void Button1Click();  // Extend
    void Button10Click(); // Returns
    void Button2Click();  // Take Payment

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void ShowPhoto();
    void FillFamily();
    storedb::Field *member(const char *column) const;
    // The member's row read afresh.
    void ReadMember();

    std::unique_ptr<Ui::TRenForm> ui;
    StoreContext &m_store;
    storedb::Query *m_member = nullptr;
    storedb::DataSource *m_memberSource = nullptr;
    std::vector<counter::rendat> m_rows; // in list order
    bool m_shown = false;
};

namespace counter {
// Renew (F11): the member chosen and checked, then the renew screen.
void Renew1Click(StoreContext &store, QWidget *parent);
} // namespace counter
