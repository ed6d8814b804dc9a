#pragma once

#if defined(__linux__) || defined(__FreeBSD__)
 #include <X11/Xlib.h>

/** A desktop's window manager creates the ICCCM and EWMH atoms (WM_PROTOCOLS, _NET_WM_STATE and
    friends). JUCE only looks them up (which ones depends on its version: 8 also reads the window
    state), so on a bare Xvfb it sets a property named by atom 0 and Xlib exits on BadAtom. This
    creates the set any desktop has and keeps its connection open while it lives, so that the server
    (which forgets its atoms when its last client leaves) keeps them. */
class DesktopAtoms
{
public:
    DesktopAtoms() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
                                "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PID",
                                "_NET_WM_PING", "_NET_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_WINDOW_TYPE_TOOLTIP", "_MOTIF_WM_HINTS", "_NET_WM_ICON_GEOMETRY" })
                XInternAtom (display, name, False);
    }

    ~DesktopAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    DesktopAtoms (const DesktopAtoms&) = delete;
    DesktopAtoms& operator= (const DesktopAtoms&) = delete;

private:
    Display* display;
};
#endif
