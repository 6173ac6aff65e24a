// What the counter benchmarks share: the main form's data sets opened on a
// store folder without the main window, and a clerk who says yes to every
// question and OK to every dialog.
#pragma once

#include <memory>

#include <QStringList>

#include "platform/dialogs.h"

class TMain;

namespace bench {

class YesAnswerer : public ui::Answerer {
public:
    YesAnswerer() { ui::setAnswerer(this); }
    ~YesAnswerer() override { ui::setAnswerer(nullptr); }
    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *dialog) override;

    QStringList messages;
};

// The main form on the store in the folder: connected, upgraded, its shared
// tables open and its store rows read, logged in as the administrator.
std::unique_ptr<TMain> openCounter(const QString &folder);

} // namespace bench
