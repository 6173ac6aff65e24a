/*
 * Starts either the whole program or a bare context, then lets tests reach the store by SQL and
 * the screens by simulated keys. The SQL helpers go through m_store, so start() or startBare()
 * must come first.
 */
#include "recordsfixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

#include "records/records.h"
#include "searchwait.h"
#include "shell/MainForm.h"
#include "storedb/fbclient.h"
#include "testprogram.h"

RecordsFixture::RecordsFixture() = default;

RecordsFixture::~RecordsFixture() { stop(); }

void RecordsFixture::start()
{
    m_program = std::make_unique<TestProgram>();
    m_answers = &m_program->answers;
    // The log-in answer must be in place before start(), which waits for the start-up to end.
    m_answers->onDialog(TestProgram::logIn("Admin", ""));
    m_main = m_program->start();
    m_store = &m_main->Store();
    m_answers->clear();
}

void RecordsFixture::startBare()
{
    m_bare = std::make_unique<AnsweredContext>();
    m_answers = &m_bare->answers;
    m_store = &m_bare->store;
    records::install(*m_store, nullptr);
}

void RecordsFixture::stop()
{
    // The plain pointers refer into these two objects and are cleared with them. Resetting an
    // empty one does nothing, so stop() may be called again, as the destructor does.
    m_program.reset();
    m_bare.reset();
    m_main = nullptr;
    m_store = nullptr;
    m_answers = nullptr;
}

QVariant RecordsFixture::value(const QString &sql, const QVariantList &params)
{
    return m_store->DataConn->scalar(sql, params);
}

void RecordsFixture::exec(const QString &sql, const QVariantList &params) { m_store->DataConn->execute(sql, params); }

void type(QDialog *d, const char *box, const QString &text)
{
    auto *e = d->findChild<QLineEdit *>(QString::fromLatin1(box));
    if (!e)
        qFatal("no box %s", box);
    e->selectAll();
    // Typing an empty text would send no key and leave the selected old text standing.
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, text);
}

void typeInSearch(QDialog *d, const char *box, const QString &text)
{
    type(d, box, text);
    // A failed QVERIFY returns only from this function; the calling test runs on.
    QVERIFY(waitForSearch(d));
}

QStringList shownColumn(QWidget *d, int c)
{
    auto *grid = d->findChild<QTableView *>("DBGrid1");
    if (!grid)
        qFatal("no grid DBGrid1");
    QStringList out;
    // Counts the rows the view has laid out; the model's own count could be larger.
    for (int r = 0; r < grid->verticalHeader()->count(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

QString selectedText(QWidget *d, int c)
{
    auto *grid = d->findChild<QTableView *>("DBGrid1");
    if (!grid)
        qFatal("no grid DBGrid1");
    const QModelIndexList rows = grid->selectionModel()->selectedRows(c);
    // Several selected rows give an empty text, just as none does.
    return rows.size() == 1 ? rows.first().data().toString() : QString();
}

QStringList memosTakingTabs(QDialog *d)
{
    QStringList out;
    for (QPlainTextEdit *memo : d->findChildren<QPlainTextEdit *>()) {
        QTest::keyClick(memo, Qt::Key_Tab);
        if (!memo->tabChangesFocus() || memo->toPlainText().contains('\t'))
            out << memo->objectName();
    }
    return out;
}
