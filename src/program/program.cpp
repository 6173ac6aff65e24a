#include "program/program.h"

#include "counter/counter.h"
#include "counter/recordsdialogs.h"
#include "platform/dialogs.h"
#include "records/CusComments.h"
#include "records/FormSubs.h"
#include "records/ItemForm.h"
#include "records/SaleSForm.h"
#include "records/catalogue.h"
#include "records/records.h"
#include "reports/Repmodule.h"
#include "shell/MainForm.h"

namespace program {

namespace {

void fillRecordsDialogs(TMain &main)
{
    counter::RecordsDialogs &hooks = counter::recordsDialogs();
    hooks.selectMember = [&main] { return main.SelectMember(); };
    hooks.searchRentalItem = [](QWidget *owner) -> std::optional<QString> {
        // The counter takes only items that can go out now.
        TFItems search(owner);
        search.CheckAvailable = true;
        if (ui::showModal(&search) != ui::mrOk)
            return std::nullopt;
        return search.SelectedRef;
    };
    hooks.chooseProduct = [](QWidget *owner) -> std::optional<counter::ProductChoice> {
        TSaleSForm choice(owner); // sale mode: no more than the stock level
        if (ui::showModal(&choice) != ui::mrOk)
            return std::nullopt;
        return counter::ProductChoice{choice.ProductID, choice.Qty};
    };
    hooks.editMember = [](QWidget *owner) {
        records::editCurrentCustomer(owner);
        return true;
    };
    hooks.showMemberComment = [](QWidget *owner) {
        TCusComments comment(owner);
        ui::showModal(&comment);
    };
}

} // namespace

std::unique_ptr<TDataMod> installCommands(TMain &main)
{
    records::installCatalogue(main);
    records::installCommands(main);
    counter::installCommands(main);
    fillRecordsDialogs(main);
    return std::make_unique<TDataMod>(main, &main);
}

} // namespace program
