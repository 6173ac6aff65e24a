#include "reports/RGraph.h"

#include <algorithm>
#include <stdexcept>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QShowEvent>
#include <QStackedBarSeries>

#include "core/paths.h"
#include "platform/dialogs.h"
#include "reports/engine/reportproject.h"
#include "reports/engine/reportrender.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "ui_RGraph.h"

namespace reports {

namespace {

// The period a day falls into: its month, its quarter, or the year alone.
int periodOf(ChartGrouping grouping, const QDate &day)
{
    switch (grouping) {
    case ChartGrouping::Month: return day.month();
    case ChartGrouping::Quarter: return (day.month() + 2) / 3;
    case ChartGrouping::Year: break;
    }
    return 0;
}

// The figure of each day of the range (bound as the two parameters) that
// has rows, days in order, added to its period's bar by `add`. The engine
// hands the days over in the order of the date index it reads them by,
// with no sort of the range's rows; the periods are made here, a year's
// at most 366 rows.
template <typename Bar, typename Add>
std::vector<Bar> barsByDay(storedb::Connection &conn, const QString &sql, const QDate &from, const QDate &to,
                           ChartGrouping grouping, Add add)
{
    std::unique_ptr<storedb::Cursor> cursor = conn.openCursor(sql, {from, to});
    cursor->setScaledAsMoney(true);
    std::vector<Bar> bars;
    int year = 0, period = -1;
    QVariantList row;
    while (cursor->fetch(row)) {
        const QDate day = row.at(0).toDate();
        if (bars.empty() || day.year() != year || periodOf(grouping, day) != period) {
            year = day.year();
            period = periodOf(grouping, day);
            bars.push_back({periodLabel(grouping, year, period), {}});
        }
        add(bars.back(), row.at(1));
    }
    return bars;
}

} // namespace

QString periodLabel(ChartGrouping grouping, int year, int period)
{
    const QString yearText = QString::number(year).rightJustified(4, QLatin1Char('0'));
    switch (grouping) {
    case ChartGrouping::Month:
        return QLocale().monthName(period, QLocale::ShortFormat) + QLatin1Char('-') + yearText;
    case ChartGrouping::Quarter:
        return QLatin1Char('Q') + QString::number(period) + QStringLiteral(", ") + yearText;
    case ChartGrouping::Year: break;
    }
    return yearText;
}

std::vector<RevenueBar> revenueBars(storedb::Connection &conn, const QDate &from, const QDate &to,
                                    ChartGrouping grouping)
{
    // Each stored subtotal is taken to four places before it is added, so
    // that the sum is exact, as the program's money is.
    return barsByDay<RevenueBar>(
        conn,
        QStringLiteral("select tdate, sum(cast(subtotal as numeric(18, 4))) from trans"
                       " where tdate >= ? and tdate <= ? group by tdate order by tdate"),
        from, to, grouping,
        [](RevenueBar &bar, const QVariant &v) { bar.total += storedb::moneyValue(v); });
}

std::vector<RentalsBar> rentalsBars(storedb::Connection &conn, const QDate &from, const QDate &to,
                                    ChartGrouping grouping)
{
    // The outer join makes the engine start from the range's transactions
    // (by their date) and fetch their lines by transaction, never reading
    // the whole rental log; periods whose transactions rented nothing are
    // left out as in the revenue chart.
    std::vector<RentalsBar> bars = barsByDay<RentalsBar>(
        conn,
        QStringLiteral("select t.tdate, count(f.transid) from trans t left join filmlog f on f.transid = t.transid"
                       " where t.tdate >= ? and t.tdate <= ? group by t.tdate order by t.tdate"),
        from, to, grouping,
        [](RentalsBar &bar, const QVariant &v) { bar.rentals += v.toLongLong(); });
    bars.erase(std::remove_if(bars.begin(), bars.end(), [](const RentalsBar &b) { return b.rentals == 0; }),
               bars.end());
    return bars;
}

QString chartAmountText(Money amount)
{
    const QString pattern = QStringLiteral("#,##0.00");
    if (amount < Money())
        return QLatin1Char('(') + (-amount).format(pattern) + QLatin1Char(')');
    return amount.format(pattern);
}

void ShowRevenueChart(StoreContext &store, const ReportRange &range, QWidget *parent)
{
    TRGraph chart(store, parent);
    chart.DateFrom = range.from;
    chart.DateTo = range.to;
    ui::showModal(&chart);
}

void ShowRentalsChart(StoreContext &store, const ReportRange &range, QWidget *parent)
{
    TRGraphs2 chart(store, parent);
    chart.DateFrom = range.from;
    chart.DateTo = range.to;
    ui::showModal(&chart);
}

} // namespace reports

