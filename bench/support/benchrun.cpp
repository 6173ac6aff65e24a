/*
 * Sets up a benchmark run and measures the program's work against raw SQL. The constructor
 * prepares a temporary home, starts the application and installs one answerer; the store is then
 * copied or linked into a folder of that home and opened there. bestOfPairs times the two sides in
 * turn, and compareAtBothStatistics calls a measuring function for each index state and prints the
 * ratios. Failures travel as exceptions up to exec, which turns them into an exit code.
 */
#include "benchrun.h"

#include <algorithm>
#include <stdexcept>

#include <QDir>

#include "benchutil.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

namespace bench {

namespace {

// HOME must point at the run's own folder before the application reads it.
int prepareHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        throw std::runtime_error("cannot make a temporary home");
    useHome(home.path());
    return 0;
}

} // namespace

// Members are initialised in the order the class declares them, not as listed here: m_home, then
// m_homeReady, then m_app. Moving m_homeReady after m_app would start the application with the
// user's own HOME.
Run::Run(int &argc, char **argv, const QString &benchName, int defaultRepeats, Clerk clerk)
    : name(benchName)
    , repeats(defaultRepeats)
    , out(stdout)
    , m_home(QDir::tempPath() + QStringLiteral("/vantorel-bench-%1-XXXXXX").arg(benchName))
    , m_homeReady(prepareHome(m_home))
    , m_app(argc, argv)
{
    args = m_app.arguments();
    sizes = LargeStoreSizes::fromArguments(args);
    repeats = repeatsFromArguments(args, defaultRepeats);
    // Exactly one of the two answerers is made, and messages() relies on that when it falls back
    // to m_declines.
    if (clerk == Clerk::Accepts)
        m_accepts = std::make_unique<YesAnswerer>();
    else
        m_declines = std::make_unique<BenchAnswerer>();
}

// Members go in reverse order: the answerer unregisters first, then the application ends, and the
// temporary home is removed last.
Run::~Run() = default;

const QStringList &Run::messages() const { return m_accepts ? m_accepts->messages : m_declines->messages; }

// The list is not emptied, so after one message each later call throws as well.
void Run::requireNoMessages() const
{
    if (!messages().isEmpty())
        throw std::runtime_error(messages().join(QLatin1Char('\n')).toStdString());
}

namespace {

void printIndexStatistics(QTextStream &out, const QString &db, Statistics statistics)
{
    const IndexStatistics s = indexStatistics(db);
    out << "store (" << statisticsName(statistics) << "): " << s.counted << " of its " << s.indexes
        << " indexes have statistics" << Qt::endl;
}

} // namespace

QString Run::copyStore(const QString &folder, Statistics statistics)
{
    const QString db = copyLargeStore(sizes, path(folder), statistics);
    printIndexStatistics(out, db, statistics);
    return db;
}

QString Run::linkStore(const QString &folder, Statistics statistics)
{
    const QString dir = path(folder);
    QDir().mkpath(dir);
    const QString kept = cachedLargeStore(sizes, statistics);
    const QString db = QDir(dir).filePath(QStringLiteral("DATA.FDB"));
    // Clears a link left by an earlier call for the same folder, as QFile::link does not
    // overwrite. Only the link goes, not the kept store.
    QFile::remove(db);
    if (!QFile::link(kept, db))
        throw std::runtime_error("cannot link the kept store");
    printIndexStatistics(out, db, statistics);
    return db;
}

// The bench:: prefix is needed here and in openStore: the plain name would find the member itself.
std::unique_ptr<StoreContext> Run::openCounter(const QString &folder) { return bench::openCounter(path(folder)); }

std::unique_ptr<StoreContext> Run::openStore(const QString &folder) { return bench::openStore(path(folder)); }

Run::Counter Run::counterOnCopy(Statistics statistics)
{
    // The state's number is part of the name, so each state gets a folder of its own.
    const QString folder = QStringLiteral("store-%1").arg(int(statistics));
    copyStore(folder, statistics);
    std::unique_ptr<StoreContext> store = openCounter(folder);
    // Taken before the pointer is moved below; the store object itself does not move, so the
    // reference stays good as long as the Counter's store lives.
    storedb::Connection &conn = *store->DataConn;
    // With 3000 customers the member is 1000; fewer than three would divide to 0, so the number is
    // held at 1 or more.
    return Counter{std::move(store), conn, std::max(1, sizes.customers / 3)};
}

QString Run::ms(double seconds) { return QString::number(seconds * 1000, 'f', 2) + QStringLiteral(" ms"); }

int Run::exec(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        QTextStream(stderr) << name << " benchmark failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

void Run::compareAtBothStatistics(const QString &action, const QString &label, double goalSeconds,
                                  const QString &ratioGoal, const std::function<OursAndRaw(Statistics)> &measure)
{
    double worst = 0;
    for (Statistics statistics : kBothStatistics) {
        const OursAndRaw t = measure(statistics);
        out << action << ", " << statisticsName(statistics) << ", best of " << repeats << ": " << label << ' '
            << ms(t.ours) << ", raw SQL " << ms(t.raw) << ", ratio " << QString::number(t.ours / t.raw, 'f', 2)
            << "; goal under " << QString::number(goalSeconds * 1000, 'f', 0) << " ms"
            << (t.ours < goalSeconds ? "" : " (MISSED)") << Qt::endl;
        // The closing line takes the worse ratio, not the worse time: 12 ms against 8 ms (1.50)
        // outweighs 20 ms against 16 ms (1.25). A missed time goal only marks its own line.
        worst = std::max(worst, t.ours / t.raw);
    }
    printResult(name, worst, ratioGoal);
}

OursAndRaw bestOfPairs(int repeats, const PairSide &ours, const PairSide &raw, const PairTimes &eachPair)
{
    QList<double> oursTimes, rawTimes;
    // Counts from 0 to repeats inclusive, so 5 repeats run six pairs, of which pair 0 is dropped.
    // Calling ours(pair) or raw(pair) does the set-up, which therefore stays outside timeIt.
    for (int pair = 0; pair <= repeats; ++pair) {
        const std::function<void()> oursWork = ours(pair);
        const double a = timeIt(oursWork);
        const std::function<void()> rawWork = raw(pair);
        const double b = timeIt(rawWork);
        if (pair == 0)
            continue;
        oursTimes << a;
        rawTimes << b;
        if (eachPair)
            eachPair(pair, a, b);
    }
    // Each side's best is picked on its own, so the two may come from different pairs.
    return {best(oursTimes), best(rawTimes)};
}

OursAndRaw bestOfPairs(int repeats, const std::function<void()> &ours, const std::function<void()> &raw,
                       const std::function<void()> &prepare)
{
    // Wraps plain work as a PairSide that ignores the pair number. The references it holds are
    // good because the pairs all run before this function returns.
    auto side = [&prepare](const std::function<void()> &work) {
        return PairSide([&prepare, &work](int) {
            if (prepare)
                prepare();
            return work;
        });
    };
    return bestOfPairs(repeats, side(ours), side(raw));
}

} // namespace bench
