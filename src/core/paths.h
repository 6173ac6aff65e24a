// Where the program keeps its files: the data folder with DATA.FDB and the
// picture folders, and the machine settings file. The names are written
// here once; everything else asks for them.
#pragma once

#include <QString>

// The names inside the data folder.
inline const QString kDatabaseFileName = QStringLiteral("DATA.FDB");
inline const QString kMemberPicturesName = QStringLiteral("storemempics");
inline const QString kRentalPicturesName = QStringLiteral("storerentpics");

// The documents folder of the account that runs the counter (its home
// folder when it has none), without a final slash: where the program's
// files live and where the files the clerk writes start.
QString documentsFolder();
// A file name as the clerk typed it (not empty), as a full path: a name or
// a path from no root lies in the documents folder.
QString documentsFilePath(const QString &typed);
// The documents folder plus "/Tamrivest/Vantorel/", ending with a slash.
QString dataFolder();
QString databasePath(); // data folder plus "DATA.FDB"
QString memberPhotoFolder(); // data folder plus "storemempics/"
QString rentalPhotoFolder(); // data folder plus "storerentpics/"
QString settingsPath(); // documents folder plus "/Tamrivest/tamrivt.ini"
