/*
 * Checks what devices::CounterDevices sends to a pole display and a cash drawer, and which
 * messages it reports when it cannot. The serial tests replace the portName hook so that the port
 * opened is the slave end of a pseudo-terminal, then read back the bytes that arrived. The printer
 * tests count raw jobs through the rawPrint hook, except for one that leaves the default in place.
 * Messages are caught by a Recorder, which must be attached before the call under test. Each test
 * builds its own device object, so no test depends on what another one sent.
 */
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "devices/counterdevices.h"
#include "core/helpers.h"
#include "pty.h"

using namespace devices;

namespace {

// Collects the messages a device reports, in order. The handler captures this, so the Recorder has
// to stay in place for as long as the device may still report. Clearing texts between two steps of
// a test does not clear all, which keeps the earlier messages.
struct Recorder {
    QStringList texts;
    QList<core::ShellMessage> all;
    void attach(devices::CounterDevices &d)
    {
        d.message = [this](const core::ShellMessage &m) { texts << m.text; all << m; };
    }
};

// Returns a fresh copy of a connected 9600 8N1 pole setup, so a test can change one field, such as
// polConnected, without affecting the others.
devices::PoleDrawerData poleOn()
{
    devices::PoleDrawerData pd;
    pd.polPortNum = 1;
    pd.polConnected = 1;
    pd.polBaud = 9600;
    pd.polData = 8;
    pd.polStop = 1;
    pd.polParity = "N";
    return pd;
}

// Three carriage returns that precede the output in each pole test that reads the port back. They
// are kept apart from the text because lastWriteCalls() does not count them, and they arrive even
// when the pole is marked as not connected. The drawer tests expect no such prefix.
const QByteArray kBurst("\r\r\r");

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first. A slot ending in
// _data supplies the rows for the slot of the same name without the suffix, so the two names must
// be changed together.
class TstCounterDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void poleShowsTwoPaddedLines_data();
    void poleShowsTwoPaddedLines();
    void poleNotConnectedSendsOnlyBurst();
    void writePoleSendsTextUnchanged();
    void poleMissingPortSaysErrorConnecting();
    void defaultPortNames();
    void controlBytes_data();
    void controlBytes();
    void serialDrawerSendsControlBytes_data();
    void serialDrawerSendsControlBytes();
    void serialDrawerEmptyStringReportsError();
    void serialDrawerNotConnectedTouchesNothing();
    void serialDrawerPortFailures();
    void printerDrawerSendsOneRawJob();
    void printerDrawerEmptyStringDoesNothing();
    void printerNotInstalledIsSilent();
    void commandWithDrawerDisconnectedWarns();
    void lineSettings_data();
    void lineSettings();

private:
    bool m_ptyOk = false;
};

// Probes for a usable pseudo-terminal before anything else. Skipping here skips the whole class,
// including the tests that need no port, such as controlBytes and lineSettings.
void TstCounterDevices::initTestCase()
{
    Pty p;
    m_ptyOk = p.master >= 0 && !p.slave.isEmpty();
    if (!m_ptyOk)
        QSKIP("no pseudo-terminals on this machine");
}

void TstCounterDevices::poleShowsTwoPaddedLines_data()
{
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QByteArray>("shown");
    // Each line fills 20 columns: "Total:" has 6 characters and gets 14 blanks, and the empty
    // second line becomes 20 blanks rather than being left out.
    QTest::newRow("Total: and empty") << "Total:" << "" << QByteArray("Total:") + QByteArray(14, ' ') + QByteArray(20, ' ');
    QTest::newRow("25 characters cut to 20") << "ABCDEFGHIJKLMNOPQRSTUVWXY" << "Thank you"
                                             << QByteArray("ABCDEFGHIJKLMNOPQRST") + QByteArray("Thank you") + QByteArray(11, ' ');
    // The text goes out as one byte per character in a Windows-1252 style encoding, not as UTF-8,
    // so 7 characters need 13 blanks. The literal is split before the 5 because a hex escape would
    // otherwise take that digit in as well.
    QTest::newRow("code page text") << QString::fromUtf8("Caf\u00e9 \u20ac5") << "" << QByteArray("Caf\xe9 \x80" "5") + QByteArray(13, ' ') + QByteArray(20, ' ');
}

void TstCounterDevices::poleShowsTwoPaddedLines()
{
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(QByteArray, shown);
    Pty pty;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    QStringList asked;
    dev.portName = [&](const QString &n) { asked << n; return pty.slave; };
    dev.showOnPole(poleOn(), line1, line2);
    QCOMPARE(rec.texts, QStringList());
    const QByteArray expected = kBurst + "\r\r" + shown + "\r";
    QCOMPARE(pty.readAll(), expected);
    // One write call per byte: 2 leading carriage returns, 40 characters of text and 1 closing
    // carriage return make 43. The 3 bytes of the burst are not included.
    QCOMPARE(dev.lastWriteCalls(), 43);
    // The port number 1 from the settings reaches the hook as the string "1"; turning it into a
    // device path is the hook's job.
    QCOMPARE(asked.value(0), QString("1"));
}

