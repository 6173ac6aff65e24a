/*
 * Chooses a larger display mode for a screen below the minimum size and carries out the switch.
 * currentDisplayMode and offeredDisplayModes supply the input of decideDisplayMode, which touches
 * no display itself, and its switchTo, when set, suits switchDisplayMode.
 */
#include "platform/displaymode.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/xrandrmodes.h"

namespace {

constexpr int FullToolBarWidth = 1280;
constexpr int MinimumWidth = 1024;
constexpr int MinimumHeight = 720;

bool canSwitchModes()
{
    // Only an X11 session has a mode list we can change; the offscreen
    // platform of the tests and Wayland compositors keep their own.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

DisplayDecision decideDisplayMode(const DisplayMode &current, const QList<DisplayMode> &offered)
{
    DisplayDecision decision;
    decision.smallToolBarFont = current.width < FullToolBarWidth;
    // The font and the switch are decided separately: 1152 x 864 gets the small font but keeps its
    // mode, while 800 x 600 gets the font and looks for a larger mode.
    if (current.height >= MinimumHeight && current.width >= MinimumWidth)
        return decision;
    for (const DisplayMode &mode : offered) {
        if (mode.width >= MinimumWidth && mode.height >= MinimumHeight && mode.depth == current.depth) {
            decision.switchTo = mode;
            break;
        }
    }
    return decision;
}

std::optional<DisplayMode> currentDisplayMode()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Qt reports logical pixels: 960 x 540 at a ratio of 2 is a 1920 x 1080 mode.
    const QSize size = screen->size() * screen->devicePixelRatio();
    if (size.isEmpty())
        return std::nullopt;
    return DisplayMode{size.width(), size.height(), screen->depth()};
}

QList<DisplayMode> offeredDisplayModes()
{
    QList<DisplayMode> modes;
    if (!canSwitchModes())
        return modes;
    const xrandr::ScreenSizes sizes = xrandr::listSizes();
    for (const xrandr::Size &s : sizes.sizes)
        modes.append(DisplayMode{s.width, s.height, sizes.depth});
    return modes;
}

bool switchDisplayMode(const DisplayMode &mode)
{
    if (!canSwitchModes())
        return false;
    // setSize takes no depth, so a mode of another depth has to be refused here.
    const xrandr::ScreenSizes sizes = xrandr::listSizes();
    if (mode.depth != sizes.depth)
        return false;
    return xrandr::setSize(mode.width, mode.height);
}
