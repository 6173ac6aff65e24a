#include "records/ritemselect.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/ItemForm.h"
#include "records/pitemselect.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "core/amounttext.h"
#include "storedb/dataset.h"
#include "ui_ritemselect.h"

TFRISelect::TFRISelect(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFRISelect), Query1(new storedb::Query(this, Main ? Main->DataConn : nullptr))
{
    ui->setupUi(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    records::setUpNumberDialog(this, 423, 145, ui->Edit1, ui->Button1, ui->Button2, ui->Button3,
                               [this] { Button1Click(); }, [this] { Button2Click(); });
}

TFRISelect::~TFRISelect() = default;

void TFRISelect::Button1Click()
{
    // References are compared trimmed and lower-cased, as a parameter. Of
    // several titles on one disc the lowest key stands for the disc, so the
    // answer is the same every time.
    const QString ref = TrimText(ui->Edit1->text()).toLower();
    const bool items = Mode == 1;
    bool found = false;
    const bool ok = ui::guarded([&] {
        const int width = items ? Main->Inventory->FieldByName(QStringLiteral("REF"))->size()
                                : Main->Products->FieldByName(QStringLiteral("ID"))->size();
        if (ref.size() > width)
            return;
        Query1->Close();
        if (items)
            Query1->setSQL(ForSaleOnly
                               ? QStringLiteral("select filmid from inventory where lower(ref) = :ref and state = 1"
                                                " order by filmid")
                               : QStringLiteral("select filmid from inventory where lower(ref) = :ref and state < 1000"
                                                " order by filmid"));
        else
            Query1->setSQL(QStringLiteral("select prodid from products where lower(id) = :ref order by prodid"));
        Query1->ParamByName(QStringLiteral("ref")).setAsString(ref);
        Query1->Open();
        if (!Query1->IsEmpty()) {
            SelectedID = int(Query1->Fields().at(0)->asInteger());
            found = true;
        }
        Query1->Close();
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
        TFItems search(this);
        search.ForSaleOnly = ForSaleOnly;
        if (ui::showModal(&search) == ui::mrOk)
            ui->Edit1->setText(search.SelectedRef);
    } else {
        TFProds search(this);
        if (ui::showModal(&search) == ui::mrOk)
            ui->Edit1->setText(search.SelectedProductID);
    }
    ui->Edit1->setFocus();
}

int TMain::SelectRentalItem(bool forSale)
{
    TFRISelect dialog(this);
    dialog.ForSaleOnly = forSale;
    return ui::showModal(&dialog) == ui::mrOk ? dialog.SelectedID : -1;
}

int TMain::SelectProduct()
{
    TFRISelect dialog(this);
    dialog.Mode = 2;
    return ui::showModal(&dialog) == ui::mrOk ? dialog.SelectedID : -1;
}
