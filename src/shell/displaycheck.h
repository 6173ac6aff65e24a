// The display check the main window runs when it first shows, and the
// restore of a changed display mode when it closes.
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "platform/displaymode.h"

// The platform calls the check makes; tests replace them.
struct DisplayModeAccess {
    std::function<std::optional<DisplayMode>()> current = currentDisplayMode;
    std::function<QList<DisplayMode>()> offered = offeredDisplayModes;
    std::function<bool(const DisplayMode &)> switchTo = switchDisplayMode;
};

class DisplayCheck {
public:
    explicit DisplayCheck(DisplayModeAccess access = {});

    // Reads the current mode and keeps it for restore(). When it is below
    // 1024 x 720 and a larger mode at the same depth is offered, shows the
    // low-resolution warning through warn (which gives it its caption and
    // icon) and switches to that mode for this run. Returns whether the tool
    // bar's font must drop to 8 points. When the mode cannot be read nothing
    // happens and false comes back.
    bool run(const std::function<void(const QString &text)> &warn);

    bool modeChanged() const { return m_changed; }
    std::optional<DisplayMode> savedMode() const { return m_saved; }

    // Switches back to the saved mode when run() changed it; otherwise does
    // nothing. Safe to call more than once.
    void restore();

private:
    DisplayModeAccess m_access;
    std::optional<DisplayMode> m_saved;
    bool m_changed = false;
};
