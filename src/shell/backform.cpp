/*
 * Asks for a backup file and a frequency, and hands the answers back as one value. A caller fills
 * the fields with setFromSettings, shows the form modally and reads answer() once it has closed;
 * the form itself neither writes a backup nor changes the settings. Browse and OK reach the
 * outside through the replaceable functions chooseFile, confirm, message and translate, which the
 * constructor sets to working defaults. The save and open choosers share one dialog routine.
 */
#include "shell/backform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "core/machinesettings.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "core/paths.h"
#include "ui_backform.h"

namespace {

QString showBackupFileDialog(QWidget *owner, const QString &start, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("back up file(*.bck)"));
        dialog.setDefaultSuffix(QStringLiteral("bck"));
    } else {
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        // A restore needs a file that is already there, so the open dialog accepts no new name.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Backup File (*.bck)"));
    }
    // A start text made of blanks alone counts as no start.
    const QString trimmed = start.trimmed();
    if (trimmed.isEmpty()) {
        dialog.setDirectory(documentsFolder());
    } else {
        const QFileInfo file(documentsFilePath(trimmed));
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    // An accepted dialog without a selected file gives "" as well, so the constFirst() below has
    // an entry to read.
    if (ui::showModal(&dialog) != ui::mrOk || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString chooseBackupFile(QWidget *owner, const QString &start)
{
    return showBackupFileDialog(owner, start, QFileDialog::AcceptSave);
}

QString chooseRestoreFile(QWidget *owner, const QString &start)
{
    return showBackupFileDialog(owner, start, QFileDialog::AcceptOpen);
}

TBackForm::TBackForm(QWidget *parent)
    : QDialog(parent)
    , translate([](const QString &s) { return s; })
    , ui(std::make_unique<Ui::TBackForm>())
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A caller may replace these functions after construction and before the form is shown.
    chooseFile = [this](const QString &start) { return chooseBackupFile(this, start); };
    message = &ui::showShellMessage;
    storeFolder = dataFolder();
    confirm = [](const QString &text) {
        return ui::messageBox(text, kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo) == ui::mrYes;
    };
    // OK goes through the checks of Button1Click, which alone accepts the form; Cancel closes it
    // without a check.
    connect(ui->Button1, &QPushButton::clicked, this, &TBackForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TBackForm::Button3Click);
}

TBackForm::~TBackForm() = default;

// The position in this list is the frequency number that frequency() returns and setFrequency()
// takes, so a changed order changes the meaning of the settings' BackupFreq.
QList<QRadioButton *> TBackForm::items() const
{
    return {ui->RadioGroup1Item0, ui->RadioGroup1Item1, ui->RadioGroup1Item2, ui->RadioGroup1Item3};
}

void TBackForm::setFromSettings(const MachineSettings &settings)
{
    ui->Edit1->setText(settings.BackupDest);
    // Kept apart from the edit field, so typing another name does not change which file may be
    // replaced without a question.
    m_lastBackup = settings.BackupDest;
    setFrequency(settings.BackupFreq);
    ui->CheckBox1->setChecked(!settings.DoBackup);
}

// Path, frequency and tick are filled in after a cancel too, so a caller has to look at accepted.
backup::BackupPromptResult TBackForm::answer() const
{
    backup::BackupPromptResult r;
    r.accepted = result() == QDialog::Accepted;
    r.path = fileName();
    r.frequency = frequency();
    r.doNotShowAgain = doNotShowAgain();
    return r;
}

QString TBackForm::fileName() const
{
    return ui->Edit1->text();
}

int TBackForm::frequency() const
{
    const auto list = items();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->isChecked())
            return i;
    return 0;
}

void TBackForm::setFrequency(int item)
{
    const auto list = items();
    // A number outside the list selects the first item: with four items, -1 and 4 both give item
    // 0.
    list.at(item >= 0 && item < list.size() ? item : 0)->setChecked(true);
}

bool TBackForm::doNotShowAgain() const
{
    return ui->CheckBox1->isChecked();
}

void TBackForm::Button3Click()
{
    if (!chooseFile)
        return;
    const QString chosen = chooseFile(ui->Edit1->text());
    if (!chosen.isEmpty())
        ui->Edit1->setText(chosen);
}

// Checks the folder, then the store's own folders, then a file that would be replaced. Each
// refusal returns without accept(), so the form stays open with the typed path.
void TBackForm::Button1Click()
{
    const QString path = ui->Edit1->text().trimmed();
    // The trimmed path goes back into the field because fileName() reads it from there: the answer
    // is then the path that was checked.
    ui->Edit1->setText(path);
    auto refuse = [this](const QString &text) {
        if (!message)
            return;
        core::ShellMessage m;
        m.text = translate(text);
        m.caption = kMessageCaption;
        m.icon = core::ShellMessage::Icon::Warning;
        message(m);
    };
    // The folder part: everything before the last separator; a bare file
    // name has none.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The separator stays in the folder part: "C:\backups\week.bck" has its last separator at 10
    // and gives "C:\backups\", and "/week.bck" gives "/" rather than nothing. "week.bck" gives an
    // empty folder and is refused.
    const QString folder = cut < 0 ? QString() : path.left(cut + 1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        refuse(QStringLiteral("The specified location does not exist"));
        return;
    }
    if (backup::BackupService::destinationInStore(storeFolder, path)) {
        refuse(QStringLiteral("A backup file cannot be written into the store's data folder or its picture folders. "
                              "Choose another folder."));
        return;
    }
    const QFileInfo target(path);
    // Compared as absolute paths, so a relative and a full spelling of the same file match.
    const bool scheduledFile = !m_lastBackup.isEmpty() && target.absoluteFilePath() == QFileInfo(m_lastBackup).absoluteFilePath();
    if (target.exists() && !scheduledFile && confirm
        && !confirm(translate(QStringLiteral("The file %1 already exists. Do you want to replace it?")).arg(path)))
        return;
    accept();
}

