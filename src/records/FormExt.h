// The day prices 8 to 30 of the category being entered; they are saved or
// dropped with the category.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormExt;
}

class TFormExt : public QDialog {
    Q_OBJECT
public:
    explicit TFormExt(QWidget *parent = nullptr);
    ~TFormExt() override;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TFormExt> ui;
};
