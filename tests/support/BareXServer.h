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

#include <string>
#include <vector>

/** A window of the host's own, made with Xlib on a connection of its own (as a host's toolkit makes
    the window it embeds a plug-in's UI in), which notes the key events sent to it. Off X11, or
    without a display, it is no window and hears nothing. */
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    /** The window, as LV2's ui:parent gives it (an X11 window id). */
    void* handle() const;

    /** The key events sent to the window since the last call, as "press space" or "release s ctrl"
        (the key's symbol, then the modifiers held), waiting up to the time given for the first. With
        a window to send them back to, each goes back down to it as it comes, as suil sends the keys
        its host does not use back down to the plug-in's window; then it waits the whole time. */
    std::vector<std::string> keysReceived (int waitMilliseconds, void* sendBackTo = nullptr);

private:
    void* display = nullptr;
    unsigned long window = 0;
};
