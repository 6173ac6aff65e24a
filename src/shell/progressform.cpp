#include "shell/progressform.h"

#include <QProgressBar>

#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "ui_progressform.h"

TProgressForm::TProgressForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TProgressForm>())
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::NoCombos));
    // No border icons: the window only goes away through Cancel or when
    // the work ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The database is disconnected while the window shows: nothing else of
    // the program may be used meanwhile.
    setWindowModality(Qt::ApplicationModal);
    connect(ui->Cancel, &QPushButton::clicked, this, &TProgressForm::CancelClick);
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::start(const QString &caption, backup::BackupFile *archive)
{
    BackupFile = archive;
    ui->ProgressBar1->setValue(0);
    ui->Str->setText(QStringLiteral("0"));
    setWindowTitle(caption);
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center() - rect().center());
    }
    show();
}

void TProgressForm::step()
{
    ui->ProgressBar1->setValue(qMin(ui->ProgressBar1->value() + 1, ui->ProgressBar1->maximum()));
}

void TProgressForm::finish()
{
    hide();
}

int TProgressForm::position() const
{
    return ui->ProgressBar1->value();
}

void TProgressForm::CancelClick()
{
    if (BackupFile)
        BackupFile->stop();
    hide();
}

