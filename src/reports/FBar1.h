// "Print Consecutive Barcode": the first and last reference of a run of
// labels, read back as whole numbers after OK, of any length: a reference
// may hold more digits than any number type.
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

    // Read after OK, as reports::wholeNumber gives them.
    QString BarcodeFrom = QStringLiteral("0");
    QString BarcodeTo = QStringLiteral("0");
    bool OnlyItemsInDatabase = false;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TFBar1> ui;
};
