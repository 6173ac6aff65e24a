// The account of one member, given by SUBSID: every account row with its
// taxes, the totals by kind and the balance they give, less the rows a
// rental in progress will settle; a row's whole transaction can be voided
// from here.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QList>

#include "core/money.h"
#include "shell/accountitem.h"

namespace Ui {
class TFAcc;
}
class StoreContext;

class TFAcc : public QDialog {
    Q_OBJECT
public:
    // pending: the account items a rental in progress will settle; they are
    // not listed and count in no total.
    TFAcc(StoreContext &store, int subsid, QList<accdat> pending, QWidget *parent = nullptr);
    ~TFAcc() override;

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

    StoreContext &m_store;
    const int m_subsid;
    const QList<accdat> m_pending;
    std::unique_ptr<Ui::TFAcc> ui;
    std::vector<accdat> m_rows; // one per list row, in list order
};
