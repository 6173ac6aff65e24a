/*
 * Takes a product number and a quantity, typed or picked through the product search, and checks
 * them against the products table. OKClick does the work for both modes: a sale only compares the
 * quantity with the stock and returns, while an adjustment writes the new stock through the store
 * and may go round again. ProductID and Qty are filled before the checks, so a caller can rely on
 * them only after mrOk.
 */
#include "records/SaleSForm.h"

#include <QRegularExpressionValidator>
#include <QShortcut>

#include "core/countrange.h"
#include "platform/dbcontrols.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "records/pitemselect.h"
#include "records/catalogue.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "ui_SaleSForm.h"

TSaleSForm::TSaleSForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TSaleSForm)
{
    ui->setupUi(this);
    // Digits only, so no minus sign can be typed and an adjustment can only add. An empty box is
    // still allowed while typing.
    ui->Edit2->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->Edit2));
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &TSaleSForm::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TSaleSForm::Button1Click);
    connect(ui->OK, &QPushButton::clicked, this, &TSaleSForm::OKClick);
    connect(ui->Cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TSaleSForm::~TSaleSForm() = default;

void TSaleSForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void TSaleSForm::Button1Click()
{
    TFProds search(m_store, this);
    if (ui::showModal(&search) == ui::mrOk)
        ui->Edit1->setText(search.SelectedProductID);
}

void TSaleSForm::OKClick()
{
    auto warn = [](const char *text) {
        ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    };
    ui->Edit1->setText(ui->Edit1->text().trimmed());
    ProductID = ui->Edit1->text();
    const QString qtyText = ui->Edit2->text().trimmed();
    // Starts true because an empty box skips toInt; its quantity of 0 is then refused by the
    // minimum below. "3000000000" passes the validator but overflows and clears the flag.
    bool ok = true;
    // An empty box is no quantity at all.
    Qty = qtyText.isEmpty() ? 0 : qtyText.toInt(&ok);
    if (!ok) {
        ui::showError(QStringLiteral("'%1' is not a valid integer value").arg(qtyText));
        return;
    }
    if (Qty < 1) {
        warn("Quantity cannot be less than 1!");
        return;
    }
    // A return in here leaves only the lambda, but nothing follows it, so the dialog simply stays
    // open.
    ui::runOrShowError([&] {
        // Both sides are lower-cased, so "ab1" finds a product stored as "AB1".
        auto cur = m_store.DataConn->openCursor(
            QStringLiteral("select prodid, stocklevel from products where lower(id) = ?"), {ProductID.toLower()});
        QVariantList row;
        if (!cur->fetch(row)) {
            warn("The id you have entered does not exist!");
            return;
        }
        // The row's values are already in hand, so the cursor is released before the stock is
        // written or a message waits for the user.
        cur.reset();
        const qint64 stock = row.at(1).toLongLong();
        if (Mode == 1) {
            // With a stock of 5, a quantity of 5 passes and 6 is refused. A null level reads as 0,
            // which refuses every sale.
            if (Qty > stock) {
                warn("The quantity is more than the StockLevel!");
                return;
            }
            done(ui::mrOk);
            return;
        }
        // Added to the level stored at the moment of the write; a level the
        // column cannot hold is refused, naming the limit, and the stock
        // stays as it was.
        try {
            // The write goes by the prodid just read, not the typed id. The row may have gone
            // since that read, hence the same message again.
            if (!m_store.ChangeStock(qint32(row.at(0).toLongLong()), Qty)) {
                warn("The id you have entered does not exist!");
                return;
            }
        } catch (const CountOutOfRange &e) {
            ui::messageBox(e.message(), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
            return;
        }
        // The stock has already been changed when this is asked; Yes only empties the boxes for
        // the next product.
        if (ui::messageBox(shell::tx(QStringLiteral("Do you want to update another product?")), kMessageCaption,
                           ui::Icon::Question, ui::Buttons::YesNo)
            == ui::mrYes) {
            ui->Edit1->clear();
            ui->Edit2->clear();
            ui->Edit1->setFocus();
            return;
        }
        done(ui::mrOk);
    });
}

namespace records {

// The main window's "Adjust Stock...".
void AdjustStock1Click(StoreContext &store, QWidget *parent)
{
    TSaleSForm dialog(store, parent);
    dialog.Mode = 2;
    dialog.setWindowTitle(shell::tx(QStringLiteral("Adjust Stock")));
    ui::showModal(&dialog);
    // Refreshes whatever the dialog returned, because a user may adjust some products and then
    // cancel.
    ui::runOrShowError([&store] { store.Products->Refresh(); });
}

} // namespace records
