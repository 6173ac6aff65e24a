/*
 * Asks how many prepaid rentals are bought and at what price, and keeps the taxes and the total
 * current while the price is typed. Edit2Change turns the price text into Amount, Tax1 and Tax2;
 * Button1Click checks the count, runs Edit2Change once more and closes with mrOk. The caller reads
 * Count and the money fields after that.
 */
#include "counter/PointForm.h"

#include <QRegularExpressionValidator>

#include "core/amounttext.h"
#include "core/texts.h"
#include "counter/pricing/totals.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "ui_PointForm.h"

TPointForm::TPointForm(const counter::TaxRates &rates, QWidget *parent)
    : QDialog(parent), ui(new Ui::TPointForm), m_rates(rates)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->Edit1->setAlignment(Qt::AlignRight);
    // The pattern limits the box to digits but still allows an empty text or one too long for a
    // qint64, so Button1Click tests for both.
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    for (QLineEdit *e : {ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5})
        e->setAlignment(Qt::AlignRight);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TPointForm::Edit2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TPointForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TPointForm::~TPointForm() = default;

// Finds the box by its object name; a number with no such box gives a null pointer.
QLineEdit *TPointForm::Edit(int number) const
{
    return findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(number));
}

QLabel *TPointForm::Label3() const { return ui->Label3; }
QLabel *TPointForm::Label4() const { return ui->Label4; }

void TPointForm::Edit2Change()
{
    if (ui->Edit2->text().trimmed().isEmpty())
        return;
    try {
        // When the text cannot be converted the assignment does not happen, so the taxes below are
        // worked out from the previous Amount.
        Amount = counter::discountBoxMoney(ui->Edit2->text());
    } catch (const AmountTooLarge &) {
        ui::messageBox(shell::tx(amountTooLargeText(ui::boxCaption(ui->Edit2))), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
    } catch (const ConvertError &) {
        ui::messageBox(shell::tx(QStringLiteral("Invalid Price entered?")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
    }
    // Each tax is the rate times the amount, then times 0.01, each factor
    // made money first and each product rounded: 8.875 % of 10.00 is
    // 8.8750 x 10.00 = 88.7500, x 0.0100 = 0.8875.
    ui::runOrShowError([this] {
        // Built from whole units, so 0.01 is exact and does not pass through a double.
        const Money hundredth = Money::fromUnits(Money::Scale / 100);
        // A zero rate skips the product and leaves the tax as it was; m_rates is set once, in the
        // constructor.
        if (m_rates.rate1 != 0)
            Tax1 = Money::fromDouble(m_rates.rate1) * Amount * hundredth;
        if (m_rates.rate2 != 0)
            Tax2 = Money::fromDouble(m_rates.rate2) * Amount * hundredth;
        const QString format = QStringLiteral("###,##0.00");
        ui->Edit3->setText(Tax1.format(format));
        ui->Edit4->setText(Tax2.format(format));
        // The sum is made before formatting: 10.00 with one tax of 0.8875 is 10.8875. The shown
        // total can therefore differ by a cent from the sum of the shown boxes.
        ui->Edit5->setText((Tax1 + Amount + Tax2).format(format));
    });
}

void TPointForm::Button1Click()
{
    const QString count = ui->Edit1->text().trimmed();
    if (count.isEmpty()) {
        ui::messageBox(shell::tx(QStringLiteral("Number of prepaid rentals to add not entered?")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    bool ok = false;
    const qint64 n = count.toLongLong(&ok);
    // A failed conversion gives n = 0, so ok is tested here, before the lower bound; otherwise a
    // number too long to read would be reported as too small.
    if (!ok || n > CountLimit) {
        ui::messageBox(shell::tx(QStringLiteral("The member cannot hold that many prepaid rentals.")),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // A purchase of nothing, or at a price below zero, would hand the member
    // rentals or credit that nobody paid for.
    if (n < 1) {
        ui::messageBox(shell::tx(QStringLiteral("At least one prepaid rental must be bought.")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    // Edit2Change handles conversion errors itself and returns nothing, so the price is converted
    // here first to learn whether it is too large and OK must stop.
    if (!ui->Edit2->text().trimmed().isEmpty()) {
        try {
            (void)counter::discountBoxMoney(ui->Edit2->text());
        } catch (const AmountTooLarge &) {
            Edit2Change(); // says so, naming the box
            ui->Edit2->setFocus();
            return;
        } catch (const ConvertError &) {
            // An unreadable amount is warned of below; the last readable
            // one stays in force.
        }
    }
    // Brings Amount and the taxes up to date before the sign is tested.
    Edit2Change();
    if (Amount < Money()) {
        ui::messageBox(shell::tx(QStringLiteral("The price cannot be negative.")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        ui->Edit2->setFocus();
        return;
    }
    // The cast keeps the value as long as CountLimit is no higher than the qint32 maximum, which
    // is its default.
    Count = qint32(n);
    done(ui::mrOk);
}
