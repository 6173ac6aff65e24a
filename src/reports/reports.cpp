#include "reports/reports.h"

#include "platform/dialogs.h"
#include "reports/FBSetup.h"
#include "reports/FBar1.h"
#include "reports/FItemBarc.h"
#include "core/daycount.h"
#include "reports/RGraph.h"
#include "reports/Repmodule.h"
#include "reports/mailcommands.h"

namespace reports {

shell::CommandList commands()
{
    shell::CommandList rows = {
        {QStringLiteral("BarcodeSetup1"), QString(), std::nullopt, &BarcodeSetup1Click},
        {QStringLiteral("PrintBarcodes2"), QString(), std::nullopt, &PrintBarcodes2Click},
        {QStringLiteral("PrintBarcodes1"), QString(), std::nullopt, &PrintBarcodes1Click},
    };
    rows += mailCommands();
    return rows;
}

shell::ReportTree reportTree()
{
    using Routine = void (TDataMod::*)();
    const QList<QPair<const char *, Routine>> routines = {
        {"Top 20 Rental Items", &TDataMod::Top20RentalItems},
        {"Rental Item Performance Over Time", &TDataMod::ItemPerformance},
        {"Rentals Over Period", &TDataMod::RentalsOverPeriod},
        {"Current Rentals", &TDataMod::CurrentRentals},
        {"Items not Rented", &TDataMod::ItemsNotRented},
        {"Late Rentals", &TDataMod::LateRentals},
        {"Rentals Due Today", &TDataMod::RentalsDueToday},
        {"Today's Rentals", &TDataMod::TodaysRentals},
        {"Today's Reservations", &TDataMod::TodaysReservations},
        {"List of Customers", &TDataMod::CustomerList},
        {"List of Rental items", &TDataMod::RentalItemList},
        {"List of Products", &TDataMod::ProductList},
        {"America's most rented movies", &TDataMod::OpenBoxOfficeChart},
        {"Customer's in Debt", &TDataMod::CustomersInDebt},
        {"Customer's with Credit on Account", &TDataMod::CustomersWithCredit},
        {"Prepaid Rental Sales", &TDataMod::PrepaidRentalSales},
        {"Rental Renewal Report", &TDataMod::RentalRenewals},
        {"Items Returned over period", &TDataMod::ItemsReturned},
        {"Sale Revenue", &TDataMod::SaleRevenue},
        {"Voided Transactions", &TDataMod::VoidedTransactions},
        {"Revenue Summary", &TDataMod::RevenueSummary},
    };
    shell::ReportTree tree;
    tree.setRange = [](double from, double to) {
        if (DataMod) {
            DataMod->DateFrom = from;
            DataMod->DateTo = to;
        }
    };
    for (const auto &r : routines) {
        const Routine routine = r.second;
        tree.nodes.append({QString::fromLatin1(r.first), [routine](StoreContext &, QWidget *) {
                               if (DataMod)
                                   (DataMod->*routine)();
                           }});
    }
    using Chart = void (*)(StoreContext &, const QDate &, const QDate &, QWidget *);
    const QList<QPair<const char *, Chart>> charts = {
        {"Revenue Over Time", &ShowRevenueChart},
        {"Rentals Over Time", &ShowRentalsChart},
    };
    for (const auto &c : charts) {
        const Chart chart = c.second;
        tree.nodes.append({QString::fromLatin1(c.first), [chart](StoreContext &store, QWidget *parent) {
                               if (DataMod)
                                   chart(store, dateOfDayCount(DataMod->DateFrom), dateOfDayCount(DataMod->DateTo),
                                         parent);
                           }});
    }
    return tree;
}

LabelHooks &labelHooks()
{
    static LabelHooks hooks;
    return hooks;
}

void BarcodeSetup1Click(StoreContext &store, QWidget *parent)
{
    TFBSetup setup(store, parent);
    ui::showModal(&setup);
}

void PrintBarcodes2Click(StoreContext &, QWidget *parent)
{
    TFBar1 range(parent);
    if (ui::showModal(&range) != ui::mrOk || !DataMod)
        return;
    DataMod->BarcodeFrom = range.BarcodeFrom;
    DataMod->BarcodeTo = range.BarcodeTo;
    DataMod->OnlyItemsInDatabase = range.OnlyItemsInDatabase;
    DataMod->PrintBarcodeRange();
}

void PrintBarcodes1Click(StoreContext &store, QWidget *parent)
{
    TFItemBarc items(store, parent);
    if (ui::showModal(&items) != ui::mrOk || !DataMod)
        return;
    const QStringList refs = items.References();
    DataMod->PrintItemBarcodes(refs);
}

} // namespace reports
