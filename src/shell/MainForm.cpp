/*
 * Runs the store program's main window: it wires the menu, toolbar and report tree to their
 * actions, logs workers in, shows the summary figures, and starts backups and restores. The
 * constructor sets defaults, wires the window and reads the machine settings, and the command and
 * report lists are installed on top of that wiring. The methods share m_store, which holds the
 * settings, the connection and the logged-in worker's rights. The summary and the index statistics
 * are read by background jobs on connections of their own, and their watchers report back to the
 * window's thread. Those jobs have to end before the store is disconnected or the window
 * destroyed, so both paths go through WaitForBackgroundWork.
 */
#include "shell/MainForm.h"

#include <algorithm>
#include <stdexcept>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/terminationsignals.h"
#include "shell/FormOptions.h"
#include "shell/FormWorkers.h"
#include "shell/PassForm.h"
#include "shell/aboutbox.h"
#include "shell/help.h"
#include "shell/backform.h"
#include "shell/progressform.h"
#include "shell/summary.h"
#include "core/daycount.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/fieldcipher.h"
#include "core/textformat.h"
#include "core/texts.h"
#include "storedb/statistics.h"
#include "ui_MainForm.h"

namespace {

// The text box behind the focused control: the box itself, or the one a date
// picker, number box or editable list types into; null for other controls.
QWidget *focusedTextBox()
{
    // With nothing focused this is null; qobject_cast passes null through, so each test below
    // fails and the function returns null.
    QWidget *w = QApplication::focusWidget();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->findChild<QLineEdit *>();
    // lineEdit() is null for a list that cannot be typed into, which callers read as no text box.
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->lineEdit();
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        return w;
    return nullptr;
}

// Whether the focused control can copy, cut or paste now.
bool editCommandWorks(QKeySequence::StandardKey key)
{
    QWidget *box = focusedTextBox();
    bool selected = false, readOnly = true;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        // A box that hides what is typed never counts as having a selection, so a password can be
        // neither copied nor cut.
        selected = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        readOnly = line->isReadOnly();
    } else if (auto *text = qobject_cast<QTextEdit *>(box)) {
        selected = text->textCursor().hasSelection();
        readOnly = text->isReadOnly();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        selected = plain->textCursor().hasSelection();
        readOnly = plain->isReadOnly();
    } else {
        return false;
    }
    switch (key) {
    case QKeySequence::Copy: return selected;
    case QKeySequence::Cut: return selected && !readOnly;
    // A clipboard holding something other than text, a picture for instance, gives an empty string
    // here, and Paste stays grey.
    case QKeySequence::Paste: return !readOnly && !QGuiApplication::clipboard()->text().isEmpty();
    default: return false;
    }
}

// Presses the key of a standard command on the focused control, so that it
// does what the keys do there (a date picker checks a pasted date as it
// checks a typed one).
void pressOnFocus(QKeySequence::StandardKey key)
{
    QWidget *w = QApplication::focusWidget();
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (!w || bindings.isEmpty() || !editCommandWorks(key))
        return;
    // A command may have several key bindings; one is enough, and its first chord is the whole of
    // a shortcut such as Ctrl+C.
    const QKeyCombination combination = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    // sendEvent delivers at once and does not take the event over, so both events can live on the
    // stack. They go to the focused control itself rather than to its inner text box.
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TMain::TMain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TMain)
{
    ui->setupUi(this);

    // Defaults a start begins with before the machine settings are read.
    m_store.Language.clear();
    m_store.CapDriver = -1;
    m_store.LDSetting = false;
    m_store.PrintTimes = 1;
    m_store.TaxRate1 = 0;
    m_store.TaxRate2 = 0;
    m_store.DefaultDays = 3;
    m_store.MaxDays = 7;
    m_store.CurrencySymbol.clear();
    m_store.PrintReceipts = true;
    m_store.PasswordChecking = true;
    m_store.BackupDest.clear();
    formatSettings().longTimeFormat = kTimeFormat;
    ui->Date1->setDate(QDate::currentDate());
    ui->Date2->setDate(QDate::currentDate());
    ui->PageControl1->setCurrentIndex(0);

    // Calls RefreshSummary, which uses m_summary at once, so no store change may be reported
    // before the watcher on the next line exists.
    m_store.StoreChanged = [this] { RefreshSummary(); };
    // The watcher emits finished in the window's thread, which is what lets ShowSummary write to
    // the labels.
    m_summary = new QFutureWatcher<shell::SummaryFigures>(this);
    connect(m_summary, &QFutureWatcherBase::finished, this, &TMain::ShowSummary);
    // No slot hangs on this one: a recount of the index statistics has nothing to show, and the
    // watcher serves to ask whether it runs and to wait for it.
    m_statistics = new QFutureWatcher<void>(this);
    // The file choice is held in a replaceable function, and Backup1Click goes through it instead
    // of opening the dialog itself; the same holds for the restore below.
    ChooseBackupFile = [this](const QString &start) { return chooseBackupFile(this, start); };
    ChooseRestoreFile = [this](const QString &start) { return chooseRestoreFile(this, start); };
    WireMenu();
    // Every form that asks for it gets the common pass when it is shown.
    ui::setShowHook([this](QDialog *dialog) {
        DialogShowPass(dialog, ShowPassKinds(ui::showPassKind(dialog, int(ShowPassKinds::Full))));
    });
    // Owned by the window and reused: MakeBackupService hands this same form to each service it
    // builds.
    ProgressForm = new TProgressForm(this);
    // Has to follow the defaults above, which would otherwise overwrite what was read from the
    // settings file.
    LoadSettings();
    connect(ui::TerminationSignals::instance(), &ui::TerminationSignals::requested, this,
            &TMain::TerminationRequested);
    // Installed after the connection is made, so that a request arriving straight away already
    // finds its slot.
    ui::TerminationSignals::instance()->install();
}

