#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The horizontal control: a thin track with a round thumb. Grab the thumb where it is, or press
    elsewhere to jump there; Shift drags five times finer; Alt-click or double-click reset. Every
    change lies inside a slider drag notification, so the host records one gesture per drag. */
class Fader : public juce::Slider
{
public:
    Fader();
    ~Fader() override;

    /** Ends a drag in progress, sending its drag end. The owner calls this before the slider's
        parameter attachment goes, so that closing the editor mid-drag still closes the host gesture. */
    void endGesture() { gesture.reset(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** For screen readers: a slider whose value is the parameter's text (ControlAccessibility). */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr float trackInset = 8.0f;
    static constexpr float grabDistance = 10.0f;
    static constexpr double fineFactor = 0.2;

private:
    float trackLength() const;
    float thumbX (double proportion) const;
    double proportionForX (float x) const;

    std::optional<juce::Slider::ScopedDragNotification> gesture;
    float grabOffset = 0.0f;
    float lastMouseX = 0.0f;
    bool fineDrag = false;
    double dragProportion = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
