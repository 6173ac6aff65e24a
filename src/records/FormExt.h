// The day prices 8 to 30 of the category being entered; they are saved or
// dropped with the category.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormExt;
}
class StoreContext;

class TFormExt : public QDialog {
    Q_OBJECT
public:
    explicit TFormExt(StoreContext &store, QWidget *parent = nullptr);
    ~TFormExt() override;

    void done(int result) override;

private slots:
    void Button1Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TFormExt> ui;
};
