// The main form: the program's only non-modal window. It owns the store
// context of the run (connection, scratch queries, shared tables, store
// rows, machine settings and the worker logged in) and hands it to every
// screen it opens as an argument; its own part is the window, the start-up
// and shutdown, the summary panel and the commands of its menu.
#pragma once

#include <functional>
#include <memory>

#include <QFutureWatcher>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include "backup/backupservice.h"
#include "devices/counterdevices.h"
#include "shell/displaycheck.h"
#include "shell/receiptheader.h"
#include "core/machinesettings.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/storelock.h"
#include "shell/showpass.h"
#include "shell/storedata.h"
#include "shell/accountitem.h"
#include "shell/commands.h"
#include "shell/storecontext.h"
#include "shell/summary.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "core/money.h"

namespace Ui {
class TMain;
}
class QDialog;
class TPassForm;
class TProgressForm;

class TMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // The store this window works on, handed to every screen it opens.
    StoreContext &Store() { return m_store; }
    const StoreContext &Store() const { return m_store; }

    bool DisplayModeChanged = false;
    // The node last selected in the report tree; none before the first.
    class QTreeWidgetItem *SelectedReportNode = nullptr;

    // Translation hooks: inert, every text passes through unchanged.
    QString TranslateText(const QString &text) const { return text; }
    void RegisterText(const QString &) const {}
    // The common pass every dialog runs when it is shown.
    void DialogShowPass(QDialog *dialog, ShowPassKinds kinds = ShowPassKinds::Full) const;

    // Shared helpers (see shell/helpers.h).
    static QString QuoteSql(const QString &text);
    static QString SqlDate(double dateTime);
    static double ParseAmount(const QString &text);
    static QString ZeroPad8(const QString &text);

    // True once the start-up sequence has run, whether or not it succeeded.
    bool StartupDone() const { return m_startupDone; }
    // The program's exit status: non-zero once an error has ended it.
    int ExitStatus() const { return m_exitStatus; }

    // Start-up pieces, callable on their own (tests, backup and restore).
    bool ConnectDatabase(); // false after "Error Connecting to database"
    // Brings the store up to this release (on a copy, for the data folder's
    // own database) and opens the shared tables; false when the program
    // ends instead (the reason was shown). PREPAID is checked at start-up only.
    bool UpgradeSchema(bool atStartUp = false);
    // The store's database as the clerk's messages name it: the data
    // folder's file, or what the settings file names.
    QString StoreDatabaseName() const;
    void Login();
    // Recounts the summary panel on a thread of its own with a connection of
    // its own; the figures are shown when ready and the window never waits.
    void RefreshSummary();
    // Waits until no recount is running (before the store is disconnected,
    // and for tests); true when the figures shown are the latest.
    bool WaitForSummary(int timeoutMs = 30000);
    // Recounts the store's index statistics on a thread and a connection of
    // its own when the last recount on this machine is a week old or more
    // (or, forced, at once: after a restore); waits for nothing.
    void RecountStatistics(bool force);
    // Waits until no recount of the statistics is running.
    void WaitForStatistics();
    void LoadSettings();
    void SaveSettings();

    // Wires the rows' menu items and tool buttons to their commands and
    // enables them. Throws std::logic_error, naming the row and wiring
    // nothing, when a row names an item or button the window does not have.
    void InstallCommands(const shell::CommandList &commands);
    // Binds the report tree's nodes to their reports and enables them; a
    // node with no report stays disabled.
    void InstallReportTree(const shell::ReportTree &tree);
    void OpenDrawerSerial(const devices::TComPortDat &dat);
    void OpenDrawerPrinter(const QString &printerName, const QString &controlString);

    // Backup and restore of the data folder; the connection is down while
    // they run and the shared data sets are reopened afterwards.
    void BackupData(const QString &path);
    bool RestoreData(const QString &path);
    // The save and open dialogs of the backup commands ("" when cancelled);
    // tests replace them.
    std::function<QString(const QString &start)> ChooseBackupFile;
    std::function<QString(const QString &start)> ChooseRestoreFile;

    // The display check of the start-up and its undoing at close.
    DisplayCheck Display;

    // Takes the store's lock for the whole run and puts right a restore that
    // was cut short; false (after saying why) when the program must end.
    bool TakeStore();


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
    void TreeView1Change();
    void TreeView1DblClick();
    void OpenCashdrawer1Click();
    void Backup1Click();
    void Restore1Click();
    // Staff list and Options dialog.
    void Workers1Click();
    void Options1Click();

private:
    void ShowSummary();
    std::unique_ptr<backup::BackupService> MakeBackupService();
    void WireMenu();
    void CheckDisplay();
    bool OpenSharedTables();
    // Opens DataConn where DatabaseParams() says.
    void AttachDatabase();
    // Closes the main window after an error that ends the program.
    void EndWithError();
    // SIGTERM or SIGINT: closes as "&Close" does, without the backup prompt.
    void TerminationRequested();

    // Made first and gone last: everything below may use it.
    StoreContext m_store;
    std::unique_ptr<Ui::TMain> ui;
    std::unique_ptr<core::StoreLock> m_storeLock;
    int m_exitStatus = 0;
    bool m_storeInUse = false; // another copy holds the store: change nothing
    bool m_started = false;
    bool m_closing = false;
    bool m_loggedIn = false;
    bool m_startupDone = false;
    bool m_terminating = false;
    QFutureWatcher<shell::SummaryFigures> *m_summary = nullptr;
    bool m_summaryAgain = false; // a recount was asked while one ran
    QFutureWatcher<void> *m_statistics = nullptr;
    shell::ReportTree m_reportTree;
    // The log-in dialog (made at the first log-in) and the backup's progress
    // window: the main form's children, kept for the whole run.
    TPassForm *PassForm = nullptr;
    TProgressForm *ProgressForm = nullptr;
    void FillReportTree();
    // Stops the recounts on their own connections before this one goes down.
    void WaitForBackgroundWork();
};
