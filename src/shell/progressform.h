// The small window that shows how far a backup or restore has come and
// lets the user stop it.
#pragma once

#include <memory>

#include <QDialog>

#include "backup/backupservice.h"

namespace Ui {
class TProgressForm;
}

class TProgressForm : public QDialog, public backup::BackupProgress {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;

    // The archive component that Cancel stops; set before the window shows.
    backup::BackupFile *BackupFile = nullptr;

    // BackupProgress
    void start(const QString &caption, backup::BackupFile *archive) override;
    void step() override;
    void finish() override;

    int position() const;

private slots:
    void CancelClick();

private:
    std::unique_ptr<Ui::TProgressForm> ui;
};
