#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Holds back what a component and its children ask to repaint until the frame, and then hands it
    to the window as the few rectangles that cost it least. A window pays for every rectangle about
    as much as for six thousand pixels: the renderer meets each with every shape it fills, and on
    X11 each goes to the server as a transfer of its own, answered by an event of its own. A frame's
    changes ask for many small pieces (the graph's band, the node and its marker, two knobs' arcs and
    pointers, their readouts), which overlap and so are split further on their way. Given to the
    component as its cached image: juce::CachedComponentImage's contract is that an invalidate
    returning false leaves the repaint to the image. Painting stays the component's own. */
class FrameRepaints : public juce::CachedComponentImage
{
public:
    explicit FrameRepaints (juce::Component& c) : component (c) {}

    /** At the frame, before the window paints: repaints what was asked since the last frame. */
    void handOver();

    /** Window pixels that cost the window as much as one more rectangle (measured in jalv: a node
        or knob drag cost least with 6144 of the 2048, 6144 and 16384 tried). */
    static constexpr double rectangleCost = 6144.0;

    /** Areas kept between two frames at most: with no frame coming (an editor built but never
        shown, while the host automates), what is asked is kept as the one area holding it all. */
    static constexpr size_t mostKept = 64;

    /** The areas to repaint for the areas asked: the two that cover least beyond what they cover
        already are joined into one, again and again, while that is at most allowance pixels. */
    static std::vector<juce::Rectangle<int>> fewestRectangles (std::vector<juce::Rectangle<int>> areas, double allowance);

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    juce::Component& component;
    std::vector<juce::Rectangle<int>> asked;
    bool handingOver = false;
};
