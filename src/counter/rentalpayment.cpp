#include "counter/rentalpayment.h"

#include <QLabel>
#include <QLineEdit>

#include "core/amounttext.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/ledger.h"
#include "counter/nomember.h"
#include "counter/payinfo.h"
#include "counter/rentaldata.h"
#include "counter/transview.h"
#include "platform/dialogs.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// An amount times the transaction's discount factor: the factor is made
// money first, then the product is rounded.
Money discounted(Money amount, float factor)
{
    return amount * Money::fromDouble(double(factor));
}

// The item of a line is still free to rent or sell: another counter may have
// taken it since it was put on the screen. Marks its own INVENTORY row.
[[noreturn]] void itemGone(const transdat &line)
{
    throw PaymentError(QStringLiteral("The rental item %1 is no longer available: it has been rented or sold at"
                                      " another counter since it was put on this screen.")
                           .arg(line.ref.trimmed()));
}

// Returns the AVAIL the item had. An item that is no longer free may have
// been deleted at the office meanwhile, which is said as such.
QString takeItem(storedb::Connection &conn, const transdat &line, const QString &avail)
{
    const std::optional<QString> had = ledger::takeItem(conn, line.itemid, avail);
    if (!had) {
        if (conn.scalar(sql::ItemStored, {line.itemid}).toLongLong()
            == 0)
            throw PaymentError(QStringLiteral("The rental item %1 is no longer in the store: it has been deleted"
                                              " since it was put on this screen.")
                                   .arg(line.ref.trimmed()));
        itemGone(line);
    }
    return *had;
}

// Runs the writes of one line's item. Another counter taking the same item
// at the same moment holds its row: that is the item gone, said by name.
template <typename F>
void onItem(const transdat &line, F &&writes)
{
    try {
        writes();
    } catch (const storedb::FbError &e) {
        if (e.isConflict())
            itemGone(line);
        throw;
    }
}

int lineCount(const QList<PaymentLine> &lines, bool (*pred)(const transdat &))
{
    int n = 0;
    for (const PaymentLine &l : lines)
        n += pred(l.line) ? 1 : 0;
    return n;
}

bool isSoldItem(const transdat &l) { return l.itype == lkRentalItem && l.rentalsale; }

void storeLine(storedb::Connection &conn, qint32 transid, const PaymentLine &row, bool deleteSoldItems,
               const QDate &today, QStringList &reorderNotices)
{
    const transdat &l = row.line;
    const Money lineTotal = l.tax1 + l.tax2 + l.subtotal;
    if (l.itype == lkRentalItem && !l.rentalsale) {
        const QDateTime due = fromDayCount(l.duedate);
        const QString avail = QStringLiteral("Due: ") + dateTimeText(l.duedate);
        ledger::writeFilmLog(conn, {transid, l.itemid, due, l.subtotal, l.tax1, l.tax2, lineTotal,
                                    qint32(l.isprepaid)});
        onItem(l, [&] {
            takeItem(conn, l, avail);
            // Every title on the disc goes out with it.
            ledger::rentDisc(conn, l.ref.trimmed(), avail, due.date(), today);
        });
    } else if (l.itype == lkRentalItem || l.itype == lkProduct) {
        ledger::SaleRow sale{transid, l.itemid, l.qty, l.subtotal, l.tax1, l.tax2, lineTotal, l.rentalsale, l.name, QString()};
        if (l.itype == lkRentalItem) {
            // The sale row keeps the AVAIL the item had, which a void of the
            // sale gives back.
            onItem(l, [&] {
                sale.oldAvail = takeItem(conn, l, QStringLiteral("**Sold**"));
                ledger::sellDisc(conn, l.ref.trimmed(), deleteSoldItems);
            });
            ledger::writeSale(conn, sale);
        } else {
            ledger::writeSale(conn, sale);
            // The stock may fall below 0. A product deleted at the office
            // since it was put on the screen stops the payment.
            const std::optional<ledger::ProductStock> stock = ledger::changeStock(conn, l.itemid, -l.qty);
            if (!stock)
                throw PaymentError(QStringLiteral("The product %1 is no longer in the store: it has been deleted"
                                                  " since it was put on this screen.")
                                       .arg(row.title.trimmed()));
            if (!stock->name.isNull() && stock->reorderLevel >= stock->level)
                reorderNotices << stock->name + QLatin1Char(' ')
                        + ui::translate(QStringLiteral("has reached the reorder level"));
        }
    } else if (l.itype == lkPrepaidPurchase) {
        ledger::writePrepaid(conn, {transid, l.subtotal, l.tax1, l.tax2, l.itemid});
    }
}

