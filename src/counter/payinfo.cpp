/*
 * Takes a payment split over several kinds of tender and works out the change or what is still
 * due. Leaving an amount box passes through eventFilter and LeaveBox to the box's own Exit
 * handler, which tidies the text, asks for a check, card or certificate number where one belongs,
 * and calls RecalcTotals. That method keeps the totals in m_tendered, m_change and m_due, on which
 * Button1Click decides and from which Answers reports. AmountDue and PaymentMode must be set
 * before the dialog is shown, because FormShow works from them.
 */
#include "counter/payinfo.h"

#include <cmath>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/amounttext.h"
#include "core/fieldcipher.h"
#include "core/money.h"
#include "core/texts.h"
#include "counter/pricing/totals.h"
#include "platform/dialogs.h"
#include "shell/finput.h"
#include "shell/showpass.h"
#include "storedb/storeschema.h"
#include "ui_payinfo.h"

namespace counter {

namespace {

// The number at the start of the text as plain text ("-12.5e3"), or an
// empty text when it starts with none.
QByteArray leadingNumber(const QString &text)
{
    // Reads from the left and stops at the first character that does not fit: "  12.5kg" gives
    // "12.5", "1,200" gives "1" and "abc" gives nothing.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    QByteArray number;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        number.append(char(text.at(i++).unicode()));
    // Returns how many digits it took, so the caller can tell a bare sign or point from a number.
    // Only 0 to 9 pass, because each character is narrowed to one byte.
    auto digits = [&] {
        int count = 0;
        while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') {
            number.append(char(text.at(i++).unicode()));
            ++count;
        }
        return count;
    };
    int mantissa = digits();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        number.append('.');
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point are enough: ".5" and "5." are numbers, "-." is not.
    if (mantissa == 0)
        return QByteArray();
    // An exponent counts only when digits follow it.
    if (i + 1 < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        // j looks ahead while i stays put, so an unfinished exponent is dropped: "5e+" gives "5",
        // while "2e-3x" gives "2e-3".
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            ++j;
        if (j < n && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9') {
            number.append('e');
            number.append(text.mid(i + 1, j - i - 1).toLatin1());
            i = j;
            digits();
        }
    }
    return number;
}

} // namespace

// Never fails: text without a number, or one beyond the range of a double such as "1e999", gives
// 0.
double leadingAmount(const QString &text)
{
    const QByteArray number = leadingNumber(text);
    bool ok = false;
    const double value = number.isEmpty() ? 0 : number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Unlike leadingAmount it can throw AmountTooLarge, so callers must catch it or have checked the
// text before.
Money leadingMoney(const QString &text)
{
    const QByteArray number = leadingNumber(text);
    return number.isEmpty() ? Money() : moneyFromNumber(number, text);
}

} // namespace counter

namespace {

// Box text is read back by leadingNumber, which stops at a comma, so the boxes use no thousands
// separator: "1,234.50" would come back as 1. The labels that use the other format are not read
// back.
const QString kAmountFormat = QStringLiteral("####0.00");
const QString kLabelFormat = QStringLiteral("##,##0.00");

// The longest number a TRANS column keeps: the cheque and card numbers are
// stored enciphered, the gift certificate code as typed.
int longestNumber(const char *column, bool enciphered)
{
    const int width = storedb::schema::table(QStringLiteral("TRANS"))->column(QString::fromLatin1(column))->type.fieldSize();
    return enciphered ? longestEncipherable(width) : width;
}

} // namespace