TMain::~TMain()
{
    // First of all, while the watchers and the store still exist; a job still running would
    // otherwise outlive the window that started it.
    WaitForBackgroundWork();
    // The hook captured this window, so a dialog shown after its end would call into a destroyed
    // object.
    ui::setShowHook(nullptr);
}

// ---------------------------------------------------------------- hooks

void TMain::DialogShowPass(QDialog *dialog, ShowPassKinds kinds) const
{
    // The hooks are inert, so nothing is ever written back; the pass still
    // visits every text so a translation table could be attached here, and
    // writes only a text that changed, with signals blocked.
    auto pass = [this](const QString &text, const std::function<void(const QString &)> &write) {
        // The text is registered before it is translated, and this happens even when the
        // translation turns out the same and nothing is written.
        RegisterText(text);
        const QString translated = TranslateText(text);
        if (translated != text)
            write(translated);
    };
    pass(dialog->windowTitle(), [dialog](const QString &t) { dialog->setWindowTitle(t); });
    // The log-in dialog's line edits are left out, so a typed ID or password is not passed on as a
    // text to translate.
    const bool edits = kinds != ShowPassKinds::LoginDialog;
    const bool listViews = kinds == ShowPassKinds::Full || kinds == ShowPassKinds::FullAndDataCheckBoxes
        || kinds == ShowPassKinds::NoCombos;
    const bool combos = kinds == ShowPassKinds::Full || kinds == ShowPassKinds::FullAndDataCheckBoxes;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Lives for one round of the loop: the widget's signals are blocked while its texts are
        // written and restored before the next widget.
        const QSignalBlocker block(w);
        // The first matching type decides, and a widget excluded by its kind, such as a line edit
        // in the log-in dialog, falls through the remaining tests without a match.
        if (auto *l = qobject_cast<QLabel *>(w)) {
            pass(l->text(), [l](const QString &t) { l->setText(t); });
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            pass(b->text(), [b](const QString &t) { b->setText(t); });
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                pass(tabs->tabText(i), [tabs, i](const QString &t) { tabs->setTabText(i, t); });
        } else if (auto *e = qobject_cast<QLineEdit *>(w); e && edits) {
            pass(e->text(), [e](const QString &t) { e->setText(t); });
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            pass(g->title(), [g](const QString &t) { g->setTitle(t); });
        } else if (auto *tv = qobject_cast<QTableView *>(w); tv && tv->model()) {
            QAbstractItemModel *m = tv->model();
            for (int c = 0; c < m->columnCount(); ++c)
                pass(m->headerData(c, Qt::Horizontal).toString(),
                     [m, c](const QString &t) { m->setHeaderData(c, Qt::Horizontal, t); });
        } else if (auto *tw = qobject_cast<QTreeWidget *>(w); tw && listViews) {
            // Only the column headings are visited; the rows of the tree are left as they are.
            QTreeWidgetItem *h = tw->headerItem();
            for (int c = 0; h && c < h->columnCount(); ++c)
                pass(h->text(c), [h, c](const QString &t) { h->setText(c, t); });
        } else if (auto *cb = qobject_cast<QComboBox *>(w); cb && combos) {
            for (int i = 0; i < cb->count(); ++i)
                pass(cb->itemText(i), [cb, i](const QString &t) { cb->setItemText(i, t); });
        }
    }
}


