#include "core/machinesettings.h"

#include <cmath>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "core/helpers.h"
#include "core/workingfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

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
    QFile old(target);
    QByteArray before;
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return old.errorString();
        before = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return old.errorString();
        old.close();
    }
    // The working copy starts as the file is now, so that the values the
    // change does not touch are kept.
    core::WorkingFile copy(target);
    if (!copy.open() || copy.write(before) != before.size())
        return copy.reason();
    const QString working = copy.workingPath();
    struct stat mode{};
    ::fstat(copy.handle(), &mode);
    const QByteArray workingName = QFile::encodeName(working);
    struct Cleanup {
        QByteArray name;
        ~Cleanup() { ::unlink(name.constData()); }
    } cleanup{workingName};
    QHash<QString, QVariant> written;
    {
        QSettings settings(working, QSettings::IniFormat);
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return core::systemReason(EIO);
        written = allValues(settings);
    }
    // The settings object writes through a buffer whose last flush it may
    // not check: the file is read back and must hold every value. It is read
    // under a second name, since under its own the settings object would
    // give back what it meant to write.
    const QByteArray checkName = workingName + ".check";
    if (::link(workingName.constData(), checkName.constData()) != 0)
        return core::systemReason(errno);
    const bool whole = allValues(QSettings(QFile::decodeName(checkName), QSettings::IniFormat)) == written;
    ::unlink(checkName.constData());
    if (!whole)
        return core::systemReason(EIO);
    const int fd = ::open(workingName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return core::systemReason(errno);
    int error = 0;
    if (::fchmod(fd, mode.st_mode & 07777) != 0 || ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error == 0 && ::rename(workingName.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0)
        return core::systemReason(error);
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return QString();
}
