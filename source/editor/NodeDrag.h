#pragma once

#include "ResponseAxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Dragging the response graph's node moves two parameters at once: cutoff with its x, resonance with
    its height (the response at the cutoff equals Q). A press opens one host gesture on each slider and
    the release closes them, so that the host records one gesture per drag, even if the mouse never
    moves; a press on the node keeps the grab point, one elsewhere brings the node to it. Alt-click and
    double-click return both to their defaults, one gesture each. */
class NodeDrag
{
public:
    NodeDrag (juce::Slider& cutoff, juce::Slider& resonance);

    /** A press, with the node where it is now. Returns where the node jumps to when the press begins a
        drag off the node; nothing when it begins one on the node (which stays put until the mouse
        moves), for the pop-up menu's button, or for a reset. */
    std::optional<juce::Point<float>> press (const juce::MouseEvent&, juce::Point<float> node, bool onNode);
    /** Where the node goes for the mouse at this point during a drag. */
    juce::Point<float> nodeFor (juce::Point<float> mouse) const { return mouse + grabOffset; }
    void release();
    bool isDragging() const { return dragging; }

    /** Sets the sliders for the node at this point of the graph; they clamp and snap as usual. */
    void setSlidersFor (juce::Point<float> node, const ResponseAxes&);
    void resetToDefaults();

private:
    juce::Slider& cutoffSlider;
    juce::Slider& resonanceSlider;
    bool dragging = false;
    juce::Point<float> grabOffset;

    // Destroyed in reverse order (resonance, then cutoff), so closing the editor mid-drag still ends
    // both host gestures.
    std::optional<juce::Slider::ScopedDragNotification> cutoffGesture;
    std::optional<juce::Slider::ScopedDragNotification> resonanceGesture;
};
