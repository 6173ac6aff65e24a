// "Add Prepaid rentals": how many prepaid rentals the member buys and their
// price; the dialog shows the two taxes on the price and the total. It
// writes nothing: the rental screen reads the answers after OK.
#pragma once

#include <limits>
#include <memory>

#include <QDialog>

#include "core/money.h"
#include "counter/pricing/lineprice.h"

namespace Ui {
class TPointForm;
}
class QLabel;
class QLineEdit;

class TPointForm : public QDialog {
    Q_OBJECT
public:
    TPointForm(const counter::TaxRates &rates, QWidget *parent = nullptr);
    ~TPointForm() override;

    qint32 Count = 0;
    Money Amount;
    Money Tax1;
    Money Tax2;
    // The most that may be bought: the member's prepaid count must still
    // fit its column.
    qint64 CountLimit = std::numeric_limits<qint32>::max();

    QLineEdit *Edit(int number) const; // Edit1 ... Edit5
    QLabel *Label3() const;
    QLabel *Label4() const;

public slots:
    void Edit2Change();
    void Button1Click();

private:
    std::unique_ptr<Ui::TPointForm> ui;
    counter::TaxRates m_rates;
};
