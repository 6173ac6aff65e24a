// The small progress window of the CSV import and the mailing list. The
// caller shows it without making it modal, shows either the bar or the
// "Generating Preview..." label, moves the bar as its work proceeds and
// closes it at the end. Work that can be stopped shows Stop; until the
// caller calls Finish, Escape and the close box press Stop and the window
// stays.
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
    // The work has ended: the window closes.
    void Finish();

protected:
    void reject() override;

private:
    std::unique_ptr<Ui::GProgForm> ui;
    bool m_finished = false;
};
