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
    field("FIRSTNAME")->setAsString(entry->FirstName()->text());
    field("LASTNAME")->setAsString(entry->LastName()->text());
    field("NNPASSWORD")->setAsString(EncryptText(entry->Pass1()->text().trimmed()));
    field("ID")->setAsString(entry->Edit1()->text());
    for (int i = 0; i < 10; ++i)
        field(kRightColumns[i])->setAsInteger(entry->CheckBox(i + 1)->isChecked() ? 1 : 0);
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
