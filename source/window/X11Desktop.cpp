#include "window/X11Desktop.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <dlfcn.h>
#endif

namespace sorvel::x11
{
double scaleForDpiResource (const char* text)
{
    if (text == nullptr)
        return 1.0;
    char* end = nullptr;
    const double dpi = std::strtod (text, &end);
    // Below 96 a desktop is not asking for larger drawing; far above it, not for anything sensible.
    if (end == text || ! std::isfinite (dpi) || dpi < 96.0 || dpi > 96.0 * 4.0)
        return 1.0;
    return dpi / 96.0;
}

#if defined(__linux__)
namespace
{
/** The X library as JUCE loads it, at run time, so that the binary links no X11 of its own; and a
    connection of our own to the display. */
class Connection
{
public:
    Connection() : library (dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
    {
        if (library == nullptr)
            return;
        const auto openDisplay = function<Display* (*) (const char*)> ("XOpenDisplay");
        if (openDisplay != nullptr)
            display = openDisplay (nullptr);
    }

    ~Connection()
    {
        if (display != nullptr)
            if (const auto closeDisplay = function<int (*) (Display*)> ("XCloseDisplay"))
                closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    template <typename Function>
    Function function (const char* name) const
    {
        return library == nullptr ? nullptr : reinterpret_cast<Function> (dlsym (library, name));
    }

    Display* display = nullptr;

private:
    void* library;
};
} // namespace

double desktopScale()
{
    const Connection x;
    const auto getDefault = x.function<char* (*) (Display*, const char*, const char*)> ("XGetDefault");
    if (x.display == nullptr || getDefault == nullptr)
        return 1.0;
    return scaleForDpiResource (getDefault (x.display, "Xft", "dpi"));
}

void publishSizeHints (void* window, int minWidth, int minHeight, int maxWidth, int maxHeight, int width, int height)
{
    const Connection x;
    const auto setHints = x.function<void (*) (Display*, Window, XSizeHints*)> ("XSetWMNormalHints");
    const auto sync = x.function<int (*) (Display*, Bool)> ("XSync");
    if (x.display == nullptr || setHints == nullptr || sync == nullptr || window == nullptr)
        return;
    XSizeHints hints {};
    hints.flags = PMinSize | PMaxSize | PBaseSize;
    hints.min_width = minWidth;
    hints.min_height = minHeight;
    hints.max_width = maxWidth;
    hints.max_height = maxHeight;
    hints.base_width = width;
    hints.base_height = height;
    setHints (x.display, (Window) reinterpret_cast<std::uintptr_t> (window), &hints);
    sync (x.display, False);
}
bool windowSize (void* window, int& width, int& height)
{
    // For windows that live while they are asked about (the host's, which holds ours): a window that
    // is gone would answer with an error, which Xlib's default handler turns into an exit.
    const Connection x;
    using GetGeometry = Status (*) (Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    const auto getGeometry = x.function<GetGeometry> ("XGetGeometry");
    if (x.display == nullptr || getGeometry == nullptr || window == nullptr)
        return false;
    Window root = 0;
    int x0 = 0, y0 = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (getGeometry (x.display, (Window) reinterpret_cast<std::uintptr_t> (window), &root, &x0, &y0, &w, &h, &border, &depth) == 0)
        return false;
    width = (int) w;
    height = (int) h;
    return true;
}
#else
double desktopScale() { return 1.0; }

void publishSizeHints (void*, int, int, int, int, int, int) {}

bool windowSize (void*, int&, int&) { return false; }
#endif
} // namespace sorvel::x11
