#include "counter/rentalpayment.h"

#include <QRegularExpression>

#include "core/amounttext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/payinfo.h"
#include "counter/rentaldata.h"
#include "platform/dialogs.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

const QString kAvailableNow = QStringLiteral("AVAIL IN ('Available', 'For Sale')");

// An amount times the transaction's discount factor: the factor is made
// money first, then the product is rounded.
Money discounted(Money amount, float factor)
{
    return amount * Money::fromDouble(double(factor));
}

// The POINTS column of offer 1 is "pts" or "a" and a category number; it is
// an identifier, so it is checked before it becomes part of the statement.
QString pointsColumn(const QString &column)
{
    static const QRegularExpression valid(QStringLiteral("^(pts|a[0-9]+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!valid.match(column).hasMatch())
        throw PaymentError(QStringLiteral("The offer count column \"%1\" is not a column of POINTS.").arg(column));
    return column.toUpper();
}

// The item of a line is still free to rent or sell: another counter may have
// taken it since it was put on the screen. Marks its own INVENTORY row.
void takeItem(storedb::Connection &conn, const transdat &line, const QString &avail)
{
    const int rows = conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = ? WHERE FILMID = ? AND ") + kAvailableNow,
                                  {avail, line.itemid});
    if (rows == 0)
        throw PaymentError(QStringLiteral("The rental item %1 is no longer available: it has been rented or sold at"
                                          " another counter since it was put on this screen.")
                               .arg(line.ref.trimmed()));
}

int lineCount(const RentalPaymentInput &input, bool (*pred)(const transdat &))
{
    int n = 0;
    for (const PaymentLine &l : input.lines)
        n += pred(l.line) ? 1 : 0;
    return n;
}

bool isSoldItem(const transdat &l) { return l.itype == lkRentalItem && l.rentalsale; }

} // namespace

PaymentError::PaymentError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

RentalPaymentInput paymentInput(const RentalPricing &pricing, const QStringList &titles)
{
    RentalPaymentInput in;
    for (int i = 0; i < pricing.lineCount(); ++i)
        in.lines << PaymentLine{pricing.line(i), titles.value(i)};
    in.totals = pricing.totals();
    in.prepaidAdded = pricing.prepaid().added;
    in.prepaidAvailable = pricing.prepaid().available();
    in.offer1Column = pricing.offerState().offer1Column;
    in.offer1Points = pricing.offerState().offer1Points;
    in.offer1Days = pricing.offers().offer1Days;
    return in;
}

double amountDue(const RentalPaymentInput &input)
{
    const float f = discountFactor(discountBoxNumber(input.discountPercentText));
    const Money total = discounted(input.totals.subtotal + input.totals.tax1 + input.totals.tax2, f);
    // What the total box shows, two decimals.
    const double shown = ParseAmount(total.format(QStringLiteral("###,##0.00")));
    return shown > 0 ? shown : 0;
}

