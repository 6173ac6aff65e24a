/*
 * Works out the store's paths, builds the shared data sets on them, finds which database to
 * connect to, reads the store rows and takes everything down in order. The settings file is read
 * afresh when connection parameters are asked for, while the SETUP rows are copied into plain
 * members that keep their values until ReadStoreRows runs again. Setup must be open before that
 * call, since moving in a closed data set throws.
 */
#include "shell/storedata.h"

#include <QObject>
#include <QSettings>

#include "core/paths.h"

StoreData::StoreData()
    : DataFolder(dataFolder())
    , SettingsPath(settingsPath())
    , DatabaseFile(kDatabaseFileName)
    , MemberPhotoFolder(memberPhotoFolder())
    , RentalPhotoFolder(rentalPhotoFolder())
    , m_owner(std::make_unique<QObject>())
{
    CreateSharedDataSets();
}

StoreData::~StoreData()
{
    // The data sets hold cursors of the connection: they go first.
    m_owner.reset();
    if (DataConn)
        DataConn->close();
    delete DataConn;
    DataConn = nullptr;
}

storedb::Connection::Params StoreData::DatabaseParams() const
{
    QSettings settings(SettingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("database"));
    storedb::Connection::Params p;
    p.database = settings.value(QStringLiteral("database")).toString().trimmed();
    // A blank entry counts as a missing one. Folder and file name are joined as they are, so
    // DataFolder has to end in a separator.
    if (p.database.isEmpty())
        p.database = DataFolder + DatabaseFile;
    p.user = settings.value(QStringLiteral("user"), QStringLiteral("SYSDBA")).toString();
    p.password = settings.value(QStringLiteral("password")).toString();
    return p;
}

void StoreData::ReadStoreRows()
{
    // The rows are read by their SID; a missing row leaves its texts empty
    // rather than repeating another row's.
    QString str[11];
    int intt[11] = {};
    Setup->First();
    while (!Setup->Eof()) {
        const int sid = int(Setup->FieldByName(QStringLiteral("SID"))->asInteger());
        // Slot 0 stays unused so that the SID is the index; this range keeps the writes inside
        // both arrays.
        if (sid >= 1 && sid <= 10) {
            str[sid] = Setup->FieldByName(QStringLiteral("STR"))->asString();
            intt[sid] = int(Setup->FieldByName(QStringLiteral("INTT"))->asInteger());
        }
        Setup->Next();
    }
    StoreName = str[1];
    StoreAddress1 = str[2];
    StoreAddress2 = str[3];
    ReceiptPaper = intt[3];
    StoreCityState = str[4];
    BottomFeed = intt[4];
    StoreZip = str[5];
    StoreTel = str[6];
    PrinterCodesBefore = str[7];
    PrinterCodesAfter = str[8];
    ReceiptPrinter = str[9];
    ReceiptFooter = str[10];
}

QList<storedb::Table *> StoreData::SharedTables() const
{
    return {Transaction, Subscribers, Inventory, FilmLog, Workers, MediaCategory, Products, Accounts, Sales,
            Reservations, Setup, ClosDays, Offers, PData, htable, hdetail, tblDelTrans, tblDelDetail};
}

void StoreData::CloseSharedDataSets()
{
    // The objects survive and can be opened again; the destructor is what deletes them.
    for (storedb::DataSet *ds : m_owner->findChildren<storedb::DataSet *>(Qt::FindDirectChildrenOnly))
        ds->Close();
}
