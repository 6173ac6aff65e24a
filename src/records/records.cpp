/*
 * Builds the command table of the customer and catalogue screens, hooks the shared tables and
 * holds the helpers their dialogs use. Each command row joins a menu item or tool button to a
 * right and a handler, while install() routes data-set events to the functions that act on them.
 * The number dialogs get their size, F2 key and buttons from setUpNumberDialog, and editors call
 * checkEditorBoxes before they store anything.
 */
#include "records/records.h"

#include <optional>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "shell/codepagecheck.h"
#include "records/catalogue.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"

namespace records {

shell::CommandList commands()
{
    using shell::Command;
    // Builds one command; a row names a menu item, a tool button or both. The Panel13 row has an
    // empty menu item because it belongs to a tool button.
    auto row = [](const char *menuItem, std::optional<GuardedAction> right,
                  void (*run)(StoreContext &, QWidget *), const char *toolButton = "") {
        return Command{QString::fromLatin1(menuItem), QString::fromLatin1(toolButton), right, run};
    };
    return {
        row("Newcustomer1", GuardedAction::EditCustomers, &Newcustomer1Click),
        row("EditCustomer1", GuardedAction::EditCustomers, &EditCustomer1Click),
        row("Delete1", GuardedAction::EditCustomers, &Delete1Click),
        row("Import2", GuardedAction::Import, &runImport),
        row("Categories1", GuardedAction::RentalCategories, &Categories1Click),
        row("Newitem1", GuardedAction::EditRentalItems, &Newitem1Click),
        row("", GuardedAction::EditRentalItems, &Panel13Click, "Panel13"),
        row("NewProduct1", GuardedAction::EditProducts, &NewProduct1Click),
        row("AdjustStock1", GuardedAction::EditProducts, &AdjustStock1Click),
        row("Edititem1", GuardedAction::EditRentalItems, &Edititem1Click),
        row("Delete2", GuardedAction::EditRentalItems, &Delete2Click),
        row("MassDeleteTitle1", GuardedAction::EditRentalItems, &MassDeleteTitle1Click),
        row("EditProduct1", GuardedAction::EditProducts, &EditProduct1Click),
        row("Delete3", GuardedAction::EditProducts, &Delete3Click),
    };
}

void install(StoreContext &store, QWidget *)
{
    store.Subscribers->BeforePost = [](storedb::DataSet &ds) { SubscribersBeforePost(ds); };
    store.MediaCategory->AfterInsert = [](storedb::DataSet &set) { MediaCategoryAfterInsert(set); };
    store.Inventory->AfterInsert = [](storedb::DataSet &set) { InventoryAfterInsert(set); };
    // This hook keeps a reference to the store, so the store must outlive it; the other hooks
    // capture nothing.
    store.Inventory->OnCalcFields = [&store](storedb::DataSet &set) { InventoryCalcFields(store, set); };
    store.Products->AfterInsert = [](storedb::DataSet &set) { ProductsAfterInsert(set); };
}

namespace {

// Runs an action on F2 and swallows the key press, so the watched widget never sees it. Modifiers
// are not tested: Shift+F2 runs the action too. The action must not be empty, as calling an empty
// std::function throws.
class F2Filter : public QObject {
public:
    F2Filter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void setUpNumberDialog(QDialog *dialog, int width, int height, QLineEdit *entry, QPushButton *ok,
                       QPushButton *search, QPushButton *cancel, std::function<void()> lookUp,
                       std::function<void()> find)
{
    fixDialog(dialog, width, height);
    // Takes a copy of find, so it must come before the connect that moves find away; after that
    // move F2 could be left with an empty action.
    onF2(entry, find);
    entry->setFocus();
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(lookUp));
    QObject::connect(search, &QPushButton::clicked, dialog, std::move(find));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(ui::mrCancel); });
}

void fixDialog(QDialog *dialog, int width, int height)
{
    // Replaces all window flags, and Qt hides a visible window when they change, so call this
    // before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    ui::setShowPassKind(dialog, int(ShowPassKinds::Full));
}

void onF2(QWidget *widget, std::function<void()> action)
{
    // The widget is the filter's parent and deletes it; a second call adds another filter rather
    // than replacing the first.
    widget->installEventFilter(new F2Filter(widget, std::move(action)));
}

int message(const QString &text, ui::Icon icon, ui::Buttons buttons)
{
    return ui::messageBox(shell::tx(text), kMessageCaption, icon, buttons);
}

QString noSuchCustomerText() { return QStringLiteral("The Customer # you have entered does not exist!"); }

namespace {

// A data combo box that takes typed text besides its list.
bool typedCombo(const QWidget *w)
{
    const auto *combo = qobject_cast<const ui::DBComboBox *>(w);
    return combo && combo->isEditable();
}

} // namespace

bool checkEditorBoxes(QWidget *editor)
{
    // Pending text goes into the fields first; if that fails, the code page check is not reached.
    if (!ui::commitEdits(editor))
        return false;
    QList<QWidget *> boxes;
    // The focus chain is a ring, so the walk ends when it comes back to the editor. It lists the
    // boxes in tab order, whatever order they were created in, and contains() keeps a box from
    // being listed twice.
    for (QWidget *w = editor->nextInFocusChain(); w && w != editor; w = w->nextInFocusChain())
        if ((qobject_cast<ui::DBEdit *>(w) || qobject_cast<ui::DBMemo *>(w) || typedCombo(w)) && !boxes.contains(w))
            boxes << w;
    // A letter outside the store's code page would be stored as "?".
    return checkStoreCodePage(boxes);
}

void tabOutOfMemos(QWidget *editor)
{
    // Finds memos at any depth, but just those that exist now; one added later would still take
    // Tab as text.
    for (QPlainTextEdit *memo : editor->findChildren<QPlainTextEdit *>())
        memo->setTabChangesFocus(true);
}

} // namespace records
