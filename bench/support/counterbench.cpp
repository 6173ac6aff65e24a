#include "counterbench.h"

#include <stdexcept>

#include <QDir>

#include "shell/MainForm.h"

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

std::unique_ptr<TMain> openCounter(const QString &folder)
{
    auto main = std::make_unique<TMain>();
    main->DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    main->DatabaseFile = QStringLiteral("DATA.FDB");
    if (!main->ConnectDatabase())
        throw std::runtime_error("cannot connect to the store");
    main->UpgradeSchema();
    main->ReadStoreRows();
    main->RightRent = main->RightXtended = true;
    main->TaxRate1 = 7.5;
    return main;
}

} // namespace bench
