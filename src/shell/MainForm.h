// The main form: the program's only non-modal window. It owns the store's
// connection, the scratch queries, the shared table components, the machine
// settings and the logged-in worker; every other form reaches them through
// the global Main.
#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMainWindow>

#include "shell/backupservice.h"
#include "shell/counterdevices.h"
#include "shell/displaycheck.h"
#include "shell/machinesettings.h"
#include "shell/rights.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "storedb/money.h"

namespace Ui {
class TMain;
}
class QDialog;

// One member account row that the rental in progress will settle.
struct accdat {
    Money amount;
    Money tax1;
    Money tax2;
    int accid = 0;
    int type = 0;
};

class TMain : public QMainWindow, public MachineSettings {
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // Paths, computed once from the documents folder.
    QString DataFolder;
    QString SettingsPath;
    QString DatabaseFile = QStringLiteral("DATA.FDB");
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

    QList<accdat> PendingAccountItems;

    // The logged-in worker.
    QString WorkerID = QStringLiteral("1");
    int WorkerWID = 1;
    QString WorkerName;
    bool RightReports = false;
    bool RightRent = false;
    bool RightItems = false;
    bool RightProducts = false;
    bool RightRentals = false;
    bool RightAccounts = false;
    bool RightProgOptions = false;
    bool RightModUsers = false;
    bool RightVoidTrans = false;
    bool RightMembers = false;
    bool RightXtended = false;

    bool DisplayModeChanged = false;
    QString SelectedReportNode;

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

    // Translation hooks: inert, every text passes through unchanged.
    QString TranslateText(const QString &text) const { return text; }
    void RegisterText(const QString &) const {}
    // The common pass every dialog runs when it is shown.
    void DialogShowPass(QDialog *dialog, ShowPassKinds kinds = ShowPassKinds::Full) const;
    // True when messages built from pieces join whole English sentences.
    bool EnglishComposition() const;

    // Shared helpers (see shell/helpers.h).
    static QString QuoteSql(const QString &text);
    static QString SqlDate(double dateTime);
    static double ParseAmount(const QString &text);
    static QString ZeroPad8(const QString &text);

    // True once the start-up sequence has run, whether or not it succeeded.
    bool StartupDone() const { return m_startupDone; }

    // Start-up pieces, callable on their own (tests, backup and restore).
    bool ConnectDatabase(); // false after "Error Connecting to database"
    // Where and as whom DataConn connects: the group "database" of the
    // settings file may name another database ("host:path" for a server),
    // a user and a password; otherwise DATA.FDB of the data folder as SYSDBA.
    storedb::Connection::Params DatabaseParams() const;
    void UpgradeSchema();
    void ReadStoreRows();
    void Login();
    void RefreshSummary();
    void LoadSettings();
    void SaveSettings();

    // The rights check of a guarded action: true when it may go ahead, else
    // its refusal has been shown.
    bool Allowed(GuardedAction action);

    // Counter devices, as the PDATA row says.
    shell::CounterDevices Devices;
    shell::PoleDrawerData PoleDrawerSettings() const;
    void ShowOnPole(const QString &line1, const QString &line2);
    void WritePole(const QString &text);
    void OpenCashDrawer();
    void OpenDrawerSerial(const shell::TComPortDat &dat);
    void OpenDrawerPrinter(const QString &printerName, const QString &controlString);

    // Backup and restore of the data folder; the connection is down while
    // they run and the shared data sets are reopened afterwards.
    void BackupData(const QString &path);
    bool RestoreData(const QString &path);
    void CloseSharedDataSets();
    // The save and open dialogs of the backup commands ("" when cancelled);
    // tests replace them.
    std::function<QString(const QString &start)> ChooseBackupFile;
    std::function<QString(const QString &start)> ChooseRestoreFile;

    // The display check of the start-up and its undoing at close.
    DisplayCheck Display;

    // Customer records (src/records/): the member, item and product
    // selections the counter uses, the "&Customers" commands and the
    // trimming of every posted customer row. records::installCommands wires
    // them to the menu and to Subscribers.
    int SelectMember();
    int SelectRentalItem(bool forSale);
    int SelectProduct();
    void Newcustomer1Click();
    void EditCustomer1Click();
    void Delete1Click();
    void SubscribersBeforePost(storedb::DataSet &dataSet);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void FormShow();
    void FormClose();
    void BitBtn6Click();
    void Close1Click();
    void Contents1Click();
    void About1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void OpenCashdrawer1Click();
    void Backup1Click();
    void Restore1Click();
    // Staff list and Options dialog (FormWorkers.cpp, FormOptions.cpp).
    void Workers1Click();
    void Options1Click();

private:
    void CreateSharedDataSets();
    std::unique_ptr<shell::BackupService> MakeBackupService();
    void WireMenu();
    void CheckDisplay();
    bool OpenSharedTables();

    std::unique_ptr<Ui::TMain> ui;
    bool m_started = false;
    bool m_closing = false;
    bool m_loggedIn = false;
    bool m_startupDone = false;
};

extern TMain *Main;
