/*
 * Sets up a small progress window and turns attempts to close it into a press of Stop while
 * stoppable work is running.
 */
#include "shell/gprogform.h"
#include "ui_gprogform.h"

#include <QFont>

TGProgForm::TGProgForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::GProgForm>())
{
    ui->setupUi(this);
    ProgressBar1 = ui->ProgressBar1;
    Label1 = ui->Label1;
    StopButton = ui->StopButton;
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    QFont labelFont = Label1->font();
    labelFont.setPixelSize(16);
    Label1->setFont(labelFont);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
}

TGProgForm::~TGProgForm() = default;

void TGProgForm::ShowStop()
{
    // The bar ends 8 pixels before the button: from x 10 with Stop at x 300 it becomes 282 wide.
    ProgressBar1->resize(StopButton->x() - ProgressBar1->x() - 8, ProgressBar1->height());
    StopButton->show();
}

void TGProgForm::Finish()
{
    // Set before close(), which would otherwise end in reject() pressing Stop.
    m_finished = true;
    close();
}

// Escape, and the close box through QDialog::closeEvent.
void TGProgForm::reject()
{
    if (!StopButton->isHidden() && !m_finished) {
        StopButton->click();
        return;
    }
    QDialog::reject();
}
