#include "counter/memberpanel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include "counter/countersql.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

namespace counter {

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
