// The rental period dialog "Days": a period of 1 to 7 days from a list (and
// "Weekend" where the rental screen adds it) or, for a worker with the
// extended right, a number of days or a due date. It computes nothing; the
// caller reads its choice after OK (choice()) and turns it into a period.
#pragma once

#include <memory>

#include <QDialog>

#include "counter/pricing/calendar.h"

namespace Ui {
class TFDays;
}
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class StoreContext;

class TFDays : public QDialog {
    Q_OBJECT
public:
    // The extended panel is open to a worker with the extended right.
    explicit TFDays(const StoreContext &store, QWidget *parent = nullptr);
    ~TFDays() override;

    bool Extended = false;  // the extended panel is shown
    bool DaysTyped = false; // the extended count came last from the days box

    QComboBox *ComboBox1() const;
    QCheckBox *CheckBox1() const;
    QLineEdit *Edit1() const;
    QDateEdit *DateTimePicker1() const;

    // What the dialog holds, for counter::periodFromDaysDialog.
    counter::DaysDialogChoice choice() const;

public slots:
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void UpDown1ChangingEx(int position);
    void Edit1Change(const QString &text);
    void DateTimePicker1Change(const QDate &date);

private:
    std::unique_ptr<Ui::TFDays> ui;
    bool m_offersDefault = true; // the short view shows the check box
};
