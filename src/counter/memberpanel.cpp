#include "counter/memberpanel.h"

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
    // Room for the longest address from the start, so the panel keeps its
    // width from one member to the next.
    auto *email = screen->findChild<ui::DBText *>(QStringLiteral("DBText4"));
    email->setMinimumWidth(email->fontMetrics().horizontalAdvance(ui::kWidestEmail));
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
    box->clear();
    box->addItem(QStringLiteral("-- ") + shell::tx(QStringLiteral("SELF")) + QStringLiteral(" --"), 0);
    for (const FamilyMember &f : family)
        box->addItem(f.name, f.famid);
    box->setCurrentIndex(0);
}

} // namespace counter
