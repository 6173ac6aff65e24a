// The customer pole display and the cash drawer. Both hang on serial ports
// (port N is /dev/ttyS(N-1)); the drawer can also sit behind the receipt
// printer, which passes its control bytes on from a raw print job.
#pragma once

#include <functional>

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include "core/shellmessage.h"

namespace devices {

// The device columns of the single PDATA row, read afresh for every call.
struct PoleDrawerData {
    int polPortType = 2;
    int polPortNum = 1;
    int polBaud = 9600;
    int polData = 8;
    int polStop = 1;
    QString polParity = QStringLiteral("N");
    int polConnected = 0;
    int drwPortType = 1;
    int drwPortNum = 1;
    int drwBaud = 9600;
    int drwData = 8;
    int drwStop = 1;
    QString drwParity = QStringLiteral("N");
    int drwConnected = 0;
    QString drwContStr;
};

// Serial settings of one device for one call.
struct TComPortDat {
    QString portnum; // decimal text; the device is "COM" followed by it
    int baud = 0;
    QString parity;
    int databits = 0;
    int stopbits = 0;
    bool connected = false;
    QString contstr; // drawer control string, empty for the pole
    bool serial = false;
};

class CounterDevices {
public:
    CounterDevices();

    // Pole display: the two lines, each made exactly 20 characters.
    void showOnPole(const PoleDrawerData &pdata, const QString &line1, const QString &line2);
    // Pole display: a raw text, unchanged (cut to 99 characters).
    void writePole(const PoleDrawerData &pdata, const QString &text);
    // Opens the drawer on its serial port, or through the receipt printer
    // when its port kind is not serial. Never throws: a failure is shown as
    // "Error opening cashdrawer".
    void openCashDrawer(const PoleDrawerData &pdata, const QString &receiptPrinter);
    // Throws ConvertError when the control string does not convert.
    void openDrawerSerial(const TComPortDat &dat);
    void openDrawerPrinter(const QString &printerName, const QString &controlString);
    // The main window's "Open Cashdrawer" command.
    void openCashdrawerCommand(const PoleDrawerData &pdata, const QString &receiptPrinter);

    // The bytes of a control string such as "27+112+0+25+250"; each part's
    // low 8 bits. Throws ConvertError on a part that is not a number.
    static QByteArray controlBytes(const QString &controlString);
    // The line settings a device gets: parity "N"/"n" none, anything else
    // even; stop bits 1 one, 2 two, anything else one and a half; data bits
    // from the low 8 bits (valid is false for what no port can take).
    struct LineSettings {
        qint32 baud = 0;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
        bool valid = false;
    };
    static LineSettings lineSettings(const TComPortDat &dat);
    // The device path of "COM" + portnum: /dev/ttyS(N-1).
    static QString defaultPortName(const QString &portnum);

    // Where "COM" + portnum lives; tests point it at a pseudo-terminal.
    std::function<QString(const QString &portnum)> portName;
    // Sends a raw job to the named print queue; CUPS unless replaced.
    std::function<void(const QString &printer, const QByteArray &bytes)> rawPrint;
    core::MessageSink message;
    std::function<QString(const QString &)> translate;

    // One-byte write calls made by the last serial send.
    int lastWriteCalls() const { return m_writeCalls; }

private:
    enum class Device { Pole, Drawer };
    void clearingBurst(const QString &portnum);
    TComPortDat poleLine(const PoleDrawerData &pdata);
    bool sendSerial(const TComPortDat &dat, const QByteArray *bytes, Device device, bool readWrite);
    void show(const QString &text, bool translated = true);

    int m_writeCalls = 0;
};

// A raw job through CUPS: document "None", format raw, the bytes as one block.
void cupsRawPrint(const QString &printer, const QByteArray &bytes);

} // namespace devices
