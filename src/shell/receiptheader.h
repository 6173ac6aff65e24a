// The texts of one receipt that a payment hands to the receipt print run,
// each named like the report parameter it fills.
#pragma once

#include <QString>

struct ReceiptHeader {
    QString id;
    QString name;
    QString receiptnum;
    QString subtotal;
    QString Discount;
    QString tax1val;
    QString tax2val;
    QString total;
    QString tax1;
    QString tax2;
    QString tendered;
    QString change;
    QString paid;
    QString accbal;
    QString paidby;
    QString prepaid;
    QString salesid;
};
