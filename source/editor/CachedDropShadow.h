#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A drop shadow drawn exactly as juce::DropShadow::drawForPath draws it, with the blurred shadow kept
    between paints. Blurring is most of what a shadow costs, and a control's shadow only changes with
    its shape: a new shape blurs afresh, and so does a paint that covers only part of the shadow
    (JUCE blurs only that part, so its edge differs). */
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow shadowToDraw) : shadow (shadowToDraw) {}

    void drawForPath (juce::Graphics& g, const juce::Path& path);

private:
    juce::DropShadow shadow;
    juce::Image blurred;
    juce::Rectangle<int> blurredArea; // the whole area of the shadow kept
    juce::Rectangle<float> blurredPathBounds;
};
