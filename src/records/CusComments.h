// The comment on one customer, given by SUBSID, read-only.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TCusComments;
}
class StoreContext;

class TCusComments : public QDialog {
    Q_OBJECT
public:
    TCusComments(StoreContext &store, int subsid, QWidget *parent = nullptr);
    ~TCusComments() override;

private:
    std::unique_ptr<Ui::TCusComments> ui;
};
