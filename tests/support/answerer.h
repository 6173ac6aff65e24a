// The test side of the dialog layer: records every message box, answers it
// from a script, and hands every modal dialog to a scripted step that fills
// its controls and presses its buttons.
#pragma once

#include <deque>
#include <functional>

#include <QList>
#include <QString>

#include "platform/dialogs.h"

class QDialog;

class ScriptedAnswerer : public ui::Answerer {
public:
    using DialogStep = std::function<int(QDialog *)>;

    ScriptedAnswerer();
    ~ScriptedAnswerer() override;

    // Replies to the next message boxes, in order; with none left, a message
    // box gets OK (or Yes).
    void replyToMessages(std::initializer_list<int> replies);
    // Steps for the next modal dialogs, in order; with none left a dialog is
    // cancelled and counted as unexpected.
    void onDialog(DialogStep step);

    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *dialog) override;

    // Runs while each message box is up, before it is answered: what
    // another counter does meanwhile.
    std::function<void(const ui::MessageRecord &)> whileShown;

    QList<ui::MessageRecord> messages;
    QStringList dialogs; // object names of the dialogs shown
    int unexpectedDialogs = 0;

    QStringList texts() const; // the texts of the recorded messages
    void clear();

private:
    std::deque<int> m_replies;
    std::deque<DialogStep> m_steps;
};

// Presses a dialog's button found by object name.
void pressButton(QDialog *dialog, const QString &objectName);
