#include "counter/memberpanel.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

#include "counter/countersql.h"
#include "platform/dbcontrols.h"
#include "platform/widest.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// The characters of a family member's name the family box shows.
constexpr int kFamilyBoxLength = 12;

} // namespace

std::optional<qint32> chooseMember(StoreContext &store, QWidget *parent)
{
    const auto &select = store.Records.selectMember;
    if (!select)
        return std::nullopt;
    const int subsid = select(store, parent);
    if (subsid < 0)
        return std::nullopt;
    return subsid;
}

void bindMemberPanel(QWidget *screen, storedb::DataSource *member)
{
    const struct {
        const char *control;
        const char *field;
    } bound[] = {{"DBText1", "ID"},          {"DBText2", "TEL"},  {"DBText3", "JOINDATE"}, {"DBText4", "EMAIL"},
                 {"DBText5", "EXPIRY DATE"}, {"DBText6", "DAT1"}, {"DBText7", "DAT2"}};
    for (const auto &b : bound) {
        auto *control = screen->findChild<ui::DBText *>(QString::fromLatin1(b.control));
        control->setDataSource(member);
        control->setDataField(QString::fromLatin1(b.field));
    }
    // The panel keeps its width from one member to the next: the number,
    // the dates and the e-mail address have room for their widest values
    // from the start, and the other texts take the room left, cut with the
    // whole text on hover.
    const auto room = [screen](const char *control, const std::function<int(const ui::DBText *)> &width) {
        auto *text = screen->findChild<ui::DBText *>(QString::fromLatin1(control));
        text->setMinimumWidth(std::max(text->minimumWidth(), width(text)));
    };
    room("DBText1", [](const ui::DBText *t) { return t->fontMetrics().horizontalAdvance(ui::kWidestNumber); });
    room("DBText4", [](const ui::DBText *t) { return t->fontMetrics().horizontalAdvance(ui::kWidestEmail); });
    for (const char *control : {"DBText3", "DBText5"})
        room(control, [](const ui::DBText *t) {
            const storedb::Field *date = t->field();
            return date ? ui::widestDateWidth(t->fontMetrics(), [date](const QDate &d) { return date->formatValue(d); })
                        : 0;
        });
}

void showMemberPhoto(QLabel *image, const QString &picfile, const QString &photoFolder)
{
    QString path;
    if (!picfile.isEmpty() && QFileInfo::exists(picfile))
        path = picfile;
    else if (!picfile.isEmpty()) {
        const QString inFolder = QDir(photoFolder).filePath(QFileInfo(picfile).fileName());
        if (QFileInfo::exists(inFolder))
            path = inFolder;
    }
    QPixmap photo;
    if (!path.isEmpty() && photo.load(path))
        image->setPixmap(photo.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        image->setText(shell::tx(QStringLiteral("(No picture)")));
}

void fillFamilyBox(QComboBox *box, storedb::Connection &conn, int subsid)
{
    fillFamilyBox(box, readFamily(conn, subsid));
}

QList<FamilyMember> readFamily(storedb::Connection &conn, int subsid)
{
    QList<FamilyMember> family;
    auto cur = conn.openCursor(sql::FamilyOfMember, {subsid});
    QVariantList row;
    while (cur->fetch(row))
        family.append({row.value(0).toInt(), row.value(1).toString()});
    return family;
}

void fillFamilyBox(QComboBox *box, const QList<FamilyMember> &family)
{
    // The box keeps its width whatever the names; its opened list shows
    // each name, one cut to the list's width whole on hover.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(kFamilyBoxLength);
    box->clear();
    box->addItem(QStringLiteral("-- ") + shell::tx(QStringLiteral("SELF")) + QStringLiteral(" --"), 0);
    for (const FamilyMember &f : family)
        box->addItem(f.name, f.famid);
    box->setCurrentIndex(0);
}

} // namespace counter
