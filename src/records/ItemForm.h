// The rental item search "Select Item": a list of the rental items that
// narrows as the three filters are typed into. In select mode OK hands back
// the chosen item; in details mode it opens the item in the editor.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFItems;
}
class StoreContext;
namespace storedb {
class DataSource;
class Query;
} // namespace storedb
namespace records {
class FilterPanel;
}

class TFItems : public QDialog {
    Q_OBJECT
public:
    explicit TFItems(StoreContext &store, QWidget *parent = nullptr);
    ~TFItems() override;

    // Set before the dialog is shown.
    int Mode = 1;                // 1 select; any other value details
    bool CheckAvailable = false; // select mode: only "Available" or "For Sale"
    bool ForSaleOnly = false;    // only items whose STATE is 1
    // Results, read after OK.
    QString StateFilter;
    QString SelectedRef;
    int SelectedFilmID = 0;

    QPushButton *OkButton() const;
    storedb::Query *Item;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Button1Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TFItems> ui;
    storedb::DataSource *DataSource1;
    records::FilterPanel *m_filters;
};
