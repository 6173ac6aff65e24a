/*
 * Collects inventory references in a sorted list for label printing. A typed reference and one
 * picked in the search both go through AddReference, which looks the item up, refuses duplicates
 * and codes a label cannot carry, and only then adds a row. The rows themselves are the only store
 * of the choice: References reads them back, both for the duplicate check and for the caller after
 * OK.
 */
#include "reports/FItemBarc.h"

#include <QTreeWidgetItem>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "reports/labellayout.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "ui_FItemBarc.h"

namespace {

void warn(const QString &text)
{
    ui::messageBox(shell::tx(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

} // namespace

TFItemBarc::TFItemBarc(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TFItemBarc)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    ui->ListView1->setColumnWidth(0, 140);
    ui->ListView1->setColumnWidth(1, 350);
    ui->ListView1->setSortingEnabled(true);
    // Sorting stays on while rows are added, and it goes by text: 10 comes before 9.
    ui->ListView1->sortByColumn(0, Qt::AscendingOrder);
    connect(ui->Button1, &QPushButton::clicked, this, &TFItemBarc::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFItemBarc::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFItemBarc::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TFItemBarc::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TFItemBarc::~TFItemBarc() = default;

QStringList TFItemBarc::References() const
{
    QStringList refs;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        refs << ui->ListView1->topLevelItem(i)->text(0);
    return refs;
}

void TFItemBarc::AddReference(const QString &text)
{
    const QString ref = text.trimmed();
    QVariantList row;
    bool found = false;
    // A failed read ends here with its error shown, so it is not mistaken for an item that is
    // missing.
    if (!ui::runOrShowError([&] {
            // Read and let go before any message shows.
            auto cur = m_store.DataConn->openCursor(
                QStringLiteral("SELECT FIRST 1 REF, TITLE FROM INVENTORY WHERE LOWER(REF) = LOWER(?) AND REF = ?"),
                {ref, ref});
            found = cur->fetch(row);
        }))
        return;
    if (!found) {
        warn(QStringLiteral("Item not in inventory!"));
        return;
    }
    if (References().contains(ref)) {
        warn(QStringLiteral("Item has already been added"));
        return;
    }
    // Named now rather than when the sheet is printed.
    if (const QString problem = reports::labelCodeProblem(row[0].toString()); !problem.isEmpty()) {
        ui::messageBox(problem, kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // The list owns the row from here on, and its texts come from the inventory record, not from
    // what was typed.
    auto *item = new QTreeWidgetItem(ui->ListView1);
    item->setText(0, row[0].toString());
    item->setText(1, row[1].toString());
}

void TFItemBarc::Button1Click()
{
    if (ui->Edit1->text().trimmed().isEmpty())
        return;
    AddReference(ui->Edit1->text());
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void TFItemBarc::Button2Click()
{
    // The search is a callable that may be unset, and then the button does nothing; a search that
    // returns no item adds nothing either.
    const auto &search = m_store.Records.searchAnyRentalItem;
    if (!search)
        return;
    if (const std::optional<shell::ItemChoice> item = search(m_store, this))
        AddReference(item->ref);
}

// selectedItems returns its own list of pointers, which does not shrink as each deleted item takes
// itself out of the tree.
void TFItemBarc::Button3Click() { qDeleteAll(ui->ListView1->selectedItems()); }

void TFItemBarc::Button4Click()
{
    if (ui->ListView1->topLevelItemCount() == 0) {
        warn(QStringLiteral("No rental items have been added!"));
        return;
    }
    done(ui::mrOk);
}
