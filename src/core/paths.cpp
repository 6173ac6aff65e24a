/*
 * Builds each path by appending to the documents folder, which is looked up anew on every call; no
 * folder is created here.
 */
#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

QString documentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return docs;
}

QString documentsFilePath(const QString &typed)
{
    // An absolute name stays where it points; "a/../b.txt" becomes "b.txt" in the documents
    // folder.
    return QDir::cleanPath(QDir(documentsFolder()).absoluteFilePath(typed));
}

QString dataFolder() { return documentsFolder() + QStringLiteral("/Tamrivest/Vantorel/"); }
QString databasePath() { return dataFolder() + kDatabaseFileName; }
QString memberPhotoFolder() { return dataFolder() + kMemberPicturesName + QLatin1Char('/'); }
QString rentalPhotoFolder() { return dataFolder() + kRentalPicturesName + QLatin1Char('/'); }
QString settingsPath() { return documentsFolder() + QStringLiteral("/Tamrivest/tamrivt.ini"); }
