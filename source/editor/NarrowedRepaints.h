#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Lets a control repaint only the part of itself that a change moves. A juce::Slider repaints
    itself whole whenever its value changes; a component given this as its cached image is asked
    first, at every repaint of the whole, whether it can name the parts that changed, and when it can
    it asks for those itself and the whole is not repainted (juce::CachedComponentImage's own
    contract: invalidateAll returning false means the image does its repainting). Repaints of parts
    pass as asked, and painting stays the component's own. */
class NarrowedRepaints : public juce::CachedComponentImage
{
public:
    /** repaintChangedParts: repaints the parts that changed and returns true, or returns false when
        the component must be repainted whole. */
    NarrowedRepaints (juce::Component& c, std::function<bool()> repaintChangedParts)
        : component (c), narrow (std::move (repaintChangedParts))
    {
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return ! narrow(); }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    juce::Component& component;
    std::function<bool()> narrow;
};
