// The catalogue's commands (rental categories, rental items and products),
// the events of the shared tables it owns, and its rules that need no window:
// the default rental price of an item and the titles of a disc. Declared
// here together; each is defined beside its window, in the file named with
// it, and the rest in catalogue.cpp.
#pragma once

#include <QString>
#include <QVariant>

class QWidget;
class StoreContext;
namespace storedb {
class Connection;
class DataSet;
} // namespace storedb

namespace records {

// The rental categories list, after the worker's right is checked: its
// modal result, Cancel when refused. The list leaves the chosen category
// current in MediaCategory. (FormCat.cpp)
int ShowRentalCategories(StoreContext &store, QWidget *parent);

// The catalogue's menu commands; the row of each checks the worker's right
// before it runs.
void Categories1Click(StoreContext &store, QWidget *parent); // FormCat.cpp
void Newitem1Click(StoreContext &store, QWidget *parent);    // FormInv.cpp
void Panel13Click(StoreContext &store, QWidget *parent);     // ItemForm.cpp
void NewProduct1Click(StoreContext &store, QWidget *parent); // formprod.cpp
void AdjustStock1Click(StoreContext &store, QWidget *parent); // SaleSForm.cpp
// The commands on one existing item or product, chosen by reference
// (catalogue.cpp).
void Edititem1Click(StoreContext &store, QWidget *parent);
void Delete2Click(StoreContext &store, QWidget *parent);
void MassDeleteTitle1Click(StoreContext &store, QWidget *parent);
void EditProduct1Click(StoreContext &store, QWidget *parent);
void Delete3Click(StoreContext &store, QWidget *parent);

// Events of the shared MediaCategory, Inventory and Products tables.
void MediaCategoryAfterInsert(storedb::DataSet &set);                // FormCat.cpp
void InventoryAfterInsert(storedb::DataSet &set);                    // FormInv.cpp
void InventoryCalcFields(StoreContext &store, storedb::DataSet &set); // FormInv.cpp
void ProductsAfterInsert(storedb::DataSet &set);                     // formprod.cpp

// The price of a rental of the category's default number of days: null for
// no category (CATID empty or below 1), 0 for a category that no longer
// exists, DAY1 to DAY7 for a DEFAULTT of 1 to 7, null for any other period.
// Reads the categories without moving their current row.
QVariant defaultRentalPrice(storedb::DataSet &categories, const QVariant &catId);

// INVENTORY rows of the disc whose reference is ref (compared lower-cased).
int discRowCount(storedb::Connection &conn, const QString &ref);

// Rental lines still out of the disc whose reference, lower-cased, is bound.
extern const QString kRentedOutOfRefSql;

} // namespace records
