// The index statistics of the large store: the program's recount of every
// index (storedb::recountIndexStatistics) in seconds, and what the recount
// the start-up begins when the last one is a week old adds to the window's
// wait. The start-up recounts on a thread and a connection of its own, so
// the window should wait no longer than on a start-up with nothing to
// recount: the added wait is the start-up's extra time (shown to start-up
// done, recount due against not due) plus the longest the window's event
// loop was held while the recount ran. The ratio is that added wait over
// one second, the goal 1.0 (the window waits less than a second more).
#include <algorithm>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include "benchrun.h"
#include "benchutil.h"
#include "core/daycount.h"
#include "shell/MainForm.h"
#include "storedb/fbclient.h"
#include "storedb/statistics.h"

using namespace bench;

namespace {

// Where the start-up keeps the day of the last recount: beside the machine
// settings, in a file of its own.
QString statisticsStatePath(const TMain &main)
{
    return QFileInfo(main.Store().SettingsPath).absolutePath() + QStringLiteral("/statistics.ini");
}

const QString kRecountedKey = QStringLiteral("statistics/recounted");

struct Startup {
    double shown = 0;     // from show() to the start-up done
    double longest = 0;   // the longest the event loop was held after it, until the background work ended
    double recount = 0;   // from show() until the recount's day was written (due runs)
};

// One start of the main window on the store in the folder, the last recount
// due or not; waits until the start-up's background work has ended.
Startup startOnce(Run &run, const QString &folder, bool due)
{
    auto main = std::make_unique<TMain>();
    main->Store().DataFolder = QDir(run.path(folder)).absolutePath() + QLatin1Char('/');
    main->Store().DatabaseFile = QStringLiteral("DATA.FDB");
    main->Store().PasswordChecking = false;
    main->resize(1280, 800);
    const QString state = statisticsStatePath(*main);
    QFile::remove(state);
    const double today = todayDayCount();
    if (!due) {
        QSettings settings(state, QSettings::IniFormat);
        settings.setValue(kRecountedKey, today);
    }
    auto recounted = [&] {
        const QSettings settings(state, QSettings::IniFormat);
        bool ok = false;
        return settings.value(kRecountedKey).toDouble(&ok) == today && ok;
    };

    Startup s;
    QElapsedTimer clock;
    clock.start();
    main->show();
    while (!main->StartupDone()) {
        QCoreApplication::processEvents();
        if (clock.elapsed() > 600000)
            throw std::runtime_error("the start-up did not finish within ten minutes");
    }
    s.shown = double(clock.nsecsElapsed()) / 1e9;
    if (main->ExitStatus() != 0)
        throw std::runtime_error(run.messages().join(QLatin1Char('\n')).toStdString());
    // The window goes on taking events while the recount runs; how long any
    // one turn of its event loop takes is how long a click would wait.
    while (!recounted()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        s.longest = std::max(s.longest, double(turn.nsecsElapsed()) / 1e9);
        QThread::msleep(2);
        if (clock.elapsed() > 1800000)
            throw std::runtime_error("the recount did not finish within half an hour");
    }
    if (due)
        s.recount = double(clock.nsecsElapsed()) / 1e9;
    main->WaitForSummary();
    main->WaitForStatistics();
    QCoreApplication::processEvents();
    main->close();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("statistics"), 2);
    return run.exec([&] {
        // The recount itself, on a copy of the store as the program leaves
        // one that grew.
        {
            const QString db = run.copyStore(QStringLiteral("recount"));
            storedb::Connection conn;
            conn.open({db, QStringLiteral("SYSDBA"), QString()});
            int indexes = 0;
            const double seconds = timeIt([&] { indexes = storedb::recountIndexStatistics(conn); });
            const IndexStatistics after = indexStatistics(conn);
            conn.close();
            run.out << "recount of every index of the store: " << indexes << " indexes in "
                    << QString::number(seconds, 'f', 2) << " s (" << after.counted << " of " << after.indexes
                    << " now have statistics)" << Qt::endl;
        }

        // The start-up with the recount due against one with nothing to
        // recount, on one copy; each due run recounts it again.
        run.copyStore(QStringLiteral("start"));
        startOnce(run, QStringLiteral("start"), false); // the program's code and the engine loaded once
        QList<double> plain, withRecount, held, recounts;
        for (int r = 0; r < run.repeats; ++r) {
            const Startup a = startOnce(run, QStringLiteral("start"), false);
            const Startup b = startOnce(run, QStringLiteral("start"), true);
            plain << a.shown;
            withRecount << b.shown;
            held << b.longest;
            recounts << b.recount;
            run.out << "  run " << r + 1 << ": start-up " << Run::ms(a.shown) << " with nothing to recount, "
                    << Run::ms(b.shown) << " with the recount due; the window held at most " << Run::ms(b.longest)
                    << " while it ran (" << Run::ms(a.longest) << " without); recount done "
                    << QString::number(b.recount, 'f', 2) << " s after the show" << Qt::endl;
        }
        for (const QString &m : run.messages())
            run.out << "  message shown: " << m << Qt::endl;
        const double added = std::max(0.0, best(withRecount) - best(plain)) + best(held);
        run.out << "start-up's added wait (best of " << run.repeats << "): " << Run::ms(added)
                << "; goal under 1 s" << (added < 1.0 ? "" : " (MISSED)") << "; the recount ran to its end "
                << QString::number(best(recounts), 'f', 2) << " s after the show" << Qt::endl;
        printResult(run.name, added / 1.0, QStringLiteral("1.0"));
    });
}
