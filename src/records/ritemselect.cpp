#include "records/ritemselect.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/ItemForm.h"
#include "records/pitemselect.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "core/amounttext.h"
#include "storedb/dataset.h"
#include "ui_ritemselect.h"

TFRISelect::TFRISelect(StoreContext &store, QWidget *parent) : QDialog(parent), m_store(store), ui(new Ui::TFRISelect)
{
    ui->setupUi(this);
    records::setUpNumberDialog(this, 423, 145, ui->Edit1, ui->Button1, ui->Button2, ui->Button3,
                               [this] { Button1Click(); }, [this] { Button2Click(); });
}

TFRISelect::~TFRISelect() = default;

void TFRISelect::Button1Click()
{
    // References are compared trimmed and lower-cased, as a parameter (one
    // the store cannot hold names no item). Of
    // several titles on one disc the lowest key stands for the disc, so the
    // answer is the same every time.
    const QString ref = TrimText(ui->Edit1->text()).toLower();
    const bool items = Mode == 1;
    bool found = false;
    const bool ok = ui::runOrShowError([&] {
        const QString sql =
            !items ? QStringLiteral("select prodid from products where lower(id) = ? order by prodid")
            : ForSaleOnly
                ? QStringLiteral("select filmid from inventory where lower(ref) = ? and state = 1 order by filmid")
                : QStringLiteral("select filmid from inventory where lower(ref) = ? and state < 1000 order by filmid");
        auto cur = m_store.DataConn->openCursor(sql, {ref});
        QVariantList row;
        if (cur->fetch(row) && !row.at(0).isNull()) {
            SelectedID = int(row.at(0).toLongLong());
            found = true;
        }
    });
    if (!ok)
        return;
    if (found) {
        done(ui::mrOk);
        return;
    }
    records::message(items && ForSaleOnly
                         ? QStringLiteral("The item # you have entered does not exist or the item has not been marked"
                                          " for sale. Set the items state to For Sale!")
                         : QStringLiteral("The item # you have entered does not exist!"),
                     ui::Icon::Warning);
}

void TFRISelect::Button2Click()
{
    // The search only fills the box; the reference is confirmed with Ok like
    // a typed one. A cancelled search leaves the box as it was.
    if (Mode == 1) {
        TFItems search(m_store, this);
        search.ForSaleOnly = ForSaleOnly;
        if (ui::showModal(&search) == ui::mrOk)
            ui->Edit1->setText(search.SelectedRef);
    } else {
        TFProds search(m_store, this);
        if (ui::showModal(&search) == ui::mrOk)
            ui->Edit1->setText(search.SelectedProductID);
    }
    ui->Edit1->setFocus();
}

namespace records {

int SelectRentalItem(StoreContext &store, QWidget *parent, bool forSale)
{
    TFRISelect dialog(store, parent);
    dialog.ForSaleOnly = forSale;
    return ui::showModal(&dialog) == ui::mrOk ? dialog.SelectedID : -1;
}

int SelectProduct(StoreContext &store, QWidget *parent)
{
    TFRISelect dialog(store, parent);
    dialog.Mode = 2;
    return ui::showModal(&dialog) == ui::mrOk ? dialog.SelectedID : -1;
}

} // namespace records
