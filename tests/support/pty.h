// A pseudo-terminal whose slave side stands in for a serial port in tests;
// what the program writes there is read back from the master side.
#pragma once

#include <QByteArray>
#include <QString>

struct Pty {
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    // Everything written so far, once the line has been quiet for a moment.
    QByteArray readAll() const;

    int master = -1;
    int slaveKeep = -1;
    QString slave;
};
