// What the returns read from and write to the store, without a window: a
// member's open rentals, the bulk return of the ticked ones, and the return
// of one scanned item. Each return is one transaction that leaves nothing
// behind when any step fails (it throws). Every value reaches SQL as a bound
// parameter.
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QDate>
#include <QString>

#include "core/money.h"
#include "counter/pricing/calendar.h"
#include "counter/pricing/latefee.h"
#include "counter/pricing/lineprice.h"

namespace storedb {
class Connection;
}

namespace counter {

// What a return needs of the settings rows and the session.
struct ReturnSettings {
    ClosedWeekdays closed{};
    TaxRates rates;
    bool taxLateFees = false;
    qint32 offer1Days = 0;
    bool offer1SameCat = false;
    int wid = 0;
};

// One open rental of a member, as the bulk return lists it.
struct OpenRental {
    qint32 logid = 0;
    qint32 catid = 0;
    QString ref;
    QString title;
    QString custId;  // SUBSCRIBERS.ID
    QDate rented;    // TRANS.TDATE
    double due = 0;  // FILMLOG.DUEDATE, a day count
    ItemTerms terms; // the listed row's tax flags
    std::optional<Money> feePerDay; // the category's LATEFEE; nothing when the category is missing
};
// Read in one statement, oldest log row first.
std::vector<OpenRental> readOpenRentals(storedb::Connection &conn, qint32 subsid);

// A row to return in bulk, with its fee before taxes (0 for none).
struct ReturnRow {
    qint32 logid = 0;
    qint32 catid = 0;
    QString ref;
    QString title;
    Money fee;
};

// A return refused whole, nothing stored: a rental it holds was returned
// meanwhile at another counter.
class ReturnRefused : public std::runtime_error {
public:
    explicit ReturnRefused(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The ticked rows returned together: each item "Available", its log row
// returned, a "LATE FEE" account row per fee, one late-fee TRANS row for all
// of them and the member's balance lowered by the fees and their taxes, and
// the offer-1 count. Returns the late-fee TRANSID, or 0 when nothing was
// charged.
qint32 returnRentals(storedb::Connection &conn, qint32 subsid, const std::vector<ReturnRow> &rows,
                     const ReturnSettings &settings, const QDate &today);

// A scanned reference (trimmed, compared lower-cased) and its open rental.
struct ScannedItem {
    qint32 filmid = 0;
    qint32 catid = 0;
    QString title;
    ItemTerms terms;
    Money feePerDay;
    bool offer1 = false;
    // The open rental.
    qint32 logid = 0;
    qint32 subsid = 0;
    QString custId;
    QDate rented;
    double due = 0;
};
enum class ScanRefusal { None, NotInInventory, InvalidCategory, NotOnRentalList };
// Finds the item and its open rental; refusal says why there is none.
std::optional<ScannedItem> findScannedItem(storedb::Connection &conn, const QString &ref, ScanRefusal &refusal);

// Returns the scanned item: charged with `charge` when given (an account
// row, the lowered balance and a late-fee TRANS row of its own), every row
// of the reference "Available", the log row returned and the offer-1 count.
// Returns the late-fee TRANSID, or 0.
qint32 returnScannedItem(storedb::Connection &conn, const QString &ref, const ScannedItem &item,
                         const std::optional<LateFee> &charge, const ReturnSettings &settings, const QDate &today);

} // namespace counter
