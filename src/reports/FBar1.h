// "Print Consecutive Barcode": the first and last reference of a run of
// labels, read back as whole numbers after OK.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFBar1;
}

class TFBar1 : public QDialog {
    Q_OBJECT
public:
    explicit TFBar1(QWidget *parent = nullptr);
    ~TFBar1() override;

    // Read after OK.
    qint64 BarcodeFrom = 0;
    qint64 BarcodeTo = 0;
    bool OnlyItemsInDatabase = false;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TFBar1> ui;
};
