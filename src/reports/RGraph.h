// The two chart windows of the report tree: the store's revenue over a date
// range (TRGraph) and the number of items rented over it (TRGraphs2), one
// bar per month, year or quarter, shown on screen and printed in landscape.
// The figures are read by the window-free functions below, which the
// windows and the tests share.
#pragma once

#include <memory>
#include <vector>

#include <QDate>
#include <QDialog>
#include <QPrinter>
#include <QString>

#include "core/money.h"
#include "shell/reportrange.h"

class QCategoryAxis;
class QChart;
class QGraphicsItem;
class QStackedBarSeries;
class QShowEvent;
class StoreContext;

namespace storedb {
class Connection;
}

namespace Ui {
class TRGraph;
}

namespace reports {

// How the rows of a range fall into bars.
enum class ChartGrouping { Month, Year, Quarter };

// The label of a period: "Jan-2024" (month 1 to 12), "2024", or
// "Q1, 2024" (quarter 1 to 4). Month names are the machine's short names.
QString periodLabel(ChartGrouping grouping, int year, int period);

// One bar of a chart: the label of its period and its figure.
struct RevenueBar {
    QString label;
    Money total; // the sum of the subtotals of the period's transactions
};
struct RentalsBar {
    QString label;
    qint64 rentals = 0; // items rented in the period
};

// The transactions dated from `from` to `to` (both days included), every
// kind, their subtotals summed per period; periods in date order, those
// without transactions left out.
std::vector<RevenueBar> revenueBars(storedb::Connection &conn, const QDate &from, const QDate &to,
                                    ChartGrouping grouping);
// The items rented by the transactions dated from `from` to `to`, counted
// per period, in date order.
std::vector<RentalsBar> rentalsBars(storedb::Connection &conn, const QDate &from, const QDate &to,
                                    ChartGrouping grouping);

// An amount of the revenue chart, on its axis and its bars: "1,234.50",
// a negative one in brackets "(1,234.50)".
QString chartAmountText(Money amount);

// Opens the chart window over the range, modally, and frees it when it
// closes.
void ShowRevenueChart(StoreContext &store, const ReportRange &range, QWidget *parent);
void ShowRentalsChart(StoreContext &store, const ReportRange &range, QWidget *parent);

} // namespace reports

// "Revenue Over Time": the store's revenue over the range.
class TRGraph : public QDialog {
    Q_OBJECT
public:
    explicit TRGraph(StoreContext &store, QWidget *parent = nullptr);
    ~TRGraph() override;

    // Set by the caller before the window is shown: the first and last day
    // of the range it is opened over.
    QDate DateFrom;
    QDate DateTo;

    QChart *chart() const;
    // The printer setup the window prints with; it keeps its own orientation
    // between prints, the chart printing in landscape.
    QPrinter &printer() { return m_printer; }

protected:
    enum class Measure { Revenue, Rentals };
    TRGraph(StoreContext &store, Measure measure, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void RadioGroup1Click();
    void BitBtn2Click();

private:
    struct Bar {
        QString label;
        // The figure, exact; a count of rentals is carried as whole units.
        Money value;
    };
    reports::ChartGrouping grouping() const;
    std::vector<Bar> readBars() const;
    QString valueText(Money value) const;
    void fillChart(const std::vector<Bar> &bars);
    void placeMarks();
    // Raises the value axis by whole steps until the mark over the tallest
    // bar fits under the top of the plot area, clear of the title.
    void makeRoomForMarks();
    void printChart();

    StoreContext &m_store;
    Measure m_measure;
    std::unique_ptr<Ui::TRGraph> ui;
    QPrinter m_printer;
    std::vector<Bar> m_bars;
    QStackedBarSeries *m_series = nullptr;
    QCategoryAxis *m_values = nullptr;
    Money m_axisBottom, m_axisTop, m_axisStep;
    // Per bar its callout line and its boxed figure, children of the chart.
    std::vector<QGraphicsItem *> m_marks;
};

// "Rentals Over Time": the number of items rented over the range.
class TRGraphs2 : public TRGraph {
    Q_OBJECT
public:
    explicit TRGraphs2(StoreContext &store, QWidget *parent = nullptr);
    ~TRGraphs2() override;
};
