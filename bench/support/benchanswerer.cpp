/*
 * Answers message boxes and dialogs without a person, keeping the message texts, and moves the
 * process's home, configuration and runtime folders under one folder through environment
 * variables. Those variables must be set before anything reads them.
 */
#include "benchanswerer.h"

#include <QDir>
#include <QFile>

namespace bench {

int BenchAnswerer::answerMessage(const ui::MessageRecord &message)
{
    messages << message.text;
    switch (message.buttons) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
        return ui::mrNo;
    case ui::Buttons::OkCancel:
        return ui::mrCancel;
    case ui::Buttons::Ok:
        break;
    }
    return ui::mrOk;
}

int BenchAnswerer::answerDialog(QDialog *)
{
    return ui::mrCancel;
}

void useHome(const QString &folder)
{
    QDir().mkpath(folder);
    qputenv("HOME", QDir(folder).absolutePath().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(folder).absoluteFilePath(QStringLiteral(".config")).toLocal8Bit());
    const QString runtime = QDir(folder).absoluteFilePath(QStringLiteral(".runtime"));
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone, hence these permissions.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

} // namespace bench
