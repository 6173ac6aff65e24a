// Everything a screen works on, handed to it by reference: the store (its
// connection, shared data sets and store rows), the machine settings, the
// worker logged in and the counter devices. The main window owns one; a
// test makes one on a bare store, without any window.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

#include "core/machinesettings.h"
#include "core/rights.h"
#include "core/session.h"
#include "devices/counterdevices.h"
#include "shell/receiptheader.h"
#include "shell/recordsdialogs.h"
#include "shell/storedata.h"

class StoreContext : public MachineSettings, public StoreData, public WorkerSession {
public:
    StoreContext();
    ~StoreContext() override;

    // The rights check of a guarded action: true when it may go ahead, else
    // its refusal has been shown.
    bool Allowed(GuardedAction action) const;
    // True when messages built from pieces join whole English sentences.
    bool EnglishComposition() const;

    // Counter devices, as the PDATA row says (read afresh each time, so a
    // change in the Options dialog counts at once).
    devices::CounterDevices Devices;
    devices::PoleDrawerData PoleDrawerSettings() const;
    void ShowOnPole(const QString &line1, const QString &line2);
    // The pole's texts as the Options dialog set them: at the start of a
    // transaction (PDATA POLTRANSSTART1 and 2), and shown while the counter
    // is idle (POLDEFAULT1 and 2).
    struct PoleText {
        QString line1;
        QString line2;
    };
    PoleText PoleStartText() const;
    void ShowPoleStart();
    void ShowPoleIdle();
    void WritePole(const QString &text);
    void OpenCashDrawer();

    // Hooks filled by the parts above the shell; each throws when nothing
    // could be done. Each says below what its callers do while it is
    // unfilled: ChangeStock alone must be filled before it is called.
    // The Options dialog's receipt-printer test; unfilled, its button stays
    // disabled.
    std::function<void()> ReceiptTest;
    // The receipt of a counter payment: its rows (three texts each) and
    // header printed on the receipt printer; unfilled, a reprint does
    // nothing and a payment shows its receipt error.
    std::function<void(const QStringList &rows, const ReceiptHeader &header)> PrintPaymentReceipt;
    // The store's figures changed (a rental, a new member, an import): the
    // main window recounts its summary panel. Called through
    // NotifyStoreChanged(), which does nothing while it is unfilled.
    std::function<void()> StoreChanged;
    // The counter's void of a whole transaction by its TRANSID, which the
    // account status offers; until the counter provides it, the account
    // status's "Void Item..." stays disabled.
    std::function<void(QWidget *parent, int transId)> VoidTransaction;
    // The records' dialogs the counter and the reports open; an unfilled
    // one's command does nothing.
    shell::RecordsDialogs Records;
    // Adjust Stock: the product's stock moved by `change` from what is
    // stored, written by the counter's ledger as every move of a stock is (a
    // level typed into the product editor is written by the editor itself);
    // false when the product is no longer in the store. Throws
    // CountOutOfRange, with the stock left as it was, when the level would
    // leave what its column holds. Called without a check: unfilled, a call
    // throws std::bad_function_call (counter::install fills it, at start-up
    // and in a test's context).
    std::function<bool(qint32 prodid, qint32 change)> ChangeStock;

    // Tells whoever shows the store's figures that they changed.
    void NotifyStoreChanged() const;
};

namespace shell {
// The one entry point of the translation hook: every text a screen builds
// passes here before it is shown (inert: texts come back unchanged).
QString tx(const QString &text);
} // namespace shell
