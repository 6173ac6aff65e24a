/*
 * Exercises the program's small windows (an input box, a progress form, an about box, a splash
 * window) and the function that opens the help page. Window tests build a fresh window, drive it
 * with simulated clicks and keys or direct calls, then read its public widgets and result code.
 * Where a message may appear, a local ScriptedAnswerer stands in for the user and keeps what was
 * said, so it has to exist before the action that raises the message. The help tests work in a
 * temporary folder, and two of them divert file URLs to a catcher object, so no browser starts.
 */
#include <QtTest>
#include <QDesktopServices>
#include <QTemporaryDir>

#include "answerer.h"

#include "shell/aboutbox.h"
#include "shell/finput.h"
#include "shell/gprogform.h"
#include "shell/help.h"
#include "shell/splash.h"
#include "platform/dialogs.h"

// Receives the pages handed to the system's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival; an empty list means that no URL was handed over.
    QList<QUrl> opened;
public slots:
    // Found by its name, the string "open" given to setUrlHandler, so it must stay a slot taking
    // one QUrl; renaming it compiles but breaks the help tests.
    void open(const QUrl &url) { opened.append(url); }
};

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row.
class TstSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void inputLayout();
    void inputRefusesBlankAnswer_data();
    void inputRefusesBlankAnswer();
    void inputAcceptsTextWithBlanks();
    void inputCancels_data();
    void inputCancels();
    void inputThroughExec();
    void progressFormControls();
    void aboutBoxTexts();
    void aboutBoxTranslates();
    void splashPicture();
    void helpOpensPage();
    void helpMissingPage();
    void helpWithoutBrowser();
};

void TstSmallDialogs::inputLayout()
{
    TFInput dlg;
    QCOMPARE(dlg.size(), QSize(454, 156));
    QCOMPARE(dlg.Label1->text(), QStringLiteral("Label1"));
    QCOMPARE(dlg.Button1->text(), QStringLiteral("&OK"));
    QCOMPARE(dlg.Button2->text(), QStringLiteral("&Cancel"));
    QVERIFY(dlg.Button1->isDefault());
    QCOMPARE(dlg.Edit1->width(), 361);
    QCOMPARE(dlg.Edit1->pos(), QPoint(40, 64));
    // focusWidget() also answers for a window not yet shown, so the starting focus can be checked
    // without show().
    QCOMPARE(dlg.focusWidget(), dlg.Edit1);
}

void TstSmallDialogs::inputRefusesBlankAnswer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("     ");
    QTest::newRow("tab and newline") << QStringLiteral(" \t\r\n ");
}

void TstSmallDialogs::inputRefusesBlankAnswer()
{
    QFETCH(QString, typed);
    TFInput dlg;
    dlg.show();
    dlg.Edit1->setText(typed);
    // Created before the click, because the warning is raised while the click is being handled.
    ScriptedAnswerer answers;
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.messages.at(0).text, QStringLiteral("Enter valid data"));
    QCOMPARE(answers.messages.at(0).caption, QStringLiteral("Tamrivest"));
    QCOMPARE(answers.messages.at(0).icon, ui::Icon::Warning);
    QCOMPARE(answers.messages.at(0).buttons, ui::Buttons::Ok);
    QVERIFY(dlg.isVisible());
    // A dialog that has not finished has result 0, so visible and 0 together show that the click
    // neither accepted nor cancelled it.
    QCOMPARE(dlg.result(), 0);
    // The refused text stays as typed. For the "empty" row, a null QString compares equal to the
    // box's empty text.
    QCOMPARE(dlg.Edit1->text(), typed);
}

void TstSmallDialogs::inputAcceptsTextWithBlanks()
{
    TFInput dlg;
    dlg.show();
    QTest::keyClicks(dlg.Edit1, QStringLiteral(" 123 "));
    ScriptedAnswerer answers;
    // Return in the edit reaches the default button, so this takes the same path as clicking
    // Button1.
    QTest::keyClick(dlg.Edit1, Qt::Key_Return);
    QVERIFY(answers.messages.isEmpty());
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 1);
    // Blanks matter only to the check for an empty answer; the accepted text is not trimmed.
    QCOMPARE(dlg.Edit1->text(), QStringLiteral(" 123 "));
}

void TstSmallDialogs::inputCancels_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TstSmallDialogs::inputCancels()
{
    QFETCH(int, how);
    TFInput dlg;
    dlg.show();
    // A valid answer is in place, so the result shows that cancelling wins over acceptable text.
    dlg.Edit1->setText(QStringLiteral("4111"));
    if (how == 0)
        QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
    else
        dlg.close();
    QVERIFY(!dlg.isVisible());
    // Qt's own reject code is 0; this dialog must give 2 for all three ways out.
    QCOMPARE(dlg.result(), 2);
}

void TstSmallDialogs::inputThroughExec()
{
    // The way the payment dialog uses it: prompt, starting text, modal run.
    TFInput dlg;
    dlg.Label1->setText(QStringLiteral("Cheque number"));
    dlg.Edit1->setText(QString());
    // exec() blocks, so the typing is queued first and runs once the modal loop has started.
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClicks(dlg.Edit1, QStringLiteral("  000417"));
        dlg.Button1->click();
    });
    QCOMPARE(dlg.exec(), 1);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("  000417"));

    // Used again through the dialog layer, the box keeps what it held.
    ScriptedAnswerer answers;
    // The handlers serve the two showModal calls in the order given. Both return mrNone, so the
    // expected mrOk and mrCancel come from the button press and the close.
    answers.onDialog([](QDialog *d) {
        pressButton(d, QStringLiteral("Button1"));
        return ui::mrNone;
    });
    answers.onDialog([](QDialog *d) {
        d->close();
        return ui::mrNone;
    });
    // OK passes without new typing because the edit still holds "  000417".
    QCOMPARE(ui::showModal(&dlg), ui::mrOk);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("  000417"));
    QCOMPARE(ui::showModal(&dlg), ui::mrCancel);
    QVERIFY(answers.messages.isEmpty());
}

