/*
 * Finds the help page beside the program and passes it to the system's viewer, with a separate
 * message for a missing page and for a page that nothing opens.
 */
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
    // Tested first so that a missing page gets its own message; a folder of that name does not
    // count.
    if (!QFileInfo(path).isFile()) {
        ui::messageBox(QStringLiteral("The help file %1 could not be found.").arg(QDir::toNativeSeparators(path)),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return false;
    }
    // fromLocalFile builds a proper file address, so blanks or a "#" in the folder name do no
    // harm.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    // No browser or viewer took the page: F1 must not do nothing.
    ui::messageBox(QStringLiteral("No program could open the help file %1.").arg(QDir::toNativeSeparators(path)),
                   kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    return false;
}
