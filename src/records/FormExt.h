// The day prices 8 to 30 of the category being entered; they are saved or
// dropped with the category. Cancel puts back the prices the dialog opened
// with.
#pragma once

#include <memory>

#include <QDialog>
#include <QVariantList>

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
    QVariantList m_opened; // DAY8 to DAY30 as the dialog found them
    std::unique_ptr<Ui::TFormExt> ui;
};
