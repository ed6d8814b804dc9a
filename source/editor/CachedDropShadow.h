#pragma once

#include "KeptPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A drop shadow drawn exactly as juce::DropShadow::drawForPath draws it, kept between paints as the
    device shows it. Blurring (and resampling the blur where the window is scaled) is most of what a
    shadow costs, and a control's shadow only changes with its shape, so it is kept for its shape. A
    paint that covers only part of the shadow goes to JUCE (it blurs only that part, so the edge
    differs), and so does every place where a copy would not be JUCE's pixels (KeptPicture). */
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow shadowToDraw) : shadow (shadowToDraw) {}

    /** Draws the shadow of a path of the owner's, in the owner's paint. */
    void drawForPath (juce::Graphics& g, const juce::Path& path, const juce::Component& owner);

private:
    juce::DropShadow shadow;
    sorvel::editor::KeptPicture<juce::Path> kept { juce::Image::ARGB };
};
