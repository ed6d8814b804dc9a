#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorvel::wrappers
{
/** The keys the editor does not use, sent on to the host's window. Once one of the editor's controls
    has the keyboard's focus, the system's focus is in the editor's own X11 window and the host hears
    no key at all (hosts embedding through suil pass keys down to the plug-in's window and expect the
    ones it does not take to come back up to the window they gave it as parent). A key no control took
    reaches the editor itself, where this listens: it goes to the parent as the key event the host
    would have had (pressed, then released), so the host's own keys (its transport's space bar, its
    menu shortcuts) keep working. Tab stays: it moves between the controls. A host that does not use
    the key may send it straight back down (suil does, to the window it embeds): a key coming back
    within moments of going up stops here, and no key goes up more than a few times a second, so that
    the two never pass one key to and fro. libX11 is opened at run time, as JUCE opens it; without it,
    or a display, nothing is sent. Message thread only. */
#if JUCE_LINUX
class HostKeys : private juce::KeyListener
{
public:
    HostKeys (juce::Component& editor, unsigned long parentWindow);
    ~HostKeys() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void send (unsigned long keysym, unsigned int modifierState);

    struct X11; // the library and a display connection of our own

    /** Which keys go up: not one that comes back from the host (within backWithin of going up: a
        system's auto-repeat is slower), and not more than mostInRun of one key within runWindow. */
    struct Returns
    {
        bool isNewKey (const juce::KeyPress&, double nowMs);

        static constexpr double backWithin = 30.0, runWindow = 1000.0;
        static constexpr int mostInRun = 8;
        juce::KeyPress lastSent;
        double lastSentMs = -1.0e9, firstInRunMs = -1.0e9;
        int sentInRun = 0;
    };

    juce::Component& editor;
    Returns returns;
    const unsigned long parent;
    std::unique_ptr<X11> x11;

    JUCE_DECLARE_NON_COPYABLE (HostKeys)
};
#else
/** Elsewhere a host's window hears the keys its plug-in's window does not use itself. */
class HostKeys
{
public:
    HostKeys (juce::Component&, unsigned long) {}
};
#endif
} // namespace sorvel::wrappers
