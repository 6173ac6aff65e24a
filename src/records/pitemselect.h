// The product search "Select Product": a list of the products that narrows
// as the three filters are typed into; OK hands back the chosen product's
// number.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFProds;
}
class StoreContext;
namespace storedb {
class DataSource;
class Query;
} // namespace storedb
namespace records {
class FilterPanel;
}

class TFProds : public QDialog {
    Q_OBJECT
public:
    explicit TFProds(StoreContext &store, QWidget *parent = nullptr);
    ~TFProds() override;

    // The chosen product's ID, read after OK.
    QString SelectedProductID;
    storedb::Query *Item;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();

private:
    std::unique_ptr<Ui::TFProds> ui;
    storedb::DataSource *DataSource1;
    records::FilterPanel *m_filters;
};
