/*
 * Plays the user for the dialog layer as long as an instance lives: the constructor registers it
 * and the destructor withdraws it. Replies and dialog steps wait in two separate queues, taken
 * from the front, while what was shown collects in the public lists until clear() empties both
 * sides.
 */
#include "answerer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QtTest>

ScriptedAnswerer::ScriptedAnswerer() { ui::setAnswerer(this); }

ScriptedAnswerer::~ScriptedAnswerer()
{
    // Another answerer may have registered since; that one must stay in place.
    if (ui::answerer() == this)
        ui::setAnswerer(nullptr);
}

void ScriptedAnswerer::replyToMessages(std::initializer_list<int> replies)
{
    for (int r : replies)
        m_replies.push_back(r);
}

void ScriptedAnswerer::onDialog(DialogStep step) { m_steps.push_back(std::move(step)); }

int ScriptedAnswerer::answerMessage(const ui::MessageRecord &message)
{
    messages << message;
    if (whileShown)
        whileShown(message);
    // The reply is chosen after whileShown has run, so that hook can still queue one for this very
    // message.
    if (!m_replies.empty()) {
        const int r = m_replies.front();
        m_replies.pop_front();
        return r;
    }
    return (message.buttons == ui::Buttons::YesNo || message.buttons == ui::Buttons::YesNoCancel) ? ui::mrYes
                                                                                                : ui::mrOk;
}

int ScriptedAnswerer::answerDialog(QDialog *dialog)
{
    dialogs << dialog->objectName();
    if (m_steps.empty()) {
        ++unexpectedDialogs;
        return ui::mrCancel;
    }
    // The step leaves the queue before it runs, so a dialog it opens in turn gets the following
    // step and not this one again.
    DialogStep step = std::move(m_steps.front());
    m_steps.pop_front();
    return step(dialog);
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

void ScriptedAnswerer::clear()
{
    messages.clear();
    dialogs.clear();
    unexpectedDialogs = 0;
    m_replies.clear();
    m_steps.clear();
    whileShown = nullptr;
}

void pressButton(QDialog *dialog, const QString &objectName)
{
    auto *b = dialog->findChild<QAbstractButton *>(objectName);
    if (!b)
        qFatal("no button %s", qPrintable(objectName));
    b->click();
}
