// The customer name search "Select Customer": up to three filters that
// search as the worker types, over a grid of the matching customers.
#pragma once

#include <memory>

#include <QDialog>
#include <QString>

namespace Ui {
class TForm2;
}
class StoreContext;
namespace storedb {
class Query;
class DataSource;
}
namespace records {
class FilterPanel;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(StoreContext &store, QWidget *parent = nullptr);
    ~TForm2() override;

    // The chosen customer's number (ID) and SUBSID; meaningful only after OK.
    QString SelectedID;
    int SelectedSubsID = -1;

    // The dialog's own query of the matching customers.
    storedb::Query *Subscribers;

    // The statement and the texts one filter pass would run with the
    // current filters: for tests and the benchmark.
    QString FilterSql(QStringList *texts) const;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();

private:
    std::unique_ptr<Ui::TForm2> ui;
    storedb::DataSource *DataSource1;
    records::FilterPanel *m_filters;
    bool m_shown = false;
};