Tfpayinfo::Tfpayinfo(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::Tfpayinfo>())
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Taken after setupUi, so that the size fixed is the one the layout set.
    setFixedSize(size());
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
                           ui->Edit9}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The filter gives the boxes their Enter key order and their Exit handlers.
        box->installEventFilter(this);
    }
    connect(ui->Button1, &QPushButton::clicked, this, &Tfpayinfo::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

Tfpayinfo::~Tfpayinfo() = default;

QLineEdit *Tfpayinfo::Edit1() const { return ui->Edit1; }
QLineEdit *Tfpayinfo::Edit2() const { return ui->Edit2; }
QLineEdit *Tfpayinfo::Edit3() const { return ui->Edit3; }
QLineEdit *Tfpayinfo::Edit4() const { return ui->Edit4; }
QLineEdit *Tfpayinfo::Edit5() const { return ui->Edit5; }
QLineEdit *Tfpayinfo::Edit6() const { return ui->Edit6; }
QLineEdit *Tfpayinfo::Edit7() const { return ui->Edit7; }
QLineEdit *Tfpayinfo::Edit8() const { return ui->Edit8; }
QLineEdit *Tfpayinfo::Edit9() const { return ui->Edit9; }
QPushButton *Tfpayinfo::Button1() const { return ui->Button1; }
QPushButton *Tfpayinfo::Button2() const { return ui->Button2; }

// Null when the layout has no label of that number.
QLabel *Tfpayinfo::Label(int number) const
{
    return findChild<QLabel *>(QStringLiteral("Label%1").arg(number));
}

void Tfpayinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimized window is restored.
    // Running FormShow then would overwrite the cash the clerk has already typed.
    if (!event->spontaneous())
        FormShow();
}

void Tfpayinfo::FormShow()
{
    if (PaymentMode) {
        // These labels hold the check, credit card, debit card and gift certificate numbers that
        // Answers returns, so those of an earlier payment must go.
        for (QLabel *number : {ui->Label24, ui->Label25, ui->Label26, ui->Label27})
            number->clear();
        // The whole amount is tendered in cash until the clerk changes it.
        // Money going back (a total below zero) is paid out as change: the
        // cash box holds no amount below 0, as leaving it would make it.
        ui->Edit1->setText((AmountDue > Money() ? AmountDue : Money()).format(kAmountFormat));
        ui->Edit1->setFocus();
    }
    // Setting the text of a box does not count as leaving it, so the totals are worked out here
    // for the first display.
    RecalcTotals();
}

void Tfpayinfo::SetViewMode()
{
    // Cleared first: if dropping the focus below runs Edit1Exit, it then just formats the box, and
    // RecalcTotals leaves the figures shown as they are.
    PaymentMode = false;
    ui->Button1->hide();
    ui->Button2->setText(QStringLiteral("&Close"));
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // eventFilter passes over disabled boxes, so no Exit handler or number prompt runs while a
    // payment is only viewed.
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
                           ui->Edit9})
        box->setEnabled(false);
}

void Tfpayinfo::RecalcTotals()
{
    if (!PaymentMode)
        return;
    // Edit7 is left out of the sum because it raises what is required instead. Edit2 and Edit9 are
    // results written below.
    const Money tendered = BoxAmount(ui->Edit1) + BoxAmount(ui->Edit3) + BoxAmount(ui->Edit4) + BoxAmount(ui->Edit5)
        + BoxAmount(ui->Edit6) + BoxAmount(ui->Edit8);
    // With 20.00 due and 5.00 in Edit7, 25.00 is required: 30.00 in cash gives 5.00 change and
    // nothing due, 15.00 leaves 10.00 due and no change.
    const Money required = BoxAmount(ui->Edit7) + AmountDue;
    m_tendered = tendered;
    // At most one of change and due is above zero, and neither goes below it.
    m_change = tendered >= required ? tendered - required : Money();
    m_due = required > tendered ? required - tendered : Money();
    ui->Edit2->setText(m_change.format(kAmountFormat));
    ui->Edit9->setText(m_tendered.format(kAmountFormat));
    ui->Label14->setText(AmountDue.format(kLabelFormat));
    ui->Label15->setText(m_due.format(kLabelFormat));
    ui->Label16->setText(m_change.format(kLabelFormat));
}

Money Tfpayinfo::BoxAmount(const QLineEdit *box)
{
    // A box beyond the limit is refused when it is left (FormatBox) and
    // again by Accept; until then it counts for nothing.
    try {
        return counter::leadingMoney(box->text());
    } catch (const AmountTooLarge &) {
        return Money();
    }
}

