// Display modes: the decision the main window makes when it first shows on a
// small screen, and the platform side that reads, lists and switches modes.
// Switching goes through XRandR when the session runs on X11; elsewhere
// (offscreen, Wayland) no modes are listed, so nothing is ever switched.
#pragma once

#include <optional>

#include <QList>

struct DisplayMode {
    int width = 0;
    int height = 0;
    int depth = 0; // bits per pixel
    bool operator==(const DisplayMode &) const = default;
};

struct DisplayDecision {
    // The width is below 1280 pixels: the tool bar's captions drop to 8 points.
    bool smallToolBarFont = false;
    // The mode to change to for this run, when the current one is below
    // 1024 x 720 and the system offers a larger one at the same depth.
    std::optional<DisplayMode> switchTo;
};

// Pure decision over the current mode and the modes the system offers, in
// the system's order: the first offered mode of at least 1024 x 720 with the
// current depth wins.
DisplayDecision decideDisplayMode(const DisplayMode &current, const QList<DisplayMode> &offered);

// The primary screen's mode in device pixels, or nothing when there is no
// screen to ask.
std::optional<DisplayMode> currentDisplayMode();

// The modes the system can switch to, in its own order; empty where the
// session cannot switch.
QList<DisplayMode> offeredDisplayModes();

// Changes the display to the mode until it is changed back (nothing is
// written to the system's own display configuration). False when the
// session cannot switch or the mode is not offered.
bool switchDisplayMode(const DisplayMode &mode);
