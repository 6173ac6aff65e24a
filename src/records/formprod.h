// The product editor: one PRODUCTS row edited in place through the store's
// ProdSource, with the cost and discount rules of its boxes. The
// command that opens it posts or cancels the row.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TProdForm;
}
class StoreContext;

class TProdForm : public QDialog {
    Q_OBJECT
public:
    explicit TProdForm(StoreContext &store, QWidget *parent = nullptr);
    ~TProdForm() override;

    // The category list: the categories the products have now.
    void FillCategories();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Button1Click();
    void DBEdit3Exit();
    void DBEdit4Exit();
    void DBEdit6Exit();
    void DBEdit22Exit();
    void DBEdit23Exit();

private:
    bool checkAmounts();
    StoreContext &m_store;
    std::unique_ptr<Ui::TProdForm> ui;
};

namespace records {

// Opens the product with that PRODID in the editor and posts or cancels it.
void editProduct(StoreContext &store, QWidget *parent, int prodId);
// Deletes the product with that PRODID after the question; its SALES rows stay.
void deleteProduct(StoreContext &store, int prodId);

} // namespace records