// With polConnected at 0 the port is still opened and receives the burst, but neither text line
// follows and no message appears.
void TstCounterDevices::poleNotConnectedSendsOnlyBurst()
{
    Pty pty;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    dev.portName = [&](const QString &) { return pty.slave; };
    devices::PoleDrawerData pd = poleOn();
    pd.polConnected = 0;
    dev.showOnPole(pd, "Welcome", "to the store");
    QCOMPARE(pty.readAll(), kBurst);
    QCOMPARE(rec.texts, QStringList());
}

void TstCounterDevices::writePoleSendsTextUnchanged()
{
    Pty pty;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    dev.portName = [&](const QString &) { return pty.slave; };
    dev.writePole(poleOn(), "This is a test message!");
    QCOMPARE(pty.readAll(), kBurst + "This is a test message!");
    // The text has 23 characters and takes 23 writes: writePole adds no padding and no carriage
    // returns of its own, unlike showOnPole.
    QCOMPARE(dev.lastWriteCalls(), 23);

    dev.writePole(poleOn(), QString(150, 'x'));
    // Text longer than 99 characters is cut without a message, so 150 become 99. The earlier
    // readAll() has already consumed the first text, so just the second one is expected here, with
    // a burst of its own.
    QCOMPARE(pty.readAll(), kBurst + QByteArray(99, 'x'));
    QCOMPARE(rec.texts, QStringList());
}

void TstCounterDevices::poleMissingPortSaysErrorConnecting()
{
    QTemporaryDir dir;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    const QString missing = dir.filePath("ttyS9");
    dev.portName = [&](const QString &) { return missing; };
    dev.showOnPole(poleOn(), "a", "b");
    QCOMPARE(rec.texts, QStringList{"Error connecting"});
    QCOMPARE(rec.all.value(0).plain, true);
    QVERIFY2(!QFile::exists(missing), "a port is opened, never created");

    // A plain file in the port's place is not a serial device.
    QFile f(missing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    rec.texts.clear();
    dev.showOnPole(poleOn(), "a", "b");
    QCOMPARE(rec.texts, QStringList{"Error connecting"});
    // A size of 0 proves that the file was rejected before even the burst was written to it.
    QCOMPARE(QFileInfo(missing).size(), 0);
}

// Port numbers count from 1 while the ttyS devices count from 0, so "1" gives ttyS0 and " 4", with
// its leading blank accepted, gives ttyS3. Zero and text that is not a number give an empty name,
// which keeps input like "../x" out of the path.
void TstCounterDevices::defaultPortNames()
{
    QCOMPARE(devices::CounterDevices::defaultPortName("1"), QString("/dev/ttyS0"));
    QCOMPARE(devices::CounterDevices::defaultPortName(" 4"), QString("/dev/ttyS3"));
    QCOMPARE(devices::CounterDevices::defaultPortName("0"), QString());
    QCOMPARE(devices::CounterDevices::defaultPortName("../x"), QString());
}

void TstCounterDevices::controlBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // The length 5 is needed because the third byte is zero; without it the QByteArray would end
    // after two bytes.
    QTest::newRow("five bytes") << "27+112+0+25+250" << QByteArray("\x1b\x70\x00\x19\xfa", 5) << true;
    QTest::newRow("07") << "07" << QByteArray("\x07") << true;
    // 300 is 0x12C, and its low byte is 0x2C. In the same way -1 becomes 0xFF, so values outside 0
    // to 255 are reduced rather than refused.
    QTest::newRow("300 keeps low 8 bits") << "300" << QByteArray("\x2c") << true;
    QTest::newRow("negative") << "-1" << QByteArray("\xff") << true;
    QTest::newRow("hex") << "$1B" << QByteArray("\x1b") << true;
    QTest::newRow("empty") << "" << QByteArray() << false;
    QTest::newRow("ends in plus") << "27+" << QByteArray() << false;
    QTest::newRow("letters") << "27+p" << QByteArray() << false;
    QTest::newRow("trailing blank") << "7 " << QByteArray() << false;
    // This number does not fit in 32 bits and is refused as a whole, unlike 300, which is a valid
    // integer and merely loses its high bits.
    QTest::newRow("too big") << "99999999999" << QByteArray() << false;
}

void TstCounterDevices::controlBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    if (valid) {
        QCOMPARE(devices::CounterDevices::controlBytes(text), bytes);
    } else {
        QVERIFY_THROWS_EXCEPTION(ConvertError, devices::CounterDevices::controlBytes(text));
    }
}

