#include "core/machinesettings.h"

#include <cerrno>
#include <cmath>
#include <optional>

#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include "core/helpers.h"
#include "core/workingfile.h"

namespace {

// The file's values with their names folded to lower case. The section
// "general" is what QSettings shows as its top level.
class Section {
public:
    explicit Section(QSettings &settings)
        : m_settings(settings)
    {
        for (const QString &key : settings.childKeys())
            m_keys.insert(key.toLower(), key);
    }

    std::optional<QString> text(const QString &name) const
    {
        const auto it = m_keys.constFind(name.toLower());
        if (it == m_keys.constEnd())
            return std::nullopt;
        const QVariant v = m_settings.value(*it);
        switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::QStringList: // a text with commas, as the file reader splits it
            return v.toStringList().join(QLatin1Char(','));
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return std::nullopt; // some other kind of value
        }
    }

    int integer(const QString &name, int fallback) const
    {
        const auto t = text(name);
        if (!t)
            return fallback;
        bool ok = false;
        const int value = t->trimmed().toInt(&ok, 10);
        return ok ? value : fallback;
    }

    bool boolean(const QString &name, bool fallback) const
    {
        const auto t = text(name);
        if (!t)
            return fallback;
        bool ok = false;
        const int value = t->trimmed().toInt(&ok, 10);
        return ok ? value != 0 : fallback;
    }

    double fraction(const QString &name, double fallback) const
    {
        const auto t = text(name);
        if (!t)
            return fallback;
        bool ok = false;
        const double value = t->trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? value : fallback;
    }

    // A day count, or a date or date and time in ISO form.
    double date(const QString &name, double fallback) const
    {
        const auto t = text(name);
        if (!t)
            return fallback;
        const QString s = t->trimmed();
        bool ok = false;
        const double value = s.toDouble(&ok);
        if (ok)
            return std::isfinite(value) && fromDayCount(value).isValid() ? value : fallback;
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (dt.isValid())
            return toDayCount(dt);
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? toDayCount(d) : fallback;
    }

private:
    QSettings &m_settings;
    QHash<QString, QString> m_keys;
};

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString doubleText(double d)
{
    // 17 significant digits read back as the very same double.
    return QString::number(d, 'g', 17);
}

} // namespace

MachineSettings::MachineSettings()
    : NextDate(todayDayCount())
{
}

QString MachineSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/Tamrivest/tamrivt.ini");
}

void MachineSettings::load(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    const Section s(settings);
    DefaultDays = s.integer(QStringLiteral("DefaultDays"), 1);
    PrintTimes = s.integer(QStringLiteral("PrintTimes"), 1);
    NextDate = s.date(QStringLiteral("NextDate"), todayDayCount());
    // Only the four schedules exist; anything else would select no item.
    const int freq = s.integer(QStringLiteral("BackupFreq"), 0);
    BackupFreq = quint8(freq >= 0 && freq <= 3 ? freq : 0);
    PrintReceipts = s.boolean(QStringLiteral("PR"), true);
    TaxRate1 = s.fraction(QStringLiteral("dtax1"), 0);
    TaxRate2 = s.fraction(QStringLiteral("dtax2"), 0);
    LDSetting = s.boolean(QStringLiteral("LD"), false);
    DoBackup = s.boolean(QStringLiteral("dobackup"), true);
    LogoPath = s.text(QStringLiteral("logo")).value_or(QString());
    CapDriver = s.integer(QStringLiteral("CapDriver"), -1);
    Language = s.text(QStringLiteral("Language")).value_or(QString());
    BackupDest = s.text(QStringLiteral("bdest")).value_or(QString());
    MailCommand = s.text(QStringLiteral("MailCommand")).value_or(QStringLiteral("/usr/sbin/sendmail")).trimmed();
}

bool MachineSettings::save(const QString &path, QString *why) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString failed = changeSettingsFile(path, [this](QSettings &settings) { put(settings); });
    if (why)
        *why = failed;
    return failed.isEmpty();
}

void MachineSettings::put(QSettings &settings) const
{
    const QStringList existing = settings.childKeys();
    const auto set = [&](const QString &name, const QString &value) {
        // One value per name whatever its case: drop a spelling that differs.
        for (const QString &key : existing)
            if (key != name && key.compare(name, Qt::CaseInsensitive) == 0)
                settings.remove(key);
        settings.setValue(name, value);
    };
    set(QStringLiteral("PasswordChecking"), boolText(PasswordChecking));
    set(QStringLiteral("MaxDays"), QString::number(MaxDays));
    set(QStringLiteral("PrintTimes"), QString::number(PrintTimes));
    set(QStringLiteral("BackupFreq"), QString::number(BackupFreq));
    set(QStringLiteral("NextDate"), doubleText(NextDate));
    set(QStringLiteral("bdest"), BackupDest);
    set(QStringLiteral("logo"), LogoPath);
    set(QStringLiteral("Currency"), CurrencySymbol);
    set(QStringLiteral("PR"), boolText(PrintReceipts));
    set(QStringLiteral("DefaultDays"), QString::number(DefaultDays));
    set(QStringLiteral("LD"), boolText(LDSetting));
    set(QStringLiteral("dobackup"), boolText(DoBackup));
    set(QStringLiteral("dtax1"), doubleText(TaxRate1));
    set(QStringLiteral("dtax2"), doubleText(TaxRate2));
    set(QStringLiteral("capdriver"), QString::number(CapDriver));
    set(QStringLiteral("Language"), Language);
}

namespace {

// Every value of the settings, by key, as text.
QHash<QString, QVariant> allValues(const QSettings &settings)
{
    QHash<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

QString changeSettingsFile(const QString &path, const std::function<void(QSettings &)> &change)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    QByteArray before;
    // Anything but a file in its place (a folder) is left for the writer,
    // which refuses to replace it with the system's reason.
    if (QFileInfo(target).isFile()) {
        QFile old(target);
        if (!old.open(QIODevice::ReadOnly))
            return old.errorString();
        before = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return old.errorString();
    }
    // The settings object makes the new text on a scratch copy of the file
    // as it is now (so that the values the change does not touch are kept),
    // in a folder of this process's own. Its saving ignores the result of
    // its flush, so its file is never the one kept: its bytes are read back
    // and written in the file's place by the checked writer.
    QTemporaryDir scratchFolder;
    if (!scratchFolder.isValid())
        return scratchFolder.errorString();
    const QString scratch = scratchFolder.filePath(QStringLiteral("settings.ini"));
    {
        QFile copy(scratch);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(before) != before.size() || !copy.flush())
            return copy.errorString();
    }
    QHash<QString, QVariant> written;
    {
        QSettings settings(scratch, QSettings::IniFormat);
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return core::systemReason(EIO);
        written = allValues(settings);
    }
    // The settings object may not check the last write of its buffer: the
    // scratch file must hold every value. It is read under a second name,
    // since under its own the settings object would give back what it meant
    // to write.
    const QString check = scratchFolder.filePath(QStringLiteral("check.ini"));
    if (::link(QFile::encodeName(scratch).constData(), QFile::encodeName(check).constData()) != 0)
        return core::systemReason(errno);
    if (allValues(QSettings(check, QSettings::IniFormat)) != written)
        return core::systemReason(EIO);
    QFile made(check);
    if (!made.open(QIODevice::ReadOnly))
        return made.errorString();
    const QByteArray after = made.readAll();
    if (made.error() != QFileDevice::NoError)
        return made.errorString();
    return core::replaceFile(target, after);
}
