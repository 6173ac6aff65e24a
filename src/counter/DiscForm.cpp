/*
 * Checks the text of Edit3 on OK and closes with mrOk only when it reads as a price of zero or
 * more. Each refusal shows a message and leaves the dialog open with the text as typed. The parsed
 * price is not kept: the dialog hands on just the text, through Edit3().
 */
#include "counter/DiscForm.h"

#include "core/amounttext.h"
#include "core/texts.h"
#include "counter/pricing/totals.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "ui_DiscForm.h"

TDiscForm::TDiscForm(QWidget *parent) : QDialog(parent), ui(new Ui::TDiscForm)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui->Edit3->setAlignment(Qt::AlignRight);
    ui->Edit3->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &TDiscForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TDiscForm::~TDiscForm() = default;

QLineEdit *TDiscForm::Edit1() const { return ui->Edit1; }
QLineEdit *TDiscForm::Edit2() const { return ui->Edit2; }
QLineEdit *TDiscForm::Edit3() const { return ui->Edit3; }

void TDiscForm::Button1Click()
{
    Money price;
    try {
        // A number too large and a text that is no number arrive as different exceptions, so each
        // gets its own message. Both return before done(), so the clerk can correct the text and
        // press the button again.
        price = counter::discountBoxMoney(ui->Edit3->text());
    } catch (const AmountTooLarge &) {
        ui::messageBox(shell::tx(amountTooLargeText(ui::boxCaption(ui->Edit3))), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    } catch (const ConvertError &) {
        ui::messageBox(shell::tx(QStringLiteral("Invalid amount entered!")), kMessageCaption, ui::Icon::None,
                       ui::Buttons::Ok);
        return;
    }
    // A line below zero would pay the member out of the till or onto the
    // account; money back goes through the account, not a line price.
    if (price < Money()) {
        ui::messageBox(shell::tx(QStringLiteral("The price cannot be negative.")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    done(ui::mrOk);
}
