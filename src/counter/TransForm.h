// The details of one stored transaction, read-only but for its comment:
// member, worker, date, totals, every line, the payment, and the reprint of
// its receipt.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TTransForm;
}
class QTreeWidget;
class QPlainTextEdit;
class StoreContext;

class TTransForm : public QDialog {
    Q_OBJECT
public:
    TTransForm(StoreContext &store, int transId, QWidget *parent = nullptr);
    ~TTransForm() override;

    const int TransId;

    // Fills the form for TransId.
    void Fill();

    QTreeWidget *ListView1() const;
    QPlainTextEdit *Memo1() const;

public slots:
    void Button3Click(); // Update
    void Button4Click(); // View Payment Info
    void Button2Click(); // Reprint Receipt

private:
    std::unique_ptr<Ui::TTransForm> ui;
    StoreContext &m_store;
};

namespace counter {
// View Transaction and Reprint Receipt: the picker, then the details of the
// chosen transaction.
void ViewTransaction1Click(StoreContext &store, QWidget *parent);
} // namespace counter