// The leading :: picks the free function of the same name. Without it, each of these four members
// would call itself without end.
QString TMain::QuoteSql(const QString &text) { return ::QuoteSql(text); }
QString TMain::SqlDate(double dateTime) { return ::SqlDate(dateTime); }
double TMain::ParseAmount(const QString &text) { return ::ParseAmount(text); }
QString TMain::ZeroPad8(const QString &text) { return ::ZeroPad8(text); }

// ---------------------------------------------------------------- settings

void TMain::LoadSettings() { m_store.load(m_store.SettingsPath); }
void TMain::SaveSettings()
{
    // Ended from outside, nobody may be there to read why it failed.
    if (m_terminating)
        m_store.save(m_store.SettingsPath);
    else
        TOptionsForm::SaveMachineSettings(m_store);
}


// ---------------------------------------------------------------- menu

void TMain::InstallCommands(const shell::CommandList &commands)
{
    // Every action starts disabled: a row whose names match nothing in the
    // window would leave a grey item that never runs. Such a row stops the
    // start-up, named, before any row of the list is wired.
    struct Found {
        // Either pointer may be null, as a command may name just a menu item or just a tool
        // button.
        QAction *action = nullptr;
        QToolButton *button = nullptr;
    };
    // Filled in the order of the commands, so found[i] belongs to commands[i] in the second loop.
    // Nothing in the window is touched until the whole list has been resolved.
    QList<Found> found;
    for (const shell::Command &command : commands) {
        Found f;
        if (!command.menuItem.isEmpty())
            f.action = findChild<QAction *>(command.menuItem);
        if (!command.toolButton.isEmpty())
            f.button = findChild<QToolButton *>(command.toolButton);
        // Throws when a given name finds nothing, and also when both names are empty: a row with a
        // known menu item and no button name passes, while the same row with a misspelt button
        // name does not.
        if ((!command.menuItem.isEmpty() && !f.action) || (!command.toolButton.isEmpty() && !f.button)
            || (!f.action && !f.button))
            throw std::logic_error(QStringLiteral("The command of menu item \"%1\" and tool button \"%2\" finds no "
                                                  "such item or button in the main window.")
                                       .arg(command.menuItem, command.toolButton)
                                       .toStdString());
        found << f;
    }
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const shell::Command &command = commands[i];
        // The command is captured by copy, because the click comes long after the caller's list
        // may be gone.
        auto run = [this, command] { shell::runCommand(command, m_store, this); };
        if (QAction *a = found[i].action) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, run);
        }
        if (QToolButton *b = found[i].button) {
            b->setEnabled(true);
            connect(b, &QToolButton::clicked, this, run);
        }
    }
}

