// The rental categories: the list with Add, Edit, Delete and Assign. Each
// category owns the POINTS column "a" + CATID, added and dropped in the same
// transaction as its row. The list is also the category picker of the item
// editor and the import: they read the row of MediaCategory it leaves
// current when it closes with OK.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TCatForm;
}
class StoreContext;
namespace storedb {
class Query;
class Table;
} // namespace storedb

class TCatForm : public QDialog {
    Q_OBJECT
public:
    explicit TCatForm(StoreContext &store, QWidget *parent = nullptr);
    ~TCatForm() override;

    // The table it works on: the store's MediaCategory.
    storedb::Table *CategoryTable = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void InsertClick();
    void EditClick();
    void Button4Click();
    void Button2Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TCatForm> ui;
};
