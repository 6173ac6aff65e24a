// The small progress window of the CSV import and the mailing list. The
// caller shows it without making it modal, shows either the bar or the
// "Generating Preview..." label, moves the bar as its work proceeds and
// closes it at the end.
#pragma once

#include <memory>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace Ui {
class GProgForm;
}

class TGProgForm : public QDialog {
    Q_OBJECT
public:
    explicit TGProgForm(QWidget *parent = nullptr);
    ~TGProgForm() override;

    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr; // "Generating Preview...", hidden until the caller shows it
    // Work that can be stopped: the bar makes room for a "Stop" button, whose
    // clicks the caller takes.
    QPushButton *StopButton = nullptr;
    void ShowStop();

private:
    std::unique_ptr<Ui::GProgForm> ui;
};
