#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString documentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return docs;
}

} // namespace

QString dataFolder() { return documentsFolder() + QStringLiteral("/Tamrivest/Vantorel/"); }
QString databasePath() { return dataFolder() + QStringLiteral("DATA.FDB"); }
QString memberPhotoFolder() { return dataFolder() + QStringLiteral("storemempics/"); }
QString rentalPhotoFolder() { return dataFolder() + QStringLiteral("storerentpics/"); }
QString settingsPath() { return documentsFolder() + QStringLiteral("/Tamrivest/tamrivt.ini"); }
