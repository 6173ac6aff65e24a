// The items a customer has out now, newest transaction first, with their
// due dates. The caller sets the parameter d1 of Query2 to the customer's
// SUBSID and opens it before showing the dialog.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormCRent;
}
class StoreContext;
namespace storedb {
class DataSource;
class Query;
}

class TFormCRent : public QDialog {
    Q_OBJECT
public:
    explicit TFormCRent(StoreContext &store, QWidget *parent = nullptr);
    ~TFormCRent() override;

    storedb::Query *Query2;

private:
    std::unique_ptr<Ui::TFormCRent> ui;
    storedb::DataSource *DataSource1;
};
