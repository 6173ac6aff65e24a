// The backup prompt offered at shutdown: when it is due, and what its
// answer changes in the machine settings.
#pragma once

#include <QString>

class MachineSettings;

namespace backup {

class BackupService;

// The backup schedule of the machine settings.
// True when the prompt is offered at shutdown.
bool backupPromptDue(const MachineSettings &settings, double today);
// Days until the next prompt: 0 every time, 1 daily, 7 weekly, 30 monthly.
int backupIntervalDays(int frequency);

struct BackupPromptResult {
    bool accepted = false;
    QString path;
    int frequency = 0;
    bool doNotShowAgain = false;
};
// What the shutdown routine does with the prompt's answer: keeps the chosen
// file and frequency, runs the backup, and moves the next date only when
// the backup was written whole. Returns whether a backup was written.
bool applyBackupPrompt(MachineSettings &settings, const BackupPromptResult &answer,
                       BackupService &service, double today);

} // namespace backup
