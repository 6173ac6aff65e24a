/*
 * Times one key typed into a search dialog and compares the look-up behind it with isql-fb. For
 * each repeat runSearchBench opens the store, builds the dialog, enters the earlier text and lets
 * the list settle; only then does it time the key up to the painted grid. lookupSeconds next times
 * the same dialog's statement alone on the companion connection. After the repeats isql-fb runs
 * once for its row count and then for its time per statement. The final result is the look-up's
 * time over isql-fb's, not the keystroke's.
 */
#include "searchbench.h"

#include <memory>

#include <QAbstractItemModel>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

#include "benchrun.h"
#include "benchutil.h"
#include "isqlreference.h"
#include "records/threefiltersearch.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"

namespace bench {

namespace {

// "Records affected: N" of isql's statistics: the rows the SELECT gave.
int isqlRows(const QString &output)
{
    // "Records affected: 50" gives 50. Output without such a line gives -1, which the caller's
    // test for fewer than one row also catches.
    const QRegularExpression re(QStringLiteral("Records affected:\\s*([0-9]+)"));
    const QRegularExpressionMatch m = re.match(output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

void waitForList(QDialog *dialog)
{
    // This pass comes first because a look-up is started from the event loop: straight after a
    // keystroke the panel may not be busy yet, and the loop below would end too early.
    QCoreApplication::processEvents();
    if (auto *panel = dialog->findChild<records::FilterPanel *>())
        while (panel->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double lookupSeconds(QDialog *dialog, storedb::Connection &conn, int repeats)
{
    auto *panel = dialog->findChild<records::FilterPanel *>();
    if (!panel)
        throw std::runtime_error("the dialog has no search panel");
    // Bound once, outside the timing, so that only opening the rows and fetching the first page
    // are measured.
    const records::ThreeFilterSearch::Statement s = records::ThreeFilterSearch::bound(panel->statement());
    storedb::Connection &companion = conn.companion();
    QList<double> times;
    // At least 20 rounds are made, so 5 repeats still give 20 times to take the best of.
    for (int r = 0; r < std::max(repeats, 20); ++r)
        times << timeIt([&] {
            auto rows = records::ThreeFilterSearch::openRows(companion, s);
            rows->prefetch(records::FilterPanel::kFirstPage);
        });
    return best(times);
}

int runSearchBench(int argc, char **argv, const SearchBench &b)
{
    Run run(argc, argv, b.name, 5);
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString folder = run.path(QStringLiteral("large"));
        const QString db = run.linkStore(QStringLiteral("large"));
        const QString script = run.path(QStringLiteral("search.sql"));
        {
            // The file closes at the end of this block, which puts the script on disk before
            // isql-fb reads it.
            QFile f(script);
            // The count setting makes isql print the line that isqlRows looks for.
            const QByteArray text = "set stats on;\nset count on;\n" + b.referenceSql.toUtf8() + ";\n";
            if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
                throw std::runtime_error("cannot write the reference script");
        }
        const QStringList isqlArgs{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                                   QStringLiteral("-i"), script, db};

        auto store = std::make_unique<StoreContext>();
        store->DataFolder = folder + QLatin1Char('/');
        store->DatabaseFile = QStringLiteral("DATA.FDB");
        QList<double> oursTimes, lookupTimes;
        int shownRows = 0;
        for (int r = 0; r < repeats; ++r) {
            store->DataConn->open(store->DatabaseParams());
            {
                // The dialog goes at the end of this block, before the connection it reads from is
                // closed.
                std::unique_ptr<QDialog> dialog(b.makeDialog(*store));
                dialog->show();
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"));
                auto *grid = dialog->findChild<QTableView *>(QStringLiteral("DBGrid1"));
                edit->setText(b.typedBefore);
                // The look-up for the earlier text must be over here, or its time would count
                // towards the measured key.
                waitForList(dialog.get());
                oursTimes << timeIt([&] {
                    const QString text(QLatin1Char(b.key));
                    // The key must be a lower-case letter from a to z, since its code is an offset
                    // from Key_A: 'c' gives Key_A + 2, which is Key_C.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (b.key - 'a'), Qt::NoModifier, text);
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (b.key - 'a'), Qt::NoModifier, text);
                    // sendEvent delivers before it returns, so the events can live on the stack.
                    QCoreApplication::sendEvent(edit, &press);
                    QCoreApplication::sendEvent(edit, &release);
                    // The look-up is started from the event loop and reads
                    // on its worker; the grid then lays out and paints its
                    // first page.
                    waitForList(dialog.get());
                    // repaint draws at once, where update would only queue the painting and leave
                    // it out of the time.
                    grid->viewport()->repaint();
                });
                shownRows = grid->model()->rowCount();
                // Run while the dialog still holds the typed text, because the statement is made
                // from its boxes.
                lookupTimes << lookupSeconds(dialog.get(), *store->DataConn, repeats);
                // With "ab" typed before and the key 'c', the box must now read "abc"; otherwise
                // the time measured belongs to some other search.
                if (edit->text() != b.typedBefore + QLatin1Char(b.key))
                    throw std::runtime_error("the keystroke did not reach the search box");
            }
            store->DataConn->close();
            out << "run " << r + 1 << ": keystroke to first page " << QString::number(oursTimes.last() * 1000, 'f', 2)
                << " ms" << Qt::endl;
        }
        // The rows isql-fb's statement gives, once.
        QByteArray output;
        timeProcess(QStringLiteral("isql-fb"), isqlArgs, QString(), QString(), &output);
        const int refRows = isqlRows(QString::fromLocal8Bit(output));
        // The reference: the statement's own time in a running isql-fb (its
        // start, attachment and first reads of the file left out, as the
        // dialog's own opening is left out of ours).
        QStringList statements;
        for (int i = 0; i < 500; ++i)
            statements << b.referenceSql + QLatin1Char(';');
        const double reference =
            isqlSecondsPerStatement(db, statements, run.home(), repeats, nullptr, {b.referenceSql + QLatin1Char(';')});
        run.requireNoMessages();
        if (shownRows < 1 || refRows < 1)
            throw std::runtime_error(QStringLiteral("the search found nothing (grid %1 rows, isql-fb %2): the store lacks the searched letters").arg(shownRows).arg(refRows).toStdString());
        out << "  the grid holds " << shownRows << " rows of its first page; isql-fb read " << refRows << Qt::endl;
        // Each best is taken from its own series, so the keystroke and the look-up may come from
        // different runs.
        const double a = best(oursTimes), l = best(lookupTimes), c = reference;
        out << "best of " << repeats << ": keystroke to first page painted " << QString::number(a * 1000, 'f', 2)
            << " ms (goal under 100 ms); its look-up (statement and first page, as the worker reads them) "
            << QString::number(l * 1000, 'f', 2) << " ms; isql-fb " << QString::number(c * 1000, 'f', 2)
            << " ms a statement" << Qt::endl;
        out << "keystroke over isql-fb " << QString::number(a / c, 'f', 2) << "; look-up over isql-fb (the ratio)"
            << Qt::endl;
        // A look-up of 2.4 ms against 2 ms a statement is passed on as 1.2; the keystroke's ratio
        // is only printed above.
        printResult(b.name, l / c, QStringLiteral("1.5"));
    });
}

} // namespace bench
