#include "shell/FormWorkers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/WorkerEntryForm.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "core/fieldcipher.h"
#include "core/texts.h"
#include "ui_FormWorkers.h"

namespace {

// The ten boxes of the entry dialog and the columns they stand for.
const char *const kRightColumns[10] = {"REPORTS",  "PROGOPTIONS", "MODUSERS", "RENT",      "ACCOUNTS",
                                       "RENTALS",  "MEMBERS",     "PRODUCTS", "VOIDTRANS", "XTENDED"};

} // namespace

TWorkersForm::TWorkersForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), WorkersTable(store.Workers), m_store(store), ui(new Ui::TWorkersForm)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::NoCombos));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint());
    // The list shows the store's workers and chooses the current one.
    ui->DBGrid1->setDataSource(store.WorkersSource);
    ui->DBGrid1->addColumn(QStringLiteral("ID"), QString(), 100);
    ui->DBGrid1->addColumn(QStringLiteral("FIRSTNAME"), QString(), 150);
    ui->DBGrid1->addColumn(QStringLiteral("LASTNAME"), QString(), 150);
    ui->DBGrid1->verticalHeader()->hide();
    connect(ui->Delete, &QPushButton::clicked, this, &TWorkersForm::DeleteClick);
    connect(ui->Insert, &QPushButton::clicked, this, &TWorkersForm::InsertClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TWorkersForm::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(this, &QDialog::finished, this, &TWorkersForm::FormClose);
}

TWorkersForm::~TWorkersForm() = default;

void TWorkersForm::DeleteClick()
{
    if (!WorkersTable || WorkersTable->IsEmpty())
        return;
    if (WorkersTable->FieldByName(QStringLiteral("WID"))->asInteger() == 1) {
        ui::messageBox(shell::tx(QStringLiteral("You cannot delete the administrator!")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    if (ui::messageBox(shell::tx(QStringLiteral("Deleting Selected record!")), kMessageCaption,
                       ui::Icon::Question, ui::Buttons::OkCancel)
        != ui::mrOk)
        return;
    try {
        WorkersTable->Delete();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TWorkersForm::WriteRow(TWorkerEntryForm *entry, bool inserting)
{
    auto field = [this](const char *column) { return WorkersTable->FieldByName(QString::fromLatin1(column)); };
    // An edit writes only what the dialog changed, so that a change made to
    // the same worker at another counter meanwhile (a new password, a right
    // taken away) is not put back by the values the dialog was filled with.
    auto setText = [&](const char *column, const QString &text) {
        if (inserting || field(column)->asString() != text)
            field(column)->setAsString(text);
    };
    setText("FIRSTNAME", entry->FirstName()->text());
    setText("LASTNAME", entry->LastName()->text());
    const QString password = entry->Pass1()->text().trimmed();
    if (inserting || DecryptText(field("NNPASSWORD")->asString()) != password)
        field("NNPASSWORD")->setAsString(EncryptText(password));
    setText("ID", entry->Edit1()->text());
    for (int i = 0; i < 10; ++i) {
        const int right = entry->CheckBox(i + 1)->isChecked() ? 1 : 0;
        if (inserting || field(kRightColumns[i])->asInteger() != right)
            field(kRightColumns[i])->setAsInteger(right);
    }
    // ITEMS, which no action tests, starts out as RENT and is kept after.
    if (inserting)
        field("ITEMS")->setAsInteger(entry->CheckBox(4)->isChecked() ? 1 : 0);
}

bool TWorkersForm::PostRow()
{
    try {
        WorkersTable->Post();
        return true;
    } catch (const std::exception &e) {
        // The shared table must not stay in edit state for the rest of the run.
        WorkersTable->Cancel();
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TWorkersForm::InsertClick()
{
    if (!WorkersTable)
        return;
    auto *entry = new TWorkerEntryForm(m_store, this);
    entry->OldID.clear();
    if (ui::showModal(entry) != ui::mrOk)
        return;
    try {
        WorkersTable->Insert();
        WriteRow(entry, true);
        m_store.Query1->Close();
        m_store.Query1->setSQL(QStringLiteral("SELECT Gen_ID(GEN_WORKERS_ID,1) as id FROM RDB$DATABASE"));
        m_store.Query1->Open();
        WorkersTable->FieldByName(QStringLiteral("WID"))->setAsInteger(m_store.Query1->FieldByName(QStringLiteral("id"))->asInteger());
        m_store.Query1->Close();
    } catch (const std::exception &e) {
        m_store.Query1->Close();
        WorkersTable->Cancel();
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    PostRow();
}

void TWorkersForm::Button2Click()
{
    // An empty list has no worker to edit.
    if (!WorkersTable || WorkersTable->IsEmpty())
        return;
    auto field = [this](const char *column) { return WorkersTable->FieldByName(QString::fromLatin1(column)); };
    // The dialog shows the worker as stored now, not as this counter read
    // the list earlier; one deleted at another counter meanwhile is said.
    const qint64 wid = field("WID")->asInteger();
    try {
        WorkersTable->Refresh();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    if (WorkersTable->IsEmpty() || field("WID")->asInteger() != wid) {
        ui::messageBox(shell::tx(QStringLiteral("This worker has been deleted at another counter.")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    auto *entry = new TWorkerEntryForm(m_store, this);
    // The administrator always keeps the right to manage users.
    if (field("WID")->asInteger() == 1)
        entry->CheckBox(3)->setEnabled(false);
    entry->FirstName()->setText(field("FIRSTNAME")->asString());
    entry->LastName()->setText(field("LASTNAME")->asString());
    const QString password = DecryptText(field("NNPASSWORD")->asString());
    // A longer password from an older store is shown whole, so that OK
    // without changes never cuts it short.
    if (password.size() > entry->Pass1()->maxLength()) {
        entry->Pass1()->setMaxLength(password.size());
        entry->Pass2()->setMaxLength(password.size());
    }
    entry->Pass1()->setText(password);
    entry->Pass2()->setText(password);
    const QString id = field("ID")->asString();
    if (id.size() > entry->Edit1()->maxLength())
        entry->Edit1()->setMaxLength(id.size());
    entry->Edit1()->setText(id);
    entry->OldID = id;
    for (int i = 0; i < 10; ++i)
        entry->CheckBox(i + 1)->setChecked(field(kRightColumns[i])->asInteger() != 0);
    if (ui::showModal(entry) != ui::mrOk)
        return;
    try {
        WorkersTable->Edit();
        WriteRow(entry, false);
    } catch (const std::exception &e) {
        WorkersTable->Cancel();
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    PostRow();
}

void TWorkersForm::FormClose()
{
    if (WorkersTable && WorkersTable->Active())
        WorkersTable->Refresh();
}