// The TRANS figures of a screen's sums: each sum times the discount factor
// of "Discount (%)", and the discount as the "Discount" box shows it.
ledger::TransFigures discountedFigures(const RunningTotals &sums, double discountPercent, Money discountAmount)
{
    const float f = discountFactor(discountPercent);
    return {discounted(sums.subtotal, f), discounted(sums.tax1, f), discounted(sums.tax2, f),
            discounted(sums.subtotal + sums.tax1 + sums.tax2, f), discountAmount};
}

StoredRentalPayment storedFigures(const ledger::TransFigures &figures)
{
    StoredRentalPayment out;
    out.subtotal = figures.subtotal;
    out.tax1 = figures.tax1;
    out.tax2 = figures.tax2;
    out.total = figures.total;
    out.discount = figures.discount;
    return out;
}

} // namespace

PaymentError::PaymentError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

RentalPaymentInput paymentInput(const RentalPricing &pricing, const QStringList &titles)
{
    RentalPaymentInput in;
    for (int i = 0; i < pricing.lineCount(); ++i)
        in.lines << PaymentLine{pricing.line(i), titles.value(i)};
    in.totals = pricing.totals();
    in.prepaidAdded = pricing.prepaid().added;
    in.prepaidChange = pricing.prepaid().added - pricing.prepaid().used;
    in.offer1Counter = pricing.offerState().offer1Counter;
    in.offer1Points = pricing.offerState().offer1Points;
    in.offer1Days = pricing.offers().offer1Days;
    return in;
}

Money amountDue(const RentalPaymentInput &input)
{
    const Money total = discountedFigures(input.totals, input.discountPercent, input.discountAmount).total;
    // What the total box shows.
    const Money shown = roundedToCents(total);
    return shown > Money() ? shown : Money();
}

