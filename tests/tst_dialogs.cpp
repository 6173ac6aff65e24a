/*
 * Checks that modal dialogs and message boxes can be answered by a script instead of a person. A
 * small form and a command that shows it, asks for confirmation and reports back serve as the code
 * under test. Each test first queues a handler for the dialog and, where needed, replies for the
 * message boxes, then runs the command and compares its result with what the answerer recorded.
 */
#include <QtTest>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "answerer.h"
#include "platform/dialogs.h"

namespace {

// A small form whose command asks before it acts and then reports.
class DeleteForm : public QDialog {
public:
    DeleteForm()
    {
        setObjectName("DeleteForm");
        auto *l = new QVBoxLayout(this);
        name = new QLineEdit(this);
        name->setObjectName("Edit1");
        auto *ok = new QPushButton("&OK", this);
        ok->setObjectName("Button1");
        l->addWidget(name);
        l->addWidget(ok);
        // Validation sits in the click handler: a blank name, even one of spaces only, gives a
        // warning and returns before done(), so the modal loop goes on.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (name->text().trimmed().isEmpty()) {
                ui::messageBox("Enter a name", "Tamrivest", ui::Icon::Warning, ui::Buttons::Ok);
                return; // stays open
            }
            done(ui::mrOk);
        });
    }
    QLineEdit *name;
};

// The command: asks Yes/No, then says what it did.
QString runCommand(QString *deleted)
{
    // The form lives until this function returns, so its name box can still be read after the
    // dialog has closed.
    DeleteForm form;
    if (ui::showModal(&form) != ui::mrOk)
        return "cancelled";
    // Any answer other than Yes counts as a refusal, and *deleted is left untouched.
    if (ui::messageBox("Delete " + form.name->text() + "?", "Tamrivest", ui::Icon::Question, ui::Buttons::YesNo)
        != ui::mrYes)
        return "kept";
    *deleted = form.name->text();
    ui::showMessage("Deleted!");
    return "deleted";
}

} // namespace

class TstDialogs : public QObject {
    Q_OBJECT
private slots:
    void yesDeletesAndReports();
    void noKeepsEverything();
    void refusedOkStaysOpenThenCancel();
    void showHookAndTranslation();
};

void TstDialogs::yesDeletesAndReports()
{
    // showMessage() is given no caption, so the box takes the application name; the check on
    // messages[1] relies on this.
    QCoreApplication::setApplicationName("Vantorel");
    ScriptedAnswerer a;
    a.onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Kim");
        pressButton(d, "Button1");
        // The OK press has already ended the dialog with mrOk, and that result wins over the one
        // returned here.
        return ui::mrCancel;
    });
    // One reply is enough for two boxes: the closing report has only to be acknowledged.
    a.replyToMessages({ui::mrYes});
    QString deleted;
    QCOMPARE(runCommand(&deleted), QString("deleted"));
    QCOMPARE(deleted, QString("Kim"));
    QCOMPARE(a.messages.size(), 2);
    QCOMPARE(a.messages[0].text, QString("Delete Kim?"));
    QCOMPARE(a.messages[0].caption, QString("Tamrivest"));
    QCOMPARE(a.messages[0].buttons, ui::Buttons::YesNo);
    QCOMPARE(a.messages[1].text, QString("Deleted!"));
    QCOMPARE(a.messages[1].caption, QString("Vantorel"));
    QCOMPARE(a.dialogs, QStringList{"DeleteForm"});
}

void TstDialogs::noKeepsEverything()
{
    ScriptedAnswerer a;
    a.onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Kim");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    a.replyToMessages({ui::mrNo});
    QString deleted;
    QCOMPARE(runCommand(&deleted), QString("kept"));
    // The output is still empty, so the command stopped before acting.
    QVERIFY(deleted.isEmpty());
    QCOMPARE(a.texts(), QStringList{"Delete Kim?"});
}

void TstDialogs::refusedOkStaysOpenThenCancel()
{
    ScriptedAnswerer a;
    // Starts false so that the test also fails if the handler never runs.
    bool stillOpen = false;
    a.onDialog([&](QDialog *d) {
        pressButton(d, "Button1"); // empty name: refused
        // Read inside the handler, straight after the refused press, as the form is gone once
        // runCommand returns.
        stillOpen = d->isVisible();
        return ui::mrCancel;       // then the user gives up
    });
    QString deleted;
    QCOMPARE(runCommand(&deleted), QString("cancelled"));
    QVERIFY(stillOpen);
    QCOMPARE(a.texts(), QStringList{"Enter a name"});
    QCOMPARE(a.messages[0].icon, ui::Icon::Warning);
}

void TstDialogs::showHookAndTranslation()
{
    ScriptedAnswerer a;
    QStringList seen;
    ui::setShowHook([&](QDialog *d) { seen << d->objectName(); });
    // Translates one exact text and passes all others through unchanged.
    ui::setTranslator([](const QString &t) { return t == "Delete Kim?" ? QString("Kim loeschen?") : t; });
    a.onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("Kim");
        pressButton(d, "Button1");
        return ui::mrCancel;
    });
    a.replyToMessages({ui::mrNo});
    QString deleted;
    runCommand(&deleted);
    // Both are global, and the hook refers to the local list, so they are cleared before the
    // comparisons, which leave the function early when they fail.
    ui::setShowHook(nullptr);
    ui::setTranslator(nullptr);
    QCOMPARE(seen, QStringList{"DeleteForm"});
    // The answerer sees the translated text, so translation happens before a box is handed to it.
    QCOMPARE(a.texts(), QStringList{"Kim loeschen?"});
}

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
