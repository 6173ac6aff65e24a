/*
 * Tests the choice of a screen mode at start and the return to the old one at close.
 * decideDisplayMode() is run over a table of screens and offered modes, while DisplayCheck is run
 * on a fake display that records each switch asked for. The last two tests use the real platform
 * functions and skip themselves depending on whether Qt runs on X11.
 */
#include <QtTest>

#include "platform/displaymode.h"
#include "shell/displaycheck.h"

// Qt Test passes table values through QVariant, which needs the type declared; the list of modes
// is covered by this too.
Q_DECLARE_METATYPE(DisplayMode)

namespace {

using Modes = QList<DisplayMode>;

// What the injected platform saw: the modes switched to, in order.
struct FakeDisplay {
    // Left empty, it stands for a screen whose mode cannot be read.
    std::optional<DisplayMode> current;
    Modes offered;
    bool acceptSwitch = true;
    Modes switches;

    // The functions capture this and read the members when called, so the fake must outlive the
    // DisplayCheck built from it, and later changes to its members take effect.
    DisplayModeAccess access()
    {
        DisplayModeAccess a;
        a.current = [this] { return current; };
        a.offered = [this] { return offered; };
        a.switchTo = [this](const DisplayMode &m) {
            // Recorded before the answer is given, so a refused attempt counts as well.
            switches.append(m);
            return acceptSwitch;
        };
        return a;
    }
};

// The order matters, as the first mode that qualifies is taken: at 32 bits that is 1280x1024,
// although the smaller 1024x768 would also do.
const Modes typicalModes = {
    {640, 480, 32}, {800, 600, 16}, {1024, 768, 16}, {1024, 600, 32},
    {1280, 1024, 32}, {1024, 768, 32}, {1920, 1080, 32},
};

} // namespace

class TstDisplayMode : public QObject {
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
    void checkSwitchesAndRestores();
    void checkLeavesLargeScreenAlone();
    void checkWithoutReadableMode();
    void checkSwitchRefused();
    void offscreenListsNothing();
    void x11ListsCurrentMode();
};

void TstDisplayMode::decide_data()
{
    QTest::addColumn<DisplayMode>("current");
    QTest::addColumn<Modes>("offered");
    QTest::addColumn<bool>("smallFont");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<DisplayMode>("target");

    // Fills the target column in rows that expect no switch; decide() does not compare it there.
    const DisplayMode none;
    QTest::newRow("1280x1024 nothing") << DisplayMode{1280, 1024, 32} << typicalModes << false << false << none;
    // Big enough to stay as it is, yet still given the small tool bar font.
    QTest::newRow("1152x864 small font only") << DisplayMode{1152, 864, 32} << typicalModes << true << false << none;
    // At 32 bits, 640x480 and 1024x600 are too small and 1024x768 comes first only at 16 bits, so
    // the choice falls on 1280x1024.
    QTest::newRow("1024x600 first qualifying same depth")
        << DisplayMode{1024, 600, 32} << typicalModes << true << true << DisplayMode{1280, 1024, 32};
    QTest::newRow("1024x600 at 16 bits")
        << DisplayMode{1024, 600, 16} << typicalModes << true << true << DisplayMode{1024, 768, 16};
    // No offered mode has 24 bits, so there is no switch even though larger modes exist at other
    // depths.
    QTest::newRow("800x600 no qualifying mode")
        << DisplayMode{800, 600, 24} << typicalModes << true << false << none;
    QTest::newRow("no modes listed") << DisplayMode{1024, 600, 32} << Modes{} << true << false << none;
    QTest::newRow("exactly 1024x720 is enough") << DisplayMode{1024, 720, 32} << typicalModes << true << false << none;
    // The font follows the width and the switch also the height: 1366 is wide enough for the
    // normal font, but 700 is below the 720 needed.
    QTest::newRow("wide but low") << DisplayMode{1366, 700, 32} << typicalModes << false << true
                                  << DisplayMode{1280, 1024, 32};
    // Both limits are inclusive. 1023 misses the width by one, 719 misses the height by one, and
    // 1024x720 is taken.
    QTest::newRow("exactly 1024x720 qualifies")
        << DisplayMode{800, 600, 32} << Modes{{1023, 900, 32}, {1200, 719, 32}, {1024, 720, 32}} << true << true
        << DisplayMode{1024, 720, 32};
}

