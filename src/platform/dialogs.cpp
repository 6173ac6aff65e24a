/*
 * Message boxes and modal dialogs are shown on screen here or, when an answerer is installed,
 * handed to it for a reply. The other message functions end in messageBox, so translation and
 * answering happen in one place, while showModal does the same job for whole dialogs. The
 * answerer, the translator and the show hook are unlocked file-level variables, meant for the GUI
 * thread. The hook reaches a dialog either through an event filter or directly from showModal, and
 * a property on the dialog decides which.
 */
#include "platform/dialogs.h"

#include <exception>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>

#include "core/texts.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace ui {

namespace {

// Not owned, and read on each message and modal dialog, so it must be reset before the answerer is
// destroyed.
Answerer *g_answerer = nullptr;
std::function<QString(const QString &)> g_translate;
std::function<void(QDialog *)> g_showHook;

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// Covers the buttons messageBox can offer; anything else, such as NoButton, counts as Cancel.
int toModalResult(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

// The presence of this property is the mark, whatever its value: a kind of 0 still marks the
// dialog.
const char *const kShowPassProperty = "vantorelShowPass";

// Runs the show hook on every marked dialog as it is shown, however it is
// shown (modally, or as a window that stays open beside the main form).
class ShowHookFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The hook is tested on each event because the filter stays installed after the hook has
        // been cleared.
        if (event->type() == QEvent::Show && g_showHook) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->property(kShowPassProperty).isValid())
                g_showHook(dialog);
        }
        // False lets the event travel on, so the dialog still handles its own show event, after
        // the hook has run.
        return false;
    }
};

} // namespace

void setAnswerer(Answerer *answerer) { g_answerer = answerer; }
Answerer *answerer() { return g_answerer; }

void setTranslator(std::function<QString(const QString &)> translate) { g_translate = std::move(translate); }

QString translate(const QString &text) { return g_translate ? g_translate(text) : text; }

int messageBox(const QString &text, const QString &caption, Icon icon, Buttons buttons, const QString &detail)
{
    // Built before the answerer is consulted, so an answerer sees the same translated caption and
    // text as the screen would.
    MessageRecord m{translate(caption), translate(text), icon, buttons, detail};
    if (g_answerer)
        return g_answerer->answerMessage(m);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.exec();
    // Null when the box closed without a button. The fallback is then a result this set of buttons
    // can give: No for YesNo, Ok for Ok, otherwise Cancel.
    auto *clicked = box.clickedButton();
    if (!clicked)
        return buttons == Buttons::YesNo ? mrNo : (buttons == Buttons::Ok ? mrOk : mrCancel);
    return toModalResult(box.standardButton(clicked));
}

void showMessage(const QString &text, const QString &detail)
{
    messageBox(text, applicationTitle(), Icon::None, Buttons::Ok, detail);
}

void showError(const QString &text) { messageBox(text, applicationTitle(), Icon::Error, Buttons::Ok); }

// An exception that is neither a storedb error named here nor derived from std::exception still
// leaves this function. False is returned only after the user has dismissed the message.
bool runOrShowError(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const storedb::DataSetError &e) {
        showError(e.message());
    } catch (const storedb::FbError &e) {
        // A conflict shows a fixed text and keeps the database's own message as the detail; other
        // database errors show that message directly.
        if (e.isConflict())
            messageBox(QString::fromLatin1(kConflictText), kMessageCaption, Icon::Error, Buttons::Ok, e.message());
        else
            showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}

