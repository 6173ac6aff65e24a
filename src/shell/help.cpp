#include "shell/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/dialogs.h"
#include "core/texts.h"

QString helpFilePath(const QString &programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    return QDir(folder).filePath(QStringLiteral("vt.html"));
}

bool openHelpContents(const QString &programFolder)
{
    const QString path = helpFilePath(programFolder);
    if (!QFileInfo(path).isFile()) {
        ui::messageBox(QStringLiteral("The help file %1 could not be found.").arg(QDir::toNativeSeparators(path)),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
