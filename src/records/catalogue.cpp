#include "records/catalogue.h"

#include <QAction>
#include <QToolButton>

#include "records/FormInv.h"
#include "records/formprod.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "platform/dialogs.h"

namespace records {

void installCatalogue(TMain &main)
{
    wireCommand(main, "Categories1", &TMain::Categories1Click);
    wireCommand(main, "Newitem1", &TMain::Newitem1Click);
    wireCommand(main, "NewProduct1", &TMain::NewProduct1Click);
    wireCommand(main, "AdjustStock1", &TMain::AdjustStock1Click);
    wireCommand(main, "Edititem1", &TMain::Edititem1Click);
    wireCommand(main, "Delete2", &TMain::Delete2Click);
    wireCommand(main, "MassDeleteTitle1", &TMain::MassDeleteTitle1Click);
    wireCommand(main, "EditProduct1", &TMain::EditProduct1Click);
    wireCommand(main, "Delete3", &TMain::Delete3Click);
    if (auto *search = main.findChild<QToolButton *>(QStringLiteral("Panel13"))) {
        search->setEnabled(true);
        QObject::connect(search, &QToolButton::clicked, &main, [&main] { main.Panel13Click(); });
    }
    main.MediaCategory->AfterInsert = [&main](storedb::DataSet &set) { main.MediaCategoryAfterInsert(set); };
    main.Inventory->AfterInsert = [&main](storedb::DataSet &set) { main.InventoryAfterInsert(set); };
    main.Inventory->OnCalcFields = [&main](storedb::DataSet &set) { main.InventoryCalcFields(set); };
    main.Products->AfterInsert = [&main](storedb::DataSet &set) { main.ProductsAfterInsert(set); };
}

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

int discRowCount(storedb::Connection &conn, const QString &ref)
{
    return conn.scalar(QStringLiteral("select count(*) from inventory where lower(ref) = ?"), {ref.toLower()}).toInt();
}

} // namespace records

// ---------------------------------------------------------------- by reference

// The commands on one existing row: the rights check, the key chosen by its
// reference (below 0 when cancelled), then the work on that key.
void TMain::Edititem1Click()
{
    if (Allowed(GuardedAction::EditRentalItems))
        if (const int filmId = SelectRentalItem(false); filmId >= 0)
            records::openRentalItem(this, filmId);
}

void TMain::Delete2Click()
{
    if (Allowed(GuardedAction::EditRentalItems))
        if (const int filmId = SelectRentalItem(false); filmId >= 0)
            records::deleteRentalItem(filmId);
}

void TMain::MassDeleteTitle1Click()
{
    if (!Allowed(GuardedAction::EditRentalItems))
        return;
    ui::showMessage(TranslateText(QStringLiteral("Select an item with this title")));
    if (const int filmId = SelectRentalItem(false); filmId >= 0)
        records::massDeleteTitle(filmId);
}

void TMain::EditProduct1Click()
{
    if (Allowed(GuardedAction::EditProducts))
        if (const int prodId = SelectProduct(); prodId >= 0)
            records::editProduct(prodId);
}

void TMain::Delete3Click()
{
    if (Allowed(GuardedAction::EditProducts))
        if (const int prodId = SelectProduct(); prodId >= 0)
            records::deleteProduct(prodId);
}
