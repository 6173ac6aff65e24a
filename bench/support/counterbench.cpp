#include "counterbench.h"

#include <stdexcept>

#include <QDir>

#include "shell/storecontext.h"
#include "storedb/upgrade.h"

namespace bench {

int YesAnswerer::answerMessage(const ui::MessageRecord &message)
{
    messages << message.text;
    switch (message.buttons) {
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
        return ui::mrYes;
    default:
        return ui::mrOk;
    }
}

int YesAnswerer::answerDialog(QDialog *) { return ui::mrOk; }

std::unique_ptr<StoreContext> openStore(const QString &folder)
{
    auto store = std::make_unique<StoreContext>();
    store->DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    store->DatabaseFile = QStringLiteral("DATA.FDB");
    store->DataConn->open(store->DatabaseParams());
    storedb::SchemaUpgrade(*store->DataConn, store->DataFolder).run();
    store->OpenSharedTableSet();
    return store;
}

std::unique_ptr<StoreContext> openCounter(const QString &folder)
{
    auto store = openStore(folder);
    store->ReadStoreRows();
    store->RightRent = store->RightXtended = true;
    store->TaxRate1 = 7.5;
    return store;
}

} // namespace bench
