// The log-in dialog: the worker's ID and password.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TPassForm;
}
class QLineEdit;

class TPassForm : public QDialog {
    Q_OBJECT
public:
    explicit TPassForm(QWidget *parent = nullptr);
    ~TPassForm() override;

    QLineEdit *Firstname() const;
    QLineEdit *Pass1() const;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TPassForm> ui;
};
