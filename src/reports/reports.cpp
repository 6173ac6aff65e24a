/*
 * Connects the main window to the reports: it lists the barcode and e-mail commands and makes a
 * tree node for each report row. The handlers show a dialog and, if it is accepted, pass its
 * choices to the data module, which prints. Commands and nodes hold a reference to that module, so
 * it must outlive them.
 */
#include "reports/reports.h"

#include "platform/dialogs.h"
#include "reports/FBSetup.h"
#include "reports/FBar1.h"
#include "reports/FItemBarc.h"
#include "reports/Repmodule.h"
#include "reports/mailcommands.h"
#include "reports/reportrows.h"

namespace reports {

shell::CommandList commands(TDataMod &mod)
{
    shell::CommandList rows = {
        {QStringLiteral("BarcodeSetup1"), QString(), std::nullopt, &BarcodeSetup1Click},
        {QStringLiteral("PrintBarcodes2"), QString(), std::nullopt,
         [&mod](StoreContext &, QWidget *parent) { PrintBarcodes2Click(mod, parent); }},
        {QStringLiteral("PrintBarcodes1"), QString(), std::nullopt,
         [&mod](StoreContext &store, QWidget *parent) { PrintBarcodes1Click(mod, store, parent); }},
    };
    rows += mailCommands();
    return rows;
}

shell::ReportTree reportTree(TDataMod &mod)
{
    shell::ReportTree tree;
    // Capturing the row by reference is sound because it refers to an element of the static list,
    // not to a loop copy.
    for (const ReportRow &row : reportRows())
        tree.nodes.append({QString::fromLatin1(row.name), [&mod, &row](StoreContext &, QWidget *, const ReportRange &range) {
                               mod.Run(row, range);
                           }});
    return tree;
}

void BarcodeSetup1Click(StoreContext &store, QWidget *parent)
{
    TFBSetup setup(store, parent);
    ui::showModal(&setup);
}

void PrintBarcodes2Click(TDataMod &mod, QWidget *parent)
{
    TFBar1 range(parent);
    if (ui::showModal(&range) != ui::mrOk)
        return;
    // PrintBarcodeRange() takes no arguments, so these members must be set before it is called.
    mod.BarcodeFrom = range.BarcodeFrom;
    mod.BarcodeTo = range.BarcodeTo;
    mod.OnlyItemsInDatabase = range.OnlyItemsInDatabase;
    mod.PrintBarcodeRange();
}

void PrintBarcodes1Click(TDataMod &mod, StoreContext &store, QWidget *parent)
{
    TFItemBarc items(store, parent);
    if (ui::showModal(&items) != ui::mrOk)
        return;
    const QStringList refs = items.References();
    mod.PrintItemBarcodes(refs);
}

} // namespace reports