StoredRentalPayment storeRentalPayment(storedb::Connection &conn, const RentalPaymentInput &input,
                                       const RentalPaymentAnswers &answers, int wid, const QDate &today)
{
    const RunningTotals &sums = input.totals;
    const Money screenTotal = sums.subtotal + sums.tax1 + sums.tax2;
    const PaymentAnswers &tenders = answers.tenders;
    const ledger::TransFigures figures = discountedFigures(sums, input.discountPercent, input.discountAmount);
    StoredRentalPayment out = storedFigures(figures);

    storedb::TransactionGuard guard(conn);

    if (input.offer1Points != 0) {
        // The free rental used up the count; what is left over counts on.
        const qint32 left = input.offer1Days > 0 ? input.offer1Points % input.offer1Days : 0;
        ledger::useOffer1(conn, input.subsid, input.offer1Counter, input.offer1Points - left);
    }

    // Every move of the member's balance is part of the transaction, so that
    // its CREDIT less DEBIT is what it did to the balance and a void undoes
    // exactly that: money back to the member (a negative screen total) goes
    // onto the account as a credit of this payment, and settling account
    // items moves the balance by their lines' total.
    const Money moneyBack = screenTotal < Money() ? -screenTotal : Money();
    const Money settling = -input.accountLinesTotal;
    const bool transRow = !(tenders.tendered <= Money() && tenders.debit <= Money() && input.lines.isEmpty()
                            && input.pendingAccountItems.isEmpty() && settling.isZero());
    if (transRow) {
        out.transid = ledger::nextTransId(conn);
        const ledger::AccountMoves moves{moneyBack + (settling > Money() ? settling : Money()),
                                         settling < Money() ? -settling : Money(), input.prepaidAdded};
        ledger::writeTrans(conn, ledger::paymentTrans({out.transid, input.subsid, today, wid, ledger::ttRental,
                                                       input.comment},
                                                      input.famid, figures, tenders, moves));
    }

    auto account = [&](const QString &item, int type, Money amount, qint32 transid) {
        ledger::AccountRow row;
        row.tdate = today;
        row.subsid = input.subsid;
        row.item = item;
        row.type = type;
        row.transid = transid;
        row.amount = amount;
        ledger::writeAccount(conn, row);
    };
    Money balanceChange;
    if (tenders.credit > Money()) {
        balanceChange += tenders.credit;
        account(QStringLiteral("CREDIT"), ledger::atCredit, tenders.credit, out.transid);
    }
    if (tenders.debit > Money()) {
        balanceChange -= tenders.debit;
        account(QStringLiteral("DEBIT"), ledger::atDebit, tenders.debit, out.transid);
    }

    for (const PaymentLine &row : input.lines)
        storeLine(conn, out.transid, row, answers.deleteSoldItems, today, out.reorderNotices);

    // The account items the rental settles, kept for a void of it.
    for (const accdat &item : input.pendingAccountItems)
        if (!ledger::settleAccountItem(conn, item.accid, out.transid))
            throw PaymentError(QStringLiteral("This account item was settled at another counter."));
    balanceChange += settling;

    // Money back to the member goes onto the account.
    if (moneyBack > Money()) {
        account(QStringLiteral("CREDIT"), ledger::atCredit, moneyBack, out.transid);
        balanceChange += moneyBack;
    }

    if (ledger::changeBalance(conn, input.subsid, balanceChange) == 0)
        throw PaymentError(QStringLiteral("The member of this rental is no longer in the store."));
    if (input.prepaidChange != 0)
        ledger::changePrepaidCount(conn, input.subsid, input.prepaidChange);

    guard.commit();
    return out;
}

StoredRentalPayment storeSalePayment(storedb::Connection &conn, const SalePaymentInput &input,
                                     const RentalPaymentAnswers &answers, int wid, const QDate &today)
{
    const ledger::TransFigures figures = discountedFigures(input.totals, input.discountPercent, input.discountAmount);
    StoredRentalPayment out = storedFigures(figures);

    storedb::TransactionGuard guard(conn);
    out.transid = ledger::nextTransId(conn);
    ledger::writeTrans(conn, ledger::paymentTrans({out.transid, kNoMember, today, wid, ledger::ttSale, input.comment},
                                                  kNoMember, figures, answers.tenders));
    for (const PaymentLine &row : input.lines)
        storeLine(conn, out.transid, row, answers.deleteSoldItems, today, out.reorderNotices);
    guard.commit();
    return out;
}

void PaymentRun::setPoleTotal(Money subtotal)
{
    poleLine1 = PadRight(shell::tx(QStringLiteral("Total")) + QLatin1Char(':'), 10);
    poleLine2 = PadLeft(subtotal.format(QStringLiteral("###,##0.00")), 20);
}

