/*
 * Reads and sets the size of the default X screen. Both functions open a connection of their own,
 * work from the screen configuration it fetched, and let its destructor release everything on
 * whichever path they return. Without a display or the extension the connection is not ok, and
 * they return an empty result or false.
 */
#include "platform/xrandrmodes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace xrandr {

namespace {

// One connection per call: the check runs once at start and once at close,
// so there is nothing to gain from keeping the display open.
class Connection {
public:
    Connection() : m_display(XOpenDisplay(nullptr))
    {
        int eventBase = 0;
        int errorBase = 0;
        // A display without the extension is closed at once and set to null, so that ok() is false
        // and the destructor does not close it again.
        if (m_display && !XRRQueryExtension(m_display, &eventBase, &errorBase)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
        if (m_display)
            m_config = XRRGetScreenInfo(m_display, root());
    }
    ~Connection()
    {
        // The configuration goes first, while the display it came from is still open.
        if (m_config)
            XRRFreeScreenConfigInfo(m_config);
        if (m_display)
            XCloseDisplay(m_display);
    }
    // A copy would free the same configuration and display twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return m_display && m_config; }
    Display *display() const { return m_display; }
    // Needs an open display; call it only once m_display is known not to be null.
    Window root() const { return RootWindow(m_display, DefaultScreen(m_display)); }
    XRRScreenConfiguration *config() const { return m_config; }

private:
    Display *m_display = nullptr;
    XRRScreenConfiguration *m_config = nullptr;
};

} // namespace

ScreenSizes listSizes()
{
    ScreenSizes result;
    Connection x;
    if (!x.ok())
        return result;
    result.depth = DefaultDepth(x.display(), DefaultScreen(x.display()));
    int count = 0;
    // The array belongs to the configuration and is not freed here. Its entries are copied, as the
    // connection ends with this function.
    const XRRScreenSize *sizes = XRRConfigSizes(x.config(), &count);
    for (int i = 0; i < count; ++i)
        result.sizes.push_back(Size{sizes[i].width, sizes[i].height});
    return result;
}

bool setSize(int width, int height)
{
    Connection x;
    if (!x.ok())
        return false;
    int count = 0;
    const XRRScreenSize *sizes = XRRConfigSizes(x.config(), &count);
    for (int i = 0; i < count; ++i) {
        // Both sides must match exactly, and the first match decides the result. Its position i is
        // what the server takes as the size, so the list must not be reordered.
        if (sizes[i].width != width || sizes[i].height != height)
            continue;
        Rotation rotation = 0;
        XRRConfigCurrentConfiguration(x.config(), &rotation);
        const Status status = XRRSetScreenConfig(x.display(), x.config(), x.root(), i, rotation, CurrentTime);
        // Waits until the server has handled the requests before the connection closes.
        XSync(x.display(), False);
        return status == RRSetConfigSuccess;
    }
    return false;
}

} // namespace xrandr
