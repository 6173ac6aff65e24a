// The details of one stored transaction, read-only but for its comment:
// member, worker, date, totals, every line, the payment, and the reprint of
// its receipt.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TTransForm;
}
class QTreeWidget;
class QPlainTextEdit;

class TTransForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransForm(QWidget *parent = nullptr);
    ~TTransForm() override;

    int TransId = 0; // set by the creator before any use

    // Fills the form for TransId.
    void Fill();

    QTreeWidget *ListView1() const;
    QPlainTextEdit *Memo1() const;

public slots:
    void Button3Click(); // Update
    void Button4Click(); // View Payment Info
    void Button2Click(); // Reprint Receipt

private:
    std::unique_ptr<Ui::TTransForm> ui;
};
