/*
 * Drives the customer display and the cash drawer from the settings in a PoleDrawerData. Display
 * calls pass through poleLine, which sends a short burst and copies the settings, and then go to
 * sendSerial; the drawer goes to sendSerial or, as the bytes of its control string, to a raw print
 * job. sendSerial opens, sets up and closes the port within one call, so no port is held between
 * calls. Port failures are shown through the replaceable message function, while a control string
 * that does not convert raises ConvertError, which openCashDrawer turns into a message.
 */
#include "devices/counterdevices.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QThread>

#include <cups/cups.h>

#include "core/helpers.h"
#include "core/textformat.h"
#include "core/texts.h"

namespace devices {

namespace {

constexpr int kPoleWidth = 20;
constexpr int kWritePoleMax = 99;
// Each one-byte write must finish within the constant plus the per-byte time.
constexpr int kWriteTimeoutConstantMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 1000;

const QString kErrorConnecting = QStringLiteral("Error connecting");

// The run-time's text-to-integer conversion: optional leading blanks, a
// sign, decimal digits or "$"/"0x" hexadecimal, nothing after them.
bool toInteger(const QString &part, qint32 &value)
{
    QString s = part;
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    s = s.mid(i);
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    // Checked by hand because toLongLong would take a second sign or blanks: "--5" has become "-5"
    // here and must fail. A trailing blank fails here too.
    for (QChar c : s) {
        const bool digit = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                      : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!digit)
            return false;
    }
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qint64 signedValue = negative ? -v : v;
    if (base == 10 && (signedValue < INT32_MIN || signedValue > INT32_MAX))
        return false;
    // Hexadecimal may use all 32 bits, so "$FFFFFFFF" passes and the casts below wrap it to -1,
    // while decimal 4294967295 is refused above.
    if (base == 16 && v > qint64(UINT32_MAX))
        return false;
    value = qint32(quint32(quint64(signedValue)));
    return true;
}

// Waits until the port has sent everything queued, as a write on the
// counter's serial hardware only completes once the byte is out.
bool waitUntilSent(QSerialPort &port, const QDeadlineTimer &deadline)
{
    const int fd = port.handle();
    for (;;) {
        int queued = 0;
        // TIOCOUTQ gives the bytes still in the driver's output queue. A port that cannot answer
        // counts as sent, so the wait ends at once. The queue is looked at before the deadline, so
        // a byte that is out in time is not reported late.
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::usleep(500);
    }
}

} // namespace

// Works as it stands with the real ports, CUPS and the shell's messages; translate returns its
// text unchanged until the owner replaces it.
CounterDevices::CounterDevices()
    : portName(&CounterDevices::defaultPortName)
    , rawPrint(&cupsRawPrint)
    , message(&core::postShellMessage)
    , translate([](const QString &s) { return s; })
{
}

QString CounterDevices::defaultPortName(const QString &portnum)
{
    bool ok = false;
    const int n = portnum.trimmed().toInt(&ok);
    // Port numbers start at 1, so "1" gives /dev/ttyS0. Zero, a negative number or other text
    // gives an empty path, which the burst skips and sendSerial reports as an error.
    if (!ok || n < 1)
        return QString();
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QByteArray CounterDevices::controlBytes(const QString &controlString)
{
    QByteArray bytes;
    QString part;
    auto convert = [&] {
        qint32 v = 0;
        if (!toInteger(part, v))
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(part));
        // Keeps the low byte only: "300" is 0x12C and sends 0x2C (44), and "-1" sends 255.
        bytes.append(char(quint32(v) & 0xFF));
        part.clear();
    };
    for (QChar c : controlString) {
        if (c == QLatin1Char('+'))
            convert();
        else
            part.append(c);
    }
    // The last part has no "+" after it and is converted here. An empty part is not a number, so
    // an empty string, "27++5" and "27+" all throw.
    convert();
    return bytes;
}

CounterDevices::LineSettings CounterDevices::lineSettings(const TComPortDat &dat)
{
    LineSettings line;
    line.baud = dat.baud;
    // The mask comes before the range test, so 264 (0x108) counts as 8 data bits.
    const int dataBits = dat.databits & 0xFF;
    line.valid = dat.baud > 0 && dataBits >= 5 && dataBits <= 8;
    // Data8 only fills the field when the settings are not valid; sendSerial refuses such a line
    // before it sets anything.
    line.dataBits = line.valid ? QSerialPort::DataBits(dataBits) : QSerialPort::Data8;
    const bool noParity = dat.parity == QLatin1String("N") || dat.parity == QLatin1String("n");
    line.parity = noParity ? QSerialPort::NoParity : QSerialPort::EvenParity;
    if (dat.stopbits == 1)
        line.stopBits = QSerialPort::OneStop;
    else if (dat.stopbits == 2)
        line.stopBits = QSerialPort::TwoStop;
    else
        line.stopBits = QSerialPort::OneAndHalfStop;
    return line;
}

