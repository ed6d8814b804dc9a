#pragma once

#include "util/ExactCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorvel::editor
{
/** Whether a context is JUCE's software renderer (Linux; Windows on JUCE 7). Pictures kept between
    paints are made by it, so only there are they the pixels drawing gives; Direct2D and CoreGraphics
    anti-alias and set text their own way, and draw every paint afresh. */
inline bool rendersInSoftware (juce::Graphics& g)
{
    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
}

/** Whether a picture kept at the device's resolution can stand in for drawing: a point of a component
    lands on a whole device pixel when the component is painted at this scale (the context's physical
    pixel scale), and the scale is one whose inverse undoes it exactly, so the copy is a plain pixel
    copy. The point's place in the window goes through every transform on the way; the window's own
    scale is what the context's scale leaves over. */
inline bool copiesPixelForPixel (const juce::Component& component, juce::Point<float> point, float physicalScale)
{
    if (! (physicalScale > 0.0f) || sorvel::exactlyDiffers (physicalScale * (1.0f / physicalScale), 1.0f))
        return false;

    const auto* window = component.getTopLevelComponent();
    const float toWindow = window->getLocalArea (&component, juce::Rectangle<float> (1.0f, 1.0f)).getWidth();
    if (! (toWindow > 0.0f))
        return false;

    const auto device = window->getLocalPoint (&component, point) * (physicalScale / toWindow);
    auto whole = [] (float v) { return std::abs (v - std::round (v)) < 1.0e-3f; };
    return whole (device.x) && whole (device.y);
}
} // namespace sorvel::editor
