#include "shell/WorkerEntryForm.h"

#include <QCheckBox>
#include <QLineEdit>

#include "platform/dialogs.h"
#include "shell/codepagecheck.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "core/texts.h"
#include "ui_WorkerEntryForm.h"

TWorkerEntryForm::TWorkerEntryForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), ui(new Ui::TWorkerEntryForm), Query1(new storedb::Query(this, store.DataConn))
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::NoCombos));
    Query1->setObjectName(QStringLiteral("Query1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint());
    // The boxes take no more than their columns hold, so a name is never cut
    // short on the way into the store.
    if (store.Workers) {
        auto size = [&store](const char *column) { return store.Workers->FieldByName(QString::fromLatin1(column))->size(); };
        ui->Edit1->setMaxLength(size("ID"));
        ui->FirstName->setMaxLength(size("FIRSTNAME"));
        ui->LastName->setMaxLength(size("LASTNAME"));
    }
    connect(ui->Button1, &QPushButton::clicked, this, &TWorkerEntryForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TWorkerEntryForm::~TWorkerEntryForm() = default;

QLineEdit *TWorkerEntryForm::Edit1() const { return ui->Edit1; }
QLineEdit *TWorkerEntryForm::FirstName() const { return ui->FirstName; }
QLineEdit *TWorkerEntryForm::LastName() const { return ui->LastName; }
QLineEdit *TWorkerEntryForm::Pass1() const { return ui->Pass1; }
QLineEdit *TWorkerEntryForm::Pass2() const { return ui->Pass2; }

QCheckBox *TWorkerEntryForm::CheckBox(int number) const
{
    return findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(number));
}

void TWorkerEntryForm::Button1Click()
{
    auto refuse = [](const char *text) {
        ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Information,
                       ui::Buttons::Ok);
    };
    // Texts are checked as typed: blanks count.
    if (ui->Edit1->text().isEmpty()) {
        refuse("The ID field cannot be blank!");
        return;
    }
    if (ui->FirstName->text().isEmpty()) {
        refuse("The first name field cannot be blank!");
        return;
    }
    // A letter outside the store's code page would be stored as "?" (and
    // with it in the ID or the password the worker could never log in).
    if (!checkStoreCodePage({ui->Edit1, ui->FirstName, ui->LastName, ui->Pass1, ui->Pass2}))
        return;
    bool taken = false;
    try {
        Query1->Close();
        Query1->setSQL(QStringLiteral("select * from workers where ID = :id"));
        Query1->ParamByName(QStringLiteral("id")).setAsString(ui->Edit1->text());
        Query1->Open();
        taken = !Query1->IsEmpty();
        Query1->Close();
    } catch (const std::exception &e) {
        // An ID the column cannot hold (an older, narrower store) is refused
        // here, with the dialog still open to correct it.
        Query1->Close();
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    if (taken && ui->Edit1->text() != OldID) {
        refuse("The ID you have chosen already exists!");
        return;
    }
    if (!ui->Pass1->text().isEmpty() && ui->Pass2->text() != ui->Pass1->text()) {
        refuse("The passwords you have typed do not match");
        return;
    }
    ui::messageBox(shell::tx(QStringLiteral("Changes in worker privileges would be applied when the software is restarted!")),
                   kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    done(ui::mrOk);
}
