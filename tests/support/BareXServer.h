#pragma once

/** A desktop's window manager creates the ICCCM and EWMH atoms (WM_PROTOCOLS, _NET_WM_STATE and
    friends). JUCE only looks them up (which ones depends on its version: 8 also reads the window
    state), so on a bare Xvfb it sets a property named by atom 0 and Xlib exits on BadAtom. This
    creates the set any desktop has and keeps its connection open while it lives, so that the server
    (which forgets its atoms when its last client leaves) keeps them. Nothing happens off X11 or
    without a display. */
class DesktopAtoms
{
public:
    DesktopAtoms();
    ~DesktopAtoms();

    DesktopAtoms (const DesktopAtoms&) = delete;
    DesktopAtoms& operator= (const DesktopAtoms&) = delete;

private:
    void* display = nullptr; // Xlib's Display, kept out of this header: its macros clash with others
};
