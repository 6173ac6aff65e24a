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

bool MachineSettings::save(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    const QStringList existing = settings.childKeys();
    const auto put = [&](const QString &name, const QString &value) {
        // One value per name whatever its case: drop a spelling that differs.
        for (const QString &key : existing)
            if (key != name && key.compare(name, Qt::CaseInsensitive) == 0)
                settings.remove(key);
        settings.setValue(name, value);
    };
    put(QStringLiteral("PasswordChecking"), boolText(PasswordChecking));
    put(QStringLiteral("MaxDays"), QString::number(MaxDays));
    put(QStringLiteral("PrintTimes"), QString::number(PrintTimes));
    put(QStringLiteral("BackupFreq"), QString::number(BackupFreq));
    put(QStringLiteral("NextDate"), doubleText(NextDate));
    put(QStringLiteral("bdest"), BackupDest);
    put(QStringLiteral("logo"), LogoPath);
    put(QStringLiteral("Currency"), CurrencySymbol);
    put(QStringLiteral("PR"), boolText(PrintReceipts));
    put(QStringLiteral("DefaultDays"), QString::number(DefaultDays));
    put(QStringLiteral("LD"), boolText(LDSetting));
    put(QStringLiteral("dobackup"), boolText(DoBackup));
    put(QStringLiteral("dtax1"), doubleText(TaxRate1));
    put(QStringLiteral("dtax2"), doubleText(TaxRate2));
    put(QStringLiteral("capdriver"), QString::number(CapDriver));
    put(QStringLiteral("Language"), Language);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
