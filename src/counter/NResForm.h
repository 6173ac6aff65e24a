// The reservation dialog: a member (by number or name search), a rental
// item (by reference or search), the required date and the period. Its OK
// checks the store's calendar and the item's other reservations and state;
// it writes nothing: the caller stores the reservation it hands back.
#pragma once

#include <memory>

#include <QDialog>

#include "counter/reservations.h"

namespace Ui {
class TNResForm;
}
class QComboBox;
class QDateEdit;
class QLineEdit;
class StoreContext;

class TNResForm : public QDialog {
    Q_OBJECT
public:
    explicit TNResForm(StoreContext &store, QWidget *parent = nullptr);
    ~TNResForm() override;

    // The required date the dialog opens on; the period stays "1 day".
    void SetRequiredDate(const QDate &date);
    // A member known from before (SUBSID and the number shown).
    void SetMember(qint32 subsid, const QString &idText);

    // After OK: the reservation to store.
    counter::NewReservation Reservation;
    qint32 CustID = 0; // the member chosen so far, 0 for none
    qint32 FilmID = 0; // the item chosen so far, 0 for none

    QLineEdit *Edit1() const;
    QLineEdit *Edit2() const;
    QDateEdit *DateTimePicker1() const;
    QComboBox *ComboBox1() const;

public slots:
    void Button1Click(); // member by name
    void Button2Click(); // item by search
    void Button3Click(); // OK
    // Look the typed number up; false when it was refused.
    bool Edit1Enter();
    bool Edit2Enter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void DateTimePicker1Change();
    void ComboBox1Change(int index);

private:
    void ShowMember(qint32 subsid);
    void ShowItem(qint32 filmid);

    // A number typed since the last look-up: what it names is not chosen
    // yet, and OK looks it up first.
    bool m_memberTyped = false;
    bool m_itemTyped = false;

    std::unique_ptr<Ui::TNResForm> ui;
    StoreContext &m_store;
};

namespace counter {
// Reservations > New Reservation (F6): the dialog, then the stored row and
// "Reservation complete!".
void SpeedButton4Click(StoreContext &store, QWidget *parent);
} // namespace counter
