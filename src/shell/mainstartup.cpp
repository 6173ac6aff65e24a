// The main window's start-up (the store's lock and recovery, the database
// connection and upgrade, the store rows and the log-in) and its shutdown.
#include "shell/MainForm.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>
#include <QToolBar>
#include <QToolButton>

#include <ibase.h>

#include "backup/restoreswap.h"
#include "backup/storehold.h"
#include "backup/storeupgrade.h"
#include "core/daycount.h"
#include "core/storelock.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "platform/terminationsignals.h"
#include "shell/backform.h"
#include "ui_MainForm.h"

// ---------------------------------------------------------------- start-up

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window hidden and shown again, as TakeStore does, must not start up twice.
    if (!m_started) {
        m_started = true;
        // Queued, so the start-up with its message boxes runs after this show event has been
        // handled.
        QMetaObject::invokeMethod(this, &TMain::FormShow, Qt::QueuedConnection);
    }
}

namespace {

// What is wrong with a store that does not open and what to do about it, in
// the program's words; the engine's own text goes under it as the detail.
QString openFailureAdvice(const storedb::FbError &e, const QString &database, bool dataFolderDatabase)
{
    // An error carries several engine codes; finding one anywhere in the list settles the advice,
    // before the file itself is looked at.
    const auto has = [&e](long code) { return std::find(e.codes().begin(), e.codes().end(), code) != e.codes().end(); };
    if (has(isc_login))
        return QStringLiteral("The database refused the user name or password of the settings file's [database] group.");
    if (has(isc_network_error) || has(isc_unavailable))
        return QStringLiteral("The database server cannot be reached: check that it runs and that this machine may "
                              "reach it.");
    if (has(isc_bad_db_format) || has(isc_wrong_ods))
        return QStringLiteral("The file is not a database that this release can open: a store of an older database "
                              "engine is first converted with gbak, and a damaged one is replaced by its last backup.");
    // Looked for on disk just when the database lies in the data folder; another database name may
    // be a path on a server, which means nothing here.
    if (dataFolderDatabase && !QFileInfo::exists(database))
        return QStringLiteral("The file is not there. Put it back; if it is lost, make a new store with the set-up "
                              "program (scripts/run) and restore the last backup into it with File > Restore.");
    if (dataFolderDatabase) {
        // Another program holding the file (a database tool, a second
        // counter) is named, as the restore and the upgrade name it.
        const QStringList others = backup::programsWithFileOpen(database, true);
        if (!others.isEmpty())
            return QStringLiteral("It is open in another program (%1). Close that program, then start this one again.")
                .arg(backup::inUseText(others));
    }
    return QStringLiteral("Check that this account may read and write the file and its folder and that no other "
                          "program has it open, then start the program again.");
}

} // namespace

// On false the window has already been told to close, so the caller has nothing left to do but
// return.
bool TMain::ConnectDatabase()
{
    try {
        // Closed first, so each attempt starts from a fresh connection.
        m_store.DataConn->close();
        AttachDatabase();
        return true;
    } catch (const storedb::FbError &e) {
        const QString database = StoreDatabaseName();
        const bool own = backup::isDataFolderDatabase(m_store.DatabaseParams(), m_store.DataFolder);
        ui::showMessage(TranslateText(QStringLiteral("Error Connecting to database")) + QStringLiteral("\n\n")
                            + TranslateText(QStringLiteral("The store's database \"%1\" cannot be opened. %2")
                                                .arg(database, openFailureAdvice(e, database, own))),
                        e.message());
        EndWithError();
        return false;
    }
}

// Serves both the first connection and the reconnect of the upgrade, so the signal handlers are
// put back after each open.
void TMain::AttachDatabase()
{
    m_store.DataConn->open(m_store.DatabaseParams());
    // The engine has put its signal handlers in by now; ours go back in front.
    ui::TerminationSignals::instance()->install();
}

void TMain::EndWithError()
{
    // The status is set before close(), which runs the whole shutdown through closeEvent and sets
    // m_closing.
    m_exitStatus = 1;
    close();
}

// The first read of the tables, and so the place where a database that opens but does not hold a
// usable store shows itself.
bool TMain::OpenSharedTables()
{
    try {
        m_store.OpenSharedTableSet();
    } catch (const std::exception &e) {
        ui::messageBox(TranslateText(QStringLiteral("Error accessing database. Program will quit now!"))
                           + QStringLiteral("\n\n")
                           + TranslateText(QStringLiteral("The store's database \"%1\" opened, but its tables cannot "
                                                          "be read: it may be damaged, or not a store of this "
                                                          "program. Restore the last backup.")
                                               .arg(StoreDatabaseName())),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok, QString::fromUtf8(e.what()));
        EndWithError();
        return false;
    }
    return true;
}

