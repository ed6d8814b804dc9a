#include "HostWindow.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <unistd.h>
#endif

namespace sorvel::test
{
#if defined(_WIN32)
namespace
{
HWND hwnd (void* w) { return static_cast<HWND> (w); }

/** The messages of this thread's windows, dispatched, as a host's main loop does. */
void settle()
{
    MSG message;
    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}
} // namespace

HostWindow::HostWindow (int width, int height)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"SorvelClapTestHost";
    RegisterClassW (&windowClass);
    window = CreateWindowExW (0, L"SorvelClapTestHost", L"Sorvel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    made = window != nullptr;
}

HostWindow::~HostWindow()
{
    if (made)
        DestroyWindow (hwnd (window));
    settle();
}

HostWindow::Child HostWindow::child() const
{
    settle();
    HWND inside = GetWindow (hwnd (window), GW_CHILD);
    if (inside == nullptr)
        return {};
    RECT area {};
    GetClientRect (inside, &area);
    return { true, IsWindowVisible (inside) != FALSE, (int) (area.right - area.left), (int) (area.bottom - area.top) };
}

void* HostWindow::childModule() const
{
    HWND inside = GetWindow (hwnd (window), GW_CHILD);
    return inside == nullptr ? nullptr : reinterpret_cast<void*> (GetClassLongPtrW (inside, GCLP_HMODULE));
}

std::vector<std::string> HostWindow::keysReceived (int, void*) { return {}; }
#else
namespace
{
Display* x (void* d) { return static_cast<Display*> (d); }
Window id (void* w) { return (Window) reinterpret_cast<std::uintptr_t> (w); }
} // namespace

HostWindow::HostWindow (int width, int height) : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    const Window made_ = XCreateSimpleWindow (x (display), DefaultRootWindow (x (display)), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    window = reinterpret_cast<void*> ((std::uintptr_t) made_);
    XSelectInput (x (display), made_, KeyPressMask | KeyReleaseMask);
    XMapWindow (x (display), made_);
    XSync (x (display), False);
    made = made_ != 0;
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (x (display), id (window));
    XCloseDisplay (x (display));
}

HostWindow::Child HostWindow::child() const
{
    Child found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync (x (display), False);
    if (XQueryTree (x (display), id (window), &root, &parent, &children, &count) == 0)
        return found;
    if (count > 0)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (x (display), children[0], &attributes);
        found = { true, attributes.map_state == IsViewable, attributes.width, attributes.height };
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

void* HostWindow::childModule() const { return nullptr; }

std::vector<std::string> HostWindow::keysReceived (int waitMilliseconds, void* sendBackTo)
{
    std::vector<std::string> keys;
    auto* d = x (display);
    if (d == nullptr)
        return keys;
    bool extended = false;
    for (int waited = 0;; waited += 10)
    {
        XEvent event;
        while (XCheckWindowEvent (d, id (window), KeyPressMask | KeyReleaseMask, &event))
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
                event.xkey.window = id (sendBackTo);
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
#endif

HostWindow::Child HostWindow::childOnce (const std::function<bool (const Child&)>& wanted) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    for (;;)
    {
        const auto now = child();
        if (wanted (now) || std::chrono::steady_clock::now() > until)
            return now;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace sorvel::test
