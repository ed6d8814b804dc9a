#pragma once

#include "KeyRun.h"
#include "KeySteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the keys of a control that steps values share: a key listener on the component that takes
    the focus, so that its keys come before the component's own (a slider's would step by one
    interval, outside any gesture). Each press, or one run of a held key's auto-repeat, is one host
    gesture (KeyRun), which the key's release, another key or the focus leaving ends. The keys used
    never reach the host; any other key passes on. While the mouse holds a drag on the control its
    keys are taken but do nothing: the drag holds the gesture. */
class SteppingKeys : private juce::KeyListener
{
public:
    ~SteppingKeys() override;

    /** Once a frame: a run ends when the focus has left the control. */
    void endIfFocusLeft();

protected:
    /** keyboardUsed is called for every key taken (the focus ring shows while the keyboard is used). */
    SteppingKeys (juce::Component& focusHolder, std::function<void()> keyboardUsed);

    /** A key of the control's, with the run's gesture to open on the sliders it moves. */
    virtual void step (const juce::KeyPress&, KeyStep) = 0;

    KeyRun run;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    juce::Component& holder;
    std::function<void()> used;

    JUCE_DECLARE_NON_COPYABLE (SteppingKeys)
};

/** The keys of one knob or fader: the steps of its parameter. */
class SliderKeys : public SteppingKeys
{
public:
    SliderKeys (juce::Slider&, const KeySteps&, std::function<void()> keyboardUsed);

private:
    void step (const juce::KeyPress&, KeyStep) override;

    juce::Slider& slider;
    const KeySteps& steps;
};

/** The keys of the response graph's node, which stands for two parameters: Left and Right step the
    cutoff and Up and Down the resonance (Q), as their knobs' arrows do, with Shift finer; Page Up and
    Page Down step the Q as on its knob; Home and End take the cutoff to its ends; Delete and Backspace
    return both to their defaults. One gesture per press or run, on the parameter the key moves (both
    for Delete). */
class NodeKeys : public SteppingKeys
{
public:
    /** graph: the response graph, which holds the focus for the node. */
    NodeKeys (juce::Component& graph, juce::Slider& cutoff, juce::Slider& resonance, std::function<void()> keyboardUsed);

    /** The keys in words, for screen readers. */
    juce::String help() const;

private:
    void step (const juce::KeyPress&, KeyStep) override;

    juce::Slider& cutoffSlider;
    juce::Slider& resonanceSlider;
};

/** The keys of a value readout: Enter opens its text field, as a double-click does; in the field
    Enter takes the typed value and Escape leaves the value as it was (the label's own keys), and then
    the focus comes back to the readout, so that Tab goes on from there. The field is named for
    screen readers as the readout is. */
class ReadoutKeys : private juce::KeyListener, private juce::Label::Listener
{
public:
    ReadoutKeys (juce::Label& readout, std::function<void()> keyboardUsed);
    ~ReadoutKeys() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    juce::Label& readout;
    std::function<void()> used;

    JUCE_DECLARE_NON_COPYABLE (ReadoutKeys)
};
