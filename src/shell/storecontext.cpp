/*
 * Ties the store's settings, user rights and counter devices together for the screens. Pole and
 * drawer calls read the settings from PData and pass them to Devices with each request, so PData
 * must be set before any of them. The constructor gives Devices its message and translation hooks.
 */
#include "shell/storecontext.h"

#include "core/texts.h"
#include "platform/dialogs.h"

StoreContext::StoreContext()
{
    Devices.message = ui::showShellMessage;
    Devices.translate = [](const QString &t) { return shell::tx(t); };
}

StoreContext::~StoreContext() = default;

bool StoreContext::Allowed(GuardedAction action) const
{
    // With password checking off, the right is not looked up and the action is allowed. A refusal
    // is shown to the user here, so a caller needs only to stop on false.
    const GuardedActionInfo &info = guardedActionInfo(action);
    if (!PasswordChecking || HasRight(info.right))
        return true;
    ui::messageBox(shell::tx(QString::fromLatin1(info.refusal)), kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);
    return false;
}

bool StoreContext::EnglishComposition() const { return Language.toLower() == QLatin1String("english"); }

devices::PoleDrawerData StoreContext::PoleDrawerSettings() const
{
    // Read afresh on each call and not kept, so a changed setting counts from the next device
    // request.
    auto i = [this](const char *column) { return int(PData->FieldByName(QString::fromLatin1(column))->asInteger()); };
    auto s = [this](const char *column) { return PData->FieldByName(QString::fromLatin1(column))->asString(); };
    devices::PoleDrawerData d;
    d.polPortType = i("POLPORTTYPE");
    d.polPortNum = i("POLPORTNUM");
    d.polBaud = i("POLBAUD");
    d.polData = i("POLDATA");
    d.polStop = i("POLSTOP");
    d.polParity = s("POLPARITY");
    d.polConnected = i("POLCONNECTED");
    d.drwPortType = i("DRWPORTTYPE");
    d.drwPortNum = i("DRWPORTNUM");
    d.drwBaud = i("DRWBAUD");
    d.drwData = i("DRWDATA");
    d.drwStop = i("DRWSTOP");
    d.drwParity = s("DRWPARITY");
    d.drwConnected = i("DRWCONNECTED");
    d.drwContStr = s("DRWCONTSTR");
    return d;
}

void StoreContext::ShowOnPole(const QString &line1, const QString &line2)
{
    Devices.showOnPole(PoleDrawerSettings(), line1, line2);
}

StoreContext::PoleText StoreContext::PoleStartText() const
{
    return {PData->FieldByName(QStringLiteral("POLTRANSSTART1"))->asString(),
            PData->FieldByName(QStringLiteral("POLTRANSSTART2"))->asString()};
}

void StoreContext::ShowPoleStart()
{
    const PoleText text = PoleStartText();
    ShowOnPole(text.line1, text.line2);
}

void StoreContext::ShowPoleIdle()
{
    ShowOnPole(PData->FieldByName(QStringLiteral("POLDEFAULT1"))->asString(),
               PData->FieldByName(QStringLiteral("POLDEFAULT2"))->asString());
}

void StoreContext::WritePole(const QString &text) { Devices.writePole(PoleDrawerSettings(), text); }

// The receipt printer goes along with the drawer settings.
void StoreContext::OpenCashDrawer() { Devices.openCashDrawer(PoleDrawerSettings(), ReceiptPrinter); }

void StoreContext::NotifyStoreChanged() const
{
    // The hook is optional; calling an empty std::function would throw.
    if (StoreChanged)
        StoreChanged();
}

QString shell::tx(const QString &text) { return ui::translate(text); }
