// The comment on the main form's current customer, read-only.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TCusComments;
}

class TCusComments : public QDialog {
    Q_OBJECT
public:
    explicit TCusComments(QWidget *parent = nullptr);
    ~TCusComments() override;

private:
    std::unique_ptr<Ui::TCusComments> ui;
};
