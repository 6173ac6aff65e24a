// The records screens driven two ways: through the whole program, logged in
// as "Admin" with the main window's commands, or on a bare store context
// with no main window and the records hooks installed. Whichever was
// started, m_answers and m_store point at its answerer and store. And the
// clerk's hands on a screen: typing into a box, reading a grid.
#pragma once

#include <memory>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "answerer.h"
#include "testcontext.h"

class StoreContext;
class TestProgram;
class TMain;

class RecordsFixture {
protected:
    RecordsFixture();
    ~RecordsFixture();

    // The whole program, started and logged in.
    void start();
    // A bare store context.
    void startBare();
    // Ends whichever was started.
    void stop();

    QVariant value(const QString &sql, const QVariantList &params = {});
    void exec(const QString &sql, const QVariantList &params = {});

    ScriptedAnswerer *m_answers = nullptr;
    TMain *m_main = nullptr;     // none on a bare context
    StoreContext *m_store = nullptr; // the one in use, either way

private:
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<AnsweredContext> m_bare;
};

// Replaces the text of a box as a worker types it.
void type(QDialog *d, const char *box, const QString &text);

// Types into a search box, then lets the window's event loop run, as it does
// between real keystrokes, until the list has followed the box.
void typeInSearch(QDialog *d, const char *box, const QString &text);

// The texts of one column of the rows a grid ("DBGrid1") lays out now, as
// the clerk sees them: nothing more is fetched than the view itself asked
// for, and a row the model holds without the view having been told is not
// shown.
QStringList shownColumn(QWidget *d, int c);

// The text in one column of the row the grid shows selected; empty when
// none is.
QString selectedText(QWidget *d, int c);

// The multi-line boxes of a dialog in which Tab types a tab character
// instead of moving on.
QStringList memosTakingTabs(QDialog *d);
