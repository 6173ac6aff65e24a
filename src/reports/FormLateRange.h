// "Late Rentals Report": how late a rental must be to be listed, in days
// (a week, 30 days, a number typed, or every late rental). Made once with
// the reports data module and kept, so the last choice stays selected.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormLateRange;
}

class TFormLateRange : public QDialog {
    Q_OBJECT
public:
    explicit TFormLateRange(QWidget *parent = nullptr);
    ~TFormLateRange() override;

    // The most days the number box takes: a hundred years.
    static constexpr int MaxDays = 36500;

    // The chosen threshold, read after OK: 7, 30, the number typed, or 0.
    int Days() const;

private slots:
    void Button1Click();
    void RadioClick();

private:
    // The number box as a whole number from 0 to MaxDays; -1 when it is not one.
    int TypedDays() const;

    std::unique_ptr<Ui::TFormLateRange> ui;
};
