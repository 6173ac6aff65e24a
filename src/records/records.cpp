#include "records/records.h"

#include <QAction>

#include "records/FormCapture.h"
#include "shell/MainForm.h"

namespace records {

void installCommands(TMain &main)
{
    auto wire = [&main](const char *name, void (TMain::*command)()) {
        QAction *a = main.findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            return;
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main, command] { (main.*command)(); });
    };
    wire("Newcustomer1", &TMain::Newcustomer1Click);
    wire("EditCustomer1", &TMain::EditCustomer1Click);
    wire("Delete1", &TMain::Delete1Click);
    main.Subscribers->BeforePost = [&main](storedb::DataSet &ds) { main.SubscribersBeforePost(ds); };
    if (!FormCapture)
        FormCapture = new TFormCapture(&main);
}

int message(const QString &text, ui::Icon icon, ui::Buttons buttons)
{
    const QString translated = Main ? Main->TranslateText(text) : text;
    return ui::messageBox(translated, QStringLiteral("Tamrivest"), icon, buttons);
}

QString noSuchCustomerText() { return QStringLiteral("The Customer # you have entered does not exist!"); }

} // namespace records