StoredRentalPayment storeRentalPayment(storedb::Connection &conn, const RentalPaymentInput &input,
                                       const RentalPaymentAnswers &answers, int wid, const QDate &today)
{
    // Everything that can be refused is read before the transaction starts.
    const float f = discountFactor(discountBoxNumber(input.discountPercentText));
    const RunningTotals &sums = input.totals;
    const Money screenTotal = sums.subtotal + sums.tax1 + sums.tax2;
    const PaymentAnswers &tenders = answers.tenders;
    StoredRentalPayment out;
    out.subtotal = discounted(sums.subtotal, f);
    out.tax1 = discounted(sums.tax1, f);
    out.tax2 = discounted(sums.tax2, f);
    out.total = discounted(screenTotal, f);
    out.discount = Money::fromDouble(ParseAmount(input.discountAmountText));
    const QString offerColumn = input.offer1Points != 0 ? pointsColumn(input.offer1Column) : QString();

    storedb::TransactionGuard guard(conn);

    if (input.offer1Points != 0) {
        // The free rental used up the count; what is left over counts on.
        const qint32 left = input.offer1Days > 0 ? input.offer1Points % input.offer1Days : 0;
        conn.execute(QStringLiteral("UPDATE POINTS SET %1 = ? WHERE SUBSID = ?").arg(offerColumn),
                     {left, input.subsid});
    }

    const bool transRow = !(tenders.tendered <= Money() && tenders.debit <= Money() && input.lines.isEmpty());
    if (transRow) {
        out.transid = qint32(conn.scalar(QStringLiteral("SELECT Gen_ID(GEN_TRANS_ID,1) as id FROM RDB$DATABASE")).toLongLong());
        conn.execute(QStringLiteral("INSERT INTO TRANS (TRANSID, SUBSID, TDATE, WID, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                    " TRANSTYPE, CASH, CHECKS, CCARD, DCARD, GIFT, OTHER, FAMID, GIFTCODE, CHECKNO,"
                                    " CREDITNO, DEBITNO, TENDERED, \"CHANGE\", POINTS, COMMENT, DISCOUNT, CREDIT, DEBIT)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                    " ?, ?, ?)"),
                     {out.transid, input.subsid, today, wid, QVariant::fromValue(out.subtotal),
                      QVariant::fromValue(out.tax1), QVariant::fromValue(out.tax2), QVariant::fromValue(out.total),
                      QVariant::fromValue(tenders.cash), QVariant::fromValue(tenders.checks),
                      QVariant::fromValue(tenders.ccard), QVariant::fromValue(tenders.dcard),
                      QVariant::fromValue(tenders.gift), input.famid, tenders.giftCode, EncryptText(tenders.checkNo),
                      EncryptText(tenders.creditNo), EncryptText(tenders.debitNo),
                      QVariant::fromValue(tenders.tendered), QVariant::fromValue(tenders.change),
                      input.prepaidAdded, input.comment, QVariant::fromValue(out.discount),
                      QVariant::fromValue(tenders.credit), QVariant::fromValue(tenders.debit)});
    }

    const QString accountRow = QStringLiteral(
        "INSERT INTO ACCOUNTS (ACCID, TDATE, SUBSID, ITEM, TYPE, NOTES, TAX1, TAX2, AMOUNT%1)"
        " VALUES (GEN_ID(GEN_ACCOUNTS_ID, 1), ?, ?, ?, ?, '', 0, 0, ?%2)");
    const QString withTrans = accountRow.arg(QStringLiteral(", TRANSID"), QStringLiteral(", ?"));
    Money balanceChange;
    if (tenders.credit > Money()) {
        balanceChange += tenders.credit;
        conn.execute(withTrans, {today, input.subsid, QStringLiteral("CREDIT"), 0, QVariant::fromValue(tenders.credit),
                                 out.transid});
    }
    if (tenders.debit > Money()) {
        balanceChange -= tenders.debit;
        conn.execute(withTrans, {today, input.subsid, QStringLiteral("DEBIT"), 2, QVariant::fromValue(tenders.debit),
                                 out.transid});
    }

    for (const PaymentLine &row : input.lines) {
        const transdat &l = row.line;
        const Money lineTotal = l.tax1 + l.tax2 + l.subtotal;
        const QString amountText = formatCurrency(l.subtotal);
        const QString ref = l.ref.trimmed().toLower();
        if (l.itype == lkRentalItem && !l.rentalsale) {
            const QDateTime due = fromDayCount(l.duedate);
            const QString avail = QStringLiteral("Due: ") + dateTimeText(l.duedate);
            conn.execute(QStringLiteral("INSERT INTO FILMLOG (TRANSID, FILMID, DUEDATE, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                        " RETURNED, PREPAID) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                         {out.transid, l.itemid, due, QVariant::fromValue(l.subtotal), QVariant::fromValue(l.tax1),
                          QVariant::fromValue(l.tax2), QVariant::fromValue(lineTotal), l.isprepaid});
            takeItem(conn, l, avail);
            // Every title on the disc goes out with it.
            conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = ?, DUE = ?, LASTRENTED = ? WHERE LOWER(REF) = ?"),
                         {avail, due.date(), today, ref});
            out.receiptRows << dateTimeText(l.duedate) << row.title << amountText;
        } else if (l.itype == lkRentalItem || l.itype == lkProduct) {
            conn.execute(QStringLiteral("INSERT INTO SALES (TRANSREF, PRODID, QTY, SUBTOTAL, TAX1, TAX2, TOTAL,"
                                        " RENTALSALE, PRODUCT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {out.transid, l.itemid, l.qty, QVariant::fromValue(l.subtotal), QVariant::fromValue(l.tax1),
                          QVariant::fromValue(l.tax2), QVariant::fromValue(lineTotal), l.rentalsale ? 1 : 0, l.name});
            out.receiptRows << QStringLiteral("X%1").arg(l.qty) << row.title << amountText;
            if (l.itype == lkRentalItem) {
                takeItem(conn, l, QStringLiteral("**Sold**"));
                if (answers.deleteSoldItems)
                    conn.execute(QStringLiteral("DELETE FROM INVENTORY WHERE LOWER(REF) = ?"), {ref});
                else
                    conn.execute(QStringLiteral("UPDATE INVENTORY SET AVAIL = '**Sold**' WHERE LOWER(REF) = ?"), {ref});
            } else {
                // The stock may fall below 0.
                QVariantList stock;
                conn.execute(QStringLiteral("UPDATE PRODUCTS SET STOCKLEVEL = COALESCE(STOCKLEVEL, 0) - ?"
                                            " WHERE PRODID = ? RETURNING STOCKLEVEL, REORDERLEVEL, NAME"),
                             {l.qty, l.itemid}, &stock);
                if (stock.size() == 3 && !stock.at(2).isNull() && stock.at(1).toLongLong() >= stock.at(0).toLongLong())
                    out.reorderNotices << stock.at(2).toString() + QLatin1Char(' ')
                            + ui::translate(QStringLiteral("has reached the reorder level"));
            }
        } else if (l.itype == lkPrepaidPurchase) {
            conn.execute(QStringLiteral("INSERT INTO PREPAID (PREPID, TRANSID, AMOUNT, TAX1, TAX2, PTS) VALUES"
                                        " (GEN_ID(GEN_PREPAID_ID, 1), ?, ?, ?, ?, ?)"),
                         {out.transid, QVariant::fromValue(l.subtotal), QVariant::fromValue(l.tax1),
                          QVariant::fromValue(l.tax2), l.itemid});
            out.receiptRows << QString() << ui::translate(QStringLiteral("Prepaid rental sale")) << amountText;
        }
    }

    // The account items the rental settles.
    for (qint32 accid : input.pendingAccountIds)
        conn.execute(QStringLiteral("DELETE FROM ACCOUNTS WHERE ACCID = ?"), {accid});
    balanceChange -= input.accountLinesTotal;

    // Money back to the member goes onto the account.
    if (screenTotal < Money()) {
        conn.execute(accountRow.arg(QString(), QString()),
                     {today, input.subsid, QStringLiteral("CREDIT"), 0, QVariant::fromValue(-screenTotal)});
        balanceChange -= screenTotal;
    }

    const QVariant oldBalance = conn.scalar(QStringLiteral("SELECT ACCBAL FROM SUBSCRIBERS WHERE SUBSID = ?"),
                                            {input.subsid});
    const Money balance = Money::fromDouble(oldBalance.toDouble()) + balanceChange;
    if (conn.execute(QStringLiteral("UPDATE SUBSCRIBERS SET ACCBAL = ?, PRERENTALS = ? WHERE SUBSID = ?"),
                     {QVariant::fromValue(balance), input.prepaidAvailable, input.subsid})
        == 0)
        throw PaymentError(QStringLiteral("The member of this rental is no longer in the store."));

    guard.commit();
    return out;
}

