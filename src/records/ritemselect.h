// The item number dialog: a typed or scanned reference of a rental item, or
// the number of a product, turned into the row's key.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFRISelect;
}
class StoreContext;

class TFRISelect : public QDialog {
    Q_OBJECT
public:
    explicit TFRISelect(StoreContext &store, QWidget *parent = nullptr);
    ~TFRISelect() override;

    int Mode = 1;             // 1 rental items; any other value products
    bool ForSaleOnly = false; // rental items for sale (STATE 1) only
    int SelectedID = 0;       // FILMID or PRODID; meaningful only after OK

private slots:
    void Button1Click();
    void Button2Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TFRISelect> ui;
};