void TstCounterDevices::serialDrawerSendsControlBytes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("27+112+0+25+250") << "27+112+0+25+250" << QByteArray("\x1b\x70\x00\x19\xfa", 5);
    QTest::newRow("07") << "07" << QByteArray("\x07");
    QTest::newRow("300") << "300" << QByteArray("\x2c");
}

void TstCounterDevices::serialDrawerSendsControlBytes()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, bytes);
    Pty pty;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    QStringList asked;
    dev.portName = [&](const QString &n) { asked << n; return pty.slave; };
    devices::PoleDrawerData pd;
    // Port type 2 selects the serial path and type 1 the printer path.
    pd.drwPortType = 2;
    pd.drwPortNum = 3;
    pd.drwConnected = 1;
    pd.drwContStr = control;
    dev.openCashDrawer(pd, "Receipt");
    QCOMPARE(rec.texts, QStringList());
    QCOMPARE(pty.readAll(), bytes);
    QCOMPARE(dev.lastWriteCalls(), bytes.size());
    // Comparing the whole list also proves that the port name is looked up exactly once per
    // opening.
    QCOMPARE(asked, QStringList{"3"});
}

// An empty control string, which controlBytes refuses with a ConvertError, ends on the serial path
// as one reported message with no byte sent. The printer path treats the same input as nothing to
// do.
void TstCounterDevices::serialDrawerEmptyStringReportsError()
{
    Pty pty;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    dev.portName = [&](const QString &) { return pty.slave; };
    devices::PoleDrawerData pd;
    pd.drwPortType = 2;
    pd.drwConnected = 1;
    pd.drwContStr = "";
    dev.openCashDrawer(pd, "Receipt");
    QCOMPARE(rec.texts, QStringList{"Error opening cashdrawer"});
    QCOMPARE(pty.readAll(), QByteArray());
    // The port was closed on the way out: the next call opens it again.
    rec.texts.clear();
    pd.drwContStr = "7";
    dev.openCashDrawer(pd, "Receipt");
    QCOMPARE(rec.texts, QStringList());
    QCOMPARE(pty.readAll(), QByteArray("\x07"));
}

// Calls openDrawerSerial directly with connected false. It must return before asking for a port
// name, and in silence; the warning about a disconnected drawer comes from openCashdrawerCommand.
void TstCounterDevices::serialDrawerNotConnectedTouchesNothing()
{
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    int asked = 0;
    dev.portName = [&](const QString &) { ++asked; return QString("/nonexistent"); };
    devices::TComPortDat dat;
    dat.portnum = "1";
    dat.connected = false;
    dat.contstr = "7";
    dev.openDrawerSerial(dat);
    QCOMPARE(asked, 0);
    QCOMPARE(rec.texts, QStringList());
}

void TstCounterDevices::serialDrawerPortFailures()
{
    QTemporaryDir dir;
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    QString path = dir.filePath("none");
    // The lambda captures path by reference, so assigning to path further down redirects the same
    // device to the next kind of failing port.
    dev.portName = [&](const QString &) { return path; };
    devices::TComPortDat dat;
    dat.portnum = "1";
    dat.connected = true;
    dat.contstr = "7";
    dat.baud = 9600;
    dat.databits = 8;
    dat.stopbits = 1;
    dat.parity = "N";
    dev.openDrawerSerial(dat);
    QCOMPARE(rec.texts, QStringList{"Error connecting2"});
    QVERIFY(!QFile::exists(path));

    // A file that is not a terminal: its settings cannot be read.
    path = dir.filePath("plain");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    rec.texts.clear();
    dev.openDrawerSerial(dat);
    // Here two messages are expected: the text and then the errno value as a decimal string,
    // ENOTTY being what a terminal call returns for a plain file.
    QCOMPARE(rec.texts, (QStringList{"Error connecting33", QString::number(ENOTTY)}));
    QCOMPARE(QFileInfo(path).size(), 0);

    // Settings no port can take.
    Pty pty;
    path = pty.slave;
    // 9 data bits make lineSettings return an invalid result. The port itself opens, so the
    // message differs from the two cases above, and the control byte must not be sent.
    dat.databits = 9;
    rec.texts.clear();
    dev.openDrawerSerial(dat);
    QCOMPARE(rec.texts, QStringList{"Error connecting3"});
    QCOMPARE(pty.readAll(), QByteArray());
}

void TstCounterDevices::printerDrawerSendsOneRawJob()
{
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    QList<QPair<QString, QByteArray>> jobs;
    dev.rawPrint = [&](const QString &p, const QByteArray &b) { jobs.append({p, b}); };
    int ports = 0;
    dev.portName = [&](const QString &) { ++ports; return QString(); };
    devices::PoleDrawerData pd;
    pd.drwPortType = 1;
    pd.drwConnected = 0; // the printer path does not look at it
    // Blanks around the control string are accepted on this path, although controlBytes itself
    // rejects "7 ". All five bytes must arrive in one job, not one job per byte.
    pd.drwContStr = " 27+112+0+25+250 ";
    dev.openCashDrawer(pd, "Receipt Printer");
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].first, QString("Receipt Printer"));
    QCOMPARE(jobs[0].second, QByteArray("\x1b\x70\x00\x19\xfa", 5));
    QCOMPARE(ports, 0);
    QCOMPARE(rec.texts, QStringList());
}

