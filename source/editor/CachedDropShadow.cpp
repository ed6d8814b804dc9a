#include "CachedDropShadow.h"

void CachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path, const juce::Component& owner)
{
    // The area juce::DropShadow blurs and draws for the whole shape: its bounds with the offset and
    // the blur. (JUCE blurs only what lies within reach of the clip, and its blur reaches further
    // than that margin, so a shadow it draws in parts is lighter at the parts' edges than the whole;
    // a copy of the kept whole is the whole's pixels wherever the clip lets it through.)
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);
    if (area.getWidth() <= 2 || area.getHeight() <= 2 || ! g.clipRegionIntersects (area))
        return; // as juce::DropShadow: nothing to blur, or nothing of it to show

    // Kept in its colour: a copy is then a plain blend of the picture's pixels, which costs a
    // fraction of a fill through the blurred coverage, and gives the same pixels (each is the colour
    // at the coverage JUCE's fill gives it, and a whole pixel of a picture blends as it stands).
    g.setColour (juce::Colours::black); // opaque: an image is drawn at the colour's opacity
    const bool copied = kept.copyOrMake (g, owner, area, path, [&] (juce::Graphics& device) {
        // juce::DropShadow makes the blurred shape itself, in white on a single channel that
        // starts at zero, then draws it in its colour: blurred here the same way over the whole
        // area and drawn in the colour onto the picture's transparent pixels, each holds what the
        // fill puts there.
        juce::Image blurred (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics coverage (blurred);
            coverage.setOrigin (-area.getPosition());
            juce::DropShadow (juce::Colours::white, shadow.radius, shadow.offset).drawForPath (coverage, path);
        }
        device.setColour (shadow.colour);
        device.drawImageAt (blurred, area.getX(), area.getY(), true);
    });
    g.setColour (shadow.colour); // as juce::DropShadow leaves it
    if (! copied)
        shadow.drawForPath (g, path);
}
