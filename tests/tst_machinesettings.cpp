/*
 * Drives MachineSettings through real INI files: each test loads a file into an object or saves an
 * object to one, then compares fields or the file's raw text. Files with hand-written content come
 * from one helper, which returns the path to load, and all files live in a temporary folder
 * renewed before every test. Tests with several cases take their rows from the function of the
 * same name ending in _data. No window is needed, so the program runs without a GUI application.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "core/helpers.h"
#include "core/machinesettings.h"

class TstMachineSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void freshMachine();
    void saveWritesSixteen();
    void roundTrip();
    void booleans_data();
    void booleans();
    void fractionsExact_data();
    void fractionsExact();
    void wrongKindGivesDefault_data();
    void wrongKindGivesDefault();
    void namesIgnoreCase();
    void notReadBack();
    void dateAsText();
    void unwritableLocation();
    void defaultPath();

private:
    QString writeFile(const QByteArray &content);
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts on across all tests, since one object serves the whole run. It is not reset with the
    // folder, so a path is not repeated even between tests.
    int m_files = 0;
};

// Qt Test calls this before each test function and each data row. Replacing the pointer deletes
// the former folder with its files.
void TstMachineSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// A file as another run or a person may have left it. A fresh name each
// time, so no cached copy of an earlier file is ever read.
QString TstMachineSettings::writeFile(const QByteArray &content)
{
    const QString path = m_dir->filePath(QStringLiteral("f%1/tamrivt.ini").arg(++m_files));
    // Opening a QFile for writing does not create missing folders, so f1, f2 and so on must exist
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The helper returns a string, so QVERIFY, which leaves a function with a plain return, cannot
    // be used here. qFatal ends the whole run instead.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings file");
    // The bytes may still be buffered here; the QFile flushes and closes as the function returns,
    // before the caller loads the path.
    f.write(content);
    return path;
}

// Three fields are set away from their defaults first, so the test shows that loading an absent
// file resets them rather than leaving them alone. The last check shows that load does not create
// the file.
void TstMachineSettings::freshMachine()
{
    MachineSettings m;
    m.DefaultDays = 5;
    m.CapDriver = 3;
    m.Language = QStringLiteral("french");
    m.load(m_dir->filePath(QStringLiteral("none/tamrivt.ini")));
    QCOMPARE(m.DefaultDays, 1);
    QCOMPARE(m.PrintTimes, 1);
    QCOMPARE(m.NextDate, todayDayCount());
    QCOMPARE(m.BackupFreq, quint8(0));
    QCOMPARE(m.PrintReceipts, true);
    QCOMPARE(m.TaxRate1, 0.0);
    QCOMPARE(m.TaxRate2, 0.0);
    QCOMPARE(m.LDSetting, false);
    QCOMPARE(m.DoBackup, true);
    QCOMPARE(m.LogoPath, QString());
    QCOMPARE(m.CapDriver, -1);
    QCOMPARE(m.Language, QString());
    QCOMPARE(m.BackupDest, QString());
    QCOMPARE(m.PasswordChecking, true);
    QCOMPARE(m.MaxDays, 7);
    QCOMPARE(m.CurrencySymbol, QString());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("none/tamrivt.ini"))));
}

// The Tamrivest folder does not exist beforehand, so save has to make it.
void TstMachineSettings::saveWritesSixteen()
{
    const QString path = m_dir->filePath(QStringLiteral("Tamrivest/tamrivt.ini"));
    QVERIFY(MachineSettings().save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("[General]"));
    QStringList names;
    for (const QByteArray &line : lines)
        if (line.contains('='))
            names << QString::fromLatin1(line.left(line.indexOf('=')));
    names.sort(Qt::CaseInsensitive);
    QStringList expected = {
        "bdest", "BackupFreq", "capdriver", "Currency", "DefaultDays", "dobackup", "dtax1", "dtax2",
        "Language", "LD", "logo", "MaxDays", "NextDate", "PasswordChecking", "PR", "PrintTimes",
    };
    // Both lists are sorted by the same case-blind rule, but the comparison that follows is
    // case-sensitive: the exact spelling of each name counts, not its place in the file.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(names, expected);
    QVERIFY(lines.contains("PR=1"));
    QVERIFY(lines.contains("LD=0"));
    QVERIFY(lines.contains("capdriver=-1"));
}

// Each value set here differs from its default, so a field that was not saved or not loaded would
// show up.
void TstMachineSettings::roundTrip()
{
    const QString path = m_dir->filePath(QStringLiteral("rt/tamrivt.ini"));
    MachineSettings a;
    a.DefaultDays = 3;
    a.PrintTimes = 2;
    a.NextDate = toDayCount(QDateTime(QDate(2027, 1, 15), QTime(18, 30)));
    a.BackupFreq = 2;
    a.PrintReceipts = false;
    a.TaxRate1 = 7.5;
    a.TaxRate2 = 0.1;
    a.LDSetting = true;
    a.DoBackup = false;
    // Comma, quotes, semicolon and equals sign all have a meaning in an INI file and must come
    // back as plain text.
    a.LogoPath = QStringLiteral("/home/store/logo, \"big\"; =1.bmp");
    a.CapDriver = 2;
    a.Language = QStringLiteral("english");
    // In QSettings' INI format a leading @ marks a typed value such as @Size(1 2), so text
    // starting with it must be escaped to survive.
    a.BackupDest = QStringLiteral("@/media/usb/store.bck");
    QVERIFY(a.save(path));

    MachineSettings b;
    b.load(path);
    QCOMPARE(b.DefaultDays, 3);
    QCOMPARE(b.PrintTimes, 2);
    QCOMPARE(b.NextDate, a.NextDate);
    QCOMPARE(b.BackupFreq, quint8(2));
    QCOMPARE(b.PrintReceipts, false);
    QCOMPARE(b.TaxRate1, 7.5);
    QCOMPARE(b.TaxRate2, 0.1);
    QCOMPARE(b.LDSetting, true);
    QCOMPARE(b.DoBackup, false);
    QCOMPARE(b.LogoPath, a.LogoPath);
    QCOMPARE(b.CapDriver, 2);
    QCOMPARE(b.Language, QStringLiteral("english"));
    QCOMPARE(b.BackupDest, a.BackupDest);
}

// The default of PR is true, so only a stored number zero turns it off. Even "false" leaves it
// true, because it is not a number.
void TstMachineSettings::booleans_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("value");
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("other number") << QByteArray("2") << true;
    QTest::newRow("yes is no number") << QByteArray("yes") << true;
    QTest::newRow("false is no number") << QByteArray("false") << true;
    QTest::newRow("empty") << QByteArray("") << true;
}

void TstMachineSettings::booleans()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, value);
    MachineSettings m;
    m.load(writeFile("[General]\nPR=" + stored + "\n"));
    QCOMPARE(m.PrintReceipts, value);
}

void TstMachineSettings::fractionsExact_data()
{
    QTest::addColumn<double>("rate");
    QTest::newRow("7.5") << 7.5;
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("a third") << 100.0 / 3.0;
    // The smallest double above zero; writing it with a fixed number of decimals would turn it
    // into 0.
    QTest::newRow("tiny") << 5e-324;
    QTest::newRow("negative") << -8.25;
}

void TstMachineSettings::fractionsExact()
{
    QFETCH(double, rate);
    const QString path = m_dir->filePath(QStringLiteral("fx/tamrivt.ini"));
    MachineSettings a;
    a.TaxRate1 = rate;
    QVERIFY(a.save(path));
    MachineSettings b;
    b.load(path);
    // QCOMPARE allows doubles a small tolerance, so the bytes are compared to demand the very same
    // value.
    QCOMPARE(std::memcmp(&b.TaxRate1, &rate, sizeof rate), 0);
}

// Each row spoils only a few names, yet the test checks the same nine fields every time: those a
// row leaves out must be at their defaults too.
void TstMachineSettings::wrongKindGivesDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text for integers") << QByteArray("DefaultDays=abc\nPrintTimes=1.5\nCapDriver=two\n");
    // Qt converts the text "nan" to a double without an error, so a successful conversion alone is
    // not enough to accept a rate.
    QTest::newRow("text for fractions") << QByteArray("dtax1=abc\ndtax2=nan\n");
    QTest::newRow("text for a date") << QByteArray("NextDate=soon\n");
    QTest::newRow("schedule out of range") << QByteArray("BackupFreq=9\n");
    QTest::newRow("negative schedule") << QByteArray("BackupFreq=-1\n");
    // Cut to 8 bits, 257 would become 1 and look like a valid schedule. The range has to be
    // checked before narrowing for the default 0 to result.
    QTest::newRow("schedule beyond 8 bits") << QByteArray("BackupFreq=257\n");
    QTest::newRow("another kind of value") << QByteArray("logo=@Size(1 2)\nLanguage=@Rect(0 0 1 1)\n");
    QTest::newRow("integer too large") << QByteArray("DefaultDays=99999999999\n");
}

void TstMachineSettings::wrongKindGivesDefault()
{
    QFETCH(QByteArray, content);
    MachineSettings m;
    m.load(writeFile("[General]\n" + content));
    QCOMPARE(m.DefaultDays, 1);
    QCOMPARE(m.PrintTimes, 1);
    QCOMPARE(m.CapDriver, -1);
    QCOMPARE(m.TaxRate1, 0.0);
    QCOMPARE(m.TaxRate2, 0.0);
    QCOMPARE(m.NextDate, todayDayCount());
    QCOMPARE(m.BackupFreq, quint8(0));
    QCOMPARE(m.LogoPath, QString());
    QCOMPARE(m.Language, QString());
}

// First loads with odd spellings of both group and names, then saves over a file that spells some
// names differently from save.
void TstMachineSettings::namesIgnoreCase()
{
    MachineSettings m;
    m.load(writeFile("[general]\nCAPDRIVER=2\ndefaultdays=4\nDTAX1=7.5\npr=0\n"));
    QCOMPARE(m.CapDriver, 2);
    QCOMPARE(m.DefaultDays, 4);
    QCOMPARE(m.TaxRate1, 7.5);
    QCOMPARE(m.PrintReceipts, false);

    // Saving over other spellings leaves one value per name.
    const QString path = writeFile("[General]\nCapDriver=2\nPR=0\nLogo=old.bmp\n");
    m.CapDriver = 5;
    m.LogoPath = QStringLiteral("new.bmp");
    QVERIFY(m.save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // None of the saved values holds an equals sign, so the count is the number of entries.
    // Leftover CapDriver and Logo lines would make it 18.
    QCOMPARE(text.count("="), 16);
    QVERIFY(text.contains("capdriver=5"));
    QVERIFY(!text.contains("CapDriver"));
    QVERIFY(text.contains("logo=new.bmp"));
    MachineSettings again;
    again.load(path);
    QCOMPARE(again.CapDriver, 5);
    QCOMPARE(again.LogoPath, QStringLiteral("new.bmp"));
}

// These three names are written by save but ignored by load. The file's values differ from the
// defaults, so reading any of them would fail the test.
void TstMachineSettings::notReadBack()
{
    MachineSettings m;
    m.load(writeFile("[General]\nPasswordChecking=0\nMaxDays=30\nCurrency=EUR\n"));
    QCOMPARE(m.PasswordChecking, true);
    QCOMPARE(m.MaxDays, 7);
    QCOMPARE(m.CurrencySymbol, QString());
}

// NextDate is accepted as an ISO date or as a plain day count, whose fraction is kept. The second
// load replaces the first one's value in the same object.
void TstMachineSettings::dateAsText()
{
    MachineSettings m;
    m.load(writeFile("[General]\nNextDate=2027-01-15\n"));
    QCOMPARE(m.NextDate, toDayCount(QDate(2027, 1, 15)));
    m.load(writeFile("[General]\nNextDate=46402.75\n"));
    QCOMPARE(m.NextDate, 46402.75);
}

// Blocking the path with a file makes save fail even for a user whom folder permissions would not
// stop.
void TstMachineSettings::unwritableLocation()
{
    // A folder that cannot exist because a file holds its name.
    const QString blocker = writeFile("not a folder");
    QVERIFY(!MachineSettings().save(blocker + QStringLiteral("/Tamrivest/tamrivt.ini")));
}

void TstMachineSettings::defaultPath()
{
    QVERIFY(MachineSettings::defaultPath().endsWith(QStringLiteral("/Tamrivest/tamrivt.ini")));
    // The documents folder differs between machines and users, so it is asked of Qt rather than
    // spelled out.
    QVERIFY(MachineSettings::defaultPath().startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

QTEST_GUILESS_MAIN(TstMachineSettings)
#include "tst_machinesettings.moc"
