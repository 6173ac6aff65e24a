// The family members of one customer, given by SUBSID, for whom the counter
// can record a rental on the customer's account.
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
class StoreContext;

class TFamForm : public QDialog {
    Q_OBJECT
public:
    TFamForm(StoreContext &store, int subsid, QWidget *parent = nullptr);
    ~TFamForm() override;

    // FAMILY, the customer's rows only.
    storedb::Table *Table1;

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    void Table1BeforePost(storedb::DataSet &dataSet);

    StoreContext &m_store;
    const int m_subsid;
    std::unique_ptr<Ui::TFamForm> ui;
    storedb::DataSource *DataSource1;
};
