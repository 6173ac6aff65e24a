#include "records/catalogue.h"

#include "platform/dialogs.h"
#include "records/FormInv.h"
#include "records/formprod.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace records {

QVariant defaultRentalPrice(storedb::DataSet &categories, const QVariant &catId)
{
    if (catId.isNull() || catId.toLongLong() < 1)
        return QVariant();
    const QString key = QStringLiteral("CATID");
    if (categories.Lookup(key, catId, key).isNull())
        return 0.0;
    const QVariant days = categories.Lookup(key, catId, QStringLiteral("DEFAULTT"));
    const qint64 d = days.isNull() ? 0 : days.toLongLong();
    if (d < 1 || d > 7)
        return QVariant();
    return categories.Lookup(key, catId, QStringLiteral("DAY%1").arg(d));
}

// From the reference's items by the index on their lower-cased reference,
// then their lines: the outer join keeps the engine from reading every
// rental line of the store first while the index statistics are still
// those of an empty store; "returned = 0" keeps only real lines.
const QString kRentedOutOfRefSql = QStringLiteral(
    "select count(*) from inventory i left join filmlog f on f.filmid = i.filmid"
    " where lower(i.ref) = ? and f.returned = 0");

int discRowCount(storedb::Connection &conn, const QString &ref)
{
    return conn.scalar(QStringLiteral("select count(*) from inventory where lower(ref) = ?"), {ref.toLower()}).toInt();
}

// ---------------------------------------------------------------- by reference

// The commands on one existing row: the key chosen by its reference (below
// 0 when cancelled), then the work on that key.
void Edititem1Click(StoreContext &store, QWidget *parent)
{
    if (const int filmId = SelectRentalItem(store, parent, false); filmId >= 0)
        openRentalItem(store, parent, filmId);
}

void Delete2Click(StoreContext &store, QWidget *parent)
{
    if (const int filmId = SelectRentalItem(store, parent, false); filmId >= 0)
        deleteRentalItem(store, filmId);
}

void MassDeleteTitle1Click(StoreContext &store, QWidget *parent)
{
    ui::showMessage(shell::tx(QStringLiteral("Select an item with this title")));
    if (const int filmId = SelectRentalItem(store, parent, false); filmId >= 0)
        massDeleteTitle(store, filmId);
}

void EditProduct1Click(StoreContext &store, QWidget *parent)
{
    if (const int prodId = SelectProduct(store, parent); prodId >= 0)
        editProduct(store, parent, prodId);
}

void Delete3Click(StoreContext &store, QWidget *parent)
{
    if (const int prodId = SelectProduct(store, parent); prodId >= 0)
        deleteProduct(store, prodId);
}

} // namespace records
