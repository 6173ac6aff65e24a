#include "shell/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace {

// The one message of the help command; the dialog layer can take it over.
void reportMissingHelp(QWidget *parent, const QString &path)
{
    QMessageBox::warning(parent, QStringLiteral("Tamrivest"),
                         QStringLiteral("The help file %1 could not be found.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString helpFilePath(const QString &programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    return QDir(folder).filePath(QStringLiteral("vt.html"));
}

bool openHelpContents(QWidget *parent, const QString &programFolder)
{
    const QString path = helpFilePath(programFolder);
    if (!QFileInfo(path).isFile()) {
        reportMissingHelp(parent, path);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
