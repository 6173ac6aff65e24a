// "Report Status": shown while a report's pages are laid out into their
// output or sent to the printer, counting them ("Generating page 12",
// "Printing page 12"), and closed when the output is done. The window is
// modal to the program but does not wait: the run goes on under it and
// lets the windows repaint after every page.
#pragma once

#include <memory>

#include <QDialog>
#include <QElapsedTimer>

#include "reports/reportoutput.h"

namespace Ui {
class TReportStatus;
}

class TReportStatus : public QDialog, public ReportProgress {
    Q_OBJECT
public:
    explicit TReportStatus(QWidget *parent = nullptr);
    ~TReportStatus() override;

    void begin(Stage stage) override;
    void page(int number) override;
    void end() override;

    QString statusText() const;

private:
    void showCount(int number);

    std::unique_ptr<Ui::TReportStatus> ui;
    Stage m_stage = Generating;
    QElapsedTimer m_sincePaint;
};
