#pragma once

#include "CachedDropShadow.h"
#include "NarrowedRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The rotary control. Relative drags (right and up both turn it up; 240 px sweep the whole range,
    Shift five times finer), Alt-click or double-click reset, wheel steps of at least one interval.
    Every change lies inside a slider drag notification, so the host records one gesture per action. */
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override;

    /** Reverses the drawn and dragged direction without touching the slider's value or range. */
    void setInverted (bool shouldBeInverted);

    /** Ends a drag in progress, sending its drag end. The owner calls this before the slider's
        parameter attachment goes, so that closing the editor mid-drag still closes the host gesture. */
    void endGesture() { gesture.reset(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    /** For screen readers: a slider whose value is the parameter's text (ControlAccessibility). */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr double pixelsPerSweep = 240.0;
    static constexpr double pixelsPerSweepFine = 1200.0;
    static constexpr double wheelStep = 0.15;

private:
    // Not const: the slider's mapping between values and proportions is not.
    double displayProportion();
    double valueForDisplayProportion (double proportion);

    /** What the knob shows: a repaint of the whole that changes only the proportion repaints only
        what the turn moved. */
    struct Look
    {
        double proportion = -1.0;
        bool hover = false, enabled = true, inverted = false;
        juce::Rectangle<int> bounds;

        bool sameButProportion (const Look& other) const;
    };
    Look currentLook();
    bool repaintOnlyWhatMoved();
    /** What a turn from one display proportion to another changes: the value arc between the two
        angles and the pointer at each (the track, shadow and body stay). */
    juce::RectangleList<int> areaMovedBetween (double fromProportion, double toProportion) const;

    bool inverted = false;
    std::optional<juce::Slider::ScopedDragNotification> gesture;
    juce::Point<float> lastScreenPos;
    double dragProportion = 0.0;
    juce::Time lastWheelTime;
    CachedDropShadow bodyShadow { juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xCC), 10, { 0, 4 }) };
    Look shown; // what the repaints asked for so far show

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
