#pragma once

#include <QString>

class QComboBox;
class QLabel;
namespace storedb {
class Connection;
}

namespace counter {

// The member's photo in the counter screens' member panel: the stored path,
// else a file of that name in the store's photo folder (a store moved to
// another machine keeps its photos there), else "(No picture)".
void showMemberPhoto(QLabel *image, const QString &picfile, const QString &photoFolder);

// The member's family drop-down: "-- SELF --" (0) first, then each family
// member with its FAMID, the member selected.
void fillFamilyBox(QComboBox *box, storedb::Connection &conn, int subsid);

} // namespace counter