namespace {

// The texts of the receipt, read from what the payment stored.
ReceiptHeader receiptHeader(storedb::Connection &conn, const RentalPaymentInput &input,
                            const StoredRentalPayment &stored, const PaymentAnswers &tenders)
{
    ReceiptHeader h;
    auto member = conn.openCursor(QStringLiteral("SELECT ID, FIRSTNAME, INITIAL, LASTNAME, ACCBAL FROM SUBSCRIBERS"
                                                 " WHERE SUBSID = ?"),
                                  {input.subsid});
    QVariantList row;
    if (member->fetch(row)) {
        h.id = row.at(0).toString();
        h.name = row.at(1).toString() + QLatin1Char(' ') + row.at(2).toString() + QLatin1Char(' ') + row.at(3).toString();
        h.accbal = Money::fromDouble(row.at(4).toDouble()).format(QStringLiteral("0.00"));
    }
    member.reset();
    auto taxes = conn.openCursor(QStringLiteral("SELECT TAX1, TAX2 FROM CLOSDAYS"));
    if (taxes->fetch(row)) {
        h.tax1 = row.at(0).toString();
        h.tax2 = row.at(1).toString();
    }
    taxes.reset();
    h.receiptnum = QString::number(stored.transid);
    h.subtotal = formatCurrency(stored.subtotal);
    h.Discount = stored.discount.format(QStringLiteral("0.00"));
    h.tax1val = formatCurrency(stored.tax1);
    h.tax2val = formatCurrency(stored.tax2);
    h.total = formatCurrency(stored.total);
    h.tendered = formatCurrency(tenders.tendered);
    h.change = formatCurrency(tenders.change);
    h.paid = formatCurrency(stored.total);
    // The first tender used names how it was paid.
    const struct {
        Money amount;
        const char *caption;
    } kinds[] = {{tenders.cash, "Cash"},         {tenders.checks, "Check"},
                 {tenders.ccard, "Credit Card"}, {tenders.dcard, "Debit Card"},
                 {tenders.debit, "Account"},     {tenders.gift, "Gift Certificate"}};
    h.paidby = ui::translate(QStringLiteral("Cash")) + QLatin1Char(':');
    for (const auto &k : kinds)
        if (k.amount > Money()) {
            h.paidby = ui::translate(QString::fromLatin1(k.caption)) + QLatin1Char(':');
            break;
        }
    h.prepaid = QString::number(input.prepaidAvailable);
    h.salesid = Main->WorkerID;
    return h;
}

} // namespace

