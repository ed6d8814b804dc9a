#include "CachedDropShadow.h"

void CachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path, const juce::Component& owner)
{
    // The area juce::DropShadow blurs and draws: the shape with its offset and blur, within reach of
    // the clip.
    const auto wholeArea = (path.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);
    const auto area = wholeArea.getIntersection (g.getClipBounds().expanded (shadow.radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return; // as juce::DropShadow: nothing to blur

    g.setColour (shadow.colour); // as juce::DropShadow leaves it
    const bool copied = area == wholeArea
                     && kept.copyOrMake (g, owner, area, path, [&] (juce::Graphics& device) {
                            // juce::DropShadow makes the blurred shape itself, in white on a single
                            // channel that starts at zero, then draws it in its colour: blurred here
                            // the same way over the whole area, every pixel holds the shadow's
                            // coverage, drawn in white onto the device's zeros, its resampled coverage.
                            juce::Image blurred (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
                            {
                                juce::Graphics coverage (blurred);
                                coverage.setOrigin (-area.getPosition());
                                juce::DropShadow (juce::Colours::white, shadow.radius, shadow.offset).drawForPath (coverage, path);
                            }
                            device.setColour (juce::Colours::white);
                            device.drawImageAt (blurred, area.getX(), area.getY(), true);
                        });
    if (! copied)
        shadow.drawForPath (g, path);
}
