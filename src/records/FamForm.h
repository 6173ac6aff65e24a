// The family members of the main form's current customer, for whom the
// counter can record a rental on the customer's account.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFamForm;
}
namespace storedb {
class DataSet;
class DataSource;
class Table;
}

class TFamForm : public QDialog {
    Q_OBJECT
public:
    explicit TFamForm(QWidget *parent = nullptr);
    ~TFamForm() override;

    // FAMILY, following the main form's current customer.
    storedb::Table *Table1;

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    void Table1BeforePost(storedb::DataSet &dataSet);

    std::unique_ptr<Ui::TFamForm> ui;
    storedb::DataSource *DataSource1;
};