// A control string of blanks alone counts as empty: no job is sent and no error is reported.
void TstCounterDevices::printerDrawerEmptyStringDoesNothing()
{
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    int jobs = 0;
    dev.rawPrint = [&](const QString &, const QByteArray &) { ++jobs; };
    devices::PoleDrawerData pd;
    pd.drwPortType = 1;
    pd.drwContStr = "  ";
    dev.openCashDrawer(pd, "Receipt");
    QCOMPARE(jobs, 0);
    QCOMPARE(rec.texts, QStringList());
}

// Leaves rawPrint at its default, so the outcome depends on no queue of this name existing on the
// machine.
void TstCounterDevices::printerNotInstalledIsSilent()
{
    // The real CUPS path with a queue that does not exist.
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    devices::PoleDrawerData pd;
    pd.drwPortType = 1;
    pd.drwContStr = "7";
    dev.openCashDrawer(pd, "No Such Printer 4711");
    QCOMPARE(rec.texts, QStringList());
}

// openCashdrawerCommand checks drwConnected first and warns the user. The shared counter proves
// that neither the port hook nor the printer hook was reached.
void TstCounterDevices::commandWithDrawerDisconnectedWarns()
{
    devices::CounterDevices dev;
    Recorder rec;
    rec.attach(dev);
    int touched = 0;
    dev.portName = [&](const QString &) { ++touched; return QString(); };
    dev.rawPrint = [&](const QString &, const QByteArray &) { ++touched; };
    devices::PoleDrawerData pd;
    pd.drwPortType = 2;
    pd.drwConnected = 0;
    pd.drwContStr = "7";
    dev.openCashdrawerCommand(pd, "Receipt");
    QCOMPARE(rec.texts, QStringList{"The cashdrawer is not connected. If it is connected check configuration!"});
    QCOMPARE(rec.all[0].caption, QString("Tamrivest"));
    QCOMPARE(rec.all[0].icon, core::ShellMessage::Icon::Warning);
    QCOMPARE(touched, 0);
}

void TstCounterDevices::lineSettings_data()
{
    QTest::addColumn<QString>("parity");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("expParity");
    QTest::addColumn<int>("expStop");
    QTest::addColumn<bool>("valid");
    QTest::newRow("N 1 8") << "N" << 1 << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << true;
    QTest::newRow("n 2 7") << "n" << 2 << 7 << int(QSerialPort::NoParity) << int(QSerialPort::TwoStop) << true;
    QTest::newRow("E") << "E" << 1 << 8 << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << true;
    // Just "N", in either case, turns parity off; "E", "O" and the empty string all map to even
    // parity.
    QTest::newRow("O is even") << "O" << 1 << 8 << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << true;
    QTest::newRow("empty is even") << "" << 1 << 8 << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << true;
    // Stop bit counts other than 1 and 2 map to one and a half, shown here on both sides of that
    // range.
    QTest::newRow("stop 0") << "N" << 0 << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneAndHalfStop) << true;
    QTest::newRow("stop 3") << "N" << 3 << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneAndHalfStop) << true;
    // 256 + 8 is 264, or 0x108, whose low byte is 8, so it is accepted as 8 data bits. The value 9
    // fits in the byte but is not a valid size.
    QTest::newRow("data low 8 bits") << "N" << 1 << 256 + 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << true;
    QTest::newRow("data 9") << "N" << 1 << 9 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << false;
}

void TstCounterDevices::lineSettings()
{
    QFETCH(QString, parity);
    QFETCH(int, stop);
    QFETCH(int, data);
    QFETCH(int, expParity);
    QFETCH(int, expStop);
    QFETCH(bool, valid);
    devices::TComPortDat dat;
    dat.baud = 9600;
    dat.parity = parity;
    dat.stopbits = stop;
    dat.databits = data;
    const auto line = devices::CounterDevices::lineSettings(dat);
    QCOMPARE(line.valid, valid);
    // Parity and stop bits are compared for the invalid row too, so lineSettings must fill them in
    // even when it refuses the data bits. The data bits are compared just for valid rows.
    QCOMPARE(int(line.parity), expParity);
    QCOMPARE(int(line.stopBits), expStop);
    if (valid)
        QCOMPARE(int(line.dataBits), data & 0xFF);
}

// The tests run without a GUI application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TstCounterDevices)
#include "tst_counterdevices.moc"
