#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <initializer_list>
#include <optional>

/** The host gesture of one key's run: a press, or the auto-repeat of a held key, is one gesture on
    each slider the key moves (a drag notification, which the slider's attachment turns into the
    parameter's begin and end). The first press opens it; it stays open while the same key repeats on
    the same sliders, and ends when that key is released, another key is pressed, or the focus leaves
    (the owner says so). Whatever else opens a gesture on one of those sliders (the mouse, a typed value,
    a screen reader) ends the run there first (endAnyOn), so that the host never sees two gestures open
    at once on one parameter. Message thread only. */
class KeyRun
{
public:
    KeyRun() = default;
    ~KeyRun();

    /** Before the step of a press: keeps the run if it is this key's on these sliders (a repeat),
        else ends it and opens one. */
    void press (const juce::KeyPress&, std::initializer_list<juce::Slider*> sliders);

    /** After a key went up: ends the run if its key is no longer held. */
    void keyReleased();

    void end();
    bool isOpen() const { return gestures[0].has_value(); }

    /** Ends every run that holds a gesture on this slider. */
    static void endAnyOn (const juce::Slider&);

private:
    static constexpr size_t mostSliders = 2;
    std::array<juce::Slider*, mostSliders> sliders {};
    std::array<std::optional<juce::Slider::ScopedDragNotification>, mostSliders> gestures;
    int keyCode = 0;

    JUCE_DECLARE_NON_COPYABLE (KeyRun)
};
