// What the counter benchmarks share: the store of a folder opened without
// any window, as the screens under measure take it, and a clerk who says yes
// to every question and OK to every dialog.
#pragma once

#include <memory>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include "platform/dialogs.h"

class StoreContext;

namespace storedb {
class Connection;
}

namespace bench {

class YesAnswerer : public ui::Answerer {
public:
    YesAnswerer() { ui::setAnswerer(this); }
    ~YesAnswerer() override { ui::setAnswerer(nullptr); }
    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *dialog) override;

    QStringList messages;
};

// The store in the folder: connected, upgraded and its shared tables open
// (the start-up's opening), no more. Throws when it cannot be opened.
std::unique_ptr<StoreContext> openStore(const QString &folder);
// The store in the folder as the counter works on it: opened as above, its
// store rows read, the worker holding the rent rights.
std::unique_ptr<StoreContext> openCounter(const QString &folder);

// A member's rental put out (not timed), in one transaction: a TRANS row
// dated `date` (a rental of 30.00 by worker 1) and a line of 1.50 per due
// time, renting the items 1, 2, ... in turn, each marked out.
void putRentalsOut(storedb::Connection &conn, int subsid, int transid, const QDate &date,
                   const QList<QDateTime> &dues);

// A transaction number clear of the store's own (its highest plus 1000),
// from which a benchmark numbers the transactions it writes itself.
int unusedTransid(storedb::Connection &conn);

} // namespace bench
