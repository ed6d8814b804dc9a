#include "BareXServer.h"

#if defined(__linux__) || defined(__FreeBSD__) // the X11 desktops
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <unistd.h>

 #include <cstdint>
 #include <initializer_list>
 #include <utility>

DesktopAtoms::DesktopAtoms() : display (XOpenDisplay (nullptr))
{
    if (display != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
                            "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PID",
                            "_NET_WM_PING", "_NET_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                            "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_WINDOW_TYPE_TOOLTIP", "_MOTIF_WM_HINTS", "_NET_WM_ICON_GEOMETRY" })
            XInternAtom (static_cast<Display*> (display), name, False);
}

DesktopAtoms::~DesktopAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

HostWindow::HostWindow (int width, int height) : display (XOpenDisplay (nullptr))
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XSelectInput (d, window, KeyPressMask | KeyReleaseMask);
    XMapWindow (d, window);
    XSync (d, False);
}

HostWindow::~HostWindow()
{
    if (auto* d = static_cast<Display*> (display))
    {
        XDestroyWindow (d, window);
        XCloseDisplay (d);
    }
}

void* HostWindow::handle() const { return reinterpret_cast<void*> (window); }

std::vector<std::string> HostWindow::keysReceived (int waitMilliseconds, void* sendBackTo)
{
    std::vector<std::string> keys;
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return keys;
    bool extended = false;
    for (int waited = 0;; waited += 10)
    {
        XEvent event;
        while (XCheckWindowEvent (d, window, KeyPressMask | KeyReleaseMask, &event))
        {
            const auto keysym = XLookupKeysym (&event.xkey, 0);
            const char* name = XKeysymToString (keysym);
            std::string key = (event.type == KeyPress ? "press " : "release ") + std::string (name != nullptr ? name : "?");
            if (event.xkey.state & ShiftMask)
                key += " shift";
            if (event.xkey.state & ControlMask)
                key += " ctrl";
            if (event.xkey.state & Mod1Mask)
                key += " alt";
            keys.push_back (key);
            if (sendBackTo != nullptr)
            {
                event.xkey.window = (Window) reinterpret_cast<std::uintptr_t> (sendBackTo);
                XSendEvent (d, event.xkey.window, False, NoEventMask, &event);
                XFlush (d);
            }
        }
        if (waited >= waitMilliseconds)
            return keys;
        if (! keys.empty() && sendBackTo == nullptr && ! std::exchange (extended, true))
            waitMilliseconds = waited + 50; // the rest of what came with them
        usleep (10 * 1000);
    }
}
#else
DesktopAtoms::DesktopAtoms() = default;
DesktopAtoms::~DesktopAtoms() = default;
HostWindow::HostWindow (int, int) {}
HostWindow::~HostWindow() = default;
void* HostWindow::handle() const { return nullptr; }
std::vector<std::string> HostWindow::keysReceived (int, void*) { return {}; }
#endif
