// The month of the birthday mailing. Made once and kept: the choice stays
// for next time; it starts on the current month. It has no Cancel.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFBirthMonth;
}

class TFBirthMonth : public QDialog {
    Q_OBJECT
public:
    explicit TFBirthMonth(QWidget *parent = nullptr);
    ~TFBirthMonth() override;

    // The chosen month, January = 1.
    int Month() const;

private:
    std::unique_ptr<Ui::TFBirthMonth> ui;
};
