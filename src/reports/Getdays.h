// The number of days (1 to 365) by which rentals must be overdue for the
// overdue mailing. Made once and kept: the last number stays for next time.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFGetDays;
}

class TFGetDays : public QDialog {
    Q_OBJECT
public:
    explicit TFGetDays(QWidget *parent = nullptr);
    ~TFGetDays() override;

    int Days = 1;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TFGetDays> ui;
};
