// "Print Item Barcodes": the rental items to print labels for, collected by
// reference or by search, kept sorted by reference; the references are read
// back after OK.
#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

namespace Ui {
class TFItemBarc;
}
class StoreContext;

class TFItemBarc : public QDialog {
    Q_OBJECT
public:
    explicit TFItemBarc(StoreContext &store, QWidget *parent = nullptr);
    ~TFItemBarc() override;

    // The chosen references in the list's order, read after OK.
    QStringList References() const;
    // Adds the item of that reference as "&Add" does, warnings included.
    void AddReference(const QString &text);

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

private:
    StoreContext &m_store;
    std::unique_ptr<Ui::TFItemBarc> ui;
};
