// The line price entry: shows one line of the rental screen and takes a new
// price for it, refusing a text that is not a number and a price below zero.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TDiscForm;
}
class QLineEdit;

class TDiscForm : public QDialog {
    Q_OBJECT
public:
    explicit TDiscForm(QWidget *parent = nullptr);
    ~TDiscForm() override;

    QLineEdit *Edit1() const; // the line's reference, read-only
    QLineEdit *Edit2() const; // the line's description, read-only
    QLineEdit *Edit3() const; // the price

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TDiscForm> ui;
};