// Called once, from the constructor. It greys everything first and then enables what it wires, so
// InstallCommands has to come later, or its items would be greyed again.
void TMain::WireMenu()
{
    // Commands whose screens are not part of this build stay visible but
    // disabled, so nothing on the menu looks like it works and does nothing.
    const QList<QAction *> all = findChildren<QAction *>();
    // Actions that open a submenu stay enabled, since greying one would cut off the items beneath
    // it.
    for (QAction *a : all)
        if (!a->menu() && !a->isSeparator())
            a->setEnabled(false);
    auto wire = [this](QAction *a, void (TMain::*slot)()) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    wire(ui->LogOff1, &TMain::BitBtn6Click);
    wire(ui->Close1, &TMain::Close1Click);
    wire(ui->About1, &TMain::About1Click);
    wire(ui->Contents1, &TMain::Contents1Click);
    wire(ui->OpenCashdrawer1, &TMain::OpenCashdrawer1Click);
    wire(ui->Backup1, &TMain::Backup1Click);
    wire(ui->Restore1, &TMain::Restore1Click);
    wire(ui->Workers1, &TMain::Workers1Click);
    wire(ui->Options1, &TMain::Options1Click);
    ui->OpenDrawerButton->setEnabled(true);
    connect(ui->OpenDrawerButton, &QToolButton::clicked, this, &TMain::OpenCashdrawer1Click);
    // Copy, Cut and Paste act on the focused control as its keys do, and are
    // offered only where that control can do them.
    const struct {
        // Pairs an action with the key it stands for; the key is copied into the connection below,
        // because this array ends with the method.
        QAction *action;
        QKeySequence::StandardKey key;
    } edits[] = {{ui->Copy1, QKeySequence::Copy}, {ui->Cut1, QKeySequence::Cut}, {ui->Paste1, QKeySequence::Paste}};
    for (const auto &e : edits)
        connect(e.action, &QAction::triggered, this, [key = e.key] { pressOnFocus(key); });
    // (Guarded: the focus moves while the window's controls are taken down.)
    const auto offerEdits = [edits = QList<QPointer<QAction>>{ui->Copy1, ui->Cut1, ui->Paste1}] {
        // Must keep the order of the captured actions, as the two lists are matched by index.
        const QKeySequence::StandardKey keys[] = {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste};
        for (int i = 0; i < 3; ++i)
            if (edits[i])
                edits[i]->setEnabled(editCommandWorks(keys[i]));
    };
    // Sets the starting state, as the loop above has just disabled these three along with the
    // others.
    offerEdits();
    // A selection or the clipboard can change while the focus stays put, so the state is worked
    // out afresh each time the menu opens.
    connect(ui->Edit1, &QMenu::aboutToShow, ui->Edit1, offerEdits);
    // Naming the menu as the receiver ends this connection with the menu, although the application
    // object that sends the signal lives longer.
    connect(qApp, &QApplication::focusChanged, ui->Edit1, offerEdits);
    for (QToolButton *b : ui->ToolBar1->findChildren<QToolButton *>())
        b->setEnabled(false);
    // Has to come after the loop, which greys the tool buttons found on the toolbar. Buttons that
    // other commands use are enabled later by InstallCommands.
    ui->OpenDrawerButton->setEnabled(true);
    connect(ui->RadioButton1, &QRadioButton::clicked, this, &TMain::RadioButton1Click);
    connect(ui->RadioButton2, &QRadioButton::clicked, this, &TMain::RadioButton2Click);
    connect(ui->RadioButton3, &QRadioButton::clicked, this, &TMain::RadioButton3Click);
    connect(ui->RadioButton5, &QRadioButton::clicked, this, &TMain::RadioButton5Click);
    connect(ui->RadioButton6, &QRadioButton::clicked, this, &TMain::RadioButton6Click);
    // The tree is filled before its signals are connected, so that building it cannot reach
    // TreeView1Change.
    FillReportTree();
    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TMain::TreeView1Change);
    connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this, &TMain::TreeView1DblClick);
}

void TMain::FillReportTree()
{
    QTreeWidget *tree = ui->TreeView1;
    tree->clear();
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setMouseTracking(true);
    // A double click is what runs a report, so it must not fold or unfold a heading as well.
    tree->setExpandsOnDoubleClick(false);
    // Every report waits for its folder to bind it.
    for (const shell::ReportHeading &heading : shell::reportHeadings()) {
        auto *top = new QTreeWidgetItem(tree, {TranslateText(QString::fromLatin1(heading.caption))});
        // The untranslated caption is kept beside the shown one. InstallReportTree and
        // TreeView1DblClick match on it, so a translated tree still finds its reports.
        top->setData(0, Qt::UserRole, QString::fromLatin1(heading.caption));
        for (const char *report : heading.reports) {
            auto *node = new QTreeWidgetItem(top, {TranslateText(QString::fromLatin1(report))});
            node->setData(0, Qt::UserRole, QString::fromLatin1(report));
            node->setFlags(node->flags() & ~Qt::ItemIsEnabled);
        }
        top->setExpanded(true);
    }
}

