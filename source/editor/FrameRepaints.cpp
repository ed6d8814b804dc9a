#include "FrameRepaints.h"

#include <cmath>

namespace
{
double pixels (juce::Rectangle<int> r) { return (double) r.getWidth() * (double) r.getHeight(); }

/** What joining two rectangles covers that neither covers. */
double addedByJoining (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return pixels (a.getUnion (b)) - pixels (a) - pixels (b) + pixels (a.getIntersection (b));
}
} // namespace

bool FrameRepaints::invalidate (const juce::Rectangle<int>& area)
{
    if (handingOver)
        return true; // on its way to the window
    if (area.isEmpty())
        return false;
    if (asked.size() >= mostKept)
    {
        auto all = area;
        for (const auto& r : asked)
            all = all.getUnion (r);
        asked.clear();
        asked.push_back (all);
    }
    else
    {
        asked.push_back (area);
    }
    return false;
}

void FrameRepaints::handOver()
{
    if (asked.empty())
        return;

    // The allowance in the component's own pixels: the window's are the transform's scale squared.
    const auto t = component.getTransform();
    const double windowPixelsPerPixel = std::abs ((double) t.mat00 * t.mat11 - (double) t.mat01 * t.mat10);
    const auto areas = fewestRectangles (asked, rectangleCost / juce::jmax (windowPixelsPerPixel, 1.0e-6));
    asked.clear();

    const juce::ScopedValueSetter<bool> passing (handingOver, true);
    for (const auto& r : areas)
        component.repaint (r);
}

std::vector<juce::Rectangle<int>> FrameRepaints::fewestRectangles (std::vector<juce::Rectangle<int>> areas, double allowance)
{
    // A frame asks for a few dozen at most: trying every pair each time costs microseconds.
    for (;;)
    {
        size_t first = 0, second = 0;
        double least = allowance;
        bool found = false;
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                if (const double added = addedByJoining (areas[i], areas[j]); added <= least)
                {
                    least = added;
                    first = i;
                    second = j;
                    found = true;
                }
        if (! found)
            return areas;
        areas[first] = areas[first].getUnion (areas[second]);
        areas.erase (areas.begin() + (std::ptrdiff_t) second);
    }
}