bool TakeRentalPayment(QWidget *owner, const RentalPaymentInput &screenInput)
{
    RentalPaymentInput input = screenInput;
    input.pendingAccountIds.clear();
    for (const accdat &item : Main->PendingAccountItems)
        input.pendingAccountIds << item.accid;

    double due = 0;
    try {
        due = amountDue(input);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }

    const shell::PoleDrawerData devices = Main->PoleDrawerSettings();
    if (devices.polConnected == 1)
        Main->ShowOnPole(PadRight(Main->TranslateText(QStringLiteral("Total")) + QLatin1Char(':'), 10),
                         PadLeft(input.totals.subtotal.format(QStringLiteral("###,##0.00")), 20));

    RentalPaymentAnswers answers;
    if (lineCount(input, &isSoldItem) > 0)
        answers.deleteSoldItems =
            ui::messageBox(Main->TranslateText(QStringLiteral("Do you want to delete sold Rental items from database?")),
                           kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
            == ui::mrYes;
    {
        Tfpayinfo dialog(owner);
        dialog.AmountDue = due;
        if (ui::showModal(&dialog) != ui::mrOk)
            return false;
        answers.tenders = dialog.Answers();
    }

    StoredRentalPayment stored;
    try {
        stored = storeRentalPayment(*Main->DataConn, input, answers, Main->WorkerWID, QDate::currentDate());
    } catch (const PaymentError &e) {
        ui::messageBox(e.message() + QLatin1Char(' ') + Main->TranslateText(QStringLiteral("Nothing has been stored.")),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return false;
    } catch (const std::exception &e) {
        ui::showError(Main->TranslateText(QStringLiteral("The payment has not been stored.")) + QLatin1Char('\n')
                      + QString::fromUtf8(e.what()));
        return false;
    }
    Main->PendingAccountItems.clear();

    for (const QString &notice : stored.reorderNotices)
        ui::messageBox(notice, kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);

    if (input.printReceipt && Main->ReceiptPaper == 1) {
        try {
            if (!Main->PrintPaymentReceipt)
                throw std::runtime_error("no receipt printing");
            Main->PrintPaymentReceipt(stored.receiptRows, receiptHeader(*Main->DataConn, input, stored, answers.tenders));
            ui::showMessage(Main->TranslateText(QStringLiteral("Receipt printed!")));
        } catch (const std::exception &) {
            ui::showMessage(Main->TranslateText(QStringLiteral("Error printing receipt! To setup receipt printer go to options")));
        }
    }
    if (devices.drwConnected == 1)
        Main->OpenCashDrawer();

    for (storedb::Table *table : {Main->Inventory, Main->Products, Main->Reservations, Main->Accounts})
        if (table && table->Active())
            table->Refresh();
    return true;
}

} // namespace counter
