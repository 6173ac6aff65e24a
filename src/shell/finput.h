// The one-line input dialog: the payment dialog asks through it for a cheque,
// card or gift-certificate number.
#pragma once

#include <memory>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Ui {
class FInput;
}

class TFInput : public QDialog {
    Q_OBJECT
public:
    explicit TFInput(QWidget *parent = nullptr);
    ~TFInput() override;

    // Cancel, Escape and the close box end it with ui::mrCancel; OK with
    // ui::mrOk.
    void reject() override;

    // A caller sets the prompt (Label1), the starting text and the longest
    // answer (Edit1) and reads the answer after OK: some text besides
    // blanks, every letter of the store's code page.
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::FInput> ui;
};
