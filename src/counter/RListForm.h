// The reservation list: the reservations whose required date lies in a
// date range (the database applies it), new reservations for one member
// after another, and the delete of one.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "counter/reservations.h"

namespace Ui {
class TRListForm;
}
class QDateEdit;
class QTableView;
class StoreContext;

class TRListForm : public QDialog {
    Q_OBJECT
public:
    explicit TRListForm(StoreContext &store, QWidget *parent = nullptr);
    ~TRListForm() override;

    QDateEdit *Date1() const;
    QDateEdit *Date2() const;
    QTableView *DBGrid1() const;
    const std::vector<counter::ReservationRow> &Rows() const { return m_rows; }

public slots:
    void Button1Click(); // New...
    void Button3Click(); // Delete...
    void Date1Change();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // Reads the rows of the range into the grid.
    void Reload();

    std::unique_ptr<Ui::TRListForm> ui;
    StoreContext &m_store;
    std::vector<counter::ReservationRow> m_rows;
    class Model;
    Model *m_model = nullptr;
    bool m_shown = false;
};

namespace counter {
// Reservations > Reservation List (and the tool button, and the rental
// screen's RESERVE ITEM): the list, shown modally.
void SpeedButton1Click(StoreContext &store, QWidget *parent);
} // namespace counter
