// The catalogue's part of the main window (its commands and the events of the
// shared tables it owns), and its rules that need no window: the default
// rental price of an item and the titles of a disc.
#pragma once

#include <QString>
#include <QVariant>

class TMain;
namespace storedb {
class Connection;
class DataSet;
} // namespace storedb

namespace records {

// Wires the catalogue's menu items and tool button of the main window
// (categories, new item, item search, new product, stock adjustment) and the
// events of the shared Inventory, MediaCategory and Products tables. The
// entry point calls it once the main form exists.
void installCatalogue(TMain &main);

// The price of a rental of the category's default number of days: null for
// no category (CATID empty or below 1), 0 for a category that no longer
// exists, DAY1 to DAY7 for a DEFAULTT of 1 to 7, null for any other period.
// Reads the categories without moving their current row.
QVariant defaultRentalPrice(storedb::DataSet &categories, const QVariant &catId);

// INVENTORY rows of the disc whose reference is ref (compared lower-cased).
int discRowCount(storedb::Connection &conn, const QString &ref);

} // namespace records
