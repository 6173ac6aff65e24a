/*
 * Loads a member's open rentals and the terms for extending them, and stores the payment that
 * moves their due dates. TakeRenewalPayment sets up a PaymentRun whose write step calls
 * storeRenewalPayment; that puts the transaction, the account entries, the new due dates and the
 * renewal records under one transaction guard. Rows travel as rendat values, and only those with
 * renewed set are charged to the receipt or written.
 */
#include "counter/renewaldata.h"

#include <QStringList>
#include <QVariantList>

#include "core/amounttext.h"
#include "core/datetext.h"
#include "core/daycount.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/ledger.h"
#include "counter/pricing/totals.h"
#include "counter/rentaldata.h"
#include "counter/rentalpayment.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace counter {

namespace {

// Items per look-up: a member's usual rentals in one, a long list in a few.
constexpr qsizetype kTermsPerStatement = 100;

} // namespace

std::vector<rendat> readOpenRentalsToRenew(storedb::Connection &conn, qint32 subsid)
{
    std::vector<rendat> rows;
    auto cur = conn.openCursor(sql::OpenRentalsToRenew, {subsid});
    QVariantList r;
    const double today = toDayCount(QDate::currentDate());
    while (cur->fetch(r)) {
        rendat d;
        // Values are taken by position, so the column order of sql::OpenRentalsToRenew has to
        // match these indexes.
        d.filmid = qint32(r.value(0).toLongLong());
        d.logid = qint32(r.value(1).toLongLong());
        d.ref = r.value(2).toString();
        d.title = r.value(3).toString();
        d.duedate = r.value(4).toDateTime();
        d.tdate = r.value(5).toDate();
        // A filler until the row is renewed: extensionStart does not read newdue before renewed is
        // set.
        d.newdue = today;
        rows.push_back(d);
    }
    return rows;
}

double extensionStart(const rendat &row, const QDate &today)
{
    // A second extension continues from the first: due on the 10th and renewed to the 13th, it
    // starts at the 13th. A first extension starts at the old due date even when that has passed,
    // and at today only when there is none.
    if (row.renewed)
        return row.newdue;
    return row.duedate.isValid() ? toDayCount(row.duedate) : toDayCount(today);
}

RentalsOut readRentalsOut(storedb::Connection &conn, qint32 subsid)
{
    RentalsOut out;
    // A null scalar means no rental is out; the overdue query is then skipped and the flag keeps
    // its default.
    out.any = !conn.scalar(sql::FirstRentalOut, {subsid}).isNull();
    if (out.any)
        out.overdue = !conn.scalar(sql::FirstRentalOverdue, {subsid, QDateTime::currentDateTime()}).isNull();
    return out;
}

QHash<qint32, ExtensionTerms> readExtensionTerms(storedb::Connection &conn, const QList<qint32> &filmids)
{
    // The columns by their place in sql::ExtensionTerms.
    enum { Filmid, Catid, DiscountA, DiscountP, Tax1, Tax2, Weekend, DefaultDays, Offer1, Offer3, Day1 };
    QHash<qint32, ExtensionTerms> terms;
    // 250 items make statements of 100, 100 and 50. An empty list runs none, so no statement is
    // ever built with an empty list of marks.
    for (qsizetype from = 0; from < filmids.size(); from += kTermsPerStatement) {
        const QList<qint32> part = filmids.mid(from, kTermsPerStatement);
        QStringList marks;
        QVariantList params;
        for (qint32 filmid : part) {
            marks << QStringLiteral("?");
            params << filmid;
        }
        auto cur = conn.openCursor(sql::ExtensionTerms.arg(marks.join(QLatin1String(", "))), params);
        QVariantList r;
        while (cur->fetch(r)) {
            // An item without a category gets no entry, so the caller has to allow for ids that
            // are absent from the result.
            if (r.value(Catid).isNull())
                continue;
            ExtensionTerms t;
            t.category.catid = qint32(r.value(Catid).toLongLong());
            // The 30 day prices must follow each other from Day1, the last name in the enum: day 1
            // is column 10 and day 30 column 39.
            for (int d = 0; d < 30; ++d)
                t.category.day[size_t(d)] = storedb::moneyValue(r.value(Day1 + d));
            t.category.weekend = storedb::moneyValue(r.value(Weekend));
            t.category.defaultDays = qint32(r.value(DefaultDays).toLongLong());
            t.category.offer1 = r.value(Offer1).toLongLong() != 0;
            t.category.offer3 = r.value(Offer3).toLongLong() != 0;
            t.terms.discountA = storedb::moneyValue(r.value(DiscountA));
            t.terms.discountP = r.value(DiscountP).toDouble();
            t.terms.tax1 = r.value(Tax1).toLongLong() != 0;
            t.terms.tax2 = r.value(Tax2).toLongLong() != 0;
            terms.insert(qint32(r.value(Filmid).toLongLong()), t);
        }
    }
    return terms;
}

