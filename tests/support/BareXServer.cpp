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

#else
DesktopAtoms::DesktopAtoms() = default;
DesktopAtoms::~DesktopAtoms() = default;
#endif
