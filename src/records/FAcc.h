// The account of the main form's current member: every account row with its
// taxes, the totals by kind and the balance they give; a row's whole
// transaction can be voided from here.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "shell/MainForm.h"

namespace Ui {
class TFAcc;
}

class TFAcc : public QDialog {
    Q_OBJECT
public:
    explicit TFAcc(QWidget *parent = nullptr);
    ~TFAcc() override;

    // The counter's void of a whole transaction by its TRANSID. Until the
    // counter provides it, "Void Item..." stays disabled.
    static std::function<void(int transId)> VoidTransaction;

    // Totals of the listed rows.
    Money Credits, LateFees, Debits, Tax1Total, Tax2Total;
    // Credits less late fees, debits and both taxes.
    Money Balance() const;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button2Click();

private:
    void LoadList();

    std::unique_ptr<Ui::TFAcc> ui;
    std::vector<accdat> m_rows; // one per list row, in list order
};
