// One rental category's name, late fee, day prices 1 to 7, weekend price and
// default days, over the pending row of the store's MediaCategory; the
// caller posts or cancels the row.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TNCatForm;
}
class StoreContext;

class TNCatForm : public QDialog {
    Q_OBJECT
public:
    explicit TNCatForm(StoreContext &store, QWidget *parent = nullptr);
    ~TNCatForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Button2Click();
    void NCatFormClick();
    void Button1Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TNCatForm> ui;
};
