#include "reports/reportstatus.h"

#include <QCoreApplication>

#include "shell/storecontext.h"
#include "ui_reportstatus.h"

namespace {

// Pages come faster than anyone reads them: the count is painted at most
// this often, and always for the first page.
constexpr int kPaintEveryMs = 50;

} // namespace

TReportStatus::TReportStatus(QWidget *parent) : QDialog(parent), ui(new Ui::TReportStatus)
{
    ui->setupUi(this);
    setWindowTitle(shell::tx(QStringLiteral("Report Status")));
    // Nothing else can be used while the run goes on, but everything paints.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

TReportStatus::~TReportStatus() = default;

QString TReportStatus::statusText() const { return ui->StatusText->text(); }

void TReportStatus::begin(Stage stage)
{
    m_stage = stage;
    showCount(0);
    show();
    raise();
    m_sincePaint.start();
    QCoreApplication::processEvents();
}

void TReportStatus::page(int number)
{
    if (number > 1 && m_sincePaint.isValid() && m_sincePaint.elapsed() < kPaintEveryMs)
        return;
    showCount(number);
    m_sincePaint.restart();
    QCoreApplication::processEvents();
}

void TReportStatus::end()
{
    hide();
    QCoreApplication::processEvents();
}

void TReportStatus::showCount(int number)
{
    const QString text = m_stage == Printing ? QStringLiteral("Printing page %1") : QStringLiteral("Generating page %1");
    ui->StatusText->setText(shell::tx(text).arg(qMax(1, number)));
}
