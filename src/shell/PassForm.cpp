/*
 * Runs the log-in dialog and closes it with a result code: mrOk from Button1, mrCancel from
 * Button2. It checks no password itself; the typed texts stay readable through the two accessors
 * after it closes.
 */
#include "shell/PassForm.h"

#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "core/texts.h"
#include "ui_PassForm.h"

TPassForm::TPassForm(QWidget *parent) : QDialog(parent), ui(new Ui::TPassForm)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::LoginDialog));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->Button1, &QPushButton::clicked, this, &TPassForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

// Defined here, where ui_PassForm.h makes the Ui class complete, because unique_ptr needs the full
// type to delete it.
TPassForm::~TPassForm() = default;

QLineEdit *TPassForm::Firstname() const { return ui->Firstname; }
QLineEdit *TPassForm::Pass1() const { return ui->Pass1; }

void TPassForm::Button1Click()
{
    if (ui->Firstname->text().isEmpty())
        ui::messageBox(shell::tx(QStringLiteral("The ID field cannot be blank")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
    // An empty ID still goes on to the look-up, which finds no such worker.
    done(ui::mrOk);
}
