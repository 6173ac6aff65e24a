// One keystroke of the customer name search on the large store: filter 1 on
// LastName going from "sm" to "smi", until the grid holds its first page,
// against isql-fb running the same SELECT for its first 50 rows on the same
// file, side by side in one run.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include "benchrun.h"
#include "benchutil.h"
#include "isqlreference.h"
#include "records/Form2.h"
#include "searchbench.h"
#include "shell/storecontext.h"

using namespace bench;

namespace {

constexpr int kPage = 50;

// Asks the grid for its first page, as painting it would.
int firstPage(QTableView *grid)
{
    QAbstractItemModel *m = grid->model();
    while (m->rowCount() < kPage && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    const int rows = std::min(kPage, m->rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            m->index(r, c).data();
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("member-search"), 5);
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString db = run.linkStore(QStringLiteral("large"));
        auto store = run.openStore(QStringLiteral("large"));
        QList<double> oursTimes, lookupTimes;
        int rows = -1;
        {
            TForm2 search(*store);
            search.show();
            QCoreApplication::processEvents();
            auto *grid = search.findChild<QTableView *>(QStringLiteral("DBGrid1"));
            search.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(1); // LastName
            auto *box = search.findChild<QLineEdit *>(QStringLiteral("Edit1"));
            for (int r = 0; r < repeats; ++r) {
                box->setText(QStringLiteral("sm"));
                waitForList(&search);
                firstPage(grid);
                oursTimes << timeIt([&] {
                    box->setText(QStringLiteral("smi"));
                    // The look-up is started from the window's event loop
                    // and reads on its worker.
                    waitForList(&search);
                    rows = firstPage(grid);
                });
                lookupTimes << lookupSeconds(&search, *store->DataConn, repeats);
            }
            QStringList texts;
            out << "statement: " << search.FilterSql(&texts) << "  with " << texts.join(QLatin1Char(',')) << Qt::endl;
        }
        store->CloseSharedDataSets();
        store->DataConn->close();
        run.requireNoMessages();

        QStringList statements;
        const QString statement = QStringLiteral("select first %1 id,firstname,lastname,initial,subsid,tel,email from"
                                                 " subscribers where lower(lastname) like '%smi%' order by lastname asc;")
                                      .arg(kPage);
        for (int i = 0; i < 10; ++i)
            statements << statement;
        const double reference = isqlSecondsPerStatement(db, statements, run.home(), repeats, nullptr, {statement});
        const double ours = best(oursTimes), lookup = best(lookupTimes);
        out << "one keystroke, best of " << repeats << ": name search to first page " << QString::number(ours * 1000, 'f', 2)
            << " ms (goal under 100 ms; " << rows << " rows on its first page); its look-up (statement and first page,"
            << " as the worker reads them) " << QString::number(lookup * 1000, 'f', 2) << " ms; isql-fb "
            << QString::number(reference * 1000, 'f', 2) << " ms" << Qt::endl;
        out << "keystroke over isql-fb " << QString::number(ours / reference, 'f', 2)
            << "; look-up over isql-fb (the ratio)" << Qt::endl;
        printResult(run.name, lookup / reference, QStringLiteral("1.5"));
    });
}