void CounterDevices::show(const QString &text, bool translated)
{
    if (!message)
        return;
    core::ShellMessage m;
    m.text = translated && translate ? translate(text) : text;
    m.plain = true;
    message(m);
}

void CounterDevices::clearingBurst(const QString &portnum)
{
    // Three carriage returns wake the display whatever its connected flag
    // says. The port is opened as it exists (never created as a file) and
    // quietly skipped when it cannot be.
    const QString path = portName ? portName(portnum) : QString();
    if (path.isEmpty())
        return;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the program's controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Only a character device gets the burst, so an ordinary file at that path is not written to.
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        const char burst[3] = {13, 13, 13};
        [[maybe_unused]] const ssize_t n = ::write(fd, burst, sizeof burst);
    }
    ::close(fd);
}

// Null bytes mean that the control string in dat is sent instead. Each failure is shown here
// before false comes back, so callers need not report it again.
bool CounterDevices::sendSerial(const TComPortDat &dat, const QByteArray *bytes, Device device, bool readWrite)
{
    const bool pole = device == Device::Pole;
    auto fail = [&](const char *drawerText) {
        show(pole ? kErrorConnecting : QString::fromLatin1(drawerText));
        return false;
    };

    const QString path = portName ? portName(pole ? dat.portnum : dat.portnum.trimmed()) : QString();
    if (path.isEmpty())
        return fail("Error connecting2");
    const QIODevice::OpenMode mode = readWrite ? QIODevice::ReadWrite : QIODevice::WriteOnly;

    // Read the port's settings as it has them before anything is changed:
    // the flow control found there is kept.
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    {
        // A descriptor of its own, closed again before QSerialPort opens the port, because that
        // open puts its own settings on the line.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              (readWrite ? O_RDWR : O_WRONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail("Error connecting2");
        struct termios tio;
        if (::tcgetattr(fd, &tio) != 0) {
            // Saved before close, which may overwrite errno.
            const int code = errno;
            ::close(fd);
            if (pole)
                return fail("");
            show(QStringLiteral("Error connecting33"), false);
            show(QString::number(code), false);
            return false;
        }
        ::close(fd);
        // Hardware control is tested first and wins when both kinds are set; either of the two
        // software flags is enough for software control.
        if (tio.c_cflag & CRTSCTS)
            flow = QSerialPort::HardwareControl;
        else if (tio.c_iflag & (IXON | IXOFF))
            flow = QSerialPort::SoftwareControl;
    }

    QSerialPort port;
    port.setPortName(path);
    if (!port.open(mode))
        return fail("Error connecting2");

    // Only the line settings change; flow control stays as the port had it.
    const LineSettings line = lineSettings(dat);
    // The chain stops at the first setting the port refuses, and an invalid line never reaches the
    // driver.
    const bool settingsOk = line.valid
        && port.setBaudRate(line.baud)
        && port.setDataBits(line.dataBits)
        && port.setParity(line.parity)
        // The serial driver has no setting for one and a half stop bits; a
        // UART sends 1.5 for 5-bit bytes when asked for two.
        && port.setStopBits(line.stopBits == QSerialPort::OneAndHalfStop ? QSerialPort::TwoStop : line.stopBits)
        && port.setFlowControl(flow);
    if (!settingsOk)
        return fail("Error connecting3");

    // A control string that does not convert throws here, before any byte is written; the port's
    // destructor closes it.
    const QByteArray data = bytes ? *bytes : controlBytes(dat.contstr);
    m_writeCalls = 0;
    for (char c : data) {
        // Each byte gets a fresh 1000 + 1000 = 2000 ms, shared by both waits below, so a long text
        // is not cut off by its total time.
        const QDeadlineTimer deadline(kWriteTimeoutConstantMs + kWriteTimeoutPerByteMs);
        if (port.write(&c, 1) != 1)
            return fail("Error connecting7");
        ++m_writeCalls;
        // At least 1 ms is passed, so that a deadline that has just run out still allows one short
        // try.
        if (!port.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (port.error() == QSerialPort::TimeoutError)
                return fail("Error connecting6");
            return fail("Error connecting7");
        }
        // waitForBytesWritten ends once the driver has taken the byte; this second wait lasts
        // until the driver's queue is empty.
        if (!waitUntilSent(port, deadline))
            return fail("Error connecting6");
    }
    port.close();
    return true;
}

