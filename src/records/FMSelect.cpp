#include "records/FMSelect.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/Form2.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "core/amounttext.h"
#include "storedb/dataset.h"
#include "ui_FMSelect.h"

TFMSelect::TFMSelect(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TFMSelect)
{
    ui->setupUi(this);
    records::setUpNumberDialog(this, 386, 142, ui->Edit1, ui->Button1, ui->Button2, ui->Button3,
                               [this] { Button1Click(); }, [this] { Button2Click(); });
}

TFMSelect::~TFMSelect() = default;

void TFMSelect::Button1Click()
{
    // Numbers are compared trimmed and without regard to case; the typed
    // text reaches the database only as a parameter (one the store cannot
    // hold names no customer). One statement, read-only: the look-up needs
    // no data set that could write the row back.
    const QString number = TrimText(ui->Edit1->text()).toLower();
    bool found = false;
    const bool ok = ui::runOrShowError([&] {
        const QVariant subsId = m_store.DataConn->scalar(
            QStringLiteral("select subsid from subscribers where lower(id) = ?"), {number});
        if (subsId.isValid()) {
            SubsID = subsId.toInt();
            found = true;
        }
    });
    if (!ok)
        return;
    if (found) {
        done(ui::mrOk);
        return;
    }
    records::message(records::noSuchCustomerText(), ui::Icon::Warning);
}

void TFMSelect::Button2Click()
{
    TForm2 search(m_store, this);
    if (ui::showModal(&search) == ui::mrOk)
        ui->Edit1->setText(search.SelectedID);
    ui->Edit1->setFocus();
}

namespace records {

// The member selection the counter and the customer commands use.
int SelectMember(StoreContext &store, QWidget *parent)
{
    TFMSelect dialog(store, parent);
    return ui::showModal(&dialog) == ui::mrOk ? dialog.SubsID : -1;
}

} // namespace records