namespace {

QFont boldFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// One colour per bar, in turn.
QColor barColour(size_t index)
{
    static const QColor colours[] = {
        QColor(213, 106, 0), QColor(0, 102, 204), QColor(51, 153, 51),  QColor(204, 0, 51),
        QColor(153, 51, 204), QColor(0, 153, 153), QColor(204, 153, 0), QColor(102, 102, 102),
        QColor(255, 102, 153), QColor(102, 51, 0), QColor(0, 51, 102),  QColor(153, 204, 0),
    };
    return colours[index % std::size(colours)];
}

// The steps of the value axis: whole multiples of a round step (1, 2 or 5
// times a power of ten, never below `least`) from at or below the lowest
// figure to above the highest, so that the marks over the bars fit.
struct AxisSteps {
    Money bottom;
    Money top;
    Money step;
};

AxisSteps axisSteps(Money low, Money high, Money least)
{
    const qint64 span = high.units() - low.units();
    if (span == 0)
        return {Money(), Money::fromInt(5), Money::fromInt(1)};
    qint64 step = 1;
    for (qint64 power = 1;; power *= 10) {
        if (power >= span / 5) { step = power; break; }
        if (2 * power >= span / 5) { step = 2 * power; break; }
        if (5 * power >= span / 5) { step = 5 * power; break; }
    }
    step = std::max(step, least.units());
    AxisSteps axis;
    axis.step = Money::fromUnits(step);
    axis.top = high > Money() ? Money::fromUnits((high.units() / step + 1) * step) : Money();
    axis.bottom = low < Money() ? Money::fromUnits(-((-low.units()) / step + 1) * step) : Money();
    return axis;
}

QString shortDate(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }

} // namespace

TRGraph::TRGraph(StoreContext &store, QWidget *parent) : TRGraph(store, Measure::Revenue, parent) {}

TRGraph::TRGraph(StoreContext &store, Measure measure, QWidget *parent)
    : QDialog(parent), m_store(store), m_measure(measure), ui(new Ui::TRGraph), m_printer(QPrinter::HighResolution)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowState(windowState() | Qt::WindowMaximized);
    ui->DBChart1->setRenderHint(QPainter::Antialiasing);

    QChart *c = chart();
    c->setBackgroundBrush(Qt::white);
    c->setTitleFont(boldFont(19));
    c->setTitleBrush(Qt::black);
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    connect(c, &QChart::plotAreaChanged, this, &TRGraph::placeMarks);

    for (QRadioButton *button : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioGroup1Click();
        });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TRGraph::BitBtn2Click);
}

TRGraph::~TRGraph() = default;

QChart *TRGraph::chart() const { return ui->DBChart1->chart(); }

void TRGraph::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TRGraph::FormShow()
{
    const QString report = m_measure == Measure::Revenue ? QStringLiteral("Revenue Report")
                                                         : QStringLiteral("Rentals Report");
    chart()->setTitle(shell::tx(report) + QStringLiteral(": ") + shell::tx(QStringLiteral("From")) + QLatin1Char(' ')
                      + shortDate(DateFrom) + QLatin1Char(' ') + shell::tx(QStringLiteral("To")) + QLatin1Char(' ')
                      + shortDate(DateTo));
    fillChart(readBars());
}

void TRGraph::RadioGroup1Click()
{
    // Before the window is shown there is no range to read yet.
    if (isVisible())
        fillChart(readBars());
}

reports::ChartGrouping TRGraph::grouping() const
{
    if (ui->RadioButton2->isChecked())
        return reports::ChartGrouping::Year;
    if (ui->RadioButton3->isChecked())
        return reports::ChartGrouping::Quarter;
    return reports::ChartGrouping::Month;
}

std::vector<TRGraph::Bar> TRGraph::readBars() const
{
    std::vector<Bar> bars;
    if (m_measure == Measure::Revenue) {
        for (const reports::RevenueBar &b : reports::revenueBars(*m_store.DataConn, DateFrom, DateTo, grouping()))
            bars.push_back({b.label, b.total});
    } else {
        for (const reports::RentalsBar &b : reports::rentalsBars(*m_store.DataConn, DateFrom, DateTo, grouping()))
            bars.push_back({b.label, Money::fromInt(b.rentals)});
    }
    return bars;
}

QString TRGraph::valueText(Money value) const
{
    if (m_measure == Measure::Revenue)
        return reports::chartAmountText(value);
    return value.format(QStringLiteral("##0.##"));
}

