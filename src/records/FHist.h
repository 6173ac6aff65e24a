// A customer's rental history: every item rented, newest transaction first,
// with whether and when it came back. The caller sets the parameter id of
// Query1 to the customer's SUBSID and opens it before showing the dialog.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFHist;
}
class StoreContext;
namespace storedb {
class DataSet;
class DataSource;
class Query;
}

class TFHist : public QDialog {
    Q_OBJECT
public:
    explicit TFHist(StoreContext &store, QWidget *parent = nullptr);
    ~TFHist() override;

    storedb::Query *Query1;

private:
    void Query1CalcFields(storedb::DataSet &dataSet);

    std::unique_ptr<Ui::TFHist> ui;
    storedb::DataSource *DataSource1;
};
