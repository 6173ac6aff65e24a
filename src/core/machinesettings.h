// The settings that belong to the counter computer rather than to the store:
// tax rates, receipt copies, the backup schedule and destination, the webcam
// driver, the language and a few others. They live in an INI file at the
// settings path, in its section "general" (which QSettings names [General]);
// value names are compared without regard to case.
#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

class QSettings;

class MachineSettings {
public:
    MachineSettings();

    // Read at start-up.
    int DefaultDays = 1;           // "DefaultDays"
    int PrintTimes = 1;            // "PrintTimes": receipt copies
    double NextDate = 0;           // "NextDate": day count from which the backup prompt is due; default today
    quint8 BackupFreq = 0;         // "BackupFreq": 0 every time, 1 daily, 2 weekly, 3 monthly
    bool PrintReceipts = true;     // "PR"
    double TaxRate1 = 0;           // "dtax1": percent
    double TaxRate2 = 0;           // "dtax2": percent
    bool LDSetting = false;        // "LD"
    bool DoBackup = true;          // "dobackup": offer the backup prompt at close
    QString LogoPath;              // "logo"
    int CapDriver = -1;            // "CapDriver": webcam driver, -1 for none
    QString Language;              // "Language"
    QString BackupDest;            // "bdest": the backup file
    // "MailCommand": the mail submission command member e-mails are handed to
    // (set by whoever installs the machine; never written by the program).
    QString MailCommand = QStringLiteral("/usr/sbin/sendmail");
    // Written but never read back: every start begins with these values.
    bool PasswordChecking = true;  // "PasswordChecking"
    int MaxDays = 7;               // "MaxDays"
    QString CurrencySymbol;        // "Currency"

    // The common documents folder plus "Tamrivest/tamrivt.ini".
    static QString defaultPath();

    // Reads the fourteen start-up values. A missing file or value, or one that
    // does not hold a value of its kind, gives that value's default; nothing
    // is reported.
    void load(const QString &path);
    // Writes all sixteen values, creating the file and its folder when
    // missing. The file is replaced whole or not at all: false, with the
    // system's reason in why, when it could not be, the old file kept.
    bool save(const QString &path, QString *why = nullptr) const;

private:
    void put(QSettings &settings) const;
};

// Makes the change to the INI file at path on a scratch copy of it, and
// writes the result beside the file with the checked writer, which puts it
// in the file's place only once every write and the flush to disk
// succeeded. Empty when done, else the system's reason; the file is then as
// it was.
QString changeSettingsFile(const QString &path, const std::function<void(QSettings &)> &change);
