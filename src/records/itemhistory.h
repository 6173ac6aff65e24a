// Who rented one disc reference and when, newest first.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFItemHistory;
}
class StoreContext;
namespace storedb {
class Query;
}

class TFItemHistory : public QDialog {
    Q_OBJECT
public:
    // The rentals of the reference ":ref" with their member, newest first.
    static const QString kHistorySql;

    explicit TFItemHistory(StoreContext &store, QWidget *parent = nullptr);
    ~TFItemHistory() override;

    // The rentals of the reference in its parameter "ref"; the caller sets
    // it and opens the query.
    storedb::Query *Query1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFItemHistory> ui;
};