void TMain::InstallReportTree(const shell::ReportTree &tree)
{
    // Kept as a copy, because TreeView1DblClick looks the report up in it long after this call.
    m_reportTree = tree;
    QTreeWidgetItemIterator it(ui->TreeView1);
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        // Headings have no parent; they run nothing and keep their flags.
        if (!item->parent())
            continue;
        const QString caption = item->data(0, Qt::UserRole).toString();
        const bool bound = std::any_of(tree.nodes.begin(), tree.nodes.end(),
                                       [&caption](const shell::ReportNode &n) { return n.caption == caption; });
        // The flag is set or cleared for each report, so a second call with another tree also
        // greys the reports that are no longer bound.
        item->setFlags(bound ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
}

void TMain::TreeView1Change()
{
    QTreeWidgetItem *item = ui->TreeView1->currentItem();
    if (!item)
        return;
    // Points into the tree without owning the item, so refilling the tree would require resetting
    // it. When there is no current item, the earlier choice is kept.
    SelectedReportNode = item;
    item->setExpanded(true);
}

void TMain::TreeView1DblClick()
{
    // The right first: a worker without it learns nothing of the range.
    if (!m_store.Allowed(GuardedAction::ViewReports))
        return;
    // The full values are compared; the pickers hold days only.
    if (ui->Date1->date() > ui->Date2->date()) {
        ui::messageBox(TranslateText(QStringLiteral("Incorrect range!")), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    }
    // Without a chosen report there is nothing to run: headings have no parent, and a report whose
    // folder has not bound it is still disabled.
    if (!SelectedReportNode || !SelectedReportNode->parent() || !(SelectedReportNode->flags() & Qt::ItemIsEnabled))
        return;
    const QString caption = SelectedReportNode->data(0, Qt::UserRole).toString();
    for (const shell::ReportNode &node : m_reportTree.nodes)
        if (node.caption == caption) {
            const ReportRange range{ui->Date1->date(), ui->Date2->date()};
            ui::runOrShowError([&] { node.run(m_store, this, range); });
            // The first node with this caption is the one that runs; a later one of the same
            // caption would not be reached.
            return;
        }
}

// ---------------------------------------------------------------- log-in

void TMain::Login()
{
    // With password checking off, the worker and rights already in the store stay as they are.
    if (!m_store.PasswordChecking)
        return;
    // Created on first use and kept for later log-ins, which is why both boxes are cleared below.
    if (!PassForm)
        PassForm = new TPassForm(this);
    // The summary and reports are hidden while nobody is logged in. Both ways out of the loop lead
    // to the show() at the end.
    ui->PageControl1->hide();
    PassForm->Firstname()->clear();
    PassForm->Pass1()->clear();
    for (;;) {
        // With a single worker the ID is filled in for every attempt, overwriting what was typed
        // there before.
        if (m_store.Workers->RecordCount() == 1) {
            m_store.Workers->First();
            PassForm->Firstname()->setText(m_store.Workers->FieldByName(QStringLiteral("ID"))->asString());
        }
        const int result = ui::showModal(PassForm);
        // Cancel does not return to the previous worker: it closes the main window, also when the
        // log-in was reached through Log Off.
        if (result == ui::mrCancel) {
            close();
            break;
        }
        if (result != ui::mrOk)
            continue;
        const QString id = PassForm->Firstname()->text();
        const QString typed = PassForm->Pass1()->text();
        try {
            m_store.Query1->Close();
            m_store.Query1->setSQL(QStringLiteral("select * from workers where ID = :id"));
            // Passed as a parameter, so a quote typed in the ID stays part of the value instead of
            // ending the SQL text.
            m_store.Query1->ParamByName(QStringLiteral("id")).setAsString(id);
            m_store.Query1->Open();
            if (m_store.Query1->IsEmpty()) {
                m_store.Query1->Close();
                ui::messageBox(TranslateText(QStringLiteral("The ID does not exist")), kMessageCaption, ui::Icon::Warning,
                               ui::Buttons::Ok);
                continue;
            }
            // A password missing from the row (older stores hold such rows)
            // reads as the empty one.
            storedb::Field *stored = m_store.Query1->FieldByName(QStringLiteral("NNPASSWORD"));
            // An exact comparison in which upper and lower case differ. The stored value is
            // decrypted for it; the typed one is taken as entered.
            if ((stored->isNull() ? QString() : DecryptText(stored->asString())) != typed) {
                m_store.Query1->Close();
                ui::messageBox(TranslateText(QStringLiteral("The password you have entered is invalid!")), kMessageCaption,
                               ui::Icon::Warning, ui::Buttons::Ok);
                continue;
            }
            // Done before the session fields change: if the refresh throws, the log-in is asked
            // again and the previous worker's ID and rights have not been half replaced.
            m_store.FilmLog->Refresh();
            m_store.WorkerID = id;
            ui->Label10->setText(QStringLiteral("Employee ID: ") + id);
            m_store.WorkerWID = int(m_store.Query1->FieldByName(QStringLiteral("WID"))->asInteger());
            // Each right is set to true or false from its column, so nothing of the previous
            // worker's rights remains. The query has to stay open until the name below has been
            // read.
            for (WorkerRight r : WorkerSession::kAllRights)
                m_store.SetRight(r, m_store.Query1->FieldByName(QString::fromLatin1(WorkerSession::RightColumn(r)))->asInteger() != 0);
            m_store.WorkerName = m_store.Query1->FieldByName(QStringLiteral("FIRSTNAME"))->asString() + QLatin1Char(' ')
                + m_store.Query1->FieldByName(QStringLiteral("LASTNAME"))->asString();
            m_store.Query1->Close();
            m_loggedIn = true;
            break;
        } catch (const std::exception &) {
            // A failed look-up asks again.
            m_store.Query1->Close();
        }
    }
    ui->PageControl1->show();
}

void TMain::BitBtn6Click()
{
    if (ui::messageBox(TranslateText(QStringLiteral("Logging off!")), kMessageCaption, ui::Icon::Information,
                       ui::Buttons::OkCancel)
        == ui::mrOk)
        Login();
}

// ---------------------------------------------------------------- summary

void TMain::RefreshSummary()
{
    // On a grown store the counts take more than a second: they are read on
    // a connection of their own, away from the window's thread. A recount
    // asked while one runs starts again when it ends, so the last change
    // is always counted.
    if (m_summary->isRunning()) {
        // One flag stands for any number of requests: five changes during a count lead to one
        // further count, started by ShowSummary.
        m_summaryAgain = true;
        return;
    }
    m_summaryAgain = false;
    // Copied here in the window's thread, so that the job uses neither m_store nor the shared
    // connection.
    const storedb::Connection::Params params = m_store.DataConn->params();
    m_summary->setFuture(QtConcurrent::run([params] {
        storedb::Connection conn;
        conn.open(params);
        // An exception in the job is kept in the future and comes out again at result() in
        // ShowSummary.
        return shell::readSummary(conn);
    }));
}

bool TMain::WaitForSummary(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_summary->isRunning() || m_summaryAgain) {
        // The limit is tested between rounds, and a round waits for its count to end. With a limit
        // of 1000 ms and one count of 3000 ms, the call returns true after about 3000 ms.
        if (timer.elapsed() > timeoutMs)
            return false;
        // A repeat was asked for but has not been started, so it is started here rather than left
        // to the event loop.
        if (!m_summary->isRunning())
            RefreshSummary();
        m_summary->waitForFinished();
        QCoreApplication::processEvents(); // shows the figures
    }
    return true;
}

namespace {

// The day of the last recount, kept beside the machine settings in a file
// of its own, so that the settings file holds only what the Options write.
const QString kStatisticsKey = QStringLiteral("statistics/recounted");
// Compared with "less than": a recount on day 100 is skipped on day 106, as 6 < 7, and done again
// on day 107.
constexpr double kStatisticsAge = 7; // days

QString statisticsStatePath(const QString &settingsPath)
{
    // Takes the folder alone from the settings path: /shop/machine.ini gives /shop/statistics.ini.
    return QFileInfo(settingsPath).absolutePath() + QStringLiteral("/statistics.ini");
}

} // namespace

void TMain::RecountStatistics(bool force)
{
    // Applies to a forced call too: while one recount runs, another is dropped and not queued.
    if (m_statistics->isRunning())
        return;
    const double today = todayDayCount();
    if (!force) {
        const QSettings settings(statisticsStatePath(m_store.SettingsPath), QSettings::IniFormat);
        // Stays false when the file or the value is missing or is no number, and the recount then
        // goes ahead.
        bool ok = false;
        const double last = settings.value(kStatisticsKey).toDouble(&ok);
        if (ok && today - last < kStatisticsAge)
            return;
    }
    const storedb::Connection::Params params = m_store.DataConn->params();
    const QString statePath = statisticsStatePath(m_store.SettingsPath);
    // The job gets copies and never touches the window. The day is written after the recount has
    // succeeded, so a failed one stays due.
    m_statistics->setFuture(QtConcurrent::run([params, statePath, today] {
        try {
            storedb::Connection conn;
            conn.open(params);
            storedb::recountIndexStatistics(conn);
            // Replaced whole or kept: a failed write leaves the last day.
            changeSettingsFile(statePath, [today](QSettings &settings) { settings.setValue(kStatisticsKey, today); });
        } catch (const std::exception &) {
            // The store went away (a restore, the close) or is busy: the
            // next start tries again, and nothing but speed depends on it.
        }
    }));
}

void TMain::WaitForStatistics() { m_statistics->waitForFinished(); }

void TMain::WaitForBackgroundWork()
{
    // Cleared before waiting, because the finished signal may still be delivered afterwards, and
    // ShowSummary would then start a new count on a store about to be closed.
    m_summaryAgain = false;
    m_summary->waitForFinished();
    m_statistics->waitForFinished();
}

void TMain::ShowSummary()
{
    shell::SummaryFigures f;
    try {
        // Rethrows what the job threw, so a failed count is handled here and not in the background
        // thread.
        f = m_summary->result();
    } catch (const std::exception &) {
        // The store went away under the recount (a restore, the close): the
        // panel keeps its figures until the next recount.
        if (m_summaryAgain && m_store.DataConn->isOpen())
            RefreshSummary();
        return;
    }
    const QString sep = QStringLiteral(": ");
    ui->Label5->setText(TranslateText(QStringLiteral("Number of Movie Items")) + sep + QString::number(f.items));
    ui->Label6->setText(TranslateText(QStringLiteral("Number of unique Titles")) + sep + QString::number(f.titles));
    ui->Label7->setText(TranslateText(QStringLiteral("Number of Available Items")) + sep + QString::number(f.available));
    ui->Label8->setText(TranslateText(QStringLiteral("Number of Customers")) + sep + QString::number(f.customers));
    ui->Label9->setText(TranslateText(QStringLiteral("Number of Titles Rented Today")) + sep + QString::number(f.rentedToday));
    ui->Label13->setText(TranslateText(QStringLiteral("Today's Revenue")) + QStringLiteral(":  ")
                         + f.revenueToday.format(QStringLiteral("#,##0.00")));
    // A change came in during the count, so the figures just shown may already be out of date. A
    // new count needs an open store, since a restore may have closed it in the meantime.
    if (m_summaryAgain && m_store.DataConn->isOpen())
        RefreshSummary();
}

// ---------------------------------------------------------------- commands

void TMain::Close1Click() { close(); }

void TMain::Contents1Click() { openHelpContents(); }

void TMain::About1Click()
{
    TAboutBox box(this);
    // Capturing the window is enough, as the box lives on this method's stack and is gone before
    // the window can be.
    box.setTranslator([this](const QString &t) { return TranslateText(t); });
    ui::showModal(&box);
}

// The staff list.
void TMain::Workers1Click()
{
    if (!m_store.Allowed(GuardedAction::Workers))
        return;
    TWorkersForm form(m_store, this);
    ui::showModal(&form);
}

// No right is tested here, unlike in Workers1Click, because EditOptions makes that check itself.
void TMain::Options1Click() { TOptionsForm::EditOptions(m_store, this); }

void TMain::RadioButton1Click()
{
    ui->Date1->setDate(QDate::currentDate());
    ui->Date2->setDate(QDate::currentDate());
}

void TMain::RadioButton2Click()
{
    const QDate today = QDate::currentDate();
    ui->Date2->setDate(today);
    ui->Date1->setDate(QDate(today.year(), 1, 1));
}

void TMain::RadioButton3Click()
{
    const QDate today = QDate::currentDate();
    ui->Date2->setDate(today);
    ui->Date1->setDate(QDate(today.year(), today.month(), 1));
}

void TMain::RadioButton5Click()
{
    const QDate today = QDate::currentDate();
    ui->Date2->setDate(today);
    // Four weeks back to the same weekday: on 29 March the range starts on 1 March.
    ui->Date1->setDate(today.addDays(-28));
}

void TMain::RadioButton6Click()
{
    const QDate today = QDate::currentDate();
    ui->Date2->setDate(today);
    // Qt numbers the days from Monday 1 to Sunday 7, and the remainder turns Sunday into 0. On a
    // Wednesday the range starts 3 days back, on a Sunday the same day.
    ui->Date1->setDate(today.addDays(-(today.dayOfWeek() % 7))); // back to Sunday
}

// ---------------------------------------------------------------- devices

void TMain::OpenDrawerSerial(const devices::TComPortDat &dat) { m_store.Devices.openDrawerSerial(dat); }

void TMain::OpenDrawerPrinter(const QString &printerName, const QString &controlString)
{
    m_store.Devices.openDrawerPrinter(printerName, controlString);
}

void TMain::OpenCashdrawer1Click()
{
    // The settings are fetched at each press, so a change made in the Options dialog applies to
    // the next opening.
    m_store.Devices.openCashdrawerCommand(m_store.PoleDrawerSettings(), m_store.ReceiptPrinter);
}

// ---------------------------------------------------------------- backup

std::unique_ptr<backup::BackupService> TMain::MakeBackupService()
{
    // Built anew for each backup or restore, so that it takes the store's current folder and
    // connection parameters. Its hooks capture the window, which therefore has to outlive it.
    auto service = std::make_unique<backup::BackupService>(m_store.DataFolder);
    service->connectionParams = m_store.DatabaseParams();
    service->disconnectDatabase = [this] {
        // The order counts: the background jobs hold connections of their own and must end first,
        // then the data sets are closed, and last the connection they work on.
        WaitForBackgroundWork();
        m_store.CloseSharedDataSets();
        m_store.DataConn->close();
    };
    service->reconnectDatabase = [this] {
        AttachDatabase();
        // Needs the database attached by the line before; a restored store may come from a time
        // when its tables were different.
        UpgradeSchema();
    };
    service->progress = ProgressForm;
    service->message = ui::showShellMessage;
    service->translate = [this](const QString &t) { return TranslateText(t); };
    return service;
}

void TMain::BackupData(const QString &path) { MakeBackupService()->backupData(path); }

bool TMain::RestoreData(const QString &path)
{
    const auto outcome = MakeBackupService()->restoreData(path);
    // There is no store left to work with, so the program is ended and none of the steps below may
    // run.
    if (outcome == backup::BackupService::RestoreOutcome::MissingDatabase) {
        EndWithError();
        return false;
    }
    // Both tests are needed: the files may have been restored while the connection could not be
    // opened again.
    if (outcome == backup::BackupService::RestoreOutcome::Restored && m_store.DataConn->isOpen()) {
        // The restored store's indexes were rebuilt by nobody: the optimizer
        // must learn the new store's sizes.
        RecountStatistics(true);
        // The restored store has its own settings rows and its own workers:
        // nothing of the old store's worker carries over.
        m_store.ReadStoreRows();
        m_store.WorkerID = QStringLiteral("1");
        m_store.WorkerWID = 1;
        m_store.WorkerName.clear();
        // Taken away before Login, so that cancelling it leaves no right of the old store's worker
        // in force.
        for (WorkerRight right : WorkerSession::kAllRights)
            m_store.SetRight(right, false);
        m_loggedIn = false;
        ui->Label10->clear();
        Login();
        // Cancelling the log-in closes the window. The restore itself succeeded, hence true, but
        // no new count may be started on the way out.
        if (m_closing)
            return true;
    }
    // Reached after a failed or abandoned restore as well, where the figures are read again if the
    // store is connected.
    if (m_store.DataConn->isOpen())
        RefreshSummary();
    return outcome == backup::BackupService::RestoreOutcome::Restored;
}

void TMain::Backup1Click()
{
    // Starts from the store's backup destination; an empty path means that no file was chosen, and
    // nothing is done.
    const QString path = ChooseBackupFile(m_store.BackupDest);
    if (!path.isEmpty())
        BackupData(path);
}

void TMain::Restore1Click()
{
    // A restore replaces the workers and their passwords.
    if (!m_store.Allowed(GuardedAction::Restore))
        return;
    // Asked for after the rights check, so a worker without the right does not get to see the file
    // dialog.
    const QString path = ChooseRestoreFile(m_store.BackupDest);
    if (!path.isEmpty())
        RestoreData(path);
}
