// Every modal dialog and every message box of the program passes through
// here. In normal runs they are shown on screen; a test installs an answerer
// that records each message and answers it, and fills and finishes each modal
// dialog, so a whole command can be driven without anyone at the keyboard.
#pragma once

#include <functional>

#include <QString>

#include "core/shellmessage.h"

class QDialog;
class QWidget;

namespace ui {

// Modal results: what a dialog ends with and an answerer replies. mrNone and
// mrOk are QDialog's Rejected and Accepted, so a plain reject() or accept()
// reads as one of them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

struct MessageRecord {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString detail; // the cause behind the message, shown on request
};

class Answerer {
public:
    virtual ~Answerer() = default;
    // The reply to a message box, one of the modal results its buttons give.
    virtual int answerMessage(const MessageRecord &message) = 0;
    // Called with the dialog shown (not modally); finishes it, normally by
    // pressing its buttons. The value returned is used only when the dialog
    // is still open afterwards: it is then closed with that result.
    virtual int answerDialog(QDialog *dialog) = 0;
};

// Installs (or with nullptr removes) the answerer; the caller keeps ownership.
void setAnswerer(Answerer *answerer);
Answerer *answerer();

// Every text shown passes through this hook first (identity by default).
void setTranslator(std::function<QString(const QString &)> translate);
QString translate(const QString &text);

// A message box with its caption, icon and buttons; returns the modal result
// of the button pressed (Escape gives Cancel, or No where there is no Cancel).
// The detail, when given, is shown as it is (not translated) under a
// button of the box.
int messageBox(const QString &text, const QString &caption, Icon icon, Buttons buttons,
               const QString &detail = QString());
// The run time's simple message dialog: the application's title, OK only.
void showMessage(const QString &text, const QString &detail = QString());
// The default display of an error that reached the message loop.
void showError(const QString &text);
// The error boundary of a command's or a control's code: runs it and shows
// any error it raises (a conflict with another counter as such) instead of
// letting it leave an event; true when it ran through.
bool runOrShowError(const std::function<void()> &f);

// The caption of an input box as the clerk reads it, for a message about
// the box: the label whose buddy it is, else the label beside it in its
// form or grid layout, else its accessible name, else its object name; an
// "&" and a closing ":" left out.
QString boxCaption(const QWidget *box);
// Puts the cursor into the box, bringing forward the tab page it lies on,
// after a message about it.
void focusBox(QWidget *box);

// Runs on every dialog that showModal is about to show, and on every dialog
// marked with setShowPassKind each time it is shown, however it is shown
// (the main form plugs its common dialog-show pass in here); none by default.
void setShowHook(std::function<void(QDialog *)> hook);
// Marks a form for the show hook with the kind of pass it takes (the hook's
// owner gives the number its meaning); showPassKind reads it back.
void setShowPassKind(QDialog *dialog, int kind);
int showPassKind(const QDialog *dialog, int fallback);

// Shows a dialog modally and returns its modal result; a dialog closed by
// Escape or its close box gives mrCancel.
int showModal(QDialog *dialog);

// Shows a message of the non-window logic through the dialog layer, as it is
// (an empty caption stays empty); the default sink of that logic.
void showShellMessage(const core::ShellMessage &message);
} // namespace ui