// The numbers of labels and boxes do not run in step (Edit5 goes with Label4, Edit4 with Label5),
// hence the explicit pairs. A box without a pair is named by its object name.
QString Tfpayinfo::BoxCaption(const QLineEdit *box) const
{
    const QLabel *label = box == ui->Edit1 ? ui->Label2
        : box == ui->Edit3                 ? ui->Label3
        : box == ui->Edit5                 ? ui->Label4
        : box == ui->Edit4                 ? ui->Label5
        : box == ui->Edit6                 ? ui->Label9
        : box == ui->Edit7                 ? ui->Label10
        : box == ui->Edit8                 ? ui->Label7
                                           : nullptr;
    return label ? label->text() : box->objectName();
}

// True means the clerk was told and the box was reset to 0.00 with the focus in it, so the caller
// should stop. An amount within the limit leaves the box untouched.
bool Tfpayinfo::RefuseTooLarge(QLineEdit *box)
{
    try {
        (void)counter::leadingMoney(box->text());
        return false;
    } catch (const AmountTooLarge &) {
        ui::messageBox(ui::translate(amountTooLargeText(BoxCaption(box))), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        box->setText(QStringLiteral("0.00"));
        box->setFocus();
        box->selectAll();
        return true;
    }
}

Money Tfpayinfo::FormatBox(QLineEdit *box)
{
    if (RefuseTooLarge(box))
        return Money();
    // Writing the value back shows the clerk what was understood: "12abc" becomes "12.00".
    const Money value = BoxAmount(box);
    box->setText(value.format(kAmountFormat));
    return value;
}

void Tfpayinfo::AmountExit(QLineEdit *box)
{
    // A negative amount is treated as none, so "-5" becomes 0.00 and cannot lower the tendered
    // sum.
    if (!(FormatBox(box) > Money()))
        box->setText(QStringLiteral("0.00"));
    RecalcTotals();
}

void Tfpayinfo::TenderExit(QLineEdit *box, QLabel *number, const QString &prompt, int longest)
{
    // Without an amount the number goes too, otherwise Answers would return a number for a tender
    // that was not used.
    if (!(FormatBox(box) > Money())) {
        box->setText(QStringLiteral("0.00"));
        number->clear();
        RecalcTotals();
        return;
    }
    if (!FInput)
        FInput = new TFInput(this);
    TFInput *input = FInput;
    // The prompt is shared by tenders with different limits. The new limit goes in before the
    // text, since a shorter one left from the last tender would cut it.
    input->Edit1->setMaxLength(longest);
    // A number given earlier is offered again, so coming back to the box to change the amount does
    // not mean retyping it.
    input->Edit1->setText(number->text());
    input->Label1->setText(ui::translate(prompt));
    if (ui::showModal(input) != ui::mrOk) {
        // No moving on from a tender without its number.
        box->setFocus();
        return;
    }
    number->setText(input->Edit1->text());
    RecalcTotals();
}

void Tfpayinfo::Edit1Exit()
{
    // Outside a payment the amount is just put into format; no totals follow from it.
    if (PaymentMode)
        AmountExit(ui->Edit1);
    else
        FormatBox(ui->Edit1);
}

// Edit6 and Edit7 need no number, so they take the plain exit without a prompt.
void Tfpayinfo::Edit6Exit() { AmountExit(ui->Edit6); }
void Tfpayinfo::Edit7Exit() { AmountExit(ui->Edit7); }
void Tfpayinfo::Edit3Exit()
{
    TenderExit(ui->Edit3, ui->Label24, QStringLiteral("Check No."), longestNumber("CHECKNO", true));
}
void Tfpayinfo::Edit5Exit()
{
    TenderExit(ui->Edit5, ui->Label25, QStringLiteral("Credit Card No."), longestNumber("CREDITNO", true));
}
void Tfpayinfo::Edit4Exit()
{
    TenderExit(ui->Edit4, ui->Label26, QStringLiteral("Debit Card No."), longestNumber("DEBITNO", true));
}
void Tfpayinfo::Edit8Exit()
{
    TenderExit(ui->Edit8, ui->Label27, QStringLiteral("Gift Certificate Code"), longestNumber("GIFTCODE", false));
}

void Tfpayinfo::LeaveBox(QLineEdit *box)
{
    // A number prompt takes the focus from the box; that is not leaving it.
    if (m_leaving || box->isReadOnly())
        return;
    // Held while the handler runs, since its message, prompt or setFocus can move the focus and
    // would start it again. The handler is found by name at run time: renaming a box or its Exit
    // method still compiles, but the call then finds nothing.
    m_leaving = true;
    // Each amount box's handler bears its name: Edit1Exit, Edit3Exit, ...
    QMetaObject::invokeMethod(this, (box->objectName() + QStringLiteral("Exit")).toLatin1().constData());
    m_leaving = false;
}

void Tfpayinfo::EnterKey(QLineEdit *box)
{
    // The order is Edit1, 3, 5, 4, 6, 7, 8 and then the OK button, with Edit6 passed over when
    // hidden. Edit2 and Edit9 have no successor, so Enter does nothing there.
    QWidget *next = nullptr;
    if (box == ui->Edit1)
        next = ui->Edit3;
    else if (box == ui->Edit3)
        next = ui->Edit5;
    else if (box == ui->Edit5)
        next = ui->Edit4;
    else if (box == ui->Edit4)
        next = ui->Edit6->isHidden() ? ui->Edit8 : ui->Edit6;
    else if (box == ui->Edit6)
        next = ui->Edit7;
    else if (box == ui->Edit7)
        next = ui->Edit8;
    else if (box == ui->Edit8)
        next = ui->Button1;
    // Moving the focus makes the old box lose it, so Enter also runs that box's Exit handler.
    if (next)
        next->setFocus(Qt::TabFocusReason);
}

bool Tfpayinfo::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && box->isEnabled()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EnterKey(box);
                // Consumed here, otherwise Enter would go on to the dialog and could press its
                // default button.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Another window taking the focus (a prompt, a switch of
            // applications) does not leave the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                LeaveBox(box);
        }
    }
    // A focus loss still goes on to the line edit, which has its own work to do on it.
    return QDialog::eventFilter(watched, event);
}

