/*
 * Keeps the backup schedule in the machine settings: a written backup pushes the next date
 * forward, and the due test compares that date with today.
 */
#include "backup/backupprompt.h"

#include "backup/backupservice.h"
#include "core/machinesettings.h"

namespace backup {

bool backupPromptDue(const MachineSettings &settings, double today)
{
    return settings.DoBackup && settings.NextDate <= today;
}

int backupIntervalDays(int frequency)
{
    switch (frequency) {
    case 1: return 1;
    case 2: return 7;
    case 3: return 30;
    // Zero days sets the next date to today, which backupPromptDue's <= still counts as due.
    default: return 0;
    }
}

bool applyBackupPrompt(MachineSettings &settings, const BackupPromptResult &answer,
                       BackupService &service, double today)
{
    bool written = false;
    if (answer.accepted) {
        settings.BackupDest = answer.path;
        settings.BackupFreq = quint8(answer.frequency);
        written = service.backupData(answer.path);
        if (written)
            settings.NextDate = today + backupIntervalDays(answer.frequency);
    }
    // Stored even when the prompt was declined or the backup failed.
    settings.DoBackup = !answer.doNotShowAgain;
    return written;
}

} // namespace backup
