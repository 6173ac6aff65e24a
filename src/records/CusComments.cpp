/*
 * Shows one customer's comment in a modal dialog. The text is read once, while the dialog is being
 * built, so a later change in the database does not appear in an open window.
 */
#include "records/CusComments.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "ui_CusComments.h"

TCusComments::TCusComments(StoreContext &store, int subsid, QWidget *parent)
    : QDialog(parent), ui(new Ui::TCusComments)
{
    ui->setupUi(this);
    records::fixDialog(this, 450, 269);
    records::tabOutOfMemos(this);
    ui::runOrShowError([&] {
        // The id is bound as a parameter, not pasted into the SQL. A null comment becomes an empty
        // string and leaves the box blank.
        ui->DBMemo1->setPlainText(
            store.DataConn->scalar(QStringLiteral("select comment from subscribers where subsid = ?"), {subsid})
                .toString());
    });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TCusComments::~TCusComments() = default;

namespace records {

void showMemberComment(StoreContext &store, QWidget *parent, int subsid)
{
    // Lives on the stack, so the dialog is gone when showModal returns.
    TCusComments comment(store, subsid, parent);
    ui::showModal(&comment);
}

} // namespace records
