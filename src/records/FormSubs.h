// The customer editor "Add/Edit Customer": it edits the store's Subscribers
// row in place, which the command that opened it has moved to the customer
// and put into insert or edit state, and posts or cancels afterwards. Besides
// the row it shows the photograph, the rentals out and the balance, and
// opens the customer's side dialogs, each for the SUBSID it was given.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QList>

#include "shell/accountitem.h"

namespace Ui {
class TSubsForm;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StoreContext;

class TSubsForm : public QDialog {
    Q_OBJECT
public:
    // subsid: the customer's key, 0 for a new customer; pending: the account
    // items a rental in progress will settle, left out of the account status.
    TSubsForm(StoreContext &store, int subsid, QWidget *parent = nullptr, QList<accdat> pending = {});
    ~TSubsForm() override;

    // The controls the callers fill and read.
    QLineEdit *Edit1() const;     // the card number, deciphered
    QComboBox *ComboBox1() const; // the plan: RPLAN
    QLabel *Image1() const;
    QPushButton *Button3() const; // rental history
    QPushButton *Button4() const; // family members
    QPushButton *Button6() const; // account status
    QPushButton *Button7() const; // current rentals

    // Shows the picture file in the picture area; false (and the area
    // empty) when it cannot be read.
    bool LoadPicture(const QString &path);

    // The open-picture dialog of "&Edit Picture..." ("" when cancelled);
    // tests replace it.
    std::function<QString()> ChoosePicture;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();
    void ComboBox1Change(int index);
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();

private:
    void ShowBalance();
    // False, with the reason said, when the customer number is blank or
    // another customer's.
    bool NumberFree(const QString &number);

    StoreContext &m_store;
    const int m_subsid;
    const QList<accdat> m_pending;
    std::unique_ptr<Ui::TSubsForm> ui;
    int m_planShown = 0;
};

// The photograph file the webcam writes for a customer number: "cust", the
// number without blanks at its ends and without path characters, ".bmp", in
// the member-photo folder.
QString memberPhotoPath(const QString &folder, const QString &customerNumber);
