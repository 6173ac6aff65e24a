/*
 * Edits one rental category through data-bound boxes that all share the store's category source.
 * OK runs a chain of checks and closes with mrOk only if all of them pass; it posts nothing
 * itself. Cancel drops the pending edit on MediaCategory before closing. The prices of days 8 to
 * 30 are edited in a second dialog over the same store, so OK checks those fields here as well.
 */
#include "records/NCatForm.h"

#include <limits>

#include <QRegularExpression>

#include "platform/dbcontrols.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "core/amounttext.h"
#include "core/money.h"
#include "records/FormExt.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "ui_NCatForm.h"

namespace {

const QString kNoRentalTime = QStringLiteral("Rental time cannot be zero!");

} // namespace

TNCatForm::TNCatForm(StoreContext &store, QWidget *parent) : QDialog(parent), m_store(store), ui(new Ui::TNCatForm)
{
    ui->setupUi(this);
    records::tabOutOfMemos(this);
    // This has to follow setupUi, which creates the boxes.
    for (ui::DBEdit *e : findChildren<ui::DBEdit *>())
        e->setDataSource(m_store.CatSource);
    connect(ui->Button1, &QPushButton::clicked, this, &TNCatForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TNCatForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TNCatForm::NCatFormClick);
}

TNCatForm::~TNCatForm() = default;

void TNCatForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

// The first check that fails warns and returns, which leaves the dialog open and the row pending
// for correction.
void TNCatForm::Button2Click()
{
    auto warn = [](const QString &text) {
        ui::messageBox(shell::tx(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    };
    // Digits past what the column holds are a number, only out of its
    // range: refused before the box is written into its field.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString daysText = ui->DBEdit11->text().trimmed();
    bool fits = false;
    (void)daysText.toInt(&fits);
    // "3000000000" does not fit an int but matches the pattern, so the message names the limit
    // 2147483647; "-3000000000" gets the rental time warning instead. Text such as "abc" does not
    // match and is left to the later checks.
    if (!fits && digits.match(daysText).hasMatch()) {
        if (daysText.startsWith(QLatin1Char('-')))
            warn(kNoRentalTime);
        else
            warn(QStringLiteral("\"%1\" is too large: it takes a whole number from 1 to %2.")
                     .arg(ui::boxCaption(ui->DBEdit11))
                     .arg(std::numeric_limits<qint32>::max()));
        ui::focusBox(ui->DBEdit11);
        return;
    }
    if (!records::checkEditorBoxes(this))
        return;
    // Prices and the late fee are never below nothing.
    for (ui::DBEdit *box : {ui->DBEdit2, ui->DBEdit3, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8,
                            ui->DBEdit9, ui->DBEdit10}) {
        // The sign is read from the bound field, not from the box's text; a box without a field is
        // skipped, and a price of exactly zero passes.
        storedb::Field *f = box->field();
        if (f && f->asMoney() < Money()) {
            warn(negativeAmountText(ui::boxCaption(box)));
            box->setFocus();
            return;
        }
    }
    // Likewise the prices of days 8 to 30, typed in their own dialog.
    for (int d = 8; d <= 30; ++d) {
        storedb::Field *f = m_store.MediaCategory->FieldByName(QStringLiteral("DAY%1").arg(d));
        if (f && f->asMoney() < Money()) {
            // Named by its box in the extended prices' dialog.
            warn(negativeAmountText(QStringLiteral("%1 Days").arg(d)));
            // These days have no box on this form, so the focus goes to the button that opens
            // their dialog.
            ui->Button1->setFocus();
            return;
        }
    }
    // The boxes are checked as they stand, not the fields.
    if (ui->DBEdit1->text().trimmed().isEmpty()) {
        warn(QStringLiteral("Name field is blank!"));
        return;
    }
    bool ok = false;
    // Overlong digits were turned away above, so what fails here is text that is no whole number,
    // such as an empty box or "2.5". "0" and "-3" do parse and are caught by the next test.
    const int days = ui->DBEdit11->text().trimmed().toInt(&ok);
    if (!ok) {
        warn(QStringLiteral("\"%1\" must be a whole number.").arg(ui::boxCaption(ui->DBEdit11)));
        ui->DBEdit11->setFocus();
        return;
    }
    if (days <= 0) {
        warn(kNoRentalTime);
        return;
    }
    done(ui::mrOk);
}

void TNCatForm::NCatFormClick()
{
    // Closing stands outside the guarded call, so an error shown while cancelling the edit does
    // not keep the dialog open.
    ui::runOrShowError([this] { m_store.MediaCategory->Cancel(); });
    done(ui::mrCancel);
}

void TNCatForm::Button1Click()
{
    TFormExt ext(m_store, this);
    ui::showModal(&ext);
}