// Call this once the application object exists: an earlier hook is stored, but without the filter
// marked dialogs do not meet it until a later call installs one. The filter is created once and
// serves whichever hook is current.
void setShowHook(std::function<void(QDialog *)> hook)
{
    g_showHook = std::move(hook);
    static QObject *filter = nullptr;
    if (g_showHook && !filter && qApp) {
        filter = new ShowHookFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

// Mark the dialog before it is shown; showModal runs the hook itself on a dialog that has no mark
// yet.
void setShowPassKind(QDialog *dialog, int kind) { dialog->setProperty(kShowPassProperty, kind); }

int showPassKind(const QDialog *dialog, int fallback)
{
    const QVariant v = dialog->property(kShowPassProperty);
    return v.isValid() ? v.toInt() : fallback;
}

int showModal(QDialog *dialog)
{
    // A marked dialog meets the hook when it is shown; any other dialog here.
    if (g_showHook && !dialog->property(kShowPassProperty).isValid())
        g_showHook(dialog);
    if (g_answerer) {
        // Clears a result left from an earlier showing, so the value read below belongs to this
        // one.
        dialog->setResult(mrNone);
        dialog->show();
        const int fallback = g_answerer->answerDialog(dialog);
        if (dialog->isVisible())
            dialog->done(fallback);
        const int r = dialog->result();
        // A plain reject() leaves 0, which becomes mrCancel; accept() gives 1, which is mrOk, and
        // done(mrYes) comes back as 6.
        return r == 0 ? mrCancel : r;
    }
    const int r = dialog->exec();
    return r == QDialog::Rejected ? mrCancel : r;
}

namespace {

// The layout, at any depth below `layout`, that holds `box` as an item.
QLayout *layoutHolding(QLayout *layout, const QWidget *box)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == box)
            return layout;
        // item->layout() is null for widgets and spacers; the null test at the top ends the
        // recursion there.
        if (QLayout *inner = layoutHolding(item->layout(), box))
            return inner;
    }
    return nullptr;
}

// Accepts null, which the form and grid lookups can pass, and gives an empty string for anything
// but a label.
QString labelText(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    return label ? label->text() : QString();
}

} // namespace

QString boxCaption(const QWidget *box)
{
    QString caption;
    if (const QWidget *window = box->window())
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->buddy() == box && !label->text().isEmpty()) {
                caption = label->text();
                break;
            }
    // Layouts are searched only when no buddy label gave a caption, starting from the layout of
    // the box's direct parent.
    QLayout *layout = caption.isEmpty() && box->parentWidget()
        ? layoutHolding(box->parentWidget()->layout(), box) : nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        caption = labelText(form->labelForField(const_cast<QWidget *>(box)));
    } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // A box at row 2, column 1 takes the label at row 2, column 0; a box in column 0 has
        // nothing to its left.
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
        if (QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
            caption = labelText(left->widget());
    }
    if (caption.isEmpty())
        caption = box->accessibleName();
    if (caption.isEmpty())
        caption = box->objectName();
    // "&Name :" becomes "Name :", then "Name " once the colon is cut, hence the second trim. The
    // first trim makes sure a colon followed by blanks is still last.
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

void focusBox(QWidget *box)
{
    // Climbs to the window, so with nested tab widgets the page at each level is brought forward.
    for (QWidget *w = box; w && w->parentWidget(); w = w->parentWidget()) {
        // A tab page sits in the tab widget's page stack.
        auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
        // The index test rules out grandchildren of the tab widget that are not pages.
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    // Comes last because changing the current page can itself move the focus.
    box->setFocus();
}

void showShellMessage(const core::ShellMessage &message)
{
    if (message.plain) {
        ui::showMessage(message.text);
        return;
    }
    // Icons other than Warning and Information are shown as no icon.
    const ui::Icon icon = message.icon == core::ShellMessage::Icon::Warning ? ui::Icon::Warning
        : message.icon == core::ShellMessage::Icon::Information            ? ui::Icon::Information
                                                                      : ui::Icon::None;
    ui::messageBox(message.text, message.caption, icon, ui::Buttons::Ok);
}

} // namespace ui

namespace {
// The shell's non-window logic reports through the dialog layer wherever the
// dialog layer is linked in.
const bool kShellSinkInstalled = (core::setDefaultMessageSink(&ui::showShellMessage), true);
} // namespace
