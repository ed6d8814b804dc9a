#include "wrappers/HostKeys.h"

// Linux only: the keys go to the host's X11 window (elsewhere HostKeys.h has a class that does
// nothing, and CMake compiles this file for Linux alone).
#if JUCE_LINUX

#include <X11/keysym.h> // the key symbols alone: Xlib's own macros would clash with JUCE's names

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <utility>

namespace sorvel::wrappers
{
namespace
{
struct KeyToSend
{
    unsigned long keysym;
    unsigned int state;
};

// X11's modifier masks (X.h), which cannot be included here.
constexpr unsigned int shiftMask = 1u << 0, controlMask = 1u << 2, mod1Mask = 1u << 3;

/** The X11 key a key of JUCE's was. JUCE gives a character key as its character (the key symbol
    of Latin-1, and of the rest of Unicode with X11's offset) and names the others. */
std::optional<KeyToSend> keyToSend (const juce::KeyPress& key)
{
    static const std::array<std::pair<int, unsigned long>, 26> named { {
        { juce::KeyPress::spaceKey, XK_space }, { juce::KeyPress::escapeKey, XK_Escape }, { juce::KeyPress::returnKey, XK_Return },
        { juce::KeyPress::backspaceKey, XK_BackSpace }, { juce::KeyPress::deleteKey, XK_Delete }, { juce::KeyPress::insertKey, XK_Insert },
        { juce::KeyPress::upKey, XK_Up }, { juce::KeyPress::downKey, XK_Down }, { juce::KeyPress::leftKey, XK_Left },
        { juce::KeyPress::rightKey, XK_Right }, { juce::KeyPress::pageUpKey, XK_Page_Up }, { juce::KeyPress::pageDownKey, XK_Page_Down },
        { juce::KeyPress::homeKey, XK_Home }, { juce::KeyPress::endKey, XK_End },
        { juce::KeyPress::F1Key, XK_F1 }, { juce::KeyPress::F2Key, XK_F2 }, { juce::KeyPress::F3Key, XK_F3 }, { juce::KeyPress::F4Key, XK_F4 },
        { juce::KeyPress::F5Key, XK_F5 }, { juce::KeyPress::F6Key, XK_F6 }, { juce::KeyPress::F7Key, XK_F7 }, { juce::KeyPress::F8Key, XK_F8 },
        { juce::KeyPress::F9Key, XK_F9 }, { juce::KeyPress::F10Key, XK_F10 }, { juce::KeyPress::F11Key, XK_F11 }, { juce::KeyPress::F12Key, XK_F12 },
    } };

    const auto mods = key.getModifiers();
    const unsigned int state = (mods.isShiftDown() ? shiftMask : 0u) | (mods.isCtrlDown() ? controlMask : 0u)
                             | (mods.isAltDown() ? mod1Mask : 0u);
    const int code = key.getKeyCode();
    for (const auto& [juceKey, keysym] : named)
        if (code == juceKey)
            return KeyToSend { keysym, state };

    if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff))
        return KeyToSend { (unsigned long) code, state };
    if (code > 0xff && code <= 0x10ffff)
        return KeyToSend { 0x01000000ul | (unsigned long) code, state };
    return std::nullopt;
}
} // namespace

bool HostKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey || x11 == nullptr)
        return false; // Tab is the editor's, between its controls

    const auto sent = keyToSend (key);
    if (! sent.has_value())
        return false;
    if (! returns.isNewKey (key, juce::Time::getMillisecondCounterHiRes()))
        return true; // the host sent it back down: it stops here
    send (sent->keysym, sent->state);
    return true;
}

bool HostKeys::Returns::isNewKey (const juce::KeyPress& key, double nowMs)
{
    const bool same = key == lastSent;
    if (same && nowMs - lastSentMs < backWithin)
        return false;
    if (! same || nowMs - firstInRunMs > runWindow)
    {
        firstInRunMs = nowMs;
        sentInRun = 0;
    }
    if (++sentInRun > mostInRun)
        return false;
    lastSent = key;
    lastSentMs = nowMs;
    return true;
}
} // namespace sorvel::wrappers

//==============================================================================
// From here on Xlib's names are in scope (KeyPress among them): no more of JUCE's key names.
#include <X11/Xlib.h>

namespace sorvel::wrappers
{
struct HostKeys::X11
{
    void* library = nullptr;
    ::Display* display = nullptr;
    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    KeyCode (*keysymToKeycode) (::Display*, KeySym) = nullptr;
    Status (*sendEvent) (::Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (::Display*) = nullptr;

    X11()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto find = [this] (auto& function, const char* name) {
            void* symbol = dlsym (library, name);
            static_assert (sizeof function == sizeof symbol);
            std::memcpy (&function, &symbol, sizeof symbol);
        };
        find (openDisplay, "XOpenDisplay");
        find (closeDisplay, "XCloseDisplay");
        find (keysymToKeycode, "XKeysymToKeycode");
        find (sendEvent, "XSendEvent");
        find (flush, "XFlush");
        if (openDisplay != nullptr && closeDisplay != nullptr && keysymToKeycode != nullptr && sendEvent != nullptr && flush != nullptr)
            display = openDisplay (nullptr);
    }

    ~X11()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    X11 (const X11&) = delete;
    X11& operator= (const X11&) = delete;
};

void HostKeys::send (unsigned long keysym, unsigned int modifierState)
{
    auto& x = *x11;
    if (x.display == nullptr || parent == 0)
        return;
    const auto keycode = x.keysymToKeycode (x.display, (KeySym) keysym);
    if (keycode == 0)
        return; // no key of this keyboard makes it

    XEvent event {};
    auto& k = event.xkey;
    k.display = x.display;
    k.window = (Window) parent;
    k.root = DefaultRootWindow (x.display);
    k.subwindow = None;
    k.time = CurrentTime;
    k.same_screen = True;
    k.keycode = keycode;
    k.state = modifierState;
    // To the client that made the window (the host), as the host sends its keys down to ours.
    for (const int type : { KeyPress, KeyRelease })
    {
        k.type = type;
        x.sendEvent (x.display, (Window) parent, False, NoEventMask, &event);
    }
    x.flush (x.display);
}

HostKeys::HostKeys (juce::Component& e, unsigned long parentWindow) : editor (e), parent (parentWindow), x11 (std::make_unique<X11>())
{
    editor.addKeyListener (this);
}

HostKeys::~HostKeys()
{
    editor.removeKeyListener (this);
}
} // namespace sorvel::wrappers

#endif // JUCE_LINUX
