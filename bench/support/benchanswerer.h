// Stands in for the person at the counter during a benchmark: every message
// box is recorded and answered OK, or No or Cancel where it asks, every
// dialog is cancelled, so that nothing waits for a click.
#pragma once

#include <QStringList>

#include "platform/dialogs.h"

namespace bench {

class BenchAnswerer : public ui::Answerer {
public:
    BenchAnswerer() { ui::setAnswerer(this); }
    ~BenchAnswerer() override { ui::setAnswerer(nullptr); }

    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *dialog) override;

    QStringList messages; // texts of the message boxes, in order
};

// Points HOME (and the configuration folder) at the folder, so that the
// program's settings and documents of the benchmark stay there.
void useHome(const QString &folder);

} // namespace bench
