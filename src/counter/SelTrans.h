// The transaction picker: one stored transaction chosen by its number, from
// the newest ones listed or typed; a typed number is looked up in the store.
#pragma once

#include <memory>
#include <optional>

#include <QDialog>

namespace Ui {
class TSelTrans;
}
class QComboBox;
class StoreContext;
namespace storedb {
class Connection;
}

class TSelTrans : public QDialog {
    Q_OBJECT
public:
    explicit TSelTrans(StoreContext &store, QWidget *parent = nullptr);
    ~TSelTrans() override;

    int TransId = 0; // valid after OK
    QComboBox *ComboBox1() const;

public slots:
    void Button1Click();

private:
    void FormCreate(StoreContext &store);
    std::optional<int> chosenTransId() const;
    storedb::Connection *m_conn = nullptr;
    std::unique_ptr<Ui::TSelTrans> ui;
};

namespace counter {

// Says that a number has no stored transaction (never there, voided
// meanwhile, or the rows of an earlier release's free renewal).
void noSuchTransaction();

} // namespace counter