void TstSmallDialogs::progressFormControls()
{
    TGProgForm form;
    QCOMPARE(form.size(), QSize(322, 36));
    QCOMPARE(form.ProgressBar1->geometry(), QRect(8, 8, 305, 17));
    QCOMPARE(form.ProgressBar1->minimum(), 0);
    QCOMPARE(form.ProgressBar1->maximum(), 100);
    QCOMPARE(form.Label1->text(), QStringLiteral("Generating Preview..."));
    QCOMPARE(form.Label1->pos(), QPoint(80, 8));
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.Label1->font().pixelSize(), 16);

    form.show();
    QVERIFY(form.ProgressBar1->isVisible());
    // The label lies over the bar's area, so only one of them is shown at first and the caller
    // swaps them.
    QVERIFY(!form.Label1->isVisible());
    // The caller's side: a bar of its own length, moved as the work goes on.
    form.ProgressBar1->setMaximum(250);
    // The maximum must be raised first: QProgressBar ignores a value outside its range, so 125
    // would be dropped at the default 100.
    form.ProgressBar1->setValue(125);
    QCOMPARE(form.ProgressBar1->value(), 125);
    form.ProgressBar1->hide();
    form.Label1->show();
    form.Label1->raise();
    QVERIFY(form.Label1->isVisible());
    form.close();
}

void TstSmallDialogs::aboutBoxTexts()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Tamrivest Vantorel"));
    QCOMPARE(box.size(), QSize(361, 384));
    QCOMPARE(box.OKButton->geometry(), QRect(200, 351, 153, 25));
    QVERIFY(box.OKButton->isDefault());
    box.show();
    QCOMPARE(box.Label7->text(), QStringLiteral("Version 1.0"));
    // Ties the build's version macro to the text shown in the box; a new version number means
    // changing both expectations.
    QCOMPARE(QStringLiteral(VANTOREL_VERSION), QStringLiteral("1.0"));
    QCOMPARE(box.Label2->text(), QStringLiteral("Copyright (C) 2026 Tamrivest"));
    QCOMPARE(box.Label3->text(), QStringLiteral("Vantorel"));
    QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
    QVERIFY(!box.Image1->pixmap().isNull());
    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    QCOMPARE(box.result(), 1);
}

void TstSmallDialogs::aboutBoxTranslates()
{
    TAboutBox box;
    // The brackets mark what went through the hook: "[Version] 1.0" shows that the word is
    // translated and the number added afterwards.
    box.setTranslator([](const QString &t) { return QLatin1Char('[') + t + QLatin1Char(']'); });
    box.show();
    QCOMPARE(box.Label1->text(), QStringLiteral("[Tamrivest]"));
    QCOMPARE(box.Label4->text(), QStringLiteral("[Warning:]"));
    QCOMPARE(box.Label7->text(), QStringLiteral("[Version] 1.0"));
    QCOMPARE(box.Label2->text(), QStringLiteral("[Copyright (C)] 2026 Tamrivest"));
    // The button passes through the hook twice.
    QCOMPARE(box.OKButton->text(), QStringLiteral("[[OK]]"));
    // The picture is not a caption.
    QVERIFY(!box.Image1->pixmap().isNull());
}

void TstSmallDialogs::splashPicture()
{
    TSplash splash;
    QCOMPARE(splash.size(), QSize(400, 300));
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.Image1->pixmap().size(), QSize(400, 300));
    // With a hold of 0 the call returns with the window still up, and closing it is left to the
    // caller.
    splash.showAndHold(0);
    QVERIFY(splash.isVisible());
    splash.close();
}

void TstSmallDialogs::helpOpensPage()
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("vt.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ScriptedAnswerer answers;
    const bool opened = openHelpContents(dir.path());
    // The handler is process-wide and a failing QVERIFY leaves the function at once, so it is
    // removed before the first check.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(opened);
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("vt.html")))});
    QCOMPARE(helpFilePath(dir.path()), dir.filePath(QStringLiteral("vt.html")));
}

void TstSmallDialogs::helpMissingPage()
{
    QTemporaryDir dir;
    UrlCatcher catcher;
    // Installed although nothing should arrive, so that an attempt to open the missing page would
    // be seen.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ScriptedAnswerer answers;
    const bool opened = openHelpContents(dir.path());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(!opened);
    QVERIFY(catcher.opened.isEmpty());
    QCOMPARE(answers.texts(), QStringList{QStringLiteral("The help file %1 could not be found.")
                                              .arg(dir.filePath(QStringLiteral("vt.html")))});
    QCOMPARE(answers.messages.at(0).icon, ui::Icon::Warning);
}

// The page is there but nothing opens it (the test platform has no
// browser): F1 says so, naming the page.
void TstSmallDialogs::helpWithoutBrowser()
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("vt.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    ScriptedAnswerer answers;
    // No handler is set here; one left over from an earlier test would take the URL and make this
    // call succeed.
    QVERIFY(!openHelpContents(dir.path()));
    QCOMPARE(answers.texts(), QStringList{QStringLiteral("No program could open the help file %1.")
                                              .arg(dir.filePath(QStringLiteral("vt.html")))});
    QCOMPARE(answers.messages.at(0).icon, ui::Icon::Warning);
}

// Supplies main() with an application object, which the widgets need.
QTEST_MAIN(TstSmallDialogs)
#include "tst_smalldialogs.moc"
