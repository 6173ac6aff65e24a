// Where the program keeps its files: the data folder with DATA.FDB and the
// picture folders, and the machine settings file.
#pragma once

#include <QString>

// The documents folder of the account that runs the counter plus
// "/Tamrivest/Vantorel/", ending with a slash.
QString dataFolder();
QString databasePath(); // data folder plus "DATA.FDB"
QString memberPhotoFolder(); // data folder plus "storemempics/"
QString rentalPhotoFolder(); // data folder plus "storerentpics/"
QString settingsPath(); // documents folder plus "/Tamrivest/tamrivt.ini"