// The pole display's line as the PDATA row gives it; a clearing burst goes
// out on its port first, whatever is written next.
TComPortDat CounterDevices::poleLine(const PoleDrawerData &pdata)
{
    TComPortDat dat;
    dat.portnum = QString::number(pdata.polPortNum);
    clearingBurst(dat.portnum);
    dat.baud = pdata.polBaud;
    dat.parity = pdata.polParity;
    dat.databits = pdata.polData;
    dat.stopbits = pdata.polStop;
    dat.connected = pdata.polConnected != 0;
    dat.serial = pdata.polPortType == 2;
    return dat;
}

void CounterDevices::showOnPole(const PoleDrawerData &pdata, const QString &line1, const QString &line2)
{
    const TComPortDat dat = poleLine(pdata);
    // Two returns, two fields of 20 and a closing return: 43 bytes when each character converts to
    // one byte.
    const QByteArray text = QByteArray("\r\r") + toWin1252(PadRight(line1, kPoleWidth))
        + toWin1252(PadRight(line2, kPoleWidth)) + QByteArray("\r");
    // Tested after poleLine, so a display marked as not connected still gets the burst but no
    // text.
    if (!dat.connected)
        return;
    sendSerial(dat, &text, Device::Pole, false);
}

void CounterDevices::writePole(const PoleDrawerData &pdata, const QString &text)
{
    const TComPortDat dat = poleLine(pdata);
    QByteArray bytes = toWin1252(text.left(kWritePoleMax));
    // The text ends at its first zero byte, as a C string would: "AB", a zero and "CD" send only
    // "AB".
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (!dat.connected)
        return;
    sendSerial(dat, &bytes, Device::Pole, true);
}

void CounterDevices::openDrawerSerial(const TComPortDat &dat)
{
    if (!dat.connected)
        return;
    sendSerial(dat, nullptr, Device::Drawer, false);
}

void CounterDevices::openDrawerPrinter(const QString &printerName, const QString &controlString)
{
    // Blanks at the end would make the last part fail to convert. A blank string means no print
    // job and no error, whereas the serial path throws on an empty one.
    const QString trimmed = controlString.trimmed();
    if (trimmed.isEmpty())
        return;
    const QByteArray bytes = controlBytes(trimmed);
    if (rawPrint)
        rawPrint(printerName, bytes);
}

// Port kind 2 is serial; any other value goes through the receipt printer. The connected flag is
// tested in openDrawerSerial, so the printer path does not look at it.
void CounterDevices::openCashDrawer(const PoleDrawerData &pdata, const QString &receiptPrinter)
{
    try {
        TComPortDat dat;
        dat.connected = pdata.drwConnected != 0;
        dat.baud = pdata.drwBaud;
        dat.databits = pdata.drwData;
        dat.stopbits = pdata.drwStop;
        dat.parity = pdata.drwParity;
        if (pdata.drwPortType == 2) {
            dat.serial = true;
            dat.contstr = pdata.drwContStr;
            dat.portnum = QString::number(pdata.drwPortNum);
            openDrawerSerial(dat);
        } else {
            openDrawerPrinter(receiptPrinter, pdata.drwContStr);
        }
    } catch (const std::exception &) {
        show(QStringLiteral("Error opening cashdrawer"));
    }
}

void CounterDevices::openCashdrawerCommand(const PoleDrawerData &pdata, const QString &receiptPrinter)
{
    // Built here rather than with show, because this message needs a caption and a warning icon.
    if (pdata.drwConnected == 0) {
        if (message) {
            core::ShellMessage m;
            m.text = translate ? translate(QStringLiteral("The cashdrawer is not connected. If it is connected check configuration!"))
                               : QStringLiteral("The cashdrawer is not connected. If it is connected check configuration!");
            m.caption = kMessageCaption;
            m.icon = core::ShellMessage::Icon::Warning;
            message(m);
        }
        return;
    }
    try {
        openCashDrawer(pdata, receiptPrinter);
    } catch (const std::exception &) {
        show(QStringLiteral("Error opening cashdrawer. Check configuration!"));
    }
}

void cupsRawPrint(const QString &printer, const QByteArray &bytes)
{
    // Nothing is reported: a queue that is not there simply gets no job.
    if (printer.isEmpty() || bytes.isEmpty())
        return;
    const QByteArray name = printer.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "None", 0, nullptr);
    // CUPS gives job number 0 when it could not create the job.
    if (job <= 0)
        return;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "None", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        // The job already exists in the queue, so it is cancelled rather than left there without a
        // document.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return;
    }
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()));
    cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
}

} // namespace devices
