// The product number and quantity: in sale mode it checks the number and the
// stock and hands both back; in stock adjustment mode it adds the quantity to
// the product's stock level, one product after another.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TSaleSForm;
}
class StoreContext;

class TSaleSForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaleSForm(StoreContext &store, QWidget *parent = nullptr);
    ~TSaleSForm() override;

    int Mode = 1; // 1 sale, 2 stock adjustment
    QString ProductID;
    int Qty = 0;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Button1Click();
    void OKClick();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TSaleSForm> ui;
};
