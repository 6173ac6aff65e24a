// The texts of one receipt that a payment hands to the receipt print run,
// each named like the report parameter it fills.
#pragma once

#include <stdexcept>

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

// A receipt asked for while no receipt printer is chosen. The print after a
// payment and the reprint both show this one text, which says where the
// printer is chosen.
class NoReceiptPrinter : public std::runtime_error {
public:
    NoReceiptPrinter()
        : std::runtime_error("No receipt printer has been chosen. Choose one in File > Options, on the page "
                             "\"Receipt Printer\".")
    {
    }
};
