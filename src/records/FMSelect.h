// The member number dialog: the worker types or scans a customer number and
// gets the customer's SUBSID back; the name search is one key away.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFMSelect;
}
class StoreContext;

class TFMSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFMSelect(StoreContext &store, QWidget *parent = nullptr);
    ~TFMSelect() override;

    // SUBSID of the confirmed customer; meaningful only after OK.
    int SubsID = -1;

private slots:
    void Button1Click();
    void Button2Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TFMSelect> ui;
};