void TstDisplayMode::decide()
{
    QFETCH(DisplayMode, current);
    QFETCH(Modes, offered);
    QFETCH(bool, smallFont);
    QFETCH(bool, switches);
    QFETCH(DisplayMode, target);

    const DisplayDecision d = decideDisplayMode(current, offered);
    QCOMPARE(d.smallToolBarFont, smallFont);
    QCOMPARE(d.switchTo.has_value(), switches);
    if (switches)
        QVERIFY(*d.switchTo == target);
}

// The full course on a low screen: one warning, one switch to the chosen mode, and on restore()
// one switch back to the mode saved at the start.
void TstDisplayMode::checkSwitchesAndRestores()
{
    FakeDisplay fake;
    fake.current = DisplayMode{1024, 600, 32};
    fake.offered = typicalModes;
    DisplayCheck check(fake.access());
    QStringList warnings;
    QVERIFY(check.run([&](const QString &text) { warnings << text; }));
    QCOMPARE(warnings, QStringList{QStringLiteral("Your screen resolution is low. The software would not display well. "
                                                  "Changing to a higher resolution!")});
    QVERIFY(check.modeChanged());
    QCOMPARE(fake.switches.size(), 1);
    QVERIFY(fake.switches.at(0) == (DisplayMode{1280, 1024, 32}));

    check.restore();
    QCOMPARE(fake.switches.size(), 2);
    QVERIFY(fake.switches.at(1) == (DisplayMode{1024, 600, 32}));
    // A second close has nothing left to undo.
    check.restore();
    QCOMPARE(fake.switches.size(), 2);
}

void TstDisplayMode::checkLeavesLargeScreenAlone()
{
    FakeDisplay fake;
    fake.current = DisplayMode{1152, 864, 32};
    fake.offered = typicalModes;
    DisplayCheck check(fake.access());
    int warnings = 0;
    // run() returns true here as well, so its result does not tell whether the mode was changed;
    // modeChanged() does.
    QVERIFY(check.run([&](const QString &) { ++warnings; }));
    QCOMPARE(warnings, 0);
    QVERIFY(!check.modeChanged());
    // The mode is saved even when no switch follows, but restore() still does nothing.
    QVERIFY(check.savedMode() == fake.current);
    check.restore();
    QVERIFY(fake.switches.isEmpty());
}

void TstDisplayMode::checkWithoutReadableMode()
{
    FakeDisplay fake;
    fake.offered = typicalModes;
    DisplayCheck check(fake.access());
    int warnings = 0;
    // With no current mode there is nothing to compare or to go back to, so run() returns false
    // without a warning, although modes are offered.
    QVERIFY(!check.run([&](const QString &) { ++warnings; }));
    QCOMPARE(warnings, 0);
    QVERIFY(!check.modeChanged());
    check.restore();
    QVERIFY(fake.switches.isEmpty());
}

void TstDisplayMode::checkSwitchRefused()
{
    FakeDisplay fake;
    fake.current = DisplayMode{1024, 600, 32};
    fake.offered = typicalModes;
    fake.acceptSwitch = false;
    DisplayCheck check(fake.access());
    check.run([](const QString &) {});
    // A refused switch does not count as a change, which is what keeps restore() from asking for
    // another.
    QVERIFY(!check.modeChanged());
    check.restore();
    QCOMPARE(fake.switches.size(), 1); // the attempt, and no restore
}

void TstDisplayMode::offscreenListsNothing()
{
    // The tests' own platform has a screen to read but no modes to switch.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("runs on the offscreen platform");
    QVERIFY(currentDisplayMode().has_value());
    QVERIFY(offeredDisplayModes().isEmpty());
    // Even the mode already in use is refused, since the platform offers none to switch to.
    QVERIFY(!switchDisplayMode(*currentDisplayMode()));
}

void TstDisplayMode::x11ListsCurrentMode()
{
    // Run by hand under an X server (QT_QPA_PLATFORM=xcb): what the screen
    // reports must be one of the modes XRandR lists, at the same depth, or
    // the check could never find a mode to go back to.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 session");
    const auto current = currentDisplayMode();
    QVERIFY(current.has_value());
    QVERIFY(offeredDisplayModes().contains(*current));
    // Asks for the mode already set, so the call is exercised without changing the screen.
    QVERIFY(switchDisplayMode(*current));
}

QTEST_MAIN(TstDisplayMode)
#include "tst_displaymode.moc"
