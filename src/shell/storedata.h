// The store as the program holds it while it runs: where it lives, the
// connection, the scratch queries, the shared table components with their
// data sources, and the store rows read at start-up. It is part of the store
// context (shell/storecontext.h) that the main window owns and hands to
// every screen as an argument; a test or a benchmark makes one on its own,
// without any window.
#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"

class QObject;

class StoreData {
public:
    StoreData();
    virtual ~StoreData();
    StoreData(const StoreData &) = delete;
    StoreData &operator=(const StoreData &) = delete;

    // Paths, computed once from the documents folder.
    QString DataFolder;
    QString SettingsPath;
    QString DatabaseFile;
    QString MemberPhotoFolder;
    QString RentalPhotoFolder;

    // Store rows read at start-up (SETUP, by position).
    QString StoreName = QStringLiteral("Store name not set");
    QString StoreAddress1 = QStringLiteral("add1");
    QString StoreAddress2 = QStringLiteral("add2");
    QString StoreCityState = QStringLiteral("add3");
    QString StoreZip = QStringLiteral("add4");
    QString StoreTel = QStringLiteral("not set");
    QString PrinterCodesBefore;
    QString PrinterCodesAfter;
    QString ReceiptPrinter;
    QString ReceiptFooter;
    int ReceiptPaper = 0;
    int BottomFeed = 0;
    bool TaxLateFees = true;

    // The database and the shared data sets.
    storedb::Connection *DataConn = nullptr;
    storedb::Query *Query1 = nullptr;
    storedb::Query *Query2 = nullptr;
    storedb::Table *Transaction = nullptr;
    storedb::Table *Subscribers = nullptr;
    storedb::Table *Inventory = nullptr;
    storedb::Table *FilmLog = nullptr;
    storedb::Table *Workers = nullptr;
    storedb::Table *MediaCategory = nullptr;
    storedb::Table *Products = nullptr;
    storedb::Table *Accounts = nullptr;
    storedb::Table *Sales = nullptr;
    storedb::Table *Reservations = nullptr;
    storedb::Table *Setup = nullptr;
    storedb::Table *ClosDays = nullptr;
    storedb::Table *Offers = nullptr;
    storedb::Table *PData = nullptr;
    storedb::Table *htable = nullptr;
    storedb::Table *hdetail = nullptr;
    storedb::Table *tblDelTrans = nullptr;
    storedb::Table *tblDelDetail = nullptr;
    storedb::DataSource *TransSource = nullptr;
    storedb::DataSource *SubscribersSource = nullptr;
    storedb::DataSource *InvSource = nullptr;
    storedb::DataSource *LogSource = nullptr;
    storedb::DataSource *WorkersSource = nullptr;
    storedb::DataSource *CatSource = nullptr;
    storedb::DataSource *ProdSource = nullptr;
    storedb::DataSource *AccSource = nullptr;
    storedb::DataSource *ResSource = nullptr;
    storedb::DataSource *ClosSource = nullptr;
    storedb::DataSource *OfferSource = nullptr;
    storedb::DataSource *PDataSource = nullptr;
    storedb::DataSource *srcDelTrans = nullptr;
    storedb::DataSource *srcDelDetail = nullptr;
    storedb::DataSource *QuerySource = nullptr;
    storedb::DataSource *InvSource2 = nullptr;

    // Where and as whom DataConn connects: the group "database" of the
    // settings file may name another database ("host:path" for a server),
    // a user and a password; otherwise DATA.FDB of the data folder as SYSDBA.
    storedb::Connection::Params DatabaseParams() const;
    // Reads the SETUP rows into the store texts above.
    void ReadStoreRows();
    // Opens every shared table not open yet, in the fixed order; throws the
    // first failure.
    void OpenSharedTableSet();
    void CloseSharedDataSets();
    // The shared tables in their opening order.
    QList<storedb::Table *> SharedTables() const;

private:
    void CreateSharedDataSets();
    // Parent of every data set and data source; deleted before the connection.
    std::unique_ptr<QObject> m_owner;
};
