#include "CachedDropShadow.h"

void CachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path)
{
    // The area juce::DropShadow blurs and draws: the shape with its offset and blur, within reach of
    // the clip.
    const auto pathBounds = path.getBounds();
    const auto wholeArea = (pathBounds.getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);
    const auto area = wholeArea.getIntersection (g.getClipBounds().expanded (shadow.radius + 1));

    // A paint that reaches only part of the shadow blurs only that part, so its edge comes out
    // differently; such paints are rare (the control repaints as a whole) and are left to JUCE.
    if (area != wholeArea)
    {
        shadow.drawForPath (g, path);
        return;
    }
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    if (area != blurredArea || pathBounds != blurredPathBounds || ! blurred.isValid())
    {
        // juce::DropShadow makes the blurred shape itself, in white on a single channel that starts
        // at zero: every pixel ends up holding the shadow's coverage exactly. This image is its whole
        // area, so it blurs the same pixels as on the real context.
        blurred = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
        juce::Graphics coverage (blurred);
        coverage.setOrigin (-area.getPosition());
        juce::DropShadow (juce::Colours::white, shadow.radius, shadow.offset).drawForPath (coverage, path);
        blurredArea = area;
        blurredPathBounds = pathBounds;
    }

    g.setColour (shadow.colour);
    g.drawImageAt (blurred, area.getX(), area.getY(), true);
}
