#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A drop shadow drawn exactly as juce::DropShadow::drawForPath draws it, with the blurred shadow kept
    between paints, and where the window is scaled, also the shadow as the device shows it. Blurring and
    scaling are most of what a shadow costs, and a control's shadow only changes with its shape: a new
    shape or scale makes them afresh. A paint that covers only part of the shadow goes to JUCE (it blurs
    only that part, so the edge differs), and so do renderers other than JUCE's software one, whose
    pixels the kept pictures would not match. */
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow shadowToDraw) : shadow (shadowToDraw) {}

    /** Draws the shadow of a path of the owner's, in the owner's paint. */
    void drawForPath (juce::Graphics& g, const juce::Path& path, const juce::Component& owner);

private:
    juce::DropShadow shadow;
    juce::Image blurred, onDevice;
    juce::Rectangle<int> blurredArea; // the whole area of the shadow kept
    juce::Rectangle<float> blurredPathBounds;
    float onDeviceScale = 0.0f;
};
