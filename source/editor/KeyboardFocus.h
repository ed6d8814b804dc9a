#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Where the keyboard is in the editor, and showing it. Tab and Shift-Tab go through the controls in
    one order, round from the last to the first; from the editor itself (nothing of ours focused) Tab
    goes to the first and Shift-Tab to the last. While the keyboard is used (a key taken by a control,
    or Tab), a ring in the theme's light fog colour marks the focused control; a press of the mouse
    anywhere in the panel hides it again, and a press on the panel's ground gives the focus back to the
    editor. The ring is a component of its own over the panel, so the controls draw as they always
    do; a control that marks its focus itself (the graph, whose node moves) is told instead. */
class KeyboardFocus : private juce::KeyListener, private juce::MouseListener
{
public:
    enum class Ring
    {
        round,     // a circle round the control (a knob)
        box,       // a rounded box round the control (a fader)
        text,      // a rounded box round the label's text (a readout)
        ownDrawing // the control draws it, told through drawsOwnRing
    };

    struct Stop
    {
        juce::Component* control;
        Ring ring;
    };

    /** The stops, in focus order, all children of panel; each is made to want the keyboard's focus
        and given its place in the order (which screen readers follow too). */
    KeyboardFocus (juce::Component& panel, std::vector<Stop> order, std::function<void (juce::Component&, bool)> drawsOwnRing);
    ~KeyboardFocus() override;

    /** The component that holds the focus when no control does (the editor), which takes Tab. */
    void attachTo (juce::Component& editor);
    void detach();

    /** A key was taken by a control: the focus shows. */
    void keyboardUsed();

    /** The focus came into the editor by Tab (forwards) or Shift-Tab from outside it. */
    void enter (bool forwards);

    /** Once a frame: the ring follows the focus, wherever it went. */
    void frame();

    bool isShown() const { return keyboardInUse && focusedStop() != nullptr; }
    /** Where the ring is drawn now, in the panel (empty when there is none or the control draws its own). */
    juce::Rectangle<int> ringBounds() const { return ring.isVisible() ? ring.getBounds() : juce::Rectangle<int>(); }

    static constexpr float ringThickness = 1.5f;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;

    const Stop* focusedStop() const;
    void focus (size_t index);
    void follow();
    juce::Rectangle<float> ringArea (const Stop&) const;

    class RingComponent : public juce::Component
    {
    public:
        RingComponent();
        void paint (juce::Graphics&) override;
        bool round = false;
    };

    juce::Component& panel;
    std::vector<Stop> stops;
    std::function<void (juce::Component&, bool)> ownRing;
    juce::Component* editor = nullptr;
    juce::Component* lastKeyboardStop = nullptr; // where Tab went last
    juce::Component* ownRingOn = nullptr;        // the control told to draw its own ring
    bool keyboardInUse = false;
    RingComponent ring;
    // The readout ring's width is measured from its text: only when the text changes.
    mutable juce::String measuredText;
    mutable float measuredWidth = 0.0f;
};
