/*
 * Connects the records, counter and reports code to the main window and the store context. The
 * dialogs are passed on as functions stored in the context, so code that holds only the context
 * can open them without knowing their classes. The report module is made midway, because the
 * report commands and the report tree are both built from it. A separate function words the
 * message for a pass phrase file that cannot be read.
 */
#include "program/program.h"

#include <QFileInfo>

#include "core/passphrase.h"
#include "core/paths.h"

#include "counter/counter.h"
#include "counter/void.h"
#include "platform/dialogs.h"
#include "records/FAcc.h"
#include "records/FHist.h"
#include "records/FormCRent.h"
#include "records/Form2.h"
#include "records/ItemForm.h"
#include "records/SaleSForm.h"
#include "records/catalogue.h"
#include "records/records.h"
#include "reports/Repmodule.h"
#include "reports/reports.h"
#include "reports/reportwindows.h"
#include "shell/MainForm.h"
#include "storedb/query.h"

namespace program {

namespace {

// Stores one function per dialog. A dialog class used directly here lives on the stack for one
// call, so its results are copied into the return value before it is destroyed. The searches
// return nullopt unless the dialog ends with mrOk, which lets the caller tell a cancel from a
// choice.
void fillRecordsDialogs(shell::RecordsDialogs &hooks)
{
    hooks.selectMember = [](StoreContext &store, QWidget *owner) { return records::SelectMember(store, owner); };
    hooks.searchRentalItem = [](StoreContext &store, QWidget *owner) -> std::optional<QString> {
        // The counter takes only items that can go out now.
        TFItems search(store, owner);
        // Must be set before the dialog is shown. searchAnyRentalItem uses the same dialog and
        // leaves this alone.
        search.CheckAvailable = true;
        if (ui::showModal(&search) != ui::mrOk)
            return std::nullopt;
        return search.SelectedRef;
    };
    hooks.chooseProduct = [](StoreContext &store, QWidget *owner) -> std::optional<shell::ProductChoice> {
        TSaleSForm choice(store, owner); // sale mode: no more than the stock level
        if (ui::showModal(&choice) != ui::mrOk)
            return std::nullopt;
        // Product and quantity travel together, as both are chosen in the one dialog.
        return shell::ProductChoice{choice.ProductID, choice.Qty};
    };
    hooks.editMember = [](StoreContext &store, QWidget *owner, int subsid, const QList<accdat> &pending) {
        return records::editMember(store, owner, subsid, pending);
    };
    hooks.showMemberComment = [](StoreContext &store, QWidget *owner, int subsid) {
        records::showMemberComment(store, owner, subsid);
    };
    hooks.selectSaleItem = [](StoreContext &store, QWidget *owner) {
        return records::SelectRentalItem(store, owner, true);
    };
    hooks.showCurrentRentals = [](StoreContext &store, QWidget *owner, int subsid) {
        TFormCRent dialog(store, owner);
        // The parameter is set before Open(), which runs the query with it; the dialog is shown
        // with its rows already read.
        dialog.Query2->Params(0).setAsInteger(subsid);
        dialog.Query2->Open();
        ui::showModal(&dialog);
    };
    hooks.showHistory = [](StoreContext &store, QWidget *owner, int subsid) {
        TFHist dialog(store, owner);
        // The same order as for the current rentals, with the parameter found by name instead of
        // by position.
        dialog.Query1->ParamByName(QStringLiteral("Id")).setAsInteger(subsid);
        dialog.Query1->Open();
        ui::showModal(&dialog);
    };
    hooks.showAccount = [](StoreContext &store, QWidget *owner, int subsid, const QList<accdat> &pending) {
        // The pending entries go along because the account window leaves out the rows whose ACCID
        // is among them.
        TFAcc dialog(store, subsid, pending, owner);
        ui::showModal(&dialog);
    };
    hooks.searchMemberByName = [](StoreContext &store, QWidget *owner) -> std::optional<shell::MemberChoice> {
        TForm2 search(store, owner);
        if (ui::showModal(&search) != ui::mrOk)
            return std::nullopt;
        return shell::MemberChoice{search.SelectedSubsID, search.SelectedID};
    };
    hooks.searchAnyRentalItem = [](StoreContext &store, QWidget *owner) -> std::optional<shell::ItemChoice> {
        TFItems search(store, owner);
        if (ui::showModal(&search) != ui::mrOk)
            return std::nullopt;
        // Gives the film's id as well as the reference, where searchRentalItem gives the reference
        // alone.
        return shell::ItemChoice{search.SelectedFilmID, search.SelectedRef};
    };
}

} // namespace

std::unique_ptr<TDataMod> installCommands(TMain &main)
{
    // A reference to the main window's own context, so the hooks set below are seen by whatever
    // shares that context.
    StoreContext &store = main.Store();
    records::install(store, &main);
    main.InstallCommands(records::commands());
    main.InstallCommands(counter::commands());
    auto dataMod = std::make_unique<TDataMod>(store, &main);
    // The windows are filled in before the commands and the tree are built from the module.
    dataMod->Windows = reports::reportWindows(&main);
    main.InstallCommands(reports::commands(*dataMod));
    fillRecordsDialogs(store.Records);
    // The account window enables its void button only if this hook is set when the window is
    // created, so it must be in place before one opens.
    store.VoidTransaction = [&store](QWidget *parent, int transId) { counter::VoidTransaction(store, parent, transId); };
    counter::install(store);
    main.InstallReportTree(reports::reportTree(*dataMod));
    return dataMod;
}

QString passPhraseUnreadableText(const QString &error)
{
    // Both values go into a single arg() call, so a percent sign in the path cannot be taken for a
    // marker of the second.
    QString text = QStringLiteral("The store's pass phrase file %1 cannot be read (%2).").arg(defaultPassPhrasePath(), error);
    // Whether the database file exists decides the advice: create a store, or fetch the file
    // belonging to this one.
    if (!QFileInfo::exists(databasePath()))
        text += QStringLiteral("\n\nThere is no store on this account yet (%1). A store is made by scripts/run, or "
                               "by the set-up program build/vantorel-setup, which creates the store and its pass "
                               "phrase file; then start the program again.")
                    .arg(databasePath());
    else
        text += QStringLiteral("\n\nCopy the pass phrase file from the machine the store came from (see README).");
    return text;
}

} // namespace program
