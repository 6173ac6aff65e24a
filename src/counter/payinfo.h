// The payment dialog "Payment Information": the amount due spread over cash,
// cheque, cards, a charge to the member's account and a gift certificate,
// with a payment onto the account at the same time; the tendered total, what
// is still due and the change follow each box. It writes nothing: the
// calling screen reads the answers after Accept. The transaction view shows
// a stored payment in it read-only (view mode).
#pragma once

#include <memory>

#include <QDialog>

#include "core/money.h"
#include "counter/tenders.h"

namespace Ui {
class Tfpayinfo;
}
class QLabel;
class TFInput;
class QLineEdit;
class QPushButton;

class Tfpayinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfpayinfo(QWidget *parent = nullptr);
    ~Tfpayinfo() override;

    // The total the payment must cover; set before the dialog is shown.
    Money AmountDue;
    // True while taking a payment; false when a stored one is only shown.
    bool PaymentMode = true;

    void RecalcTotals();
    // The view use: computes nothing, Accept hidden, Cancel reads "&Close",
    // every box disabled; the caller fills the boxes and labels.
    void SetViewMode();
    // The tenders as every payment path stores them: the amounts as the
    // boxes read, the tendered total and the change as last computed, the
    // numbers as typed.
    counter::PaymentAnswers Answers() const;

    // Controls the callers fill or read.
    QLineEdit *Edit1() const; // cash
    QLineEdit *Edit2() const; // change
    QLineEdit *Edit3() const; // cheque
    QLineEdit *Edit4() const; // debit card
    QLineEdit *Edit5() const; // credit card
    QLineEdit *Edit6() const; // charge to account
    QLineEdit *Edit7() const; // payment onto account
    QLineEdit *Edit8() const; // gift certificate
    QLineEdit *Edit9() const; // tendered
    QLabel *Label(int number) const; // Label8 ... Label27 by number
    QPushButton *Button1() const;
    QPushButton *Button2() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();
    void Edit1Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Edit5Exit();
    void Edit6Exit();
    void Edit7Exit();
    void Edit8Exit();

private:
    // An amount box's value, as the dialog reads amounts.
    static Money BoxAmount(const QLineEdit *box);
    QString BoxCaption(const QLineEdit *box) const;
    // An amount beyond the typed amounts' limit is refused with a message
    // naming the box, which then reads 0.00 and keeps the focus.
    bool RefuseTooLarge(QLineEdit *box);
    // The box written back as "####0.00"; its value.
    Money FormatBox(QLineEdit *box);
    // Cash, charge and payment on account: a value not above 0 shows "0.00".
    void AmountExit(QLineEdit *box);
    // Cheque, cards and gift certificate: an amount above 0 asks its number,
    // which the prompt takes only as long as `longest` characters.
    void TenderExit(QLineEdit *box, QLabel *number, const QString &prompt, int longest);
    void LeaveBox(QLineEdit *box);
    void EnterKey(QLineEdit *box);

    std::unique_ptr<Ui::Tfpayinfo> ui;
    // The one-line input dialog that asks a tender's number, made the first
    // time it is needed and kept as the dialog's child.
    TFInput *FInput = nullptr;
    bool m_leaving = false;
    Money m_tendered;
    Money m_change;
    Money m_due;
};
