// The X11 screen sizes through the XRandR extension. Kept apart from Qt code
// because the X headers define macros (None, Bool, Status) that clash with it.
#pragma once

#include <vector>

namespace xrandr {

struct Size {
    int width = 0;
    int height = 0;
};

struct ScreenSizes {
    std::vector<Size> sizes; // in the server's order
    int depth = 0;           // the screen's depth; every size shares it
};

// The sizes of the default screen of $DISPLAY; empty when there is no X
// server or it lacks the extension.
ScreenSizes listSizes();

// Sets the default screen to the listed size of that width and height,
// keeping the current rotation. False when no such size is listed or the
// server refuses.
bool setSize(int width, int height);

} // namespace xrandr
