// One benchmark run: the temporary home (HOME and the configuration folder
// point there, so the program's settings stay inside it), the application,
// the store's size and the repeats from the arguments, the clerk who
// answers every message, the large store copied or linked into a folder of
// the home, and the counter opened on it. Each bench_*.cpp makes one and
// hands its body to exec(), which reports a failure as "NAME benchmark
// failed: ..." and gives the exit code.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchanswerer.h"
#include "counterbench.h"
#include "largestore.h"

class StoreContext;

namespace bench {

// The two index statistics states, in the order the counter benchmarks run
// them.
inline constexpr Statistics kBothStatistics[] = {Statistics::AtZero, Statistics::Recounted};

// The answers of the clerk: No and Cancel to every question and dialog, or
// Yes and OK (a counter command that must go through).
enum class Clerk { Declines, Accepts };

// One action's best time through the program and through the same SQL run
// raw, in seconds.
struct OursAndRaw {
    double ours = 0, raw = 0;
};

// One side of a pair, told the pair's number (0 for the first pair, then 1
// to `repeats`): sets up, untimed, what the run uses up and gives the work
// to time. Sides that write take rows of their own for each pair, so that
// neither finds a row the other already used.
using PairSide = std::function<std::function<void()>(int pair)>;
// Told each timed pair's number and its two times, in seconds.
using PairTimes = std::function<void(int pair, double ours, double raw)>;

// Ours against the raw reference, side by side: a first pair, untimed,
// loads the code and warms the caches, then `repeats` pairs are timed and
// the best of each side kept.
OursAndRaw bestOfPairs(int repeats, const PairSide &ours, const PairSide &raw, const PairTimes &eachPair = {});
// The same for sides that do the same work every time; `prepare`, when
// given, runs untimed before every run of either side (the fixture each run
// uses up, put back).
OursAndRaw bestOfPairs(int repeats, const std::function<void()> &ours, const std::function<void()> &raw,
                       const std::function<void()> &prepare = {});

class Run {
public:
    // name: the benchmark's name (its last line and its failure message);
    // repeats: the default when "--repeat=N" is not given.
    Run(int &argc, char **argv, const QString &name, int repeats, Clerk clerk = Clerk::Declines);
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    const QString name;
    QStringList args;      // the application's arguments
    LargeStoreSizes sizes; // full, or with --small a hundred times smaller
    int repeats;
    QTextStream out;       // standard output

    // The temporary home and a path inside it.
    QString home() const { return m_home.path(); }
    QString path(const QString &relative) const { return m_home.filePath(relative); }

    // The texts of the message boxes answered so far; throws with them when
    // there are any (a benchmark whose commands must go through silently).
    const QStringList &messages() const;
    void requireNoMessages() const;

    // The kept large store at those statistics copied into the home's folder
    // as DATA.FDB (a run that writes) or linked there (a run that only
    // reads); prints how many of its indexes have statistics and returns
    // the database's path.
    QString copyStore(const QString &folder, Statistics statistics = Statistics::AtZero);
    QString linkStore(const QString &folder, Statistics statistics = Statistics::AtZero);

    // The store in the home's folder, without any window, as the counter
    // works on it: connected, upgraded, its shared tables open and its store
    // rows read, the worker holding the rent rights, a tax rate of 7.5 %.
    std::unique_ptr<StoreContext> openCounter(const QString &folder);
    // The store in the home's folder, without any window: connected and
    // upgraded (the start-up's opening of the shared tables), no more.
    std::unique_ptr<StoreContext> openStore(const QString &folder);

    // A writing counter benchmark's set-up at those statistics: the kept
    // store copied into the home's folder "store-N", the counter opened on
    // it (openCounter), and the member served, a third of the way through
    // the members.
    struct Counter {
        std::unique_ptr<StoreContext> store;
        storedb::Connection &conn;
        int subsid;
    };
    Counter counterOnCopy(Statistics statistics);

    // "R" ms with two decimals.
    static QString ms(double seconds);

    // Measures the action at both index statistics states, prints a line for
    // each ("ACTION, STATE, best of N: LABEL X ms, raw SQL Y ms, ratio R;
    // goal under G ms") and ends with the last line of the worse ratio.
    void compareAtBothStatistics(const QString &action, const QString &label, double goalSeconds,
                                 const QString &ratioGoal, const std::function<OursAndRaw(Statistics)> &measure);
    // Runs the body; prints "NAME benchmark failed: ..." on standard error
    // and returns 1 when it throws, else 0.
    int exec(const std::function<void()> &body);

private:
    QTemporaryDir m_home;
    int m_homeReady; // HOME points at m_home before the application starts
    QApplication m_app;
    std::unique_ptr<BenchAnswerer> m_declines;
    std::unique_ptr<YesAnswerer> m_accepts;
};

} // namespace bench
