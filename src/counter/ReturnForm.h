// The return of rented items one at a time, by reference: each item's open
// rental names the member, and a late item's fine is charged on request.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TReturnForm;
}
class QLineEdit;
class QTreeWidget;
class StoreContext;

class TReturnForm : public QDialog {
    Q_OBJECT
public:
    explicit TReturnForm(StoreContext &store, QWidget *parent = nullptr);
    ~TReturnForm() override;

    QLineEdit *Edit1() const;
    QTreeWidget *ListView1() const;

public slots:
    void Button2Click();

private:
    std::unique_ptr<Ui::TReturnForm> ui;
    StoreContext &m_store;
};

namespace counter {
// Return Item (F8): items returned one at a time by reference.
void SpeedButton6Click(StoreContext &store, QWidget *parent);
} // namespace counter
