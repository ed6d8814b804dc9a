#pragma once

// A window of the host's own, made with the platform's window system (Xlib, or win32), for the
// plug-in's gui to embed its window in; and what the window system says of the plug-in's window
// inside it: whether there is one, its size, whether it shows. What a host and the window system
// see, not what the plug-in says of itself. (The window system's headers stay in HostWindow.cpp:
// Xlib's macros clash with JUCE's and GoogleTest's names.)

#include <clap/clap.h>

#include <functional>

namespace sorvel::test
{
class HostWindow
{
public:
    HostWindow();
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    explicit operator bool() const { return made; }

    clap_window handle() const;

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

private:
    bool made = false;
    void* display = nullptr; // Xlib's Display
    void* window = nullptr;  // the HWND, or the X Window's id
};
} // namespace sorvel::test
