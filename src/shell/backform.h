// The backup prompt offered at shutdown when a backup is due.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "backup/backupprompt.h"
#include "backup/backupservice.h"
#include "core/shellmessage.h"

class MachineSettings;
class QRadioButton;

namespace Ui {
class TBackForm;
}

// The save dialog of a backup file: "*.bck", and a name typed without an
// extension gets ".bck", so that the restore's dialog lists the file. It
// starts at the file `start` names (a name without a folder lies in the
// documents folder), or in the documents folder when there is none, as the
// report outputs do. Returns the chosen path, or "" when cancelled.
QString chooseBackupFile(QWidget *owner, const QString &start);
// The restore's open dialog, listing "*.bck" files, starting likewise.
QString chooseRestoreFile(QWidget *owner, const QString &start);

class TBackForm : public QDialog {
    Q_OBJECT
public:
    explicit TBackForm(QWidget *parent = nullptr);
    ~TBackForm() override;

    // Fills the prompt from the schedule: file, frequency, and the "do not
    // show" box ticked when the prompt is switched off.
    void setFromSettings(const MachineSettings &settings);
    // The answer once the prompt has closed (accepted when it closed with OK).
    backup::BackupPromptResult answer() const;

    QString fileName() const;
    int frequency() const;
    void setFrequency(int item);
    bool doNotShowAgain() const;

    // The save dialog behind "Browse..."; returns the chosen path or "".
    std::function<QString(const QString &start)> chooseFile;
    // The store's data folder, where no backup file may be written.
    QString storeFolder;
    // Asks a Yes/No question; true for Yes.
    std::function<bool(const QString &text)> confirm;
    core::MessageSink message;
    std::function<QString(const QString &)> translate;

private slots:
    void Button1Click();
    void Button3Click();

private:
    QList<QRadioButton *> items() const;
    std::unique_ptr<Ui::TBackForm> ui;
    QString m_lastBackup; // the file the schedule writes: replacing it is the plan
};