void Tfpayinfo::Button1Click()
{
    // BoxAmount counts an amount beyond the limit as zero, so it has to be refused here before the
    // totals are relied on. The refused box now reads 0.00, hence the new totals before returning.
    for (QLineEdit *box : {ui->Edit1, ui->Edit3, ui->Edit5, ui->Edit4, ui->Edit6, ui->Edit7, ui->Edit8}) {
        if (!box->isHidden() && RefuseTooLarge(box)) {
            RecalcTotals();
            return;
        }
    }
    // The same figure the clerk sees as still due.
    if (counter::roundedToCents(m_due) > Money()) {
        // A remainder that rounds to 0.00 does not get here, so the clerk is not held up by a debt
        // the screen does not show.
        ui::messageBox(ui::translate(QStringLiteral("The tendered is less than amount due")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        return;
    }
    done(ui::mrOk);
}

// The single amounts are read from the boxes, but tendered and change come from the last
// RecalcTotals, so that must have run after the last edit.
counter::PaymentAnswers Tfpayinfo::Answers() const
{
    counter::PaymentAnswers a;
    a.cash = BoxAmount(ui->Edit1);
    a.checks = BoxAmount(ui->Edit3);
    a.ccard = BoxAmount(ui->Edit5);
    a.dcard = BoxAmount(ui->Edit4);
    a.gift = BoxAmount(ui->Edit8);
    a.credit = BoxAmount(ui->Edit7);
    // Not the debit card, which is dcard from Edit4; this one carries no number.
    a.debit = BoxAmount(ui->Edit6);
    // As the tendered and change boxes show them.
    a.tendered = counter::roundedToCents(m_tendered);
    a.change = counter::roundedToCents(m_change);
    a.giftCode = ui->Label27->text();
    a.checkNo = ui->Label24->text();
    a.creditNo = ui->Label25->text();
    a.debitNo = ui->Label26->text();
    return a;
}
