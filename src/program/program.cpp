#include "program/program.h"

#include "counter/counter.h"
#include "counter/recordsdialogs.h"
#include "platform/dialogs.h"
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
    hooks.selectMember = [&main] { return records::SelectMember(main, &main); };
    hooks.searchRentalItem = [&main](QWidget *owner) -> std::optional<QString> {
        // The counter takes only items that can go out now.
        TFItems search(main, owner);
        search.CheckAvailable = true;
        if (ui::showModal(&search) != ui::mrOk)
            return std::nullopt;
        return search.SelectedRef;
    };
    hooks.chooseProduct = [&main](QWidget *owner) -> std::optional<counter::ProductChoice> {
        TSaleSForm choice(main, owner); // sale mode: no more than the stock level
        if (ui::showModal(&choice) != ui::mrOk)
            return std::nullopt;
        return counter::ProductChoice{choice.ProductID, choice.Qty};
    };
    // The rental screen serves the member Subscribers stands on.
    auto member = [&main] { return int(main.Subscribers->FieldByName(QStringLiteral("SUBSID"))->asInteger()); };
    hooks.editMember = [&main, member](QWidget *owner) {
        return records::editMember(main, owner, member(), main.PendingAccountItems);
    };
    hooks.showMemberComment = [&main, member](QWidget *owner) { records::showMemberComment(main, owner, member()); };
}

} // namespace

std::unique_ptr<TDataMod> installCommands(TMain &main)
{
    records::install(main, &main);
    main.InstallCommands(records::commands());
    counter::installCommands(main);
    fillRecordsDialogs(main);
    return std::make_unique<TDataMod>();
}

} // namespace program