StoredRenewal storeRenewalPayment(storedb::Connection &conn, const RenewalPaymentInput &input,
                                  const PaymentAnswers &tenders, int wid, const QDate &today)
{
    // Everything up to guard.commit() belongs to one transaction; the throws below leave the
    // function before that call.
    storedb::TransactionGuard guard(conn);
    StoredRenewal out;
    // Extensions that cost nothing (a paid-up plan, a price of 0) are a
    // payment of nothing: their TRANS row is what lets them be viewed and
    // voided like any other renewal.
    out.transid = ledger::nextTransId(conn);
    ledger::writeTrans(conn, ledger::paymentTrans({out.transid, input.subsid, today, wid, ledger::ttRenewal,
                                                   input.comment},
                                                  input.famid,
                                                  {input.subtotal, input.tax1, input.tax2, input.total(), Money()},
                                                  tenders));
    // Credit and debit each get their own account row, but the balance moves once by the
    // difference: credit 5.00 and debit 2.00 change it by 3.00. When they cancel out, the balance
    // is not touched.
    Money net;
    auto account = [&](const QString &item, int type, Money amount) {
        ledger::AccountRow row;
        row.tdate = today;
        row.subsid = input.subsid;
        row.item = item;
        row.type = type;
        row.transid = out.transid;
        row.amount = amount;
        ledger::writeAccount(conn, row);
    };
    if (tenders.credit > Money()) {
        net += tenders.credit;
        account(QStringLiteral("CREDIT"), ledger::atCredit, tenders.credit);
    }
    if (tenders.debit > Money()) {
        net -= tenders.debit;
        account(QStringLiteral("DEBIT"), ledger::atDebit, tenders.debit);
    }
    // A result of 0 is taken to mean that no member row was changed.
    if (net != Money() && ledger::changeBalance(conn, input.subsid, net) == 0)
        throw PaymentError(QStringLiteral("The member of this renewal is no longer in the store."));

    for (const rendat &row : input.rows) {
        if (!row.renewed)
            continue;
        const QDateTime newDue = fromDayCount(row.newdue);
        // Only a rental still out with the due date the screen loaded: one
        // returned or extended at another counter meanwhile stops the
        // payment.
        const QVariant oldDue = row.duedate.isValid() ? QVariant(row.duedate) : QVariant();
        if (ledger::moveRentalDue(conn, row.logid, oldDue, newDue) == 0)
            throw PaymentError(QStringLiteral("The rental item %1 has been returned or renewed at another counter"
                                              " since this screen loaded it.")
                                   .arg(row.ref.trimmed()));
        ledger::setDiscDue(conn, row.ref.trimmed(), newDue);
        ledger::writeRenewal(conn, {.transid = out.transid,
                                    .logid = row.logid,
                                    .filmid = row.filmid,
                                    .rented = row.tdate,
                                    .olddue = oldDue,
                                    .newdue = newDue,
                                    .cost = row.cost});
    }
    // Reached only when each renewed row has been moved, so one stale rental stops the payment for
    // all of them.
    guard.commit();
    return out;
}

QStringList renewalReceiptRows(const RenewalPaymentInput &input)
{
    QStringList rows;
    // A flat list with three entries to each renewed row, in the order due date, title, cost: two
    // renewals give six entries.
    for (const rendat &row : input.rows)
        if (row.renewed)
            rows << dateTimeText(row.newdue) << row.title << formatCurrency(row.cost);
    return rows;
}

bool TakeRenewalPayment(StoreContext &store, QWidget *owner, const RenewalPaymentInput &input)
{
    bool any = false;
    for (const rendat &row : input.rows)
        any = any || row.renewed;
    // With nothing renewed there is nothing to pay, which counts as success: no payment is run and
    // no transaction is written.
    if (!any)
        return true;

    PaymentRun run;
    // The amount asked for is in whole cents, although the sums behind it may carry finer
    // fractions.
    run.due = roundedToCents(input.total());
    run.setPoleTotal(input.subtotal);
    run.poleOnType1Only = true;
    run.printReceipt = input.printReceipt;
    run.receiptRows = renewalReceiptRows(input);
    run.receiptErrorText = QStringLiteral("Error printing receipt! To setup receipt printer go to file options");
    // A renewal moves items' due dates and the member's account, never
    // products or reservations.
    run.changedTables = {store.Inventory, store.Accounts};
    // Captures store and input by reference, so it may only be called while this function is
    // running. The date is read at the moment of writing, not when the payment was opened.
    run.write = [&](const RentalPaymentAnswers &answers) {
        const StoredRenewal stored =
            storeRenewalPayment(*store.DataConn, input, answers.tenders, store.WorkerWID, QDate::currentDate());
        StoredRentalPayment out;
        out.transid = stored.transid;
        return out;
    };
    return runPayment(store, owner, run);
}

} // namespace counter
