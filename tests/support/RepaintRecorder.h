#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorvel::test
{
/** Records the areas a component is asked to repaint, in its own pixels, as a window would collect
    them: JUCE hands every repaint of the component or of a child on its way up to the component's
    cached image. Painting goes on as usual. The component owns it (setCachedComponentImage). */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> asked;
};

/** The pixels of a list of rectangles, overlaps counted once (the list keeps them apart). */
inline double areaOf (const juce::RectangleList<int>& list)
{
    double sum = 0.0;
    for (const auto& r : list)
        sum += (double) r.getWidth() * r.getHeight();
    return sum;
}

/** How far two pictures of one size are apart: the pixels that differ, and the largest difference
    of a channel. */
struct PictureDifference
{
    int pixels = 0, furthest = 0;
};

inline PictureDifference differenceBetween (const juce::Image& a, const juce::Image& b)
{
    PictureDifference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int channel = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            d.pixels += channel > 0 ? 1 : 0;
            d.furthest = std::max (d.furthest, channel);
        }
    return d;
}
} // namespace sorvel::test
