#include "records/records.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "records/FormCapture.h"
#include "records/ImpForm.h"
#include "core/texts.h"
#include "shell/MainForm.h"
#include "shell/showpass.h"

namespace records {

void installCommands(TMain &main)
{
    wireCommand(main, "Newcustomer1", &TMain::Newcustomer1Click);
    wireCommand(main, "EditCustomer1", &TMain::EditCustomer1Click);
    wireCommand(main, "Delete1", &TMain::Delete1Click);
    if (QAction *a = main.findChild<QAction *>(QStringLiteral("Import2"))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] { runImport(main); });
    }
    main.Subscribers->BeforePost = [&main](storedb::DataSet &ds) { main.SubscribersBeforePost(ds); };
    if (!FormCapture)
        FormCapture = new TFormCapture(&main);
}

namespace {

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

void wireCommand(TMain &main, const char *action, void (TMain::*command)())
{
    QAction *a = main.findChild<QAction *>(QString::fromLatin1(action));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [&main, command] { (main.*command)(); });
}

void setUpNumberDialog(QDialog *dialog, int width, int height, QLineEdit *entry, QPushButton *ok,
                       QPushButton *search, QPushButton *cancel, std::function<void()> lookUp,
                       std::function<void()> find)
{
    fixDialog(dialog, width, height);
    onF2(entry, find);
    entry->setFocus();
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(lookUp));
    QObject::connect(search, &QPushButton::clicked, dialog, std::move(find));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(ui::mrCancel); });
}

void fixDialog(QDialog *dialog, int width, int height)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    ui::setShowPassKind(dialog, int(ShowPassKinds::Full));
}

void onF2(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new F2Filter(widget, std::move(action)));
}

int message(const QString &text, ui::Icon icon, ui::Buttons buttons)
{
    const QString translated = Main ? Main->TranslateText(text) : text;
    return ui::messageBox(translated, kMessageCaption, icon, buttons);
}

QString noSuchCustomerText() { return QStringLiteral("The Customer # you have entered does not exist!"); }

} // namespace records
