// The customer editor "Add/Edit Customer": it edits the main form's current
// Subscribers row in place, which the command that opened it has put into
// insert or edit state and posts or cancels afterwards. Besides the row it
// shows the photograph, the rentals out and the balance, and opens the
// customer's side dialogs.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

namespace Ui {
class TSubsForm;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSubsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSubsForm(QWidget *parent = nullptr);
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
    qint64 CurrentSubsID() const;
    void ShowBalance();

    std::unique_ptr<Ui::TSubsForm> ui;
    int m_planShown = 0;
};

// The photograph file the webcam writes for a customer number: "cust", the
// number without blanks at its ends and without path characters, ".bmp", in
// the member-photo folder.
QString memberPhotoPath(const QString &folder, const QString &customerNumber);

namespace records {

// The customer editor on the main form's current customer: puts the row into
// edit, shows it with the card and the plan, and on OK writes them back and
// posts; otherwise cancels the edit.
void editCurrentCustomer(QWidget *owner);

} // namespace records
