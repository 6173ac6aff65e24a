// The transaction picker: one stored transaction chosen by its number.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TSelTrans;
}
class QComboBox;
class StoreContext;

class TSelTrans : public QDialog {
    Q_OBJECT
public:
    explicit TSelTrans(StoreContext &store, QWidget *parent = nullptr);
    ~TSelTrans() override;

    int TransId = 0; // valid after OK
    QComboBox *ComboBox1() const;

public slots:
    void Button1Click();

private:
    void FormCreate(StoreContext &store);
    std::unique_ptr<Ui::TSelTrans> ui;
};