void TRGraph::fillChart(const std::vector<Bar> &bars)
{
    QChart *c = chart();
    for (QGraphicsItem *mark : m_marks)
        delete mark;
    m_marks.clear();
    c->removeAllSeries();
    m_series = nullptr;
    m_values = nullptr;
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    m_bars = bars;

    // One set per bar, its figure in its own period only: each bar gets a
    // colour of its own and stands alone at its label.
    auto *series = new QStackedBarSeries;
    series->setBarWidth(0.6);
    QStringList labels;
    Money low;
    Money high;
    for (size_t i = 0; i < bars.size(); ++i) {
        auto *set = new QBarSet(bars[i].label);
        for (size_t j = 0; j < bars.size(); ++j)
            set->append(j == i ? bars[i].value.toDouble() : 0.0);
        series->append(set);
        labels << bars[i].label;
        low = std::min(low, bars[i].value);
        high = std::max(high, bars[i].value);
    }
    c->addSeries(series);
    m_series = series;
    const QList<QBarSet *> sets = series->barSets();
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const QColor colour = barColour(size_t(i));
        QLinearGradient shade(0, 0, 1, 0);
        shade.setCoordinateMode(QGradient::ObjectMode);
        shade.setColorAt(0, colour);
        shade.setColorAt(0.5, colour.lighter(170));
        shade.setColorAt(1, colour);
        sets[i]->setBrush(shade);
        sets[i]->setPen(QPen(colour.darker(130)));
    }

    auto *periods = new QBarCategoryAxis;
    periods->setObjectName(QStringLiteral("BottomAxis"));
    periods->append(labels);
    periods->setTitleText(shell::tx(QStringLiteral("Time Period")));
    periods->setTitleFont(boldFont(19));
    c->addAxis(periods, Qt::AlignBottom);
    series->attachAxis(periods);

    // The value axis carries its own texts, so that they read as the bars'
    // marks do.
    const bool revenue = m_measure == Measure::Revenue;
    const AxisSteps steps = axisSteps(low, high, revenue ? Money::fromUnits(100) : Money::fromInt(1));
    auto *values = new QCategoryAxis;
    values->setObjectName(QStringLiteral("LeftAxis"));
    values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    values->setStartValue((steps.bottom - steps.step).toDouble());
    for (Money v = steps.bottom; v <= steps.top; v += steps.step)
        values->append(valueText(v), v.toDouble());
    values->setRange(steps.bottom.toDouble(), steps.top.toDouble());
    values->setTitleText(shell::tx(revenue ? QStringLiteral("Total") : QStringLiteral("Number of Rentals")));
    values->setTitleFont(boldFont(16));
    c->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    m_values = values;
    m_axisBottom = steps.bottom;
    m_axisTop = steps.top;
    m_axisStep = steps.step;

    // Each bar's figure in a box over it, joined to it by a black line.
    for (const Bar &bar : bars) {
        auto *line = new QGraphicsLineItem(c);
        line->setPen(QPen(Qt::black));
        auto *box = new QGraphicsRectItem(c);
        box->setBrush(QColor(255, 255, 225));
        box->setPen(QPen(Qt::black));
        auto *text = new QGraphicsSimpleTextItem(valueText(bar.value), box);
        text->setBrush(Qt::black);
        line->setZValue(10);
        box->setZValue(11);
        m_marks.push_back(line);
        m_marks.push_back(box);
    }
    placeMarks();
}

namespace {

// The height of a bar's mark above the bar's top: its callout and its box.
constexpr double kCallout = 10;
double markHeight(const QGraphicsItem *box)
{
    const QGraphicsItem *text = box->childItems().value(0);
    return kCallout + (text ? text->boundingRect().height() : 0) + 4;
}

} // namespace

void TRGraph::makeRoomForMarks()
{
    const QRectF plot = chart()->plotArea();
    if (!m_values || plot.height() <= 0 || m_axisStep <= Money())
        return;
    // A bar of v stands (v - bottom) / (top - bottom) of the plot's height
    // high; its mark needs `mark` pixels above it: top >= bottom + (v -
    // bottom) * height / (height - mark).
    const double bottom = m_axisBottom.toDouble();
    double needed = m_axisTop.toDouble();
    for (size_t i = 0; i < m_bars.size() && 2 * i + 1 < m_marks.size(); ++i) {
        const double mark = markHeight(m_marks[2 * i + 1]);
        if (mark >= plot.height())
            return; // too small a window to hold any mark; nothing to gain
        const double value = std::max(m_bars[i].value, Money()).toDouble();
        needed = std::max(needed, bottom + (value - bottom) * plot.height() / (plot.height() - mark));
    }
    Money top = m_axisTop;
    while (top.toDouble() < needed)
        top += m_axisStep;
    if (top == m_axisTop)
        return;
    for (Money v = m_axisTop + m_axisStep; v <= top; v += m_axisStep)
        m_values->append(valueText(v), v.toDouble());
    m_axisTop = top;
    m_values->setRange(m_axisBottom.toDouble(), m_axisTop.toDouble());
}