bool runPayment(StoreContext &store, QWidget *owner, const PaymentRun &run)
{
    using shell::tx;
    const devices::PoleDrawerData devices = store.PoleDrawerSettings();
    if (devices.polConnected == 1 && (!run.poleOnType1Only || store.PData->FieldByName(QStringLiteral("POLDISPTYPE"))->asInteger() == 1))
        store.ShowOnPole(run.poleLine1, run.poleLine2);

    RentalPaymentAnswers answers;
    if (run.soldItems)
        answers.deleteSoldItems =
            ui::messageBox(tx(QStringLiteral("Do you want to delete sold Rental items from database?")),
                           kMessageCaption, ui::Icon::Question, ui::Buttons::YesNo)
            == ui::mrYes;
    if (run.emptyList)
        return false;
    {
        Tfpayinfo dialog(owner);
        dialog.AmountDue = run.due;
        if (run.hideAccountBoxes) {
            for (QWidget *w : {static_cast<QWidget *>(dialog.Edit6()), static_cast<QWidget *>(dialog.Edit7()),
                               static_cast<QWidget *>(dialog.Label(8)), static_cast<QWidget *>(dialog.Label(9)),
                               static_cast<QWidget *>(dialog.Label(10))})
                w->hide();
        }
        if (ui::showModal(&dialog) != ui::mrOk)
            return false;
        answers.tenders = dialog.Answers();
    }

    StoredRentalPayment stored;
    try {
        stored = run.write(answers);
    } catch (const PaymentError &e) {
        ui::messageBox(e.message() + QLatin1Char(' ') + tx(QStringLiteral("Nothing has been stored.")),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return false;
    } catch (const storedb::FbError &e) {
        // A row another counter is changing right now (the member's, say).
        ui::showError(tx(QStringLiteral("The payment has not been stored.")) + QLatin1Char('\n')
                      + (e.isConflict() ? tx(QString::fromLatin1(kConflictText)) : e.message()));
        return false;
    } catch (const std::exception &e) {
        ui::showError(tx(QStringLiteral("The payment has not been stored.")) + QLatin1Char('\n')
                      + QString::fromUtf8(e.what()));
        return false;
    }

    for (const QString &notice : stored.reorderNotices)
        ui::messageBox(notice, kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);

    // A payment that stored no transaction has no receipt.
    if (run.printReceipt && store.ReceiptPaper == 1 && stored.transid != 0) {
        try {
            if (!store.PrintPaymentReceipt)
                throw std::runtime_error("no receipt printing");
            const StoredReceipt receipt = readReceipt(*store.DataConn, stored.transid, store.WorkerID);
            store.PrintPaymentReceipt(run.receiptRows.isEmpty() ? receipt.rows : run.receiptRows, receipt.header);
            ui::showMessage(tx(QStringLiteral("Receipt printed!")));
        } catch (const NoReceiptPrinter &e) {
            ui::showMessage(tx(QString::fromUtf8(e.what())));
        } catch (const std::exception &) {
            ui::showMessage(tx(run.receiptErrorText));
        }
    }
    if (devices.drwConnected == 1)
        store.OpenCashDrawer();

    const QList<storedb::Table *> changed = run.changedTables.isEmpty()
        ? QList<storedb::Table *>{store.Inventory, store.Products, store.Reservations, store.Accounts}
        : run.changedTables;
    for (storedb::Table *table : changed)
        if (table && table->Active())
            table->Refresh();
    return true;
}

bool TakeRentalPayment(StoreContext &store, QWidget *owner, const RentalPaymentInput &input)
{
    PaymentRun run;
    run.due = amountDue(input);
    run.setPoleTotal(input.totals.subtotal);
    run.soldItems = lineCount(input.lines, &isSoldItem) > 0;
    run.printReceipt = input.printReceipt;
    run.write = [&](const RentalPaymentAnswers &answers) {
        return storeRentalPayment(*store.DataConn, input, answers, store.WorkerWID, QDate::currentDate());
    };
    return runPayment(store, owner, run);
}

bool TakeSalePayment(StoreContext &store, QWidget *owner, const SalePaymentInput &input)
{
    PaymentRun run;
    const Money total = totalsFigures(input.totals, input.discountPercent).total;
    run.due = roundedToCents(total);
    run.poleOnType1Only = true;
    run.setPoleTotal(input.totals.subtotal);
    run.soldItems = lineCount(input.lines, &isSoldItem) > 0;
    run.emptyList = input.lines.isEmpty();
    run.hideAccountBoxes = true;
    run.printReceipt = input.printReceipt;
    run.write = [&](const RentalPaymentAnswers &answers) {
        return storeSalePayment(*store.DataConn, input, answers, store.WorkerWID, QDate::currentDate());
    };
    return runPayment(store, owner, run);
}

} // namespace counter
