// The staff list: the store's workers with their log-in IDs, passwords and
// rights, added, changed and removed through the entry dialog.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TWorkersForm;
}
namespace storedb {
class Table;
}
class StoreContext;
class TWorkerEntryForm;

class TWorkersForm : public QDialog {
    Q_OBJECT
public:
    // Lists and edits the store's workers.
    explicit TWorkersForm(StoreContext &store, QWidget *parent = nullptr);
    ~TWorkersForm() override;

    // The table it edits: the store's Workers.
    storedb::Table *WorkersTable = nullptr;

private slots:
    void DeleteClick();
    void InsertClick();
    void Button2Click();
    void FormClose();

private:
    // Writes the entry dialog into the pending row of the table.
    void WriteRow(TWorkerEntryForm *entry, bool inserting);
    // Posts the pending row; a refused post cancels it and says why.
    bool PostRow();

    StoreContext &m_store;
    std::unique_ptr<Ui::TWorkersForm> ui;
};
