// The bulk return: one member's open rentals with their late fees; the
// ticked rows are returned together and their fees charged to the member's
// account as one late-fee transaction.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "counter/returndata.h"

namespace Ui {
class TRetForm;
}
class QTreeWidget;
class StoreContext;

namespace counter {
// The return settings in force: the store's closed weekdays, the tax rates,
// offer 1 and the logged-in worker.
ReturnSettings currentReturnSettings(StoreContext &store);
// Bulk Return (F10): the member chosen, then that member's open rentals.
void BulkReturn1Click(StoreContext &store, QWidget *parent);
} // namespace counter

// One list row's data.
struct RetDat {
    qint32 logid = 0;
    qint32 catid = 0;
    QString ref;
    Money fee; // before taxes; 0 when the row shows "none"
    QString title;
};

class TRetForm : public QDialog {
    Q_OBJECT
public:
    explicit TRetForm(StoreContext &store, QWidget *parent = nullptr);
    ~TRetForm() override;

    QString SubsIdText;
    void LoadRentals(const QString &subsIdText);

    QTreeWidget *ChoiceView() const;
    const std::vector<RetDat> &Rows() const { return m_rows; }

public slots:
    void OkClick();
    void CheckBox1Click();

private:
    std::unique_ptr<Ui::TRetForm> ui;
    StoreContext &m_store;
    std::vector<RetDat> m_rows; // in list order
};
