#pragma once

#include <optional>

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QWidget;
class StoreContext;
namespace storedb {
class Connection;
class DataSource;
}

namespace counter {

// The member a counter command serves, asked through the member selection
// (the records' hook on the store context); nothing when there is no
// selection or it was cancelled.
std::optional<qint32> chooseMember(StoreContext &store, QWidget *parent);

// The member panel's data fields of a screen (DBText1 ... DBText7: ID,
// phone, join date, e-mail, expiry date and the two extra fields) shown
// from the member's row; the number, the dates and the e-mail address with
// room for their widest values, so that the panel keeps its width.
void bindMemberPanel(QWidget *screen, storedb::DataSource *member);

// The member's photo in the counter screens' member panel: the stored path,
// else a file of that name in the store's photo folder (a store moved to
// another machine keeps its photos there), else "(No picture)".
void showMemberPhoto(QLabel *image, const QString &picfile, const QString &photoFolder);

// The member's family drop-down: "-- SELF --" (0) first, then each family
// member with its FAMID, the member selected.
void fillFamilyBox(QComboBox *box, storedb::Connection &conn, int subsid);

// The same in two steps, for a screen that reads its rows together before
// it shows them.
struct FamilyMember {
    int famid = 0;
    QString name;
};
QList<FamilyMember> readFamily(storedb::Connection &conn, int subsid);
void fillFamilyBox(QComboBox *box, const QList<FamilyMember> &family);

} // namespace counter
