// "Recall Transaction": the held transactions of one screen, newest first,
// to pick one to recall or to delete one. The rental screen lists those of
// a member, the sale screen its own (with no customer column). The dialog
// hands back the chosen HID; the screen reloads it.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TRecForm;
}
class QTableView;
class StoreContext;

namespace counter {
class HeldListModel;
}

class TRecForm : public QDialog {
    Q_OBJECT
public:
    enum Kind { Rentals, Sales };
    TRecForm(StoreContext &store, Kind kind, QWidget *parent = nullptr);
    ~TRecForm() override;

    // The HID chosen with "&Recall".
    int SelectedHid = 0;

    QTableView *DBGrid1() const;
    // The rows read so far (a page at a time, newest first).
    int RowCount() const;

public slots:
    void Button1Click(); // Recall
    void Button3Click(); // Delete

private:
    void Reload();
    int CurrentHid() const;

    std::unique_ptr<Ui::TRecForm> ui;
    StoreContext &m_store;
    Kind m_kind;
    counter::HeldListModel *m_model = nullptr;
};