QString TMain::StoreDatabaseName() const
{
    const storedb::Connection::Params params = m_store.DatabaseParams();
    // The folder and file name are joined as they are, so DataFolder has to end in a separator.
    return backup::isDataFolderDatabase(params, m_store.DataFolder) ? m_store.DataFolder + m_store.DatabaseFile
                                                                     : params.database;
}

// Brings the store's tables up to date and then opens them. Declining the upgrade and a failed
// upgrade both end the program; atStartUp decides nothing but withPrepaid.
bool TMain::UpgradeSchema(bool atStartUp)
{
    backup::StoreUpgrade upgrade(m_store.DataFolder, m_store.DatabaseParams());
    upgrade.withPrepaid = atStartUp;
    // The upgrade closes and reopens the program's own connection through these two functions;
    // reconnecting by AttachDatabase keeps the signal handlers in front.
    upgrade.disconnect = [this] { m_store.DataConn->close(); };
    upgrade.reconnect = [this] { AttachDatabase(); };
    upgrade.confirmInPlace = [this](const QString &question) {
        return ui::messageBox(TranslateText(question), kMessageCaption, ui::Icon::Warning, ui::Buttons::YesNo)
            == ui::mrYes;
    };
    try {
        if (upgrade.run(*m_store.DataConn) == backup::StoreUpgrade::Result::Declined) {
            EndWithError();
            return false;
        }
        // A finished upgrade may still have something to tell; the start goes on after it.
        if (!upgrade.notice().text.isEmpty())
            ui::messageBox(TranslateText(upgrade.notice().text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok,
                           upgrade.notice().detail);
    } catch (const backup::StoreUpgradeError &e) {
        ui::messageBox(TranslateText(e.text()), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok, e.detail());
        EndWithError();
        return false;
    }
    // Opened last, when the tables have their new form.
    return OpenSharedTables();
}

// Runs the start-up in a fixed order: the store's lock and recovery, display, connection, upgrade,
// store rows, log-in, and then the figures of the main page. Each step that fails has shown its
// message and begun the close, so this method just returns.
void TMain::FormShow()
{
    // The destructor sets the flag on every way out, the early returns included.
    struct Done {
        bool &flag;
        ~Done() { flag = true; }
    } done{m_startupDone};
    if (m_closing)
        return; // closed before the start-up could run
    // Comes before the connection, because an interrupted restore has to be settled before the
    // database file is opened.
    if (!TakeStore())
        return;
    // With a frequency of 0 the next backup date moves to today at each start.
    if (m_store.BackupFreq == 0)
        m_store.NextDate = todayDayCount();
    m_store.Language = QStringLiteral("english");
    CheckDisplay();
    ui->Label2->setText(QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("dddd MMMM, dd yyyy")));

    if (!ConnectDatabase())
        return;
    try {
        // Message boxes let other events through, so the window can be closed while the upgrade
        // waits for an answer.
        if (!UpgradeSchema(true) || m_closing)
            return; // the upgrade failed, or the window was closed meanwhile
        m_store.ReadStoreRows();
        ui->Label4->setText(TranslateText(QStringLiteral("summary")));
        ui->PageControl1->setTabText(1, TranslateText(QStringLiteral("Reports")));
        ui->PageControl1->setTabText(0, TranslateText(QStringLiteral("Main")));
        ui->RadioButton2->setText(TranslateText(QStringLiteral("Year To Date")));
        ui->RadioButton1->setText(TranslateText(QStringLiteral("Today")));
        ui->RadioButton3->setText(TranslateText(QStringLiteral("Month To Date")));
        ui->RadioButton5->setText(TranslateText(QStringLiteral("Last 4 weeks")));
        ui->RadioButton6->setText(TranslateText(QStringLiteral("This week")));
        ui->RadioButton4->setText(TranslateText(QStringLiteral("Custom")));
        if (m_store.PasswordChecking)
            Login();
        // The log-in can end with the window closing; the figures are then not loaded.
        if (m_closing)
            return;
    } catch (const storedb::FbError &e) {
        // Nothing may be used without a log-in: an error before it ends the program.
        ui::messageBox(TranslateText(QStringLiteral("The store's database \"%1\" could not be read at start-up. "
                                                    "Start the program again; if this happens again, restore the "
                                                    "last backup.").arg(StoreDatabaseName())),
                       kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok, e.message());
        EndWithError();
        return;
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        EndWithError();
        return;
    }
    // From here on an error is shown and the window stays open, unlike in the block above, where
    // it ends the program.
    try {
        RefreshSummary();
        RecountStatistics(false);
        m_store.ShowPoleIdle();
        // The window is maximized again to fill the screen at its new size.
        if (DisplayModeChanged)
            showMaximized();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TMain::CheckDisplay()
{
    const bool smallFont = Display.run([this](const QString &text) {
        ui::messageBox(TranslateText(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
    });
    if (smallFont) {
        QFont f = ui->ToolBar1->font();
        f.setPointSize(8);
        ui->ToolBar1->setFont(f);
        // The buttons get the size through their own style sheets, which take precedence over a
        // font that is set.
        for (QToolButton *b : ui->ToolBar1->findChildren<QToolButton *>())
            b->setStyleSheet(QStringLiteral("font-size: 8pt;"));
    }
    // Kept for FormShow, which maximizes the window at its end if the mode was changed.
    DisplayModeChanged = Display.modeChanged();
}

bool TMain::TakeStore()
{
    // A start that ends here shows its message without the main window,
    // whose labels are not filled yet, behind it.
    auto endWith = [this](const QString &text, bool withoutLock = false) {
        hide();
        ui::messageBox(TranslateText(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        // Set before EndWithError, because the close it starts reads the flag to decide whether to
        // save the settings.
        m_storeInUse = withoutLock; // then nothing is written at the close
        EndWithError();
        return false;
    };
    // Held in a member, so the lock outlives this method.
    m_storeLock = std::make_unique<core::StoreLock>(m_store.DataFolder);
    switch (m_storeLock->take()) {
    case core::StoreLock::Outcome::Held:
        break;
    case core::StoreLock::Outcome::InUse:
        return endWith(QStringLiteral("The store is in use by another copy of the program."), true);
    case core::StoreLock::Outcome::CannotTake:
        return endWith(m_storeLock->problem(), true);
    }
    // Done under the lock, so that no files of another running copy are taken for leftovers.
    backup::BackupService::removeWorkingLeftovers(m_store.DataFolder);
    QString why;
    backup::RestoreSwap swap(m_store.DataFolder);
    // Settles a restore that was cut short; for the outcomes other than Nothing, the text in why
    // is shown to the user.
    switch (swap.recover(&why)) {
    case backup::RestoreSwap::Recovery::Nothing:
        return true;
    case backup::RestoreSwap::Recovery::Completed:
    case backup::RestoreSwap::Recovery::Undone:
    case backup::RestoreSwap::Recovery::SetAside:
        // Said before the window shows; the start goes on.
        hide();
        ui::messageBox(TranslateText(why), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        show();
        return true;
    case backup::RestoreSwap::Recovery::Failed:
        break;
    }
    // The lock is held in this case, so withoutLock stays false and the close still saves the
    // settings.
    return endWith(why);
}

// ---------------------------------------------------------------- shutdown

void TMain::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        // Set before FormClose, whose backup prompt lets events through: a second close arriving
        // meanwhile is accepted without running the shutdown again.
        m_closing = true;
        FormClose();
    }
    event->accept();
}

void TMain::FormClose()
{
    // Background work ends first, before the connection is looked at and the settings are saved.
    WaitForBackgroundWork();
    // The scheduled backup is offered only to a worker who logged in.
    const double today = todayDayCount();
    // The connection must be open as well, since a start-up that failed also comes through here.
    if (m_loggedIn && !m_terminating && m_store.DataConn->isOpen() && backup::backupPromptDue(m_store, today)) {
        TBackForm prompt(this);
        prompt.setFromSettings(m_store);
        // These replace the form's defaults with the main window's own folder, chooser and
        // translation; confirm keeps its default.
        prompt.storeFolder = m_store.DataFolder;
        prompt.chooseFile = ChooseBackupFile;
        prompt.message = ui::showShellMessage;
        prompt.translate = [this](const QString &t) { return TranslateText(t); };
        ui::showModal(&prompt);
        auto service = MakeBackupService();
        // The answer is passed on after a cancel too, with the same day that the due test used,
        // even if midnight passed during the prompt.
        backup::applyBackupPrompt(m_store, prompt.answer(), *service, today);
    }
    // Skipped when this copy never got the store's lock, so it does not write over the settings of
    // the copy that holds it.
    if (!m_storeInUse)
        SaveSettings();
    // Reached on every shutdown; it does nothing unless the display check changed the mode.
    Display.restore();
}

void TMain::TerminationRequested()
{
    // Nobody may be there to answer a prompt: the open dialogs are
    // cancelled, innermost first, and the backup is not offered.
    m_terminating = true;
    QWidget *last = nullptr;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        // The same widget on top twice means it stayed open when asked to close; without this test
        // the loop would never end.
        if (modal == last)
            break; // it refuses to close
        last = modal;
        // Dialogs are rejected rather than closed, so the code waiting for them sees a cancel.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // If the shutdown is already running, closeEvent just accepts this.
    close();
}
