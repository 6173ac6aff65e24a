// What the counter benchmarks share: the store of a folder opened without
// any window, as the screens under measure take it, and a clerk who says yes
// to every question and OK to every dialog.
#pragma once

#include <memory>

#include <QStringList>

#include "platform/dialogs.h"

class StoreContext;

namespace bench {

class YesAnswerer : public ui::Answerer {
public:
    YesAnswerer() { ui::setAnswerer(this); }
    ~YesAnswerer() override { ui::setAnswerer(nullptr); }
    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *dialog) override;

    QStringList messages;
};

// The store in the folder: connected, upgraded and its shared tables open
// (the start-up's opening), no more. Throws when it cannot be opened.
std::unique_ptr<StoreContext> openStore(const QString &folder);
// The store in the folder as the counter works on it: opened as above, its
// store rows read, the worker holding the rent rights.
std::unique_ptr<StoreContext> openCounter(const QString &folder);

} // namespace bench
