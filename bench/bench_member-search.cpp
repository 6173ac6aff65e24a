// One keystroke of the customer name search on the large store, filter 1 on
// LastName, until the grid holds its first page: once where the text finds
// members ("last2" to "last25": the generated last names are "Last0" to
// "Last4998", so Last25, Last250 to Last259 and Last2500 to Last2599 hold
// it) and once where it finds none ("sm" to "smi", which no generated name
// holds, so the look-up reads the whole name index). Each against its goal
// and against isql-fb running the same SELECT for its first 50 rows on the
// same file, side by side in one run.
#include <algorithm>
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
constexpr double kGoalSeconds = 0.100;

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

struct Search {
    const char *what;
    QString before; // in the box before the keystroke
    QString typed;  // in the box after it
    bool findsMembers;
    QList<double> ours{}, lookups{};
    int rows = -1;
    double reference = 0;
};

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("member-search"), 5);
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString db = run.linkStore(QStringLiteral("large"));
        auto store = run.openStore(QStringLiteral("large"));
        Search searches[] = {{"finds members", QStringLiteral("last2"), QStringLiteral("last25"), true},
                             {"finds none", QStringLiteral("sm"), QStringLiteral("smi"), false}};
        {
            TForm2 search(*store);
            search.show();
            QCoreApplication::processEvents();
            auto *grid = search.findChild<QTableView *>(QStringLiteral("DBGrid1"));
            search.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(1); // LastName
            auto *box = search.findChild<QLineEdit *>(QStringLiteral("Edit1"));
            for (int r = 0; r < repeats; ++r)
                for (Search &s : searches) {
                    box->setText(s.before);
                    waitForList(&search);
                    firstPage(grid);
                    s.ours << timeIt([&] {
                        box->setText(s.typed);
                        // The look-up is started from the window's event
                        // loop and reads on its worker.
                        waitForList(&search);
                        s.rows = firstPage(grid);
                    });
                    s.lookups << lookupSeconds(&search, *store->DataConn, repeats);
                    if (r == 0) {
                        QStringList texts;
                        out << s.what << ", statement: " << search.FilterSql(&texts) << "  with "
                            << texts.join(QLatin1Char(',')) << Qt::endl;
                    }
                }
        }
        store->CloseSharedDataSets();
        store->DataConn->close();
        run.requireNoMessages();

        double ratio = 0;
        for (Search &s : searches) {
            if ((s.rows > 0) != s.findsMembers)
                throw std::runtime_error(QStringLiteral("the search for \"%1\" showed %2 rows on its first page")
                                             .arg(s.typed)
                                             .arg(s.rows)
                                             .toStdString());
            const QString statement =
                QStringLiteral("select first %1 id,firstname,lastname,initial,subsid,tel,email from subscribers"
                               " where lower(lastname) like '%%2%' order by lastname asc;")
                    .arg(kPage)
                    .arg(s.typed);
            const double ours = best(s.ours), lookup = best(s.lookups);
            // About a second of statements, so that the script's own start
            // is small beside them: ten of the slow search, hundreds of a
            // quick one.
            QStringList statements;
            for (int i = 0; i < std::clamp(int(1.0 / lookup), 10, 500); ++i)
                statements << statement;
            s.reference = isqlSecondsPerStatement(db, statements, run.home(), repeats, nullptr, {statement});
            out << "one keystroke that " << s.what << " (\"" << s.before << "\" to \"" << s.typed << "\"), best of "
                << repeats << ": name search to first page " << Run::ms(ours) << " (goal under 100 ms"
                << (ours < kGoalSeconds ? ")" : ", MISSED)") << "; " << s.rows
                << " rows on its first page; its look-up (statement and first page, as the worker reads them) "
                << Run::ms(lookup) << ", isql-fb " << Run::ms(s.reference) << "; keystroke over isql-fb "
                << QString::number(ours / s.reference, 'f', 2) << ", look-up over isql-fb "
                << QString::number(lookup / s.reference, 'f', 2) << Qt::endl;
            ratio = std::max(ratio, lookup / s.reference);
        }
        out << "the ratio: the worse of the two look-ups over isql-fb" << Qt::endl;
        printResult(run.name, ratio, QStringLiteral("1.5"));
    });
}
