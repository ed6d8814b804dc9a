#pragma once

// A window of the host's own, made with the platform's window system (Xlib on a connection of its own,
// or win32), as a host's toolkit makes the window it embeds a plug-in's UI in; and what the window
// system says of the plug-in's window inside it (whether there is one, its size, whether it shows) and
// of the keys sent to it. What a host and the window system see, not what the plug-in says of itself.
// (The window system's headers stay in HostWindow.cpp: Xlib's macros clash with JUCE's and
// GoogleTest's names.) Without a display it is no window, and sees nothing.

#include <functional>
#include <string>
#include <vector>

namespace sorvel::test
{
class HostWindow
{
public:
    explicit HostWindow (int width = 1200, int height = 1000);
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    explicit operator bool() const { return made; }

    /** The window, as a plug-in's host hands it over (an X11 window id, an HWND). */
    void* handle() const { return window; }

    struct Child
    {
        bool exists = false, shows = false;
        int width = 0, height = 0;
    };

    /** The plug-in's window inside this one, as the window system has it now. */
    Child child() const;

    /** The plug-in's window once it satisfies `wanted` (a plug-in's requests may go out on a
        connection of its own, a moment later), or as it is after two seconds. */
    Child childOnce (const std::function<bool (const Child&)>& wanted) const;

    /** Windows: the module the plug-in's window class was registered by; elsewhere nothing. */
    void* childModule() const;

    /** X11: the key events sent to the window since the last call, as "press space" or "release s
        ctrl" (the key's symbol, then the modifiers held), waiting up to the time given for the first.
        With a window to send them back to, each goes back down to it as it comes, as suil sends the
        keys its host does not use back down to the plug-in's window; then it waits the whole time.
        Elsewhere nothing. */
    std::vector<std::string> keysReceived (int waitMilliseconds, void* sendBackTo = nullptr);

private:
    bool made = false;
    void* display = nullptr; // Xlib's Display
    void* window = nullptr;  // the HWND, or the X Window's id
};
} // namespace sorvel::test
