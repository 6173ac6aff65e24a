// The customer and catalogue dialogs that the counter and the reports open:
// the member selection, the rental-item searches, the product number and
// quantity, the customer editor, the member's comment, rentals, history and
// account. They belong to the records folder; the counter and the reports
// reach them only through these hooks, members of the store context
// (StoreContext::Records), so that each builds and runs (and its tests
// drive it) whichever of them exist. The program fills them; a test puts
// its own on its context. Each hook left empty is a dialog not available in
// this build: its command does nothing.
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "shell/accountitem.h"

class QWidget;
class StoreContext;

namespace shell {

struct ProductChoice {
    QString productId; // as typed, trimmed
    int qty = 0;
};

// A member chosen by name: SUBSID and the customer number.
struct MemberChoice {
    int subsid = -1;
    QString id;
};

// A rental item chosen in the search, whatever its state: FILMID and REF.
struct ItemChoice {
    int filmid = 0;
    QString ref;
};

struct RecordsDialogs {
    // The member selection: SUBSID, or -1 when cancelled.
    std::function<int(StoreContext &store, QWidget *owner)> selectMember;
    // The rental-item search that refuses items neither available nor for
    // sale: the chosen REF, or nothing when cancelled.
    std::function<std::optional<QString>(StoreContext &store, QWidget *owner)> searchRentalItem;
    // The product number and quantity in sale mode, or nothing when cancelled.
    std::function<std::optional<ProductChoice>(StoreContext &store, QWidget *owner)> chooseProduct;
    // The customer editor on the member (in edit, plan choice set from RPLAN
    // and written back on OK), its account list leaving out the account
    // rows the rental in progress settles; true when it was shown.
    std::function<bool(StoreContext &store, QWidget *owner, int subsid, const QList<accdat> &pending)> editMember;
    // The member's comment, read-only.
    std::function<void(StoreContext &store, QWidget *owner, int subsid)> showMemberComment;
    // The item number dialog over rental items for sale: the FILMID, or -1
    // when cancelled.
    std::function<int(StoreContext &store, QWidget *owner)> selectSaleItem;
    // The member's current rentals, rental history and account status
    // (which may change the balance; it leaves out the account rows the
    // rental in progress settles).
    std::function<void(StoreContext &store, QWidget *owner, int subsid)> showCurrentRentals;
    std::function<void(StoreContext &store, QWidget *owner, int subsid)> showHistory;
    std::function<void(StoreContext &store, QWidget *owner, int subsid, const QList<accdat> &pending)> showAccount;
    // The customer name search, or nothing when cancelled.
    std::function<std::optional<MemberChoice>(StoreContext &store, QWidget *owner)> searchMemberByName;
    // The rental-item search without an availability or state filter (the
    // reservations' and the item labels' search), or nothing when cancelled.
    std::function<std::optional<ItemChoice>(StoreContext &store, QWidget *owner)> searchAnyRentalItem;
};

} // namespace shell