void TRGraph::placeMarks()
{
    if (!m_series)
        return;
    makeRoomForMarks();
    for (size_t i = 0; i < m_bars.size() && 2 * i + 1 < m_marks.size(); ++i) {
        auto *line = static_cast<QGraphicsLineItem *>(m_marks[2 * i]);
        auto *box = static_cast<QGraphicsRectItem *>(m_marks[2 * i + 1]);
        const double end = std::max(m_bars[i].value, Money()).toDouble();
        const QPointF top = chart()->mapToPosition(QPointF(double(i), end), m_series);
        QGraphicsItem *text = box->childItems().value(0);
        const QRectF textRect = text ? text->boundingRect() : QRectF();
        const double callout = kCallout;
        const QRectF boxRect(top.x() - textRect.width() / 2 - 3, top.y() - callout - textRect.height() - 4,
                             textRect.width() + 6, textRect.height() + 4);
        line->setLine(QLineF(top, QPointF(top.x(), top.y() - callout)));
        box->setRect(boxRect);
        if (text)
            text->setPos(boxRect.topLeft() + QPointF(3, 2));
    }
}

void TRGraph::BitBtn2Click()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // A chart printed to a file goes where the reports go: the dialog
    // proposes the documents folder, and a name typed without a folder
    // lies there (the dialog itself would take the home folder for both).
    auto *fileBox = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    if (fileBox && m_printer.outputFileName().isEmpty())
        fileBox->setText(documentsFilePath(QStringLiteral("print.pdf")));
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    if (fileBox && m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty()) {
        const QString typed = fileBox->text().trimmed();
        if (!typed.isEmpty() && QDir::isRelativePath(typed))
            m_printer.setOutputFileName(documentsFilePath(typed));
    }
    // A file name typed without an extension gets ".pdf", as a report's does.
    if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty()
        && QFileInfo(m_printer.outputFileName()).suffix().isEmpty())
        m_printer.setOutputFileName(m_printer.outputFileName() + QStringLiteral(".pdf"));
    try {
        printChart();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TRGraph::printChart()
{
    // The chart prints across the page; whatever happens, the printer
    // keeps the orientation it had for the next print.
    struct OrientationKept {
        QPrinter &printer;
        QPageLayout::Orientation orientation;
        ~OrientationKept() { printer.setPageOrientation(orientation); }
    } kept{m_printer, m_printer.pageLayout().orientation()};
    m_printer.setPageOrientation(QPageLayout::Landscape);

    // A chart printed to a PDF file is written beside its name and put in
    // place only when the whole file is out.
    std::unique_ptr<reports::OutputFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    QPaintDevice *device = &m_printer;
    if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty()) {
        file = std::make_unique<reports::OutputFile>(m_printer.outputFileName());
        pdf = std::make_unique<QPdfWriter>(&file->device());
        pdf->setResolution(m_printer.resolution());
        pdf->setPageLayout(m_printer.pageLayout());
        pdf->setTitle(m_printer.docName());
        pdf->setCreator(QStringLiteral("Vantorel"));
        device = pdf.get();
    }
    QPainter painter;
    if (!painter.begin(device)) {
        const QString where = m_printer.outputFileName().isEmpty() ? m_printer.printerName() : m_printer.outputFileName();
        throw std::runtime_error(shell::tx(QStringLiteral("The chart could not be printed on %1.")).arg(where).toStdString());
    }
    // The chart is laid out afresh in the page's proportions for the print
    // and given back its size on screen afterwards.
    QChart *c = chart();
    const QSizeF onScreen = c->size();
    const QRectF page = QRectF(painter.viewport());
    const double width = 960;
    c->resize(width, width * page.height() / page.width());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    c->scene()->render(&painter, page, c->sceneBoundingRect(), Qt::KeepAspectRatio);
    c->resize(onScreen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    painter.end();
    if (file)
        file->commit();
}

TRGraphs2::TRGraphs2(StoreContext &store, QWidget *parent) : TRGraph(store, Measure::Rentals, parent) {}

TRGraphs2::~TRGraphs2() = default;
