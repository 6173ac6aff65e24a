// The entry dialog of one worker: log-in ID, names, password and the ten
// privileges. The staff list fills it, shows it and reads it back after OK.
#pragma once

#include <memory>

#include <QDialog>
#include <QString>

namespace Ui {
class TWorkerEntryForm;
}
namespace storedb {
class Query;
}
class QCheckBox;
class QLineEdit;
class StoreContext;

class TWorkerEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TWorkerEntryForm(StoreContext &store, QWidget *parent = nullptr);
    ~TWorkerEntryForm() override;

    // The ID of the worker being edited; empty for a new worker.
    QString OldID;

    QLineEdit *Edit1() const;
    QLineEdit *FirstName() const;
    QLineEdit *LastName() const;
    QLineEdit *Pass1() const;
    QLineEdit *Pass2() const;
    // CheckBox1 to CheckBox10 by number.
    QCheckBox *CheckBox(int number) const;

private slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TWorkerEntryForm> ui;
    storedb::Query *Query1;
};
